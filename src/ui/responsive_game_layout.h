#pragma once

// Moves groups of authored HUD nodes (laid out for 750 x 1334) into wrappers inside a
// safe-area root and re-pins the wrappers to the safe rectangle's edges on every layout
// change, scaling them down where the safe area is narrower.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/control.h"

namespace veltmar::ui {

class WindowLayoutService;

namespace responsive_game_layout {

inline constexpr float GAP = 12.0f;
inline constexpr float SECT_NAME_TOP_GAP = 16.0f;
inline constexpr float BOTTOM_EDGE_GAP = 8.0f;
inline constexpr std::string_view BOTTOM_CONTENT_PATHS[] = {
    "BottomTabs/SectButton",
    "BottomTabs/WarehouseButton",
    "BottomTabs/XunyuanButton",
    "BottomTabs/TrainButton",
    "BottomTabs/FightButton",
    "BottomTabs/XunyuanButton/TokenCostFrame",
    "BottomTabs/XunyuanButton/TokenCostLabel"};
inline constexpr Rect2 DEFAULT_MAIN_SCENE_RECT{0, 192, 750, 1004};

// What the main screen's refresh asks of the host beyond the nodes.
struct MainHooks {
    std::function<Vector2()> map_offset;
    std::function<void(Vector2)> set_map_offset;
    std::function<void()> reset_touch_camera;  // also cancels a map drag
};

Control* safe_root(Node* parent);
// Builds a wrapper named `name` holding "Art" with the live `nodes` moved in unchanged.
Control* group(Control* parent, const std::string& name, const std::vector<Control*>& nodes);
void fit_art_width(Control* wrapper, float width, bool allow_growth = false);
void pin(Control* control, Vector2 anchor, Vector2 inset = {});
// Calls `callback` now and on every layout change until `page` leaves the tree.
void connect_layout(WindowLayoutService* service, Node* page, std::function<void()> callback);

Control* find_main(Control* main_screen, std::string_view path);
void install_main(WindowLayoutService* service, Control* main_screen, MainHooks hooks = {});
void refresh_main(WindowLayoutService* service, Control* main_screen, const MainHooks& hooks = {});
// Recomputes the side button columns from their visible buttons; re-runs the main layout
// when one changed.
void refresh_feature_groups(WindowLayoutService* service, Control* main_screen,
                            const MainHooks& hooks = {});
Vector2 art_offset(Control* page, const std::string& group_name);
Vector2 art_point(Control* page, const std::string& group_name, Vector2 authored_point);
Rect2 main_scene_rect(const Control* main_screen);
void install_sect_home(WindowLayoutService* service, Control* page);
void install_loading(WindowLayoutService* service, Control* root_layer);
// The live battle: HUD controls authored above y 214 join "SafeTopHud", those at y 1086 or
// below "SafeBottomHud"; on every layout change both are fitted to the safe width (never
// enlarged) and pinned top-centre and bottom-centre, `zoom_state`'s `viewport_rect` becomes
// the band between them (12 clear of each, at least 1 high) and `relayout` runs.
void install_battle(WindowLayoutService* service, Control* field, Control* hud, Dict zoom_state,
                    std::function<void()> relayout);

}  // namespace responsive_game_layout
}  // namespace veltmar::ui
