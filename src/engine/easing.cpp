/*
 * Maps progress through easing formulas and samples value curves and colour ramps. Each transition
 * is written once, in its "in" form, and the other eases are made by mirroring it or joining two
 * half-size copies. Curve and Gradient insert their entries in sorted order, and the binary
 * searches in their samplers rely on that.
 */
#include "engine/easing.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

namespace {

constexpr float PI = 3.14159265358979f;

// Four parabolas of equal steepness, each shifted to its own centre. Neighbours meet at 1: at t =
// 1/d the first gives 1, and the second gives 0.25 + 0.75.
float bounce_out(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The "in" form of each transition; out and in-out are derived from it.
float ease_in(Transition transition, float t) {
    switch (transition) {
        case Transition::Linear:
            return t;
        case Transition::Sine:
            return 1.0f - std::cos(t * PI * 0.5f);
        case Transition::Quad:
            return t * t;
        case Transition::Cubic:
            return t * t * t;
        case Transition::Quart:
            return t * t * t * t;
        case Transition::Quint:
            return t * t * t * t * t;
        case Transition::Expo:
            // The power alone would start at 2^-10, about 0.001, so zero is returned explicitly.
            return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case Transition::Circ:
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Transition::Back: {
            constexpr float s = 1.70158f;
            // Dips below zero before rising: t = 0.5 gives about -0.088, while t = 1 still gives
            // exactly s + 1 - s, or 1 up to rounding.
            return t * t * ((s + 1.0f) * t - s);
        }
        case Transition::Elastic: {
            // The formula is slightly off zero at t = 0, so both ends are passed through
            // unchanged.
            if (t <= 0.0f || t >= 1.0f) return t;
            constexpr float c = 2.0f * PI / 3.0f;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c);
        }
        case Transition::Bounce:
            return 1.0f - bounce_out(1.0f - t);
    }
    return t;
}

float ease_out(Transition transition, float t) {
    // Turns the "in" curve half a turn about (0.5, 0.5): Quad at 0.25 gives 1 - 0.75 * 0.75 =
    // 0.4375.
    return 1.0f - ease_in(transition, 1.0f - t);
}

}  // namespace

float ease_value(Transition transition, Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::In:
            return ease_in(transition, t);
        case Ease::Out:
            return ease_out(transition, t);
        case Ease::InOut:
            // Each half runs the full curve at double speed and half height. Quad gives 0.125 at t
            // = 0.25 and 0.875 at t = 0.75.
            return t < 0.5f ? ease_in(transition, t * 2.0f) * 0.5f
                            : 0.5f + ease_out(transition, t * 2.0f - 1.0f) * 0.5f;
        case Ease::OutIn:
            return t < 0.5f ? ease_out(transition, t * 2.0f) * 0.5f
                            : 0.5f + ease_in(transition, t * 2.0f - 1.0f) * 0.5f;
    }
    return t;
}

EaseCurve ease_from_curve(const Curve& curve) {
    // The curve is captured by copy, so the returned function does not depend on the caller's
    // object or on later edits to it.
    return [curve](float x) { return curve.sample(x); };
}

Curve Curve::linear(std::initializer_list<Vector2> points) {
    Curve c;
    for (Vector2 p : points) c.add_point(p.x, p.y);
    // Slopes are taken after all the points are in, because add_point may have reordered them by
    // x.
    auto& pts = c.points_;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float dx = pts[i + 1].x - pts[i].x;
        // With both facing tangents equal to the chord's slope, the control points lie on the
        // chord and the cubic becomes a straight line. Points sharing an x get slope 0 instead of
        // a division by zero.
        float slope = dx > 0.0f ? (pts[i + 1].y - pts[i].y) / dx : 0.0f;
        pts[i].right_tangent = slope;
        pts[i + 1].left_tangent = slope;
    }
    return c;
}

size_t Curve::add_point(float x, float y, float left_tangent, float right_tangent) {
    // A point with an x already present goes after the existing one, so equal points keep their
    // insertion order.
    auto it = std::upper_bound(points_.begin(), points_.end(), x,
                               [](float v, const Point& p) { return v < p.x; });
    it = points_.insert(it, Point{x, y, left_tangent, right_tangent});
    return static_cast<size_t>(it - points_.begin());
}

float Curve::sample(float x) const {
    if (points_.empty()) return 1.0f;
    if (x <= points_.front().x) return points_.front().y;
    if (x >= points_.back().x) return points_.back().y;
    // The returns above leave x between the end points, so the search finds a point that also has
    // a predecessor.
    auto it = std::upper_bound(points_.begin(), points_.end(), x,
                               [](float v, const Point& p) { return v < p.x; });
    const Point& b = *it;
    const Point& a = *(it - 1);
    float d = b.x - a.x;
    if (d <= 0.0f) return b.y;
    float t = (x - a.x) / d;
    // The control points sit a third of the segment in from each end. From (0, 0) to (2, 4) with
    // tangents of 2 they are 4/3 and 8/3, and the middle comes out as 2.
    float c1 = a.y + a.right_tangent * d / 3.0f;
    float c2 = b.y - b.left_tangent * d / 3.0f;
    float u = 1.0f - t;
    return u * u * u * a.y + 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t * b.y;
}

Gradient::Gradient(std::initializer_list<Stop> stops) {
    for (const Stop& s : stops) add_stop(s.offset, s.color);
}

void Gradient::add_stop(float offset, Color color) {
    // Two stops at one offset make a hard edge: sampling there skips past both, so the one added
    // later takes over from that offset on.
    auto it = std::upper_bound(stops_.begin(), stops_.end(), offset,
                               [](float v, const Stop& s) { return v < s.offset; });
    stops_.insert(it, Stop{offset, color});
}

Color Gradient::sample(float offset) const {
    if (stops_.empty()) return Color(1, 1, 1, 1);
    if (offset <= stops_.front().offset) return stops_.front().color;
    if (offset >= stops_.back().offset) return stops_.back().color;
    auto it = std::upper_bound(stops_.begin(), stops_.end(), offset,
                               [](float v, const Stop& s) { return v < s.offset; });
    const Stop& b = *it;
    const Stop& a = *(it - 1);
    // With stops at 0, 0.5 and 1, offset 0.4 still shows the colour of the stop at 0.
    if (stepped) return a.color;
    float d = b.offset - a.offset;
    return d > 0.0f ? a.color.lerp(b.color, (offset - a.offset) / d) : b.color;
}

}  // namespace veltmar
