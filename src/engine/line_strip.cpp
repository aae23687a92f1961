/*
 * Turns point lists into indexed triangles for trails and beams, and bakes cubic Bezier curves
 * into points at even distances. LineStrip rebuilds its geometry from the current points on each
 * draw and passes it to the draw list. BezierPath works lazily: edits only mark it dirty, and the
 * next length, position or nearest-offset query rebakes it. The bake fills two parallel arrays,
 * points and their cumulative distances, which those queries search.
 */
#include "engine/line_strip.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

namespace {

Vector2 perp(Vector2 v) {
    return {-v.y, v.x};
}

}  // namespace

LineGeometry build_line_geometry(const std::vector<Vector2>& input, const LineStyle& style,
                                 float texture_width) {
    LineGeometry g;
    std::vector<Vector2> pts;
    pts.reserve(input.size());
    for (Vector2 p : input) {
        // Non-finite points are dropped, and so are near repeats, since a zero-length segment has
        // no direction to take a normal from. The distance is measured from the last point kept,
        // so slow movement still adds up: with steps of 0.00006 every second point gets in.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (pts.empty() || pts.back().distance_to(p) > 1e-4f) pts.push_back(p);
    }
    if (pts.size() < 2) return g;

    std::vector<float> along(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i)
        along[i] = along[i - 1] + pts[i].distance_to(pts[i - 1]);
    float total = along.back();

    auto color_at = [&](float s) {
        return style.gradient.empty() ? style.color : style.gradient.sample(s);
    };
    auto half_at = [&](float s) {
        float w = style.width * (style.width_curve.empty() ? 1.0f : style.width_curve.sample(s));
        // A curve that dips below zero gives zero width, as a negative one would swap the left and
        // right edges.
        return std::max(0.0f, w) * 0.5f;
    };
    auto u_at = [&](float dist) {
        switch (style.texture_mode) {
            case LineTextureMode::Stretch:
                return total > 0 ? dist / total : 0.0f;
            case LineTextureMode::Tile:
                // Not wrapped: 50 units along a 20 unit texture gives u = 2.5.
                return texture_width > 0 ? dist / texture_width : 0.0f;
            case LineTextureMode::None:
                break;
        }
        return 0.0f;
    };

    std::vector<Vector2> normals(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        Vector2 n;
        if (i == 0) {
            n = perp((pts[1] - pts[0]).normalized());
        } else if (i + 1 == pts.size()) {
            n = perp((pts[i] - pts[i - 1]).normalized());
        } else {
            Vector2 a = perp((pts[i] - pts[i - 1]).normalized());
            Vector2 b = perp((pts[i + 1] - pts[i]).normalized());
            Vector2 m = (a + b).normalized();
            // The cosine of half the turn, so 1 / c is the stretch that keeps the width. A 90
            // degree turn gives c = 0.707 and a stretch of 1.41; at 120 degrees it reaches 2, the
            // default limit, and sharper joints get narrower than the full miter.
            float c = m.dot(a);
            if (m.length_squared() < 1e-8f) {
                m = a;  // a full turn back: no sensible miter
                c = 1.0f;
            }
            // Lengthen the miter so the edges keep their width, within the limit.
            n = m * std::min(1.0f / std::max(c, 1e-3f), style.miter_limit);
        }
        normals[i] = n;
    }

    for (size_t i = 0; i < pts.size(); ++i) {
        float s = total > 0 ? along[i] / total : 0.0f;
        float h = half_at(s);
        Color c = color_at(s);
        float u = u_at(along[i]);
        // Left of travel is -normal on a y-down canvas.
        g.vertices.push_back({pts[i] - normals[i] * h, c, {u, 0.0f}});
        g.vertices.push_back({pts[i] + normals[i] * h, c, {u, 1.0f}});
        if (i > 0) {
            // The quad back to the previous point: a and a + 1 are that point's left and right, a
            // + 2 and a + 3 this one's. For i = 1 the indices are 0, 1, 3 and 0, 3, 2.
            auto a = static_cast<uint32_t>(2 * (i - 1));
            for (uint32_t k : {a, a + 1, a + 3, a, a + 3, a + 2}) g.indices.push_back(k);
        }
    }

    // A half disc from +normal through the outward direction to -normal.
    auto cap = [&](size_t i, Vector2 outward, bool begin) {
        float s = begin ? 0.0f : 1.0f;
        float h = half_at(s);
        if (h <= 0.0f) return;
        Color c = color_at(s);
        float u = u_at(along[i]);
        // At the start, outward points against the travel, so it is flipped to give the same
        // normal as the strip. That way across = 1 lands on the strip's right edge and v runs the
        // same way in the cap.
        Vector2 n = perp(begin ? -outward : outward);
        auto centre = static_cast<uint32_t>(g.vertices.size());
        g.vertices.push_back({pts[i], c, {u, 0.5f}});
        // A single segment would put both rim points on a line with the centre and leave the cap
        // flat.
        int segs = std::max(2, style.cap_segments);
        for (int k = 0; k <= segs; ++k) {
            float a = 3.14159265358979f * k / segs;
            float across = std::cos(a);
            Vector2 d = n * across + outward * std::sin(a);
            g.vertices.push_back({pts[i] + d * h, c, {u, 0.5f + 0.5f * across}});
            if (k > 0) {
                auto v = static_cast<uint32_t>(g.vertices.size());
                for (uint32_t idx : {centre, v - 2, v - 1}) g.indices.push_back(idx);
            }
        }
    };
    if (style.round_begin) cap(0, (pts[0] - pts[1]).normalized(), true);
    if (style.round_end) {
        size_t e = pts.size() - 1;
        cap(e, (pts[e] - pts[e - 1]).normalized(), false);
    }
    return g;
}

void LineStrip::add_trail_point(Vector2 p, size_t max_points) {
    points.push_back(p);
    // With 5 points and a limit of 3 the oldest 2 go, from the front; a limit of 0 keeps them all.
    if (max_points > 0 && points.size() > max_points)
        points.erase(points.begin(),
                     points.begin() + static_cast<long>(points.size() - max_points));
}

void LineStrip::on_draw(DrawList& list) {
    // Without a mode the texture's first column is the cross-section across the width.
    LineGeometry g = build_line_geometry(points, style, texture ? texture->size().x : 0.0f);
    // Returning before the push keeps blend mode push and pop paired.
    if (g.vertices.empty()) return;
    list.push_blend_mode(blend);
    list.draw_triangles(g.vertices, g.indices, texture);
    list.pop_blend_mode();
}

// ---- Bezier paths

void BezierPath::add_point(Vector2 position, Vector2 in_handle, Vector2 out_handle) {
    points_.push_back({position, in_handle, out_handle});
    dirty_ = true;
}

void BezierPath::clear() {
    points_.clear();
    dirty_ = true;
}

Vector2 BezierPath::sample(size_t index, float t) const {
    if (points_.empty()) return {};
    // Also the answer for a path of one point, which has no segment to evaluate.
    if (index + 1 >= points_.size()) return points_.back().position;
    const Point& a = points_[index];
    const Point& b = points_[index + 1];
    // Handles are offsets from their own point; the segment leaves through a's out handle and
    // arrives through b's in handle.
    Vector2 p0 = a.position, p1 = a.position + a.out, p2 = b.position + b.in, p3 = b.position;
    float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

void BezierPath::set_bake_interval(float interval) {
    // NaN fails the comparison and falls to 0.01 as well. The step must stay positive, or the loop
    // in bake would never get past its next mark.
    bake_interval_ = interval > 0.01f && std::isfinite(interval) ? interval : 0.01f;
    dirty_ = true;
}

// The caches are mutable, so even the const queries may rewrite them after an edit.
void BezierPath::bake() const {
    if (!dirty_) return;
    dirty_ = false;
    baked_.clear();
    distances_.clear();
    if (points_.empty()) return;
    // Sample finely, then place points every bake_interval along the fine polyline.
    std::vector<Vector2> fine;
    fine.push_back(points_[0].position);
    for (size_t i = 0; i + 1 < points_.size(); ++i)
        for (int k = 1; k <= 64; ++k) fine.push_back(sample(i, k / 64.0f));
    baked_.push_back(fine[0]);
    distances_.push_back(0.0f);
    float travelled = 0.0f, next = bake_interval_;
    for (size_t i = 1; i < fine.size(); ++i) {
        float seg = fine[i].distance_to(fine[i - 1]);
        // Both marks are distances from the path's start. With an interval of 5, a piece of length
        // 3 starting at 4 gives t = 1/3 and a point at 5; the next mark, 10, waits for a later
        // piece. One long piece may yield several points.
        while (seg > 0.0f && travelled + seg >= next) {
            float t = (next - travelled) / seg;
            baked_.push_back(fine[i - 1].lerp(fine[i], t));
            distances_.push_back(next);
            next += bake_interval_;
        }
        travelled += seg;
    }
    // The leftover end gets its own point, so the last step may be shorter than the interval but
    // the path still reaches its final point.
    if (travelled > distances_.back() + 1e-4f) {
        baked_.push_back(fine.back());
        distances_.push_back(travelled);
    }
}

float BezierPath::baked_length() const {
    bake();
    return distances_.empty() ? 0.0f : distances_.back();
}

Vector2 BezierPath::sample_baked(float offset, bool cubic) const {
    bake();
    if (baked_.empty()) return {};
    // Written as a negation so that NaN also lands on the first point.
    if (!(offset > 0.0f)) return baked_.front();
    if (offset >= distances_.back()) return baked_.back();
    // The early returns leave an offset inside the range, so i is at least 1 and below the size.
    // With distances 0, 5, 10 an offset of 5 gives i = 2 and t = 0, which is exactly the second
    // point.
    auto it = std::upper_bound(distances_.begin(), distances_.end(), offset);
    size_t i = static_cast<size_t>(it - distances_.begin());
    float d0 = distances_[i - 1], d1 = distances_[i];
    float t = d1 > d0 ? (offset - d0) / (d1 - d0) : 0.0f;
    if (!cubic) return baked_[i - 1].lerp(baked_[i], t);
    // At either end the missing neighbour is replaced by the end point itself. The curve passes
    // through p1 at t = 0 and p2 at t = 1.
    Vector2 p0 = baked_[i > 1 ? i - 2 : 0], p1 = baked_[i - 1], p2 = baked_[i];
    Vector2 p3 = baked_[std::min(i + 1, baked_.size() - 1)];
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

float BezierPath::closest_offset(Vector2 point) const {
    bake();
    if (baked_.size() < 2) return 0.0f;
    float best = 0.0f, best_d = INFINITY;
    for (size_t i = 1; i < baked_.size(); ++i) {
        Vector2 a = baked_[i - 1], ab = baked_[i] - a;
        float len2 = ab.length_squared();
        // Projects the point on the segment and clamps to its ends: for (0,0) to (10,0) and the
        // point (3,4), t is 0.3 and the distance 4.
        float t = len2 > 0 ? std::clamp((point - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
        float d = point.distance_to(a + ab * t);
        // Strictly less, so of two equally near places the one earlier on the path wins.
        if (d < best_d) {
            best_d = d;
            best = distances_[i - 1] + (distances_[i] - distances_[i - 1]) * t;
        }
    }
    return best;
}

}  // namespace veltmar
