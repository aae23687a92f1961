#include "engine/effects/spotlight_mask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/draw_list.h"

namespace veltmar {

namespace {

constexpr int SEGMENTS = 72;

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

}  // namespace

void SpotlightMask::on_draw(DrawList& list) {
    const Vector2 size = viewport_size.x > 0 ? viewport_size : get_size();
    if (!focus_enabled) {
        list.draw_rect(Rect2({0, 0}, size), dim_color);
        return;
    }
    const float outer = std::max(1.0f, focus_radius);
    const float inner = std::max(0.0f, outer - std::max(0.0f, feather_width));
    // Far enough to cover every corner of the rectangle.
    float reach = 0;
    for (Vector2 corner : {Vector2{0, 0}, Vector2{size.x, 0}, Vector2{0, size.y}, size})
        reach = std::max(reach, (corner - focus_center).length());
    reach = std::max(reach, outer) + 2.0f;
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
    ring(v, idx, focus_center, outer, reach, dim_color, dim_color);
    list.draw_triangles(v, idx);
}

}  // namespace veltmar
