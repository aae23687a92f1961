#pragma once

// The strike flash's timings and the battle's safety bounds: the area the flights are
// steered back into and the camera pan may not leave.

#include <optional>

#include "battle_view/artifact_flight_rules.h"

namespace veltmar::battle_view {

inline constexpr double HIT_NORMAL_FPS = 33.0;
inline constexpr double HIT_CRITICAL_FPS = 10.0;
inline constexpr double HIT_NORMAL_SCALE = 0.78;
inline constexpr double HIT_CRITICAL_SCALE = 0.6;
inline constexpr int HIT_NORMAL_FRAME_COUNT = 12;
inline constexpr int HIT_CRITICAL_FRAME_COUNT = 5;
inline constexpr const char* HIT_ANIMATION_NAME = "hit";
inline constexpr int HIT_EFFECT_Z = 42;

// Seconds one flash lasts at a battle speed (below 0.1 plays as 0.1).
double hit_effect_duration(bool critical, double speed);
double hit_effect_playback_speed(double speed);

// The canvas grown by 1200 on every side.
inline constexpr FlightRect SAFETY_RECT{-1200.0, -1200.0, 3150.0, 3734.0};
inline constexpr double SAFETY_TURN_MARGIN = 600.0;
inline constexpr double SAFETY_RELEASE_MARGIN = 760.0;

FlightRect flight_bounds_rect();

// One step of the safety steering: takes over (heading for the bounds' centre) once the
// centre leaves the inner area and lets go once it is well back inside.
Vec2d safety_steer(SteeringState& steering, Vec2d center, Vec2d desired,
                   std::optional<Vec2d> target = std::nullopt);

// The camera pan clamp: the bounds, scaled by `zoom` about `pivot` and moved by the pan,
// always cover the viewport (or are centred in it when narrower).
Vec2d clamp_pan_rect(Vec2d pan, double zoom, Vec2d pivot, FlightRect viewport);

}  // namespace veltmar::battle_view
