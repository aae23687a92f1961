#pragma once

// A small screen that shows the widgets working together (a panel, labels, buttons and a
// scroll list); the window and headless runs use it to check the engine end to end.

#include <memory>

#include "engine/control.h"

namespace veltmar {

// Its packaged layout; the screen builds the same frame in code when that is missing.
inline constexpr const char* DEMO_SCREEN_LAYOUT = "engine_demo";

// Full-rect root named "DemoScreen": Panel/Column/{Title, Status, Buttons/{Add, Clear},
// List} where List is a ScrollContainer of rows in List/Rows. "Add" appends a row and sets
// the status text; "Clear" empties the list.
std::unique_ptr<Control> make_demo_screen(bool use_layout = true);

}  // namespace veltmar
