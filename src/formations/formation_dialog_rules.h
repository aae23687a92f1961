#pragma once

// The decisions of the formation screens, free of drawing: card and board geometry, seat
// ordering and redraw signatures, the roster's render window, drag against tap, what a tap
// on a roster card does, the reassignment, the dialog's own automatic fill, the upgrade and
// battle-button states.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::formations {

inline constexpr const char* FORMATION_DIALOG_SCENE_PATH = "scenes/formation_dialog";
inline constexpr const char* FORMATION_CONFIG_DIALOG_SCENE_PATH = "scenes/formation_config_dialog";

struct IconRegion {
    int x, y, w, h;
    Rect2 rect() const {
        return Rect2(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h));
    }
};

inline constexpr const char* FORMATION_ICON_SHEET = "美术素材/UI控件/阵法/阵法图标.png";
inline constexpr const char* STAT_ICON_SHEET = "美术素材/UI控件/阵法/属性图标.png";
inline constexpr std::array<IconRegion, 8> FORMATION_ICON_REGIONS = {{{0, 0, 108, 118},
                                                                      {146, 0, 108, 118},
                                                                      {291, 0, 107, 118},
                                                                      {435, 0, 108, 118},
                                                                      {0, 124, 108, 118},
                                                                      {146, 124, 108, 118},
                                                                      {291, 124, 107, 118},
                                                                      {435, 124, 108, 118}}};
IconRegion formation_icon_region(int64_t tier);  // tier clamped to 1..8

struct StatLabel {
    const char* key;
    const char* label;
    IconRegion region;
};
inline constexpr std::array<StatLabel, 10> STAT_LABELS = {{
    {"shield_value", "阵盾值", {1, 0, 100, 108}},
    {"health_percent", "生命", {1, 0, 100, 108}},
    {"formation_shield_percent", "阵盾值", {1, 0, 100, 108}},
    {"battle_defense", "防御", {118, 0, 98, 108}},
    {"artifact_damage", "法宝伤害", {234, 0, 99, 108}},
    {"artifact_speed_percent", "法宝速度", {350, 0, 100, 108}},
    {"crit_chance", "暴击率", {466, 0, 101, 108}},
    {"crit_damage_percent", "暴击伤害", {584, 0, 98, 108}},
    {"dodge_chance", "闪避率", {699, 0, 101, 108}},
    {"lifesteal_percent", "汲取率", {816, 0, 100, 108}},
}};
// The label of a bonus key; "" when the table does not hold it.
std::string stat_label(std::string_view key);
// The icon region of a bonus key; the shield's for a key the table does not hold.
IconRegion stat_icon_region(std::string_view key);

// ---- art
inline constexpr const char* CARD_FRAME_ART = "美术素材/UI控件/阵法/阵法展示框.png";
inline constexpr const char* CARD_FRAME_LOCKED_ART = "美术素材/UI控件/阵法/阵法展示框锁.png";
inline constexpr const char* EMPTY_SEAT_ART = "美术素材/UI控件/阵法/无角色.png";
inline constexpr const char* TAKEN_SEAT_ART = "美术素材/UI控件/阵法/头像框.png";
inline constexpr const char* ROLE_COVER_ART = "美术素材/UI控件/阵法/角色模板遮盖.png";
inline constexpr const char* LONG_BUTTON_1_ART = "美术素材/UI控件/长通用按钮1.png";
inline constexpr const char* LONG_BUTTON_2_ART = "美术素材/UI控件/长通用按钮2.png";
inline constexpr const char* LONG_BUTTON_GREY_ART = "美术素材/UI控件/长通用按钮灰.png";
inline constexpr const char* CHECK_ART = "美术素材/UI控件/出战选择/打勾.png";
inline constexpr const char* BACK_BUTTON_ART = "美术素材/UI控件/宗门/返回按钮.png";
inline constexpr const char* FORMATION_STONE_ICON_ART = "美术素材/UI控件/资源图标/阵法石.png";

// ---- the formation card
inline constexpr Vector2 CARD_SLOT_SIZE{72, 72};
inline constexpr float CARD_SLOT_GAP = 5;
inline constexpr int CARD_GRID_COLUMNS = 5;
inline constexpr Color LOCKED_CARD_TINT{0.82f, 0.82f, 0.82f, 1.0f};
inline constexpr Color LOCKED_OVERLAY_COLOR{0.58f, 0.58f, 0.58f, 0.34f};
inline constexpr int64_t CARD_FALLBACK_LEVEL = 23;
inline constexpr int64_t CARD_FALLBACK_SEATS = 10;
inline constexpr int64_t CARD_FALLBACK_POWER = 233500;

// A name that is empty or garbled ("?" or U+FFFD) reads as the tier's own name.
std::string card_display_name(const std::string& name, int64_t tier);
struct SeatGrid {
    int cells = 0;
    int rows = 1;
    Vector2 min_size;
    bool takes_input = false;  // more than two rows scroll under the finger
};
SeatGrid card_seat_grid(int64_t seat_limit, Vector2 slot_size = CARD_SLOT_SIZE,
                        float gap = CARD_SLOT_GAP);
// The first character of a name; "上" for a member without one.
std::string seat_mark_text(const Value& member);
std::string card_button_text(bool unlocked, bool battle_mode);

// ---- code-built screens
struct PreviewRow {
    int avatars = 0;   // living seated people shown
    int empty = 0;     // empty seats after them
    int overflow = 0;  // "+N" when more people sit than previews
};
PreviewRow list_card_preview(int64_t living_seated, int64_t seat_count);
double placeholder_avatar_diameter(int64_t seat_count);
Vector2 placeholder_slot_position(int index, int count, Vector2 board_size);

// ---- configuration dialog: seats
inline constexpr Vector2 SLOT_SIZE{100, 100};
inline constexpr Vector2 ROLE_TEMPLATE_BASE_SIZE{220, 202};
inline constexpr float COVER_ALPHA = 0.6f;
// The number of a seat name "FormationSlot<N>" (N a whole number), or nothing.
std::optional<int64_t> seat_number(std::string_view name);
// "Formation%02d" of the tier.
std::string board_layer_name(int64_t tier);

struct SeatSignature {
    int64_t occupant = -1;  // -1 for an empty seat
    Vector2 marker_size;
    Vector2 marker_position;
    bool operator==(const SeatSignature&) const = default;
};

// ---- configuration dialog: header, status and buttons
struct UpgradeState {
    int64_t cost = 0;
    bool full = false;
    bool enabled = false;
    std::string cost_text;  // "已满级" or "cost/owned"
};
UpgradeState upgrade_state(int64_t level, int64_t stones_owned);

struct BattleButtons {
    bool back_visible = true;
    bool change_visible = false;
    bool start_visible = false;
    std::string change_text;
    std::string start_text;
};
BattleButtons battle_buttons(const Dict& target);
// Where the configuration's back button leads for a target that is not a tournament.
std::string config_back_target(const Dict& target);

// ---- configuration dialog: roster
inline constexpr Vector2 ROSTER_CARD_GRID_SIZE{150, 138};
inline constexpr Vector2 ROSTER_CARD_SIZE{150, 128};
inline constexpr Vector2 ROSTER_TEMPLATE_OFFSET{0, 10};
inline constexpr Vector2 ROSTER_SCROLL_INSET{12, 6};
inline constexpr int ROSTER_COLUMNS = 4;
inline constexpr float DRAG_THRESHOLD = 10;
inline constexpr uint64_t CLICK_BLOCK_MS = 180;
inline constexpr float SCROLL_BAR_STRIP = 20;
inline constexpr const char* SEATS_FULL_MESSAGE = "当前阵位已满。";
inline constexpr const char* REASSIGN_TITLE = "阵法改派";
inline constexpr const char* TIP_COLOUR = "#3b2a14";

std::string roster_card_name(int64_t registry_no);  // "RoleCard%03d"
Vector2 roster_grid_min_size(int64_t candidates);
struct RenderWindow {
    int64_t first = 0;
    int64_t end = 0;  // exclusive
};
RenderWindow roster_render_window(int64_t candidates, double offset, double visible_height);

// Drag against tap over the roster.
class RosterDrag {
  public:
    // A press at `local` inside an area of `area_size`; false outside it or on the bar strip.
    bool begin(Vector2 local, Vector2 area_size, double scroll_offset);
    // Movement since the press in the area's units; the new scroll offset once dragging.
    std::optional<double> update(Vector2 moved, uint64_t now_ms);
    // True when a drag ended (the release must not tap anything).
    bool end(uint64_t now_ms);
    bool taps_allowed(uint64_t now_ms) const { return !dragging_ && now_ms >= block_until_; }
    bool pointer_down() const { return down_; }
    bool dragging() const { return dragging_; }

  private:
    bool down_ = false;
    bool dragging_ = false;
    double start_offset_ = 0;
    uint64_t block_until_ = 0;
};

// Formation id per seated registry number; a number in two formations takes the later one.
Dict occupancy_map(const Dict& formations_state);
// This formation when seated here, else the first formation in catalogue order, else "".
std::string occupied_formation_id(const Dict& formations_state, std::string_view this_id,
                                  int64_t registry_no);

enum class TapAction { IGNORED, UNSEATED, ASK_REASSIGN, SEATED, FULL, ALREADY };
struct TapOutcome {
    TapAction action = TapAction::IGNORED;
    Array seats;                  // the new seat list for UNSEATED and SEATED
    std::string other_formation;  // for ASK_REASSIGN
};
TapOutcome roster_tap(const Array& seated, int64_t limit, const std::string& occupied_by,
                      const std::string& this_id, int64_t registry_no);

enum class ConfirmAction { CLOSE_ONLY, FULL, MOVE };
ConfirmAction reassignment_confirm(int64_t pending, const Array& seated, int64_t limit);
std::string reassignment_message(const std::string& person_name, const std::string& formation_name);

// The dialog's automatic fill: roster order, skipping people seated in another formation.
Array dialog_auto_seats(const Array& roster, const Array& seated_here,
                        const Array& seated_elsewhere, int64_t limit);

}  // namespace veltmar::formations
