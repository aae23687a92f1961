#pragma once

// The main map's zoom range, the zoom rail's geometry and the drag rules, as numbers.

#include <string>

#include "core/math_types.h"

namespace veltmar::main_screen {

inline constexpr float MAIN_MAP_AREA_TOP = 192.0f;
inline constexpr float MAIN_MAP_AREA_BOTTOM = 1196.0f;
inline constexpr float MAP_VIEW_HEIGHT = MAIN_MAP_AREA_BOTTOM - MAIN_MAP_AREA_TOP;  // 1004
inline constexpr float MAP_ROLE_CARD_HEIGHT = 200.0f;
inline constexpr float MAP_ROW_STEP = 380.0f;
inline constexpr float ZOOM_CAMERA_MIN_SOURCE_PERCENT = 25.0f;

inline constexpr double ZOOM_MAX = 1004.0 / (200.0 + 380.0 * 1.65);
inline constexpr double ZOOM_SOURCE_MIN = 1004.0 / (200.0 + 380.0 * 9.0);
inline constexpr double ZOOM_MIN =
    ZOOM_SOURCE_MIN + (ZOOM_MAX - ZOOM_SOURCE_MIN) * (25.0 - 10.0) / 90.0;
inline constexpr int ZOOM_DISPLAY_MIN = 10;
inline constexpr int ZOOM_DISPLAY_MAX = 100;
inline constexpr double ZOOM_STEP = 0.1;
// The zoom shown as 50 %.
inline constexpr double MAIN_DEFAULT_MAP_ZOOM =
    ZOOM_MIN +
    (ZOOM_MAX - ZOOM_MIN) * (50.0 - ZOOM_DISPLAY_MIN) / (ZOOM_DISPLAY_MAX - ZOOM_DISPLAY_MIN);

// Rail geometry in the zoom group's coordinates.
inline constexpr Rect2 ZOOM_BAR_RECT{38, 300, 19, 252};
inline constexpr Rect2 ZOOM_LABEL_RECT{13, 221, 70, 34};
inline constexpr Rect2 ZOOM_PLUS_RECT{28, 270, 41, 41};
inline constexpr Rect2 ZOOM_MINUS_RECT{28, 535, 41, 41};
inline constexpr float ZOOM_HANDLE_X = 28.0f;
inline constexpr float ZOOM_HANDLE_SIZE = 41.0f;
inline constexpr float ZOOM_HANDLE_TOP_AT_MAX = 305.0f;
inline constexpr float ZOOM_HANDLE_TOP_AT_MIN = 500.0f;
inline constexpr float ZOOM_RAIL_LENGTH = 195.0f;
inline constexpr float MAIN_ZOOM_HIT_PADDING = 12.0f;
// The zoom rail draws at about 0.78 of the design: 26 reads at the default window.
inline constexpr int ZOOM_LABEL_FONT_SIZE = 26;

inline constexpr float MAP_DRAG_CLICK_THRESHOLD = 6.0f;
inline constexpr Rect2 MAIN_SCENE_RECT_DEFAULT{0, 192, 750, 1004};
// How much of the chart (design points) stays in the map's view however far it is dragged.
inline constexpr float MAP_KEEP_IN_VIEW = 160.0f;
// The map offset moved, if need be, so that the chart's `content` box (map points) keeps at
// least `keep` points inside the scene rect at `zoom`.
Vector2 clamp_map_offset(Vector2 offset, Rect2 content, double zoom,
                         Rect2 scene_rect = MAIN_SCENE_RECT_DEFAULT, float keep = MAP_KEEP_IN_VIEW);

double clamp_map_zoom(double zoom);
// Where the zoom lies between its limits, 0..1.
double zoom_ratio(double zoom);
int zoom_display_percent(double zoom);
std::string zoom_percent_text(double zoom);
float zoom_handle_top(double zoom);
// Zoom from a pointer y already in zoom group coordinates, for a handle of that height.
double zoom_from_rail_y(float group_y, float handle_height = ZOOM_HANDLE_SIZE);

// The rail's hit box (bar, buttons, handle, grown by the padding): (16, 258) to (81, 588).
Rect2 zoom_control_area();
// A step button's 41 x 41 square grown by the padding.
Rect2 zoom_step_hit_box(const Rect2& button);
bool zoom_step_button_hit(Vector2 group_point);

// The map offset that puts map point `p` at the centre of the scene rectangle.
Vector2 focus_map_offset(Vector2 map_point, double zoom,
                         Rect2 scene_rect = MAIN_SCENE_RECT_DEFAULT);
// Scene rectangle origin + offset - map area position.
Vector2 map_layer_position(Rect2 scene_rect, Vector2 map_offset, Vector2 map_area_position);

// The inputs of the drag-area test.
struct DragAreaContext {
    bool mode_main = true;
    bool xunyuan_entry_pause = false;
    int dialog_pause_depth = 0;
    Rect2 scene_rect = MAIN_SCENE_RECT_DEFAULT;
    // The zoom group's transform maps group coordinates to design coordinates.
    Vector2 zoom_group_position;
    Vector2 zoom_group_scale{1, 1};
};
Vector2 design_to_zoom_group(const DragAreaContext& ctx, Vector2 design_point);
bool in_zoom_control_area(const DragAreaContext& ctx, Vector2 design_point);
bool is_main_map_drag_area(const DragAreaContext& ctx, Vector2 design_point);

// The battle field's pan area: the viewport less the side control strips.
bool is_sect_battle_pan_area(Vector2 point, Rect2 viewport = Rect2(0, 214, 750, 872));

// A press's drag: motion accumulates and is applied once a frame; a movement of 6 or more
// swallows the click.
struct MapDrag {
    bool dragging = false;
    bool update_pending = false;
    Vector2 pending;
    Vector2 total;

    void press();
    // Returns whether the motion is taken (the drag has gone past the click threshold).
    bool motion(Vector2 relative);
    // Returns the delta to apply now (zero when nothing is pending).
    Vector2 flush();
    // Ends the press; returns whether the release is swallowed.
    bool release();
    void cancel();
};

}  // namespace veltmar::main_screen
