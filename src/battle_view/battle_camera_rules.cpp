/*
 * Converts between zoom, percentage and handle position, and keeps the camera state within its
 * limits. apply_camera is the step that settles zoom and pan before drawing, while the record and
 * restore functions carry a player's camera to and from a settings value.
 */
#include "battle_view/battle_camera_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle_view/artifact_hit_effect_rules.h"

namespace veltmar::battle_view {

// Infinity and NaN become 1.0 rather than a limit; std::clamp alone would let NaN through.
double clamp_zoom(double zoom) {
    if (!std::isfinite(zoom)) return 1.0;
    return std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
}

namespace {
double ratio_of(double zoom) {
    return std::clamp((zoom - ZOOM_MIN) / (ZOOM_MAX - ZOOM_MIN), 0.0, 1.0);
}
}  // namespace

// Zoom 1.0 lies 0.8 / 1.8 = 0.444 along the range and so gives 50.
double zoom_percent(double zoom) {
    return std::round(10.0 + 90.0 * ratio_of(zoom));
}

std::string zoom_label_text(double zoom) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(zoom_percent(zoom)));
    return buf;
}

double battle_formation_zoom_for_percent(double percent) {
    return ZOOM_MIN + (ZOOM_MAX - ZOOM_MIN) * std::clamp((percent - 10.0) / 90.0, 0.0, 1.0);
}

double zoom_handle_y(double zoom) {
    return ZOOM_HANDLE_TOP_AT_MIN +
           (ZOOM_HANDLE_TOP_AT_MAX - ZOOM_HANDLE_TOP_AT_MIN) * ratio_of(zoom);
}

// The handle's travel is 195, so dragging up by 39 adds 0.2 * 1.8 = 0.36 to the zoom.
double zoom_after_handle_drag(double zoom, double dy) {
    double travel = ZOOM_HANDLE_TOP_AT_MIN - ZOOM_HANDLE_TOP_AT_MAX;
    return clamp_zoom(zoom - dy / travel * (ZOOM_MAX - ZOOM_MIN));
}

Vec2d apply_camera(CameraState& s, Vec2d pivot) {
    s.zoom = clamp_zoom(s.zoom);
    FlightRect v = s.has_viewport ? s.viewport : FlightRect{0, 0, 750, 1334};
    // With the default viewport the automatic pan is (375, 973.82) minus the pivot, before
    // clamping.
    if (!s.fixed_duel && !s.user_adjusted)
        s.pan = Vec2d{v.x + v.w * AUTO_FRAME_X, v.y + v.h * AUTO_FRAME_Y} - pivot;
    s.pan = clamp_pan_rect(s.pan, s.zoom, pivot, v);
    return s.pan;
}

Dict remembered_camera_record(const CameraState& s) {
    if (s.fixed_duel || !std::isfinite(s.zoom) || !std::isfinite(s.pan.x) ||
        !std::isfinite(s.pan.y))
        return Dict();
    Dict d;
    d.set("zoom", clamp_zoom(s.zoom));
    d.set("pan", Value(s.pan.to_vector2()));  // the settings file keeps a point
    d.set("camera_user_adjusted", true);
    return d;
}

bool restore_camera(CameraState& s, const Value& remembered) {
    if (s.fixed_duel || !remembered.is_dict()) return false;
    Dict d = remembered.as_dict();
    double zoom = d.get_float("zoom", NAN);
    Value pan = d.get("pan");
    double x = NAN, y = NAN;
    if (pan.type() == Value::Type::Vector2) {
        x = pan.as_vector2().x;
        y = pan.as_vector2().y;
    } else if (pan.is_array() && pan.as_array().size() == 2) {
        x = pan.as_array().get_float(0, NAN);
        y = pan.as_array().get_float(1, NAN);
    }
    // Everything is checked before the state is touched, so a rejected record leaves the camera as
    // it was. The pan is not clamped here; apply_camera does that, and user_adjusted makes it keep
    // this pan.
    if (!std::isfinite(zoom) || !std::isfinite(x) || !std::isfinite(y)) return false;
    s.pan = {x, y};
    s.zoom = clamp_zoom(zoom);
    s.user_adjusted = true;
    return true;
}

}  // namespace veltmar::battle_view
