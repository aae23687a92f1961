#pragma once

// A control bumps against an invisible wall and settles back on its resting place: the
// rival carousel's answer to a swipe past the end of its list. The resting place and the
// running bounce are kept on the control itself.

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/tween.h"

namespace veltmar::battle_view {

inline constexpr const char* WALL_BOUNCE_BASE_META = "_wall_bounce_base_position";

struct WallBounceEffect {
    // Stores the control's position as its resting place when none is stored yet (or always,
    // with `force`).
    static void cache_base(Control* control, bool force = false);
    // The bounce in `direction` (a zero direction counts as up) by max(amount, 0); null when
    // the control is missing or not on screen.
    static TweenRef play(Control* control, Vector2 direction = {0, -1}, float amount = 12.0f);
    // Stops a running bounce and puts the control back on its resting place.
    static void reset(Control* control);
};

// The bounce's five steps: the offset from rest as a multiple of the impact, and the time.
struct WallBounceStep {
    float impact_factor;
    double seconds;
};
inline constexpr WallBounceStep WALL_BOUNCE_STEPS[5] = {
    {1.0f, 0.055}, {-0.38f, 0.075}, {0.2f, 0.055}, {-0.1f, 0.045}, {0.0f, 0.08}};

}  // namespace veltmar::battle_view
