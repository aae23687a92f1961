/*
 * Works out the glow's motion as plain numbers, without touching a node. glow_flight_curve fixes
 * the curve once from its two ends, and glow_flight_frame samples it through bezier_point for a
 * given time. glow_flight_end skips the sampling, so the landing carries no rounding error.
 */
#include "xunyuan_popup/xunyuan_button_effect_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::xunyuan_popup {

const std::vector<BloomStep>& glow_bloom_scale_steps() {
    static const std::vector<BloomStep> steps = {
        {0.72f, 0.36}, {1.08f, 0.28}, {0.94f, 0.14}, {1.0f, 0.22}};
    return steps;
}

FlightCurve glow_flight_curve(Vector2 s, Vector2 t) {
    FlightCurve c;
    c.start = s;
    c.target = t;
    float dx = t.x - s.x, dy = t.y - s.y;
    c.side = std::fabs(dx) > 8.0f ? (dx > 0 ? 1.0f : -1.0f) : 1.0f;
    c.lateral = std::clamp(std::fabs(dx) * 0.42f + 150.0f, 150.0f, 310.0f);
    c.lift = std::clamp(std::fabs(dy) * 0.38f + 260.0f, 260.0f, 520.0f);
    Vector2 mid = s.lerp(t, 0.48f);
    // From (100, 800) to (400, 300), lateral is 276 and lift 450; the point (244, 560) on the way
    // moves to (520, 110). Up is negative y.
    c.control = mid + Vector2{c.side * c.lateral, -c.lift};
    return c;
}

Vector2 bezier_point(const FlightCurve& c, float t) {
    float u = 1.0f - t;
    return c.start * (u * u) + c.control * (2.0f * u * t) + c.target * (t * t);
}

FlightFrame glow_flight_frame(const FlightCurve& c, double elapsed, float start_scale,
                              const ButtonEffectSettings& s) {
    FlightFrame f;
    // Keeps the division below defined when the flight time is 0.
    double length = std::max(1e-6, s.glow_flight_seconds);
    double r = std::clamp(elapsed / length, 0.0, 1.0);
    // Squaring gives a slow start: half the time reaches path 0.25. Rotation and scale follow the
    // unsquared r, so the peak scale comes at path 0.1024.
    f.path = r * r;
    f.centre = bezier_point(c, static_cast<float>(f.path));
    f.rotation = static_cast<float>(s.glow_rotation_speed * s.glow_flight_seconds * r);
    if (r < GLOW_FLIGHT_PEAK_AT)
        f.scale = start_scale + (GLOW_FLIGHT_PEAK_SCALE - start_scale) *
                                    static_cast<float>(r / GLOW_FLIGHT_PEAK_AT);
    else
        f.scale = GLOW_FLIGHT_PEAK_SCALE +
                  (1.0f - GLOW_FLIGHT_PEAK_SCALE) *
                      static_cast<float>((r - GLOW_FLIGHT_PEAK_AT) / (1.0 - GLOW_FLIGHT_PEAK_AT));
    return f;
}

FlightFrame glow_flight_end(const FlightCurve& c, const ButtonEffectSettings& s) {
    FlightFrame f;
    f.path = 1.0;
    f.centre = c.target;
    f.rotation = static_cast<float>(s.glow_rotation_speed * s.glow_flight_seconds);
    f.scale = 1.0f;
    return f;
}

}  // namespace veltmar::xunyuan_popup
