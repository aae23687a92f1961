#pragma once

// Line strips (trails, beams): a point list turned into triangles with a width curve, a colour
// gradient along the length, an optional cross-section texture and round caps; and cubic
// Bezier paths baked into evenly spaced points for length and distance sampling.

#include <cstdint>
#include <vector>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/easing.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace veltmar {

enum class LineTextureMode { None, Stretch, Tile };

struct LineStyle {
    float width = 10.0f;
    Curve width_curve;  // over the length 0..1, multiplies the width; empty is 1
    Gradient gradient;  // over the length 0..1 (0 at the first point); replaces `color` when set
    Color color{1, 1, 1, 1};
    LineTextureMode texture_mode = LineTextureMode::None;  // u along, v across (0 left, 1 right)
    bool round_begin = false;
    bool round_end = false;
    int cap_segments = 8;
    float miter_limit = 2.0f;  // joints widen at most this much
};

struct LineGeometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// Two vertices per point (left then right of the direction of travel), then the caps.
// Repeated points are skipped; fewer than two distinct points give nothing. `texture_width`
// is the tile length for Tile mode.
LineGeometry build_line_geometry(const std::vector<Vector2>& points, const LineStyle& style,
                                 float texture_width = 0.0f);

// A control drawing a line strip in its local space.
class LineStrip : public Control {
    VELTMAR_NODE_CLASS(LineStrip)
    LineStrip() { mouse_filter = MouseFilter::Ignore; }

    std::vector<Vector2> points;
    LineStyle style;
    TextureRef texture;
    BlendMode blend = BlendMode::Normal;

    void add_point(Vector2 p) { points.push_back(p); }
    // Keeps the newest `max_points` (a trail's length).
    void add_trail_point(Vector2 p, size_t max_points);

    void on_draw(DrawList& list) override;

  protected:
    LineStrip(const LineStrip&) = default;
};

// A cubic Bezier path: points with in and out handles (relative to the point).
class BezierPath {
  public:
    void add_point(Vector2 position, Vector2 in_handle = {}, Vector2 out_handle = {});
    void clear();
    size_t point_count() const { return points_.size(); }
    // Position on segment `index` (from point index to index + 1) at t in 0..1.
    Vector2 sample(size_t index, float t) const;

    void set_bake_interval(float interval);
    // Length along the baked polyline.
    float baked_length() const;
    // The point `offset` along the path (clamped to 0..length); `cubic` interpolates between
    // baked points with a Catmull-Rom spline instead of straight lines.
    Vector2 sample_baked(float offset, bool cubic = false) const;
    // The offset along the path nearest to `point`.
    float closest_offset(Vector2 point) const;

  private:
    struct Point {
        Vector2 position, in, out;
    };
    void bake() const;
    std::vector<Point> points_;
    float bake_interval_ = 5.0f;
    mutable bool dirty_ = true;
    mutable std::vector<Vector2> baked_;
    mutable std::vector<float> distances_;  // cumulative, one per baked point
};

}  // namespace veltmar
