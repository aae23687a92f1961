/*
 * Pure arithmetic for the flash's length, the flights' return to the safety bounds and the
 * camera's pan limits. Steering and panning work from the same rectangle; steering also keeps a
 * returning flag in the caller's state between calls, so each flight needs its own.
 */
#include "battle_view/artifact_hit_effect_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::battle_view {

double hit_effect_playback_speed(double speed) {
    return std::max(0.1, speed);
}

double hit_effect_duration(bool critical, double speed) {
    double frames = critical ? HIT_CRITICAL_FRAME_COUNT : HIT_NORMAL_FRAME_COUNT;
    double fps = critical ? HIT_CRITICAL_FPS : HIT_NORMAL_FPS;
    // At speed 1 a normal flash lasts 12 / 33, about 0.36 s, and a critical one 5 / 10 = 0.5 s.
    return frames / fps / hit_effect_playback_speed(speed);
}

FlightRect flight_bounds_rect() {
    return SAFETY_RECT;
}

Vec2d safety_steer(SteeringState& steering, Vec2d center, Vec2d desired,
                   std::optional<Vec2d> target) {
    FlightRect f = SAFETY_RECT;
    if (target && std::isfinite(target->x) && std::isfinite(target->y)) {
        // A finite target outside the bounds stretches them, so a flight may still reach it.
        double grow = SAFETY_TURN_MARGIN + 200.0;
        double x0 = std::min(f.x, target->x - grow), y0 = std::min(f.y, target->y - grow);
        double x1 = std::max(f.end_x(), target->x + grow),
               y1 = std::max(f.end_y(), target->y + grow);
        f = {x0, y0, x1 - x0, y1 - y0};
    }
    FlightRect inner = f.shrunk(SAFETY_TURN_MARGIN);
    FlightRect release = f.shrunk(SAFETY_RELEASE_MARGIN);
    // Between the two margins, 600 and 760, the flag keeps its value, so a flight on the edge
    // doesn't flicker between modes.
    if (!inner.contains(center))
        steering.returning = true;
    else if (release.contains(center))
        steering.returning = false;
    if (!steering.returning) return desired;
    steering.guidance_distance = -1.0;
    return (f.center() - center).normalized();
}

Vec2d clamp_pan_rect(Vec2d pan, double zoom, Vec2d pivot, FlightRect viewport) {
    Vec2d o = pivot * (1.0 - zoom);
    auto axis = [&](double p, double vp_pos, double vp_end, double r_pos, double r_end, double oo) {
        // With zoom 1, pivot 0 and a viewport of 0 to 750, x may pan from 750 - 1950 = -1200 to
        // 1200.
        double low = vp_end - oo - r_end * zoom;
        double high = vp_pos - oo - r_pos * zoom;
        if (low <= high) return std::clamp(p, low, high);
        return (low + high) / 2.0;
    };
    return {axis(pan.x, viewport.x, viewport.end_x(), SAFETY_RECT.x, SAFETY_RECT.end_x(), o.x),
            axis(pan.y, viewport.y, viewport.end_y(), SAFETY_RECT.y, SAFETY_RECT.end_y(), o.y)};
}

}  // namespace veltmar::battle_view
