#pragma once

// The timing of the result screen's staged reveal: its settings with their ranges, the
// delay of each element and the sequence's total length.

#include <string>

namespace veltmar::ui {

struct RevealSettings {
    double step_delay = 0.11;
    double opening_scale = 3.0;
    double opening_alpha = 0.02;
    double squash_scale = 0.6;
    double first_rebound_scale = 1.16;
    double first_settle_scale = 0.92;
    double second_rebound_scale = 1.06;
    double squash_duration = 0.14;
    double fade_duration = 0.24;
    double first_rebound_duration = 0.12;
    double first_settle_duration = 0.08;
    double second_rebound_duration = 0.08;
    double final_settle_duration = 0.09;
    int rebound_count = 2;

    // Every setting pulled into its allowed range.
    RevealSettings clamped() const;
    // The recruit reveal's quick look (one rebound).
    static RevealSettings recruit();
};

// The scale of a duration argument: never below 0.1.
double reveal_duration_scale(double scale);
// Delay of the element at reveal index `index`: index x step x scale, plus the title lead
// from the title index on.
double reveal_element_delay(const RevealSettings& s, int index, double duration_scale,
                            double title_lead, int title_index);
// Seconds the scale tweens of one element take, without its delay.
double reveal_element_duration(const RevealSettings& s, double duration_scale);
// The sequence's length for `count` elements (neither fade nor title lead counted).
double reveal_total_duration(const RevealSettings& s, int count, double duration_scale = 1.0);

// Amount roll timing on the result screen.
inline constexpr double SETTLEMENT_ROLL_DELAY = 0.65;
inline constexpr double SETTLEMENT_ROLL_DURATION = 0.85;
inline constexpr double FEATURE_ICON_FADE_DELAY = 0.35;
inline constexpr double FEATURE_ICON_FADE_DURATION = 0.25;
// Callers' roll durations from the size of the change.
double breakthrough_roll_duration(double difference);
double encounter_roll_duration(double difference);

}  // namespace veltmar::ui
