#pragma once

// Easing functions, value curves and colour ramps shared by tweens, particles and lines.

#include <cstddef>
#include <functional>
#include <vector>

#include "core/math_types.h"

namespace veltmar {

enum class Transition {
    Linear,
    Sine,
    Quad,
    Cubic,
    Quart,
    Quint,
    Expo,
    Circ,
    Back,
    Elastic,
    Bounce
};
enum class Ease { In, Out, InOut, OutIn };

// Progress 0..1 mapped through a transition and ease. Back and elastic overshoot; the
// input is clamped to 0..1.
float ease_value(Transition transition, Ease ease, float t);

// A custom curve in place of a transition: progress 0..1 to eased progress.
using EaseCurve = std::function<float(float)>;
class Curve;
// A Curve over 0..1 used as an easing.
EaseCurve ease_from_curve(const Curve& curve);

// A curve of values over x: points with tangents, cubic between neighbours (the tangents
// at each end of a segment give its control points). Outside the first and last point the
// end values hold.
class Curve {
  public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float left_tangent = 0.0f;
        float right_tangent = 0.0f;
    };

    Curve() = default;
    // A polyline through the points: tangents follow the neighbouring segments.
    static Curve linear(std::initializer_list<Vector2> points);

    // Kept sorted by x; returns the point's index.
    size_t add_point(float x, float y, float left_tangent = 0.0f, float right_tangent = 0.0f);
    void clear() { points_.clear(); }
    size_t point_count() const { return points_.size(); }
    const std::vector<Point>& points() const { return points_; }
    bool empty() const { return points_.empty(); }

    // 1 for an empty curve (a neutral multiplier).
    float sample(float x) const;

  private:
    std::vector<Point> points_;
};

// Colours at offsets 0..1, interpolated linearly or held in steps.
class Gradient {
  public:
    struct Stop {
        float offset = 0.0f;
        Color color;
    };

    Gradient() = default;
    Gradient(std::initializer_list<Stop> stops);
    static Gradient two(Color from, Color to) { return Gradient{{0.0f, from}, {1.0f, to}}; }

    void add_stop(float offset, Color color);
    const std::vector<Stop>& stops() const { return stops_; }
    bool empty() const { return stops_.empty(); }
    // Each stop holds until the next one (a stepped ramp).
    bool stepped = false;

    // White when empty.
    Color sample(float offset) const;

  private:
    std::vector<Stop> stops_;
};

}  // namespace veltmar
