#pragma once

// The motion part of the engine demo: a popup that scales in with a back-out tween, a
// particle burst behind it and a trail that follows a curve.

#include "engine/control.h"

namespace veltmar {

// Adds "MotionPopup" (with "Burst" and "Trail") to `screen`. The motion starts when the
// screen is in a tree (at once if it already is); tapping the popup plays it again.
void demo_motion(Control* screen);

}  // namespace veltmar
