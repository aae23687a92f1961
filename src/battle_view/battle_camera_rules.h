#pragma once

// The battle camera as numbers: the layer is drawn scaled by the zoom about the player
// formation's centre and moved by the pan; the zoom rail shows the zoom as 10..100 %.

#include "battle_view/artifact_flight_rules.h"
#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr double ZOOM_MIN = 0.2;
inline constexpr double ZOOM_MAX = 2.0;
inline constexpr double ZOOM_STEP = 0.08;
inline constexpr double ZOOM_HANDLE_TOP_AT_MIN = 500.0;
inline constexpr double ZOOM_HANDLE_TOP_AT_MAX = 305.0;
inline constexpr double ZOOM_CONTROL_X = 27.0;
inline constexpr Vector2 ZOOM_BAR_POSITION{38.0f, 300.0f};
inline constexpr Vector2 ZOOM_BAR_SIZE{19.0f, 252.0f};
inline constexpr Vector2 ZOOM_LABEL_POSITION{13.0f, 221.0f};
inline constexpr Vector2 ZOOM_LABEL_SIZE{70.0f, 34.0f};
inline constexpr double ZOOM_PLUS_Y = 270.0;
inline constexpr double ZOOM_MINUS_Y = 535.0;
inline constexpr Vector2 ZOOM_BUTTON_SIZE{41.0f, 41.0f};
inline constexpr double AUTO_FRAME_X = 0.5;
inline constexpr double AUTO_FRAME_Y = 0.73;
inline constexpr Rect2 DEFAULT_VIEWPORT{0.0f, 0.0f, 750.0f, 1334.0f};

struct CameraState {
    double zoom = 1.0;
    Vec2d pan;
    bool has_viewport = false;
    FlightRect viewport{0, 0, 750, 1334};
    bool fixed_duel = false;
    bool user_adjusted = false;
    bool dragging = false;
};

double clamp_zoom(double zoom);
double zoom_percent(double zoom);  // rounded 10..100
std::string zoom_label_text(double zoom);
double battle_formation_zoom_for_percent(double percent);
double zoom_handle_y(double zoom);
// The zoom after dragging the handle by `dy` (up is negative, zooms in).
double zoom_after_handle_drag(double zoom, double dy);

// Frames (unless user-adjusted or a duel), clamps and stores the pan; returns it.
Vec2d apply_camera(CameraState& state, Vec2d pivot);

// The remembered camera in the settings: null when nothing valid is kept.
Dict remembered_camera_record(const CameraState& state);
bool restore_camera(CameraState& state, const Value& remembered);

}  // namespace veltmar::battle_view
