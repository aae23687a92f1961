/*
 * Computes where a sliding carousel stands at a given progress and how long the slide lasts. Frame
 * and content offsets both run through the same two-phase curve, the contents with a delayed
 * progress. All functions are stateless, so the caller keeps the start, the target and the clock.
 */
#include "battle_view/card_carousel_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltmar::battle_view {

double CardCarouselMotion::velocity_weight(double release_velocity) {
    // The sign is dropped, so both directions weigh the same: 1100 gives 0.5, and 2200 or more
    // gives 1.
    return std::clamp(std::abs(release_velocity) / VELOCITY_FOR_FULL_WEIGHT, 0.0, 1.0);
}

double CardCarouselMotion::duration_for_velocity(double base, double weight) {
    double w = std::clamp(weight, 0.0, 1.0);
    // A slow release adds up to 0.05 seconds: base 0.70 with weight 0.5 gives 0.725.
    return std::clamp(base + (1.0 - w) * 0.05, MIN_DURATION, MAX_DURATION);
}

double CardCarouselMotion::overshoot_target(double target, double direction, double base_amount,
                                            double velocity_amount, double weight) {
    // Settling back has no direction and so gets no overshoot.
    if (std::abs(direction) < 1e-9) return target;
    return target + direction * (base_amount + velocity_amount * std::clamp(weight, 0.0, 1.0));
}

double CardCarouselMotion::two_phase_progress(double raw, double fast_time, double fast_distance) {
    // Keeping both ratios off 0 and 1 protects the two divisions below from a zero divisor.
    double ft = std::clamp(fast_time, 0.05, 0.95);
    double fd = std::clamp(fast_distance, 0.05, 0.95);
    double p = std::clamp(raw, 0.0, 1.0);
    // Both pieces equal fd at p = ft, so the slide does not jump there. With the defaults, raw 0.1
    // gives 0.775, 0.2 gives 0.8 and 0.6 about 0.94.
    if (p <= ft) return fd * (1.0 - std::pow(1.0 - p / ft, 5.0));
    return fd + (1.0 - fd) * std::sin((p - ft) / (1.0 - ft) * std::numbers::pi / 2.0);
}

double CardCarouselMotion::direct_offset(double start, double target, double raw, double ft,
                                         double fd) {
    return start + (target - start) * two_phase_progress(raw, ft, fd);
}

double CardCarouselMotion::frame_offset(double start, double target, double, double raw, double ft,
                                        double fd) {
    return direct_offset(start, target, raw, ft, fd);
}

double CardCarouselMotion::content_offset(double start, double target, double, double raw,
                                          double ft, double fd) {
    // The remaining time is stretched back to 0..1, so the contents start late yet arrive with the
    // frames: raw 0.14 gives 0, 0.57 gives 0.5 and 1 gives 1.
    double delayed = std::clamp((raw - CONTENT_LAG_TIME) / (1.0 - CONTENT_LAG_TIME), 0.0, 1.0);
    return direct_offset(start, target, delayed, ft, fd);
}

}  // namespace veltmar::battle_view
