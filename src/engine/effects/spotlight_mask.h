#pragma once

// A full-screen dim with a clear circle around one point, its edge softened over a feather,
// for the tutorial's spotlight. Its five parameters are those the game sets on it; with the
// focus switched off the whole rectangle dims.

#include "core/math_types.h"
#include "engine/control.h"

namespace veltmar {

class SpotlightMask : public Control {
    VELTMAR_NODE_CLASS(SpotlightMask)
    SpotlightMask() { mouse_filter = MouseFilter::Ignore; }

    // The size of the rectangle it dims (its own, by default).
    Vector2 viewport_size;
    // In the mask's own coordinates.
    Vector2 focus_center;
    // Where the dim is full; it fades to nothing over `feather_width` inside it.
    float focus_radius = 70;
    float feather_width = 36;
    bool focus_enabled = true;
    Color dim_color{0.02f, 0.02f, 0.04f, 0.72f};

    void on_draw(DrawList& list) override;

  protected:
    SpotlightMask(const SpotlightMask&) = default;
};

}  // namespace veltmar
