/*
 * Keeps a layout's overrides within usable ranges, adds up the length of the introduction and lays
 * out the starting points of the drifting particles. It is plain arithmetic without shared state,
 * so the same input gives the same result. The settings function starts from the struct's
 * defaults, and the total length is then read from the settings it returns.
 */
#include "battle_view/battle_start_gate_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltmar::battle_view {

double StartGateSettings::total_duration() const {
    // A negative hold counts as zero, as a settings struct filled by hand has not passed the
    // clamps below. The defaults give 0.42 + 0.72 + 0.72 + 0.38 = 2.24 seconds.
    return intro_duration + std::max(0.0, focus_hold_duration) + exit_duration +
           start_art_fade_duration;
}

StartGateSettings start_gate_settings(const Dict& o) {
    StartGateSettings s;
    // A missing key falls back to the struct's default, which is clamped like an override.
    auto num = [&](const char* key, double def, double lo, double hi) {
        return std::clamp(o.get_float(key, def), lo, hi);
    };
    // The two speed ranges exclude zero and keep opposite signs, so an override can neither stop a
    // ring nor make both turn the same way.
    s.clockwise_speed = num("clockwise_speed", s.clockwise_speed, 0.005, 0.5);
    s.counter_clockwise_speed =
        num("counter_clockwise_speed", s.counter_clockwise_speed, -0.5, -0.005);
    s.intro_duration = num("intro_duration", s.intro_duration, 0.1, 2.0);
    s.focus_hold_duration = num("focus_hold_duration", s.focus_hold_duration, 0.0, 2.0);
    s.exit_duration = num("exit_duration", s.exit_duration, 0.1, 2.0);
    s.start_art_fade_duration = num("start_art_fade_duration", s.start_art_fade_duration, 0.1, 1.5);
    s.center_intro_scale = num("center_intro_scale", s.center_intro_scale, 1.0, 8.0);
    return s;
}

std::vector<EmissionPoint> gate_emission_points(int k) {
    std::vector<EmissionPoint> out;
    out.reserve(GATE_EMISSION_POINTS);
    const double two_pi = 2.0 * std::numbers::pi;
    double sign = k % 2 == 0 ? 1.0 : -1.0;
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    for (int i = 0; i < GATE_EMISSION_POINTS; ++i) {
        // Steps of the golden ratio's fraction spread the angles without repeating a direction,
        // and the k term turns the whole pattern so that emitters do not coincide.
        double f = i * 0.61803398875 + k * 0.137;
        double angle = two_pi * (f - std::floor(f));
        double ux = std::cos(angle), uy = std::sin(angle);
        double radius;
        if (i < 36)
            radius = lerp(72.0, 210.0, std::sqrt((i + 1) / 36.0));
        else if (i < 50)
            radius = lerp(220.0, 305.0, (i - 36 + 1) / 14.0);
        else
            radius = lerp(320.0, 405.0, (i - 50 + 1) / 22.0);
        // The wobble adds at most 8, so the farthest point is (405 + 8) * 1.55 = 640.15 from the
        // centre, just under GATE_EMISSION_RADIUS_MAX. Raise that constant along with any of these
        // numbers.
        radius += 8.0 * std::sin(7.0 * i + 11.0 * k);
        Vector2 pos =
            i < 36 ? Vector2{static_cast<float>(ux * radius), static_cast<float>(uy * radius)}
                   : Vector2{static_cast<float>(ux * std::min(radius, 345.0)),
                             static_cast<float>(uy * radius * 1.55)};
        // The tangent: r̂ turned by a quarter turn in the emitter's sense.
        Vector2 dir{static_cast<float>(-uy * sign), static_cast<float>(ux * sign)};
        out.push_back({pos, dir});
    }
    return out;
}

}  // namespace veltmar::battle_view
