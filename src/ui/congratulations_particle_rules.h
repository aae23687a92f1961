#pragma once

// The congratulation burst's numbers: the eleven emitters' size curves and speed breathing,
// the breathing of the whole effect and the two colour palettes.

#include <array>
#include <string_view>
#include <vector>

#include "core/math_types.h"

namespace veltmar::ui {

inline constexpr std::array<std::string_view, 11> CONGRATULATIONS_EMITTERS = {
    "SoftGlow", "LowerGlow", "LightMotes", "DownwardMotes", "LeftMotes",     "RightMotes",
    "SolidUp",  "SolidDown", "SolidLeft",  "SolidRight",    "DriftingShards"};

struct EmitterSizeCurve {
    double cycles, phase, minimum, maximum;
};
struct EmitterSpeedWave {
    double base, frequency, offset, amplitude;
};

// Rows in the order of CONGRATULATIONS_EMITTERS; nullptr for another name.
const EmitterSizeCurve* congratulations_size_curve(std::string_view emitter);
const EmitterSpeedWave* congratulations_speed_wave(std::string_view emitter);

inline constexpr int SIZE_CURVE_POINTS = 33;
inline constexpr double SIZE_CURVE_MAX_VALUE = 1.35;
// The curve's 33 values at life ratios k / 32.
std::vector<Vector2> congratulations_size_curve_points(const EmitterSizeCurve& curve);

struct BreathSettings {
    double period = 3.6;        // 1.5..8.0
    double scale = 0.045;       // 0..0.12
    double alpha_range = 0.16;  // 0..0.5
    double base_alpha = 0.84;   // 0.2..1.0
    BreathSettings clamped() const;
};

// Breath time after a frame (wrapped to the period) and what it gives.
double advance_breath_time(double breath_time, double delta, double period);
double breath_phase(double breath_time, double period);
double breath_scale_factor(const BreathSettings& s, double phase);
double breath_alpha(const BreathSettings& s, double phase);
double emitter_speed(const EmitterSpeedWave& wave, double phase);

// Particle counts: the layout's in the normal look, half (at least 1) in the failure look.
int congratulations_particle_amount(int base_amount, bool failure);

struct PaletteStop {
    float offset;
    Color color;
};
// Stepped start-colour palettes.
std::vector<PaletteStop> congratulations_palette(bool failure);

}  // namespace veltmar::ui
