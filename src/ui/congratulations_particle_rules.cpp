/*
 * Holds the burst's tables and the arithmetic on them, with no state of its own: callers keep the
 * breath time and pass it in. A frame goes from time to phase, and from the phase to scale, alpha
 * and emitter speeds. The per-emitter tables are reached through the index of the emitter's name,
 * so their row order matters.
 */
#include "ui/congratulations_particle_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::ui {

namespace {

constexpr double TAU = 6.283185307179586;

// The highest maximum here is 1.22, below SIZE_CURVE_MAX_VALUE, so the cap does not flatten these
// curves. A row left out would still compile, with zeros filling the end of the array.
constexpr std::array<EmitterSizeCurve, 11> SIZE_CURVES = {{{3.0, 0.04, 0.58, 1.12},
                                                           {3.5, 0.28, 0.55, 1.1},
                                                           {4.5, 0.16, 0.48, 1.22},
                                                           {4.0, 0.47, 0.5, 1.18},
                                                           {4.25, 0.34, 0.5, 1.2},
                                                           {4.0, 0.61, 0.5, 1.18},
                                                           {4.75, 0.12, 0.52, 1.22},
                                                           {4.5, 0.43, 0.5, 1.18},
                                                           {4.25, 0.72, 0.52, 1.2},
                                                           {4.6, 0.25, 0.5, 1.2},
                                                           {3.75, 0.68, 0.54, 1.16}}};

// Base minus amplitude stays positive in every row (0.57 in the last, the lowest), so no emitter
// stops or runs backwards.
constexpr std::array<EmitterSpeedWave, 11> SPEED_WAVES = {{{0.82, 0.72, 0.4, 0.1},
                                                           {0.78, 0.64, 2.1, 0.13},
                                                           {0.88, 1.13, 1.7, 0.16},
                                                           {0.84, 0.97, 4.2, 0.17},
                                                           {0.86, 1.07, 2.7, 0.15},
                                                           {0.83, 0.93, 5.1, 0.16},
                                                           {0.92, 1.19, 0.9, 0.17},
                                                           {0.88, 1.02, 3.6, 0.16},
                                                           {0.9, 1.14, 4.8, 0.18},
                                                           {0.87, 0.98, 2.2, 0.17},
                                                           {0.76, 0.91, 3.2, 0.19}}};

// Exact match, or -1, which callers must test before casting to size_t, where it would become a
// huge index.
int emitter_index(std::string_view name) {
    for (size_t i = 0; i < CONGRATULATIONS_EMITTERS.size(); ++i)
        if (CONGRATULATIONS_EMITTERS[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

const EmitterSizeCurve* congratulations_size_curve(std::string_view emitter) {
    int i = emitter_index(emitter);
    return i < 0 ? nullptr : &SIZE_CURVES[static_cast<size_t>(i)];
}

const EmitterSpeedWave* congratulations_speed_wave(std::string_view emitter) {
    int i = emitter_index(emitter);
    return i < 0 ? nullptr : &SPEED_WAVES[static_cast<size_t>(i)];
}

std::vector<Vector2> congratulations_size_curve_points(const EmitterSizeCurve& c) {
    std::vector<Vector2> points;
    points.reserve(SIZE_CURVE_POINTS);
    for (int k = 0; k < SIZE_CURVE_POINTS; ++k) {
        // 32 is SIZE_CURVE_POINTS less one, so the points reach both 0 and 1; the two numbers must
        // change together.
        double ratio = k / 32.0;
        // The sine is moved from -1..1 to 0..1 to blend minimum and maximum. For the first row at
        // ratio 0: sin(TAU * 0.04) is about 0.249, wave 0.624, value 0.58 + 0.54 * 0.624 = 0.917.
        double wave = std::sin(TAU * (ratio * c.cycles + c.phase)) * 0.5 + 0.5;
        double value = c.minimum + (c.maximum - c.minimum) * wave;
        value = std::clamp(value, 0.0, SIZE_CURVE_MAX_VALUE);
        points.push_back({static_cast<float>(ratio), static_cast<float>(value)});
    }
    return points;
}

// Returns a limited copy and leaves the settings themselves as they were set.
BreathSettings BreathSettings::clamped() const {
    BreathSettings s = *this;
    s.period = std::clamp(s.period, 1.5, 8.0);
    s.scale = std::clamp(s.scale, 0.0, 0.12);
    s.alpha_range = std::clamp(s.alpha_range, 0.0, 0.5);
    s.base_alpha = std::clamp(s.base_alpha, 0.2, 1.0);
    return s;
}

double advance_breath_time(double breath_time, double delta, double period) {
    // Also keeps fmod from dividing by zero, which would give NaN. With a period of 3.6, 3.5 + 0.2
    // wraps to 0.1, and a frame longer than a period wraps as well.
    if (period <= 0.0) return breath_time;
    return std::fmod(breath_time + delta, period);
}

// A quarter of the period, 0.9 of 3.6, gives TAU / 4, where the breath's sine peaks.
double breath_phase(double breath_time, double period) {
    return period > 0.0 ? TAU * breath_time / period : 0.0;
}

double breath_scale_factor(const BreathSettings& s, double phase) {
    double breath = std::sin(phase);
    // The slower second sine makes the swell larger than the shrink: with scale 0.045 the factor
    // is about 1.045 at a quarter period and 0.968 at three quarters. That sine runs at half speed
    // and jumps when the phase wraps, but the breath is zero there, so the size does not.
    return 1.0 + breath * (0.72 + 0.28 * std::sin(phase * 0.5 + 0.8)) * s.scale;
}

double breath_alpha(const BreathSettings& s, double phase) {
    // The defaults swing between 0.68 and 1.0; larger settings, such as 1.0 + 0.5, are cut at 1.0.
    return std::clamp(s.base_alpha + std::sin(phase) * s.alpha_range, 0.0, 1.0);
}

double emitter_speed(const EmitterSpeedWave& w, double phase) {
    return w.base + std::sin(phase * w.frequency + w.offset) * w.amplitude;
}

int congratulations_particle_amount(int base_amount, bool failure) {
    if (!failure) return base_amount;
    // Integer halving rounds down, so 25 gives 12, and a base of 1 stays 1 instead of vanishing.
    return std::max(1, base_amount / 2);
}

std::vector<PaletteStop> congratulations_palette(bool failure) {
    auto c = [](const char* h) { return Color::from_html(h); };
    if (!failure) return {{0.0f, c("#ffd75a")}, {0.5f, c("#ffffff")}};
    // The last two stops share a colour, so the ramp's final third is one flat shade to its very
    // end.
    return {{0.0f, c("#ffffff")},
            {0.333333f, c("#b8c4bb")},
            {0.666667f, c("#4f6465")},
            {1.0f, c("#4f6465")}};
}

}  // namespace veltmar::ui
