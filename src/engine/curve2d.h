#pragma once

// A cubic curve through points, each with an in and an out handle (relative to its point):
// segment i runs from point i to point i + 1 as the Bezier of point i, point i + out_i,
// point i+1 + in_i+1 and point i + 1. It is tessellated adaptively (denser where it bends),
// and lengths and samples along it are arc lengths on that tessellation, interpolated
// cubically between its points.

#include <cstddef>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar {

class Curve2D {
  public:
    struct Point {
        Vector2 position;
        Vector2 in;
        Vector2 out;
    };

    Curve2D() = default;
    // From [[x, y, in_x, in_y, out_x, out_y], ...]; short entries take zero handles.
    static Curve2D from_points(const Array& points);

    void add_point(Vector2 position, Vector2 in = {}, Vector2 out = {});
    void set_point_position(size_t index, Vector2 position);
    size_t point_count() const { return points_.size(); }
    const Point& point(size_t index) const { return points_[index]; }
    void clear();

    // The Bezier of segment `index` at t (0..1).
    Vector2 interpolate(size_t segment, double t) const;
    // Points along the curve, first and last included; a segment is split until each piece
    // turns by less than `tolerance_degrees` (at most 2^max_stages pieces).
    std::vector<Vector2> tessellate(int max_stages = 5, double tolerance_degrees = 4.0) const;

    // The arc length of the tessellation.
    double length() const;
    // The point at an arc-length distance, clamped to the curve's ends.
    Vector2 sample_by_distance(double distance) const;
    // The unit direction at a distance: the chord from `sample` before to `sample` after,
    // each clamped to the ends; (1, 0) where the two coincide.
    Vector2 tangent_at(double distance, double sample = 3.0) const;

  private:
    void bake() const;

    std::vector<Point> points_;
    mutable bool baked_ = false;
    mutable std::vector<Vector2> baked_points_;
    mutable std::vector<double> baked_distances_;
};

}  // namespace veltmar
