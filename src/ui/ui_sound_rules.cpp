/*
 * Looks up sound paths and does the timing and volume arithmetic, keeping no state.
 */
#include "ui/ui_sound_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::ui {

std::optional<std::string> event_sound_path(std::string_view event) {
    for (const auto& [name, file] : EVENT_SOUNDS)
        if (name == event) return std::string(AUDIO_FOLDER) + std::string(file) + ".mp3";
    return std::nullopt;
}

double result_impact_time(std::string_view kind) {
    if (kind == "victory" || kind == "breakthrough_success") return 1.2;
    if (kind == "failure" || kind == "breakthrough_failure") return 0.95;
    return 0.0;
}

double result_title_lead(std::string_view kind, int title_index, double step, double squash,
                         double duration_scale) {
    // Time of the accent less the time the title takes to land: victory with index 2, step 0.2,
    // squash 0.1 and scale 1 gives 1.2 - 0.5 = 0.7 seconds.
    double lead = result_impact_time(kind) - (title_index * step + squash) * duration_scale;
    return std::max(0.0, lead);
}

double clamp_volume_percent(double percent) {
    if (std::isnan(percent)) return 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

double volume_percent_to_db(double percent) {
    double linear = clamp_volume_percent(percent) / 100.0;
    // The logarithm of 0 is minus infinity, hence the fixed floor; 50 percent gives about -6 dB.
    return linear > 0.0 ? 20.0 * std::log10(linear) : -80.0;
}

}  // namespace veltmar::ui
