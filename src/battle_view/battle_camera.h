#pragma once

// The battle camera on the formation layer: the layer transform, the zoom with its label and
// handle, and the zoom rail on the HUD.

#include <functional>

#include "battle_view/battle_camera_rules.h"
#include "engine/widgets.h"

namespace veltmar::battle_view {

// Everything the camera keeps beside its numbers: the zoom rail's label and handle.
struct BattleCamera {
    CameraState state;
    WeakRef<Label> label;
    WeakRef<Control> handle;
    // Called when the player moved the camera (remember it; `flush` asks for a write now).
    std::function<void(const CameraState&, bool flush)> remember;
};

void apply_formation_layer_transform(Control* layer, CameraState& state);
void set_formation_zoom(Control* layer, BattleCamera& camera, double zoom);
// Builds the rail, label, handle, plus and minus on the HUD and wires them.
void add_formation_zoom_controls(Control* hud, Control* layer, BattleCamera& camera);

}  // namespace veltmar::battle_view
