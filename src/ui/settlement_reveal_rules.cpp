/*
 * Turns reveal settings into delays and lengths, and the size of a value change into a roll time,
 * without keeping state. The delay and length functions use the settings as given, so callers that
 * want them in range clamp first.
 */
#include "ui/settlement_reveal_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::ui {

RevealSettings RevealSettings::clamped() const {
    RevealSettings s = *this;
    s.step_delay = std::clamp(s.step_delay, 0.04, 0.3);
    s.opening_scale = std::clamp(s.opening_scale, 0.7, 4.0);
    s.opening_alpha = std::clamp(s.opening_alpha, 0.0, 0.2);
    s.squash_scale = std::clamp(s.squash_scale, 0.2, 0.9);
    s.first_rebound_scale = std::clamp(s.first_rebound_scale, 1.0, 1.5);
    s.first_settle_scale = std::clamp(s.first_settle_scale, 0.7, 1.0);
    s.second_rebound_scale = std::clamp(s.second_rebound_scale, 1.0, 1.25);
    s.squash_duration = std::clamp(s.squash_duration, 0.05, 0.3);
    s.fade_duration = std::clamp(s.fade_duration, 0.05, 0.5);
    s.first_rebound_duration = std::clamp(s.first_rebound_duration, 0.05, 0.3);
    s.first_settle_duration = std::clamp(s.first_settle_duration, 0.04, 0.2);
    s.second_rebound_duration = std::clamp(s.second_rebound_duration, 0.04, 0.2);
    s.final_settle_duration = std::clamp(s.final_settle_duration, 0.04, 0.2);
    s.rebound_count = std::clamp(s.rebound_count, 1, 2);
    return s;
}

// With one rebound the squash, first settle and second rebound values are not used, so they keep
// their defaults. One element takes 0.095 + 0.065 = 0.16 seconds at scale 1.
RevealSettings RevealSettings::recruit() {
    RevealSettings s;
    s.step_delay = 0.018;
    s.opening_scale = 0.9;
    s.opening_alpha = 0.08;
    s.first_rebound_scale = 1.035;
    s.first_rebound_duration = 0.095;
    s.final_settle_duration = 0.065;
    s.fade_duration = 0.1;
    s.rebound_count = 1;
    return s;
}

double reveal_duration_scale(double scale) {
    return std::max(0.1, scale);
}

// The title lead is not scaled, and a negative one counts as zero. With step 0.11, scale 1, lead
// 0.2 and title index 2, index 1 waits 0.11 and index 3 waits 0.33 + 0.2 = 0.53 seconds.
double reveal_element_delay(const RevealSettings& s, int index, double duration_scale,
                            double title_lead, int title_index) {
    double d = index * s.step_delay * reveal_duration_scale(duration_scale);
    if (index >= title_index) d += std::max(0.0, title_lead);
    return d;
}

double reveal_element_duration(const RevealSettings& s, double duration_scale) {
    double body = s.rebound_count <= 1
                      ? s.first_rebound_duration + s.final_settle_duration
                      : s.squash_duration + s.first_rebound_duration + s.first_settle_duration +
                            s.second_rebound_duration + s.final_settle_duration;
    return body * reveal_duration_scale(duration_scale);
}

// With the default settings five elements take 4 x 0.11 + 0.51 = 0.95 seconds. Without the zero
// check, a count of 0 would subtract a step.
double reveal_total_duration(const RevealSettings& s, int count, double duration_scale) {
    if (count <= 0) return 0.0;
    double body = s.rebound_count <= 1
                      ? s.first_rebound_duration + s.final_settle_duration
                      : s.squash_duration + s.first_rebound_duration + s.first_settle_duration +
                            s.second_rebound_duration + s.final_settle_duration;
    return ((count - 1) * s.step_delay + body) * reveal_duration_scale(duration_scale);
}

// The sign is ignored. A change of 100 gives 0.24 + 0.035 x 10 = 0.59 seconds; a change of 4 gives
// 0.31 and is raised to 0.32.
double breakthrough_roll_duration(double difference) {
    return std::clamp(0.24 + 0.035 * std::sqrt(std::fabs(difference)), 0.32, 0.82);
}

// A change of 100 takes 0.26 + 0.018 x 10 = 0.44 seconds, and from 400 on the 0.62 cap holds.
double encounter_roll_duration(double difference) {
    return std::clamp(0.26 + 0.018 * std::sqrt(std::fabs(difference)), 0.3, 0.62);
}

}  // namespace veltmar::ui
