/*
 * Turns pointer movement into one clamped scroll offset, and that offset into a handle position.
 * Each change of offset ends in set_offset, which clamps to range, so both heights must be in
 * place before an offset is given.
 */
#include "xuhai_gear/cargo_grid_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::xuhai_gear {

float CargoScroll::range() const {
    return std::max(0.0f, content_height - view_height);
}

float CargoScroll::travel() const {
    return std::max(1.0f, track_height() - HANDLE_HEIGHT);
}

float CargoScroll::handle_top(float track_top) const {
    return track_top + (track_height() - HANDLE_HEIGHT) * offset / std::max(1.0f, range());
}

void CargoScroll::set_offset(float v) {
    offset = std::isfinite(v) ? std::clamp(v, 0.0f, range()) : 0.0f;
}

void CargoScroll::set_view_height(float h) {
    view_height = std::max(68.0f, h);
    set_offset(offset);
}

void CargoScroll::strip_drag(float movement) {
    if (range() <= 0) return;
    // With 805 of content in a view of 403, range is 402 and travel 380, so 10 pixels of movement
    // scroll about 10.6.
    set_offset(offset + movement * range() / travel());
}

void CargoScroll::track_jump(float y) {
    float ratio = (y - HANDLE_HEIGHT / 2) / travel();
    set_offset(ratio * range());
}

void CargoScroll::drag_edge_step(float y, double delta) {
    if (range() <= 0 || y < 0 || y > view_height) return;
    if (y < 32)
        set_offset(offset - static_cast<float>(240.0 * delta));
    else if (y > view_height - 32)
        set_offset(offset + static_cast<float>(240.0 * delta));
}

}  // namespace veltmar::xuhai_gear
