/*
 * Evaluates, flattens and measures a chain of cubic Bezier segments. Editing the points only
 * clears a flag; the next length or distance query rebuilds a polyline and its running arc
 * lengths, so const queries can still write to the object. A distance query searches those lengths
 * for the chord that holds the distance, then smooths the position inside it using the polyline
 * points on either side. Tangents come from the difference of two such samples.
 */
#include "engine/curve2d.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

namespace {

// The polynomials and lengths are worked out in double, and positions are narrowed to float only
// when returned.
struct D2 {
    double x = 0, y = 0;
};

D2 bezier(D2 a, D2 b, D2 c, D2 d, double t) {
    double u = 1 - t;
    // The four weights sum to 1. At t = 0 only a counts and at t = 1 only d; at t = 0.5 they are
    // 1/8, 3/8, 3/8 and 1/8.
    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {a.x * w0 + b.x * w1 + c.x * w2 + d.x * w3, a.y * w0 + b.y * w1 + c.y * w2 + d.y * w3};
}

D2 d2(Vector2 v) {
    return {v.x, v.y};
}

// The change of heading at b on the way from a to c: 0 when straight on, 90 for a right-angle
// corner, 180 for a full reversal.
double turn_degrees(D2 a, D2 b, D2 c) {
    double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // Coincident points have no heading. Calling that straight avoids a division by zero and stops
    // further splitting there.
    if (lu <= 1e-9 || lv <= 1e-9) return 0;
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN.
    double cosv = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
    return std::acos(cosv) * 180.0 / 3.14159265358979323846;
}

// Catmull-Rom between p1 and p2 with neighbours p0 and p3.
D2 catmull(D2 p0, D2 p1, D2 p2, D2 p3, double t) {
    // The cubic passes through its middle points: t = 0 gives p1 and t = 1 gives p2, so
    // neighbouring chords join up.
    double t2 = t * t, t3 = t2 * t;
    auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (-a + 3 * b - 3 * c + d) * t3);
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

}  // namespace

Curve2D Curve2D::from_points(const Array& points) {
    Curve2D c;
    for (const Value& v : points) {
        Array p = v.as_array();
        c.add_point({static_cast<float>(p.get_float(0)), static_cast<float>(p.get_float(1))},
                    {static_cast<float>(p.get_float(2)), static_cast<float>(p.get_float(3))},
                    {static_cast<float>(p.get_float(4)), static_cast<float>(p.get_float(5))});
    }
    return c;
}

void Curve2D::add_point(Vector2 position, Vector2 in, Vector2 out) {
    points_.push_back({position, in, out});
    // Whatever changes points_ must clear this flag, or the distance queries keep answering from
    // the old polyline.
    baked_ = false;
}

void Curve2D::set_point_position(size_t index, Vector2 position) {
    if (index >= points_.size()) return;
    points_[index].position = position;
    baked_ = false;
}

void Curve2D::clear() {
    points_.clear();
    baked_ = false;
}

Vector2 Curve2D::interpolate(size_t segment, double t) const {
    if (points_.empty()) return {};
    // The last point starts no segment, so its index and larger ones give its position. This also
    // covers a curve of one point.
    if (segment + 1 >= points_.size()) return points_.back().position;
    const Point& a = points_[segment];
    const Point& b = points_[segment + 1];
    D2 p = bezier(d2(a.position), d2(a.position + a.out), d2(b.position + b.in), d2(b.position),
                  std::clamp(t, 0.0, 1.0));
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

std::vector<Vector2> Curve2D::tessellate(int max_stages, double tolerance_degrees) const {
    std::vector<Vector2> out;
    if (points_.empty()) return out;
    out.push_back(points_.front().position);
    for (size_t s = 0; s + 1 < points_.size(); ++s) {
        // Split [t0, t1] into eighths at least, then while the middle turns more than the
        // tolerance.
        struct Span {
            double t0, t1;
            int depth;
        };
        // An explicit stack walks the halvings depth first; ts collects the end parameter of each
        // piece that is not split further.
        std::vector<Span> stack = {{0.0, 1.0, 0}};
        std::vector<double> ts;
        while (!stack.empty()) {
            Span sp = stack.back();
            stack.pop_back();
            double mid = (sp.t0 + sp.t1) / 2;
            D2 a = d2(interpolate(s, sp.t0)), m = d2(interpolate(s, mid)),
               b = d2(interpolate(s, sp.t1));
            // The first three levels split without measuring, since an S-shaped segment can have
            // its middle on its chord and look straight. With max_stages at 5 a segment gives 8 to
            // 32 pieces; below 3, max_stages alone sets the count.
            if (sp.depth < max_stages &&
                (sp.depth < 3 || turn_degrees(a, m, b) > tolerance_degrees)) {
                // The later half goes in first so that the earlier half is popped next, which
                // keeps ts ascending.
                stack.push_back({mid, sp.t1, sp.depth + 1});
                stack.push_back({sp.t0, mid, sp.depth + 1});
            } else {
                // Only the end is stored: a piece starts where the previous one ended, so joints
                // between pieces and segments are not repeated.
                ts.push_back(sp.t1);
            }
        }
        for (double t : ts) out.push_back(interpolate(s, t));
    }
    return out;
}

void Curve2D::bake() const {
    if (baked_) return;
    baked_points_ = tessellate();
    // Entry i is the length from the first point to point i. The points (0, 0), (3, 4), (3, 10)
    // give 0, 5, 11. The entries never decrease, which the binary search in sample_by_distance
    // needs.
    baked_distances_.assign(baked_points_.size(), 0.0);
    for (size_t i = 1; i < baked_points_.size(); ++i)
        baked_distances_[i] =
            baked_distances_[i - 1] + std::hypot(baked_points_[i].x - baked_points_[i - 1].x,
                                                 baked_points_[i].y - baked_points_[i - 1].y);
    baked_ = true;
}

double Curve2D::length() const {
    bake();
    return baked_distances_.empty() ? 0.0 : baked_distances_.back();
}

Vector2 Curve2D::sample_by_distance(double distance) const {
    bake();
    if (baked_points_.empty()) return {};
    if (baked_points_.size() == 1) return baked_points_.front();
    double total = baked_distances_.back();
    double d = std::clamp(distance, 0.0, total);
    // The first entry greater than d ends the chord. With lengths 0, 5, 11 and d = 8, i is 2 and t
    // is (8 - 5) / 6 = 0.5. At d = total no entry is greater, and the last point is returned
    // below.
    size_t i =
        static_cast<size_t>(std::upper_bound(baked_distances_.begin(), baked_distances_.end(), d) -
                            baked_distances_.begin());
    if (i >= baked_points_.size()) return baked_points_.back();
    if (i == 0) return baked_points_.front();
    size_t a = i - 1, b = i;
    double seg = baked_distances_[b] - baked_distances_[a];
    double t = seg > 0 ? (d - baked_distances_[a]) / seg : 0.0;
    // The first and last chords lack a neighbour on one side, so their own end point stands in for
    // it.
    D2 p0 = d2(baked_points_[a > 0 ? a - 1 : a]);
    D2 p1 = d2(baked_points_[a]);
    D2 p2 = d2(baked_points_[b]);
    D2 p3 = d2(baked_points_[b + 1 < baked_points_.size() ? b + 1 : b]);
    D2 p = catmull(p0, p1, p2, p3, t);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Vector2 Curve2D::tangent_at(double distance, double sample) const {
    double total = length();
    Vector2 a = sample_by_distance(std::max(0.0, distance - sample));
    Vector2 b = sample_by_distance(std::min(total, distance + sample));
    double dx = b.x - a.x, dy = b.y - a.y;
    double l2 = dx * dx + dy * dy;
    // This compares a squared length, so a chord of 0.01 or less counts as having no direction.
    if (l2 <= 0.0001) return {1, 0};
    double l = std::sqrt(l2);
    return {static_cast<float>(dx / l), static_cast<float>(dy / l)};
}

}  // namespace veltmar
