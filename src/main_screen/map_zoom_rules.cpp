/*
 * Converts zoom levels to slider geometry and back, places and bounds the map at a given zoom, and
 * decides where a map drag may begin. The readout and the handle both go through one normalised
 * ratio, so they stay in step. Hit tests on the slider work in the zoom group's own coordinates,
 * so canvas points are converted first. MapDrag gathers pointer motion from press to release,
 * while flush hands over what has piled up since the last flush.
 */
#include "main_screen/map_zoom_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::main_screen {

double clamp_map_zoom(double zoom) {
    return std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
}

double zoom_ratio(double zoom) {
    return std::clamp((zoom - ZOOM_MIN) / (ZOOM_MAX - ZOOM_MIN), 0.0, 1.0);
}

// The percentage is a linear position between the two display limits, not the zoom times 100.
int zoom_display_percent(double zoom) {
    return static_cast<int>(
        std::lround(ZOOM_DISPLAY_MIN + (ZOOM_DISPLAY_MAX - ZOOM_DISPLAY_MIN) * zoom_ratio(zoom)));
}

std::string zoom_percent_text(double zoom) {
    return std::to_string(zoom_display_percent(zoom)) + "%";
}

float zoom_handle_top(double zoom) {
    return ZOOM_HANDLE_TOP_AT_MIN - ZOOM_RAIL_LENGTH * static_cast<float>(zoom_ratio(zoom));
}

// Inverse of zoom_handle_top: the pointer is taken as the handle's centre, so half its height
// comes off first. Y grows downward, so the least zoom has the largest top.
double zoom_from_rail_y(float group_y, float handle_height) {
    float height = std::max(ZOOM_HANDLE_SIZE, handle_height);
    float top = std::clamp(group_y - height / 2.0f, ZOOM_HANDLE_TOP_AT_MAX, ZOOM_HANDLE_TOP_AT_MIN);
    double ratio = (ZOOM_HANDLE_TOP_AT_MIN - top) / ZOOM_RAIL_LENGTH;
    return ZOOM_MIN + (ZOOM_MAX - ZOOM_MIN) * ratio;
}

Rect2 zoom_control_area() {
    // Bar, buttons and handle span x 28..69 and y 270..576.
    float left = std::min({ZOOM_BAR_RECT.position.x, ZOOM_PLUS_RECT.position.x, ZOOM_HANDLE_X});
    float right =
        std::max({ZOOM_BAR_RECT.end().x, ZOOM_PLUS_RECT.end().x, ZOOM_HANDLE_X + ZOOM_HANDLE_SIZE});
    float top =
        std::min({ZOOM_BAR_RECT.position.y, ZOOM_PLUS_RECT.position.y, ZOOM_HANDLE_TOP_AT_MAX});
    float bottom = std::max({ZOOM_BAR_RECT.end().y, ZOOM_MINUS_RECT.end().y,
                             ZOOM_HANDLE_TOP_AT_MIN + ZOOM_HANDLE_SIZE});
    return Rect2(left, top, right - left, bottom - top).grow(MAIN_ZOOM_HIT_PADDING);
}

Rect2 zoom_step_hit_box(const Rect2& button) {
    return button.grow(MAIN_ZOOM_HIT_PADDING);
}

static bool contains_closed(const Rect2& r, Vector2 p) {
    return p.x >= r.position.x && p.y >= r.position.y && p.x <= r.end().x && p.y <= r.end().y;
}

bool zoom_step_button_hit(Vector2 p) {
    return contains_closed(zoom_step_hit_box(ZOOM_PLUS_RECT), p) ||
           contains_closed(zoom_step_hit_box(ZOOM_MINUS_RECT), p);
}

// Solves map_point * zoom + offset = centre. For x = 100 at zoom 2 in a scene 750 wide: 375 - 200
// = 175, and 200 + 175 lands on 375.
Vector2 focus_map_offset(Vector2 map_point, double zoom, Rect2 scene_rect) {
    return scene_rect.size * 0.5f - map_point * static_cast<float>(zoom);
}

Vector2 clamp_map_offset(Vector2 offset, Rect2 content, double zoom, Rect2 scene_rect, float keep) {
    if (!content.has_area() || !(zoom > 0)) return offset;
    const float z = static_cast<float>(zoom);
    // With content 0..1000, zoom 0.5, size 750 and keep 100, the offset may run from -400 to 650.
    // When the scaled content and the scene together are shorter than twice `keep`, the two limits
    // cross; ordering them keeps std::clamp defined.
    auto axis = [&](float value, float lo, float hi, float size) {
        float least = keep - hi * z;        // the chart's far edge still `keep` inside
        float most = size - keep - lo * z;  // its near edge at most `keep` from the far side
        return std::clamp(value, std::min(least, most), std::max(least, most));
    };
    return {axis(offset.x, content.position.x, content.end().x, scene_rect.size.x),
            axis(offset.y, content.position.y, content.end().y, scene_rect.size.y)};
}

Vector2 map_layer_position(Rect2 scene_rect, Vector2 map_offset, Vector2 map_area_position) {
    return scene_rect.position + map_offset - map_area_position;
}

Vector2 design_to_zoom_group(const DragAreaContext& ctx, Vector2 p) {
    Vector2 local = p - ctx.zoom_group_position;
    // A zero scale counts as 1, which avoids a division by zero.
    float sx = ctx.zoom_group_scale.x != 0.0f ? ctx.zoom_group_scale.x : 1.0f;
    float sy = ctx.zoom_group_scale.y != 0.0f ? ctx.zoom_group_scale.y : 1.0f;
    return {local.x / sx, local.y / sy};
}

bool in_zoom_control_area(const DragAreaContext& ctx, Vector2 design_point) {
    if (!ctx.mode_main || ctx.dialog_pause_depth > 0) return false;
    return contains_closed(zoom_control_area(), design_to_zoom_group(ctx, design_point));
}

bool is_main_map_drag_area(const DragAreaContext& ctx, Vector2 p) {
    if (!ctx.mode_main || ctx.xunyuan_entry_pause || ctx.dialog_pause_depth > 0) return false;
    if (in_zoom_control_area(ctx, p)) return false;
    return ctx.scene_rect.has_point(p);
}

bool is_sect_battle_pan_area(Vector2 p, Rect2 viewport) {
    if (!viewport.has_point(p)) return false;
    if (p.x < 86.0f && p.y >= 250.0f && p.y <= 590.0f) return false;
    if (p.x > 620.0f && p.y >= 860.0f && p.y <= 1016.0f) return false;
    return true;
}

void MapDrag::press() {
    dragging = true;
    total = {};
}

// Measures net displacement, not path length: 30 right and then 30 left totals 0, which reads as a
// click again.
bool MapDrag::motion(Vector2 relative) {
    if (!dragging) return false;
    pending += relative;
    total += relative;
    update_pending = true;
    return total.length() >= MAP_DRAG_CLICK_THRESHOLD;
}

Vector2 MapDrag::flush() {
    if (!update_pending) return {};
    update_pending = false;
    Vector2 delta = pending;
    pending = {};
    return delta;
}

// Pending motion is left in place, so a flush after release still delivers the last step; cancel
// drops it.
bool MapDrag::release() {
    if (!dragging) return false;
    bool swallowed = total.length() >= MAP_DRAG_CLICK_THRESHOLD;
    dragging = false;
    total = {};
    return swallowed;
}

void MapDrag::cancel() {
    dragging = false;
    update_pending = false;
    pending = {};
    total = {};
}

}  // namespace veltmar::main_screen
