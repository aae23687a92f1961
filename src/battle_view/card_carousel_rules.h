#pragma once

// The slide of a card carousel: frames and contents move from their offset to the target
// (one card step: -1 next, +1 previous, 0 settle back) on a two-phase curve, most of the way
// fast and then gently, the contents starting a little after the frames.

#include <cstdint>

namespace veltmar::battle_view {

struct CardCarouselMotion {
    static constexpr int64_t CLICK_COOLDOWN_MSEC = 260;
    static constexpr double MIN_DURATION = 0.64;
    static constexpr double MAX_DURATION = 0.92;
    static constexpr double FAST_TIME_RATIO = 0.2;
    static constexpr double FAST_DISTANCE_RATIO = 0.8;
    static constexpr double CONTENT_LAG_TIME = 0.14;
    static constexpr double FRAME_OVERSHOOT_BASE = 0.0;
    static constexpr double FRAME_OVERSHOOT_VELOCITY = 0.0;
    static constexpr double CONTENT_OVERSHOOT_BASE = 0.0;
    static constexpr double CONTENT_OVERSHOOT_VELOCITY = 0.0;
    // A release velocity (points per second) as the 0..1 weight the slide takes.
    static constexpr double VELOCITY_FOR_FULL_WEIGHT = 2200.0;

    static double velocity_weight(double release_velocity);
    static double duration_for_velocity(double base_duration, double velocity_weight);
    // `direction` is the sign of the target step (-1 toward the next card).
    static double overshoot_target(double target_value, double direction, double base_amount,
                                   double velocity_amount, double velocity_weight);
    static double frame_offset(double start_value, double target_value, double overshoot_value,
                               double raw_progress, double fast_time = FAST_TIME_RATIO,
                               double fast_distance = FAST_DISTANCE_RATIO);
    static double content_offset(double start_value, double target_value, double overshoot_value,
                                 double raw_progress, double fast_time = FAST_TIME_RATIO,
                                 double fast_distance = FAST_DISTANCE_RATIO);
    static double direct_offset(double start_value, double target_value, double raw_progress,
                                double fast_time = FAST_TIME_RATIO,
                                double fast_distance = FAST_DISTANCE_RATIO);
    static double two_phase_progress(double raw_progress, double fast_time_ratio = FAST_TIME_RATIO,
                                     double fast_distance_ratio = FAST_DISTANCE_RATIO);
};

}  // namespace veltmar::battle_view
