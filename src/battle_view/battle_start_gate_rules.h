#pragma once

// The start gate's numbers, headless: its settings kept in their ranges, the wandering
// particles' emission points and the length of the introduction.

#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr const char* BRIGHT_NAME_COLOR = "#fff3c4";
inline constexpr const char* BRIGHT_NAME_OUTLINE = "#24180d";
inline constexpr const char* TITLE_NAME_COLOR = "#1b160d";
inline constexpr const char* TITLE_NAME_OUTLINE = "#fff8df";
inline constexpr int GATE_EMISSION_POINTS = 72;
inline constexpr float GATE_EMISSION_RADIUS_MAX = 641.0f;

struct StartGateSettings {
    double clockwise_speed = 0.18;
    double counter_clockwise_speed = -0.18;
    double intro_duration = 0.42;
    double focus_hold_duration = 0.72;
    double exit_duration = 0.72;
    double start_art_fade_duration = 0.38;
    double center_intro_scale = 5.0;
    Vector2 top_focus_offset{0.0f, 167.0f};
    Vector2 top_spawn_offset{0.0f, -320.0f};
    Vector2 bottom_focus_offset{0.0f, -206.0f};
    Vector2 bottom_spawn_offset{0.0f, 220.0f};

    // Intro, hold, exit and fade one after another.
    double total_duration() const;
};

// The defaults with a layout's overrides (numbers by their setting names), each kept in its
// range.
StartGateSettings start_gate_settings(const Dict& overrides = Dict());

struct EmissionPoint {
    Vector2 position;
    Vector2 direction;
};
// Emitter k's 72 points: 36 inner, 14 middle and 22 outer on an upright oval, each heading
// along the tangent, neighbouring emitters drifting in opposite senses.
std::vector<EmissionPoint> gate_emission_points(int emitter_index);

}  // namespace veltmar::battle_view
