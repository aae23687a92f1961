/*
 * Works out where the route map's view sits and how its idle motions move, as plain arithmetic
 * that draws nothing. The view functions build on each other: the clear view starts from the
 * centred one, and each position passes the same clamp. The motion steps advance state the caller
 * holds, and cap the frame time so that a stall makes no jump.
 */
#include "xuhai/xuhai_map_effects_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::xuhai {

namespace {

constexpr double TAU = 2 * 3.14159265358979323846;

double wrap_turn(double a) {
    a = std::fmod(a, TAU);
    return a < 0 ? a + TAU : a;
}

}  // namespace

// Content smaller than the view gets a lower bound of 0 and so stays at 0; a view of 1000 over
// content of 1500 allows -500..0.
Point clamp_content_position(Point view, Point content, Point p) {
    return {std::clamp(p.x, std::min(0.0, view.x - content.x), 0.0),
            std::clamp(p.y, std::min(0.0, view.y - content.y), 0.0)};
}

Point content_position_for_focus(Point view, Point content, Point focus) {
    return clamp_content_position(view, content, {view.x / 2 - focus.x, view.y / 2 - focus.y});
}

Point clear_view_position(Point view, Point content, Point focus, const std::vector<Rect2>& figures,
                          const std::vector<Rect2>& hud) {
    const Point centred = content_position_for_focus(view, content, focus);
    if (figures.empty() || hud.empty()) return centred;
    // How many pictures lie under the HUD with the content at `at`.
    auto covered = [&](Point at) {
        int n = 0;
        const Vector2 by{static_cast<float>(at.x), static_cast<float>(at.y)};
        for (const Rect2& f : figures) {
            const Rect2 placed{f.position + by, f.size};
            for (const Rect2& h : hud)
                if (placed.intersects(h)) {
                    ++n;
                    break;
                }
        }
        return n;
    };
    // A view moved this far still shows the ship near the middle.
    constexpr double REACH = 240, STEP = 8;
    Point best = centred;
    int best_covered = covered(centred);
    double best_away = 0;
    for (double dy = -REACH; dy <= REACH; dy += STEP)
        for (double dx = -REACH; dx <= REACH; dx += STEP) {
            // Clamped before it is measured, so near a pan bound `away` is the distance really
            // moved.
            const Point at =
                clamp_content_position(view, content, {centred.x + dx, centred.y + dy});
            const double away = std::hypot(at.x - centred.x, at.y - centred.y);
            const int n = covered(at);
            // Fewer covered pictures win, then the shorter move. The centred view starts with a
            // distance of 0, so an equal count never shifts it.
            if (n < best_covered || (n == best_covered && away < best_away)) {
                best = at;
                best_covered = n;
                best_away = away;
            }
        }
    return best;
}

void reset_bob(BobState& s, const BobSettings& b) {
    s.phase = 0;
    s.shown = 0;
    s.glow_alpha = b.glow_alpha_center;
}

void step_bob(BobState& s, const BobSettings& b, double delta) {
    double dt = std::clamp(delta, 0.0, std::max(b.max_frame_delta, 0.016));
    s.phase = wrap_turn(s.phase + dt * TAU / std::max(b.cycle_seconds, 0.1));
    double wave = std::sin(s.phase);
    double target = wave * b.bob_amplitude;
    // Eases toward the target: with a response of 18, a frame of 0.05 s closes 1 - exp(-0.9),
    // about 59%, of the gap.
    s.shown += (target - s.shown) * (1 - std::exp(-std::max(b.follow_response, 1.0) * dt));
    s.glow_alpha = std::clamp(b.glow_alpha_center - wave * b.glow_alpha_amplitude, 0.0, 1.0);
}

int RingSchedule::step(double delta) {
    countdown -= std::min(delta, 0.1);
    if (countdown > 0) return -1;
    int emitted = next;
    next = (next + 1) % RING_BATCH_COUNT;
    // Adding to what is left carries the overshoot into the next gap. The cap of 0.1 is below the
    // shortest gap, 0.14, so one step never owes two batches.
    countdown += RING_BATCH_GAPS[static_cast<size_t>(emitted)];
    return emitted;
}

std::array<RingPoint, 6> ring_batch_points(int b) {
    std::array<RingPoint, 6> out;
    for (int i = 0; i < 6; ++i) {
        // Points stand 60 degrees apart and each batch is turned 15 more, so the four batches
        // interleave into 24 even places.
        double angle = TAU * i / 6 + TAU * b / 24;
        double radius = RING_RADIUS + 3.5 * std::sin((i + 3 * b) * 2.17);
        out[static_cast<size_t>(i)] = {std::cos(angle) * radius, std::sin(angle) * radius,
                                       angle + 0.09 * std::sin((i + b) * 1.73)};
    }
    return out;
}

void step_rotation_glow(RotationGlowState& s, const RotationGlowSettings& g, double delta) {
    double dt = std::min(delta, 0.1);
    s.speed_phase = wrap_turn(s.speed_phase + dt * TAU / std::max(g.speed_cycle_seconds, 0.1));
    // The floor keeps the glow turning forward at a large variation; the default 0.52 swings the
    // factor between 0.48 and 1.52.
    double factor = std::max(0.15, 1 + std::sin(s.speed_phase) * g.speed_variation);
    s.rotation = wrap_turn(s.rotation + dt * TAU / std::max(g.rotation_seconds, 0.1) * factor);
}

TimeRowStyle time_row_style(long long remaining, bool pulse_requested) {
    TimeRowStyle s;
    s.low = remaining <= 10;
    s.pulse = s.low && pulse_requested;
    return s;
}

}  // namespace veltmar::xuhai
