#include "engine/effects/spotlight_mask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/draw_list.h"

namespace veltmar {

namespace {

constexpr int SEGMENTS = 72;
// How far the flat dim runs past the rectangle's edges. A renderer that truncates a
// rectangle's position and width to whole pixels leaves the last column or row of a band
// that starts between two pixels unfilled: past the edge, that loss falls off the screen.
constexpr float EDGE_OVERRUN = 2.0f;

// A band between two circles about `c`, its colour going from `inner` to `outer`.
void ring(std::vector<Vertex>& v, std::vector<uint32_t>& idx, Vector2 c, float r0, float r1,
          Color inner, Color outer) {
    const uint32_t base = static_cast<uint32_t>(v.size());
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / SEGMENTS;
        const Vector2 d{std::cos(a), std::sin(a)};
        v.push_back({c + d * r0, inner, {}});
        v.push_back({c + d * r1, outer, {}});
    }
    for (uint32_t i = 0; i < SEGMENTS; ++i) {
        const uint32_t a = base + 2 * i;
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
}

// From the circle of radius `r` about `c` out to the square of half side `half` about it,
// all in `colour`. The segments' points include the square's corners (72 steps of 5 degrees
// reach 45), so the bands between them follow its sides.
void circle_to_square(std::vector<Vertex>& v, std::vector<uint32_t>& idx, Vector2 c, float r,
                      float half, Color colour) {
    const uint32_t base = static_cast<uint32_t>(v.size());
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / SEGMENTS;
        const Vector2 d{std::cos(a), std::sin(a)};
        const float to_side = half / std::max(std::fabs(d.x), std::fabs(d.y));
        v.push_back({c + d * r, colour, {}});
        v.push_back({c + d * to_side, colour, {}});
    }
    for (uint32_t i = 0; i < SEGMENTS; ++i) {
        const uint32_t a = base + 2 * i;
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
}

}  // namespace

void SpotlightMask::on_draw(DrawList& list) {
    const Vector2 size = viewport_size.x > 0 ? viewport_size : get_size();
    if (!focus_enabled) {
        list.draw_rect(Rect2(Vector2{-EDGE_OVERRUN, -EDGE_OVERRUN},
                             size + Vector2{2 * EDGE_OVERRUN, 2 * EDGE_OVERRUN}),
                       dim_color);
        return;
    }
    const float outer = std::max(1.0f, focus_radius);
    const float inner = std::max(0.0f, outer - std::max(0.0f, feather_width));
    Color clear = dim_color;
    clear.a = 0;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // The feather in two bands, so the edge eases in rather than starting on a crease.
    const float mid = inner + (outer - inner) * 0.5f;
    Color half = dim_color;
    half.a = dim_color.a * 0.35f;
    ring(v, idx, focus_center, inner, mid, clear, half);
    ring(v, idx, focus_center, mid, outer, half, dim_color);
    // The flat dim: out to a square about the circle, then the rest of the rectangle as four
    // rectangles, which a software renderer fills instead of rasterising a fan of thin
    // triangles over the whole window every frame.
    const float side = outer + 1.0f;
    circle_to_square(v, idx, focus_center, outer, side, dim_color);
    list.draw_triangles(v, idx);
    const float top = focus_center.y - side, bottom = focus_center.y + side;
    const float left = focus_center.x - side, right = focus_center.x + side;
    const float lo_x = -EDGE_OVERRUN, hi_x = size.x + EDGE_OVERRUN;
    const float lo_y = -EDGE_OVERRUN, hi_y = size.y + EDGE_OVERRUN;
    auto band = [&](float x0, float y0, float x1, float y1) {
        x0 = std::clamp(x0, lo_x, hi_x);
        x1 = std::clamp(x1, lo_x, hi_x);
        y0 = std::clamp(y0, lo_y, hi_y);
        y1 = std::clamp(y1, lo_y, hi_y);
        if (x1 > x0 && y1 > y0) list.draw_rect(Rect2(x0, y0, x1 - x0, y1 - y0), dim_color);
    };
    band(lo_x, lo_y, hi_x, top);
    band(lo_x, bottom, hi_x, hi_y);
    band(lo_x, top, left, bottom);
    band(right, top, hi_x, bottom);
}

}  // namespace veltmar
