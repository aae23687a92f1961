#pragma once

// The voyage's half of the run and map feature: its services and hooks, installed once by
// the feature's install, and its part of every map draw.

#include "core/value.h"

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai {

// Offers `XuhaiVoyageService` and sets the voyage hooks (the battle's enemy calibration, the
// tutorial's current task).
void install_voyage(shell::GameHost& game);
// The voyage's part of a map draw on the expedition dialog: the node's action buttons in
// `MapScreen/FixedHUD/SearchActions` (names only so far; the searching is wired with the map).
void draw_voyage_layer(shell::GameHost& game, Control& dialog, Dict& run);

}  // namespace veltmar::xuhai
