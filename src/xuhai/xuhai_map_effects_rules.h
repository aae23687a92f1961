#pragma once

// The numbers behind the route map's small motions: the pan's bounds and centring, the
// ship's idle bob and glow, the ring of sparks in four staggered batches, the turning glow,
// and the remaining-time row's colour and pulse. Each step takes the frame time and caps it
// as the effect does.

#include <array>
#include <vector>

#include "core/math_types.h"

namespace veltmar::xuhai {

struct Point {
    double x = 0, y = 0;
};

// The content position that puts `focus` at the view's centre, kept within the pan bounds
// (x in min(0, view - content) .. 0, y alike).
Point content_position_for_focus(Point view, Point content, Point focus);
Point clamp_content_position(Point view, Point content, Point position);
// The content position for the map's view of `focus`: centred, then moved as little as it
// takes (within the pan bounds) for every picture the player must see (`figures`, in the
// content's coordinates: the nodes the ship can sail to, the extraction beacons, the ship's
// own node) to stand clear of the fixed HUD (`hud`, in the view's), else with as few of them
// under it as can be. The HUD keeps its places; only the view moves.
Point clear_view_position(Point view, Point content, Point focus, const std::vector<Rect2>& figures,
                          const std::vector<Rect2>& hud);

struct BobSettings {
    double bob_amplitude = 4.0;
    double cycle_seconds = 1.5111;
    double follow_response = 18.0;
    double max_frame_delta = 0.05;
    double glow_alpha_center = 0.95;
    double glow_alpha_amplitude = 0.04;
};
struct BobState {
    double phase = 0;
    double shown = 0;  // the height shown, in design pixels (y down)
    double glow_alpha = 0.95;
};
void step_bob(BobState& state, const BobSettings& settings, double delta);
void reset_bob(BobState& state, const BobSettings& settings);

inline constexpr double RING_RADIUS = 62.0;
inline constexpr int RING_PARTICLE_AMOUNT = 24;
inline constexpr int RING_BATCH_COUNT = 4;
inline constexpr double RING_BURST_LIFETIME = 0.68;
inline constexpr std::array<double, 4> RING_BATCH_GAPS = {0.14, 0.19, 0.24, 0.37};
// The four batches' countdown: batch 0 goes at once, then each after its gap.
struct RingSchedule {
    int next = 1;
    double countdown = RING_BATCH_GAPS[0];
    // The batch to emit this frame, or -1; the frame time counts up to 0.1 s.
    int step(double delta);
};
// Emitter b's six points and their directions (radians), on the ring of radius 62.
struct RingPoint {
    double x = 0, y = 0, direction = 0;
};
std::array<RingPoint, 6> ring_batch_points(int batch);

struct RotationGlowSettings {
    double rotation_seconds = 6.2;
    double speed_variation = 0.52;
    double speed_cycle_seconds = 2.8;
};
struct RotationGlowState {
    double speed_phase = -0.35 * 3.14159265358979323846;
    double rotation = 0;
};
void step_rotation_glow(RotationGlowState& state, const RotationGlowSettings& settings,
                        double delta);

// The remaining time shows red at 10 or less; it pulses once when the draw was asked to.
struct TimeRowStyle {
    bool low = false;
    bool pulse = false;
};
TimeRowStyle time_row_style(long long remaining, bool pulse_requested);

}  // namespace veltmar::xuhai
