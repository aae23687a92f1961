#pragma once

// The HUD's numbers: layers, the star row, the sect name group, the side shortcut and tab
// tables, and the notice badge with its conditions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::main_screen {

inline constexpr int MAIN_LAYER_MAP = 0;
inline constexpr int MAIN_LAYER_FLYING_ROLES = 1;
inline constexpr int MAIN_LAYER_AMBIENT_PARTICLES = 5;
inline constexpr int MAIN_LAYER_CONNECTORS = 6;
inline constexpr int MAIN_LAYER_ROLE_CARD = 10;
inline constexpr int MAIN_LAYER_STATIC_UI = 30;
inline constexpr int MAIN_LAYER_BOTTOM_COVER = 70;
inline constexpr int MAIN_LAYER_TOP_COVER = 80;

inline constexpr float MAIN_RANK_CENTER_X = 190.0f;
inline constexpr float STAR_SIZE = 21.0f;
inline constexpr float STAR_GAP = -1.0f;
inline constexpr float STAR_ROW_Y = 80.0f;
// The HUD generated without its layout centres its stars on x 185 at y 72.
inline constexpr float GENERATED_STAR_CENTER_X = 185.0f;
inline constexpr float GENERATED_STAR_ROW_Y = 72.0f;
inline constexpr int MAX_SECT_STARS = 5;

inline constexpr int SECT_NAME_FONT_SIZE = 31;
// A name wider than the plate shrinks down to this (12 px at the default window).
inline constexpr int SECT_NAME_MIN_FONT_SIZE = 20;
inline constexpr float SECT_NAME_MIN_WIDTH = 104.0f;
inline constexpr float SECT_NAME_MAX_WIDTH = 282.0f;
inline constexpr float SECT_NAME_PADDING = 12.0f;
inline constexpr float SECT_NAME_LABEL_HEIGHT = 42.0f;
inline constexpr Vector2 EDIT_NAME_BUTTON_SIZE{33, 34};
inline constexpr float EDIT_NAME_GAP = 6.0f;
inline constexpr Rect2 SECT_NAME_FRAME_DEFAULT{191, 158, 368, 140};
inline constexpr int SECT_NAME_MAX_CHARACTERS = 10;

inline constexpr float MAIN_SHORTCUT_X = 20.0f;
inline constexpr float MAIN_RIGHT_SHORTCUT_X = 652.0f;
inline constexpr Vector2 MAIN_SIDE_SHORTCUT_SIZE{81, 79};
inline constexpr Vector2 MAIN_RIGHT_SHORTCUT_SIZE{81, 79};
inline constexpr float SIDE_SHORTCUT_PITCH = 87.0f;

inline constexpr Vector2 MAIN_BOTTOM_TABS_POSITION{0, 1063};
inline constexpr Vector2 MAIN_BOTTOM_FRAME_POSITION{0, 1188};
inline constexpr Vector2 MAIN_BOTTOM_FRAME_SIZE{750, 146};
inline constexpr Vector2 MAIN_XUNYUAN_TOKEN_FLOAT_POSITION{373.5f, 1306.0f};

inline constexpr Vector2 MAIN_NOTICE_SIZE{29, 34};
inline constexpr Rect2 MAIN_NOTICE_FRAME_RECT{2, 6, 25, 28};
inline constexpr Rect2 MAIN_NOTICE_MARK_RECT{11, 11, 7, 20};
inline constexpr Vector2 MAIN_NOTICE_MARK_PIVOT{3.5f, 16.4f};
inline constexpr int MAIN_NOTICE_LAYER = 100;
// A building's notice hangs at its name plate's top right corner, clear of the name's
// column (at the plate's foot it sat on the last character).
inline constexpr Vector2 SECT_NAMEPLATE_NOTICE_FROM_TOP_RIGHT{-22.0f, -8.0f};

inline constexpr int FANGSHI_REFRESH_COUNT_CAP = 10;

inline constexpr Vector2 RANK_PULSE_PIVOT{85, 48};
inline constexpr double RANK_PULSE_STEP_SECONDS = 0.45;
inline constexpr float RANK_PULSE_SCALE = 1.04f;
inline constexpr const char* RANK_PULSE_TINT = "#fff0a0";
// The tint of a control whose feature is not built yet.
inline constexpr const char* UNBUILT_FEATURE_TINT = "#8a8a8a";

int clamp_sect_stars(int64_t sect_star);
// Star i's top-left for `count` stars centred on `center_x`.
std::vector<Vector2> star_row_positions(int count, float center_x = MAIN_RANK_CENTER_X,
                                        float y = STAR_ROW_Y);
float star_row_width(int count);

// The name label's width for a measured text width.
float sect_name_label_width(float text_width);
// The name's font size: 31 while the name fits its plate, else the largest size down to 20 at
// which it fits the widest plate with room on each side (`width_at(size)` measures it); a
// name wider even then is cut with an ellipsis.
int sect_name_font_size(const std::function<float(int)>& width_at);
struct SectNameGroupLayout {
    Rect2 label;
    Rect2 edit_button;
};
SectNameGroupLayout layout_sect_name_group(float text_width, Rect2 frame = SECT_NAME_FRAME_DEFAULT);

// The rank title goes 5 left of its layout x; removes line breaks.
std::string rank_title_text(std::string_view rank);

struct SideShortcut {
    const char* node;
    const char* column;       // "left" or "right"
    const char* texture_key;  // a texture key, or an image path for the tianji and gifts buttons
    Vector2 position;
    Vector2 size;
    const char* feature;  // empty: always available
    const char* tooltip;
};
const std::vector<SideShortcut>& side_shortcuts();
const SideShortcut* find_side_shortcut(std::string_view node);

struct BottomTab {
    const char* title;
    const char* node;
    const char* texture_key;
    Vector2 position;  // inside BottomTabs
    Vector2 size;
    const char* feature;
};
const std::vector<BottomTab>& bottom_tabs();
// Textures handed to the encounter button effect, in order.
const std::vector<std::string>& xunyuan_effect_textures();

// The resource slots of the bar: key, layout label path and where its floating gain starts.
struct ResourceSlot {
    const char* key;
    const char* label_path;
    const char* generated_title;
    Vector2 float_position;
};
const std::vector<ResourceSlot>& resource_slots();

// Notice badge: default offset on a control of `control_width`, and the wobble rhythm of a
// control path.
Vector2 notice_default_offset(float control_width);
struct WobbleTiming {
    double initial_delay = 1.0;
    double repeat_delay = 3.0;
};
WobbleTiming notice_wobble_timing(std::string_view node_path);
// The wobble's rotation steps: (target degrees, seconds).
struct WobbleStep {
    float degrees;
    double seconds;
};
const std::vector<WobbleStep>& notice_wobble_steps();
// Whether a badge shows: wanted and the control not feature-locked.
bool notice_badge_wanted(bool show, bool feature_locked);

// Notice conditions over plain inputs.
int fangshi_refresh_cap(bool blessing_active);
bool has_fangshi_notice(int64_t free_refreshes, bool blessing_active, bool can_upgrade_market);
bool can_upgrade_fangshi_market(int64_t market_level, int64_t max_level, int64_t funds,
                                int64_t upgrade_cost);
int64_t calendar_day_id(int year, int month, int day);
bool sign_in_reward_claimable(const Dict& state, int64_t today_day_id);

// The stepped battle-power recount after a month: at most 4 people or 1500 us a call.
inline constexpr int MONTHLY_POWER_PEOPLE_PER_STEP = 4;
inline constexpr int64_t MONTHLY_POWER_BUDGET_US = 1500;
// Up to this many persons the HUD's power is summed in the frame that asks for it.
inline constexpr size_t POWER_SUM_AT_ONCE_LIMIT = 64;

}  // namespace veltmar::main_screen
