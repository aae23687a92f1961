#pragma once

// The 寻缘 button effect's motion without a screen: its settings, the glow's bloom steps and
// the flight of the glow on a quadratic curve that bends sideways toward the target and up.

#include <vector>

#include "core/math_types.h"

namespace veltmar::xunyuan_popup {

inline constexpr double TAU = 6.283185307179586;

struct ButtonEffectSettings {
    double spin_seconds = 1.08;
    double click_spin_turns = 2.0;
    double idle_spin_speed = TAU * 0.045;
    double glow_start_ratio = 0.0;
    double glow_reveal_seconds = 0.48;
    double glow_flight_seconds = 0.58;
    double glow_rotation_speed = TAU * 0.42;
    double glow_reveal_rotation_speed = TAU * 2.15;
    int glow_flyer_z_index = 1990;
    int character_effect_frame_count = 9;
    double character_effect_frame_seconds = 0.055;
    Vector2 character_effect_size{500, 500};
    int character_effect_z_index = 2000;
};
inline constexpr const char* CHARACTER_EFFECT_ROOT = "美术素材/特效/1";
inline constexpr float GLOW_REST_SCALE = 0.08f;
inline constexpr float GLOW_BLOOM_START_SCALE = 0.05f;
inline constexpr float GLOW_FLIGHT_PEAK_SCALE = 1.28f;
inline constexpr double GLOW_FLIGHT_PEAK_AT = 0.32;

// The bloom's scale steps: {target scale, share of the bloom}.
struct BloomStep {
    float scale = 1;
    double share = 0;
};
const std::vector<BloomStep>& glow_bloom_scale_steps();
inline constexpr double GLOW_BLOOM_FADE_SHARE = 0.42;

struct FlightCurve {
    Vector2 start, control, target;
    float side = 1;
    float lateral = 0;
    float lift = 0;
};
// Side +1 unless the target lies more than 8 units to one side; lateral |dx| x 0.42 + 150
// (150..310), lift |dy| x 0.38 + 260 (260..520); the control point 48 % of the way, moved
// sideways and up.
FlightCurve glow_flight_curve(Vector2 start, Vector2 target);
Vector2 bezier_point(const FlightCurve& curve, float t);

struct FlightFrame {
    double path = 0;  // r^2, what the focus callback gets
    Vector2 centre;
    float rotation = 0;  // added to the start rotation
    float scale = 1;
};
// The flight after `elapsed` seconds (clamped to its length).
FlightFrame glow_flight_frame(const FlightCurve& curve, double elapsed, float start_scale,
                              const ButtonEffectSettings& s = {});
// The frame at the end: exactly the target, path 1, scale 1.
FlightFrame glow_flight_end(const FlightCurve& curve, const ButtonEffectSettings& s = {});

}  // namespace veltmar::xunyuan_popup
