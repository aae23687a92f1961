#pragma once

// The character detail's arithmetic: tab names, the tab row, the talent padding, the radar,
// the tooltip sizes, the scroll frame, the dharma stages and the experience log's rows.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::character {

inline constexpr const char* CHARACTER_DETAIL_SCENE = "scenes/character_detail_dialog";
inline constexpr const char* CHARACTER_DETAIL_TITLE = "角色详情";
inline constexpr Vector2 DIALOG_SIZE{668, 1080};
inline constexpr Vector2 DESIGN_SIZE{750, 1334};
inline constexpr Vector2 TAB_BUTTON_SIZE{145, 54};
inline constexpr float TAB_GAP = -2.0f;
inline constexpr float TAB_POPUP_BOTTOM_OVERLAP = 7.248f;
inline constexpr float POPUP_TOP_Y = 95.5f;
inline constexpr float POPUP_TOP_ROLL_HEIGHT = 61.0f;
inline constexpr float POPUP_PIECE_OVERLAP = 3.0f;
inline constexpr float POPUP_CONTENT_BOTTOM_GAP = 80.0f;
inline constexpr float INNATE_SECTION_SHIFT = 112.0f;
inline constexpr Rect2 LEGACY_POPUP_RECT{1.336f, 87.31385f, 665.328f, 901.29765f};
inline constexpr Rect2 TITLE_LABEL_RECT{170, 66.4f, 328, 64};
inline constexpr Rect2 CLOSE_BUTTON_RECT{291, 1000, 86, 86};
inline constexpr Vector2 PORTRAIT_TOP_PANEL_OFFSET{8.1f, 51.328f};
inline constexpr Vector2 PORTRAIT_SIZE{192.384f, 192.384f};
inline constexpr const char* CLOSE_BUTTON_PATH = "美术素材/UI控件/关闭按钮.png";

// ---- art: the dialog's own table of texture keys; a key outside it has no art
std::string character_detail_texture_path(std::string_view key);

// ---- tabs
inline constexpr std::array<const char*, 4> TAB_NAMES = {"属性", "装备", "法相", "经历"};
inline constexpr std::array<const char*, 4> TAB_PAGES = {"AttributePage", "BlankPage", "DharmaPage",
                                                         "ExperiencePage"};
std::string character_detail_normalized_tab(std::string_view tab);
std::vector<std::string> character_detail_tab_names();
int tab_index(std::string_view tab);  // of a normalised name
// Tab i inside the tab row, and its z: the active one lies above both neighbours.
Rect2 tab_button_rect(int index);
int tab_button_z(int index, int active_index);
// The tab row: 574 wide, centred on the dialog.
float tab_row_width();
float tab_row_x();

// ---- talents
// The built-in talent used when no generator answers.
Dict builtin_talent_entry();
// A shown person always has four talents with bonuses: entries without bonuses are
// replaced, the list is padded to four (longer lists keep theirs) and written back into the
// record, in read-only mode too. `generate` may be empty (then the built-in talent).
void ensure_character_detail_traits(Dict person, const std::function<Dict()>& generate);
// The talent help: "体魄+8" per bonus key, else the trimmed description.
std::string character_detail_trait_bonus_text(const Dict& entry);
std::string attribute_display_name(std::string_view key);

// ---- radar
inline constexpr Rect2 RADAR_DEFAULT_CHART{30, 0, 262, 257};
inline constexpr std::array<const char*, 6> RADAR_KEYS = {"comprehension", "initiative", "speed",
                                                          "defense",       "vitality",   "attack"};
inline constexpr std::array<const char*, 6> RADAR_LABELS = {"ComprehensionValue", "InitiativeValue",
                                                            "SpeedValue",         "DefenseValue",
                                                            "VitalityValue",      "AttackValue"};
Vector2 radar_centre(Rect2 chart);
float radar_radius(Rect2 chart);
Vector2 character_detail_radar_point(Rect2 chart, int index, double value);
// Red below 50, green from 50.
bool radar_value_low(int64_t value);

// ---- tooltips
struct TooltipBox {
    float width = 0;
    float height = 0;
};
// Talent tooltip: natural text width at font 23 and the wrapped label's height.
TooltipBox talent_tooltip_size(float text_width, float wrapped_height, float dialog_width);
// Spirit-root tooltip: the widest line at its font, the line count and the font height.
TooltipBox spirit_root_tooltip_size(float widest_line, int lines, float font_height);
// Centred above the anchor, kept inside the dialog.
Vector2 talent_tooltip_position(Rect2 anchor, bool has_anchor, TooltipBox box, Vector2 dialog);
Vector2 spirit_root_tooltip_position(Rect2 anchor, bool has_anchor, TooltipBox box, Vector2 dialog);

// ---- the scroll frame
struct FrameLayout {
    float bottom_edge = 0;  // B
    float bottom_piece_y = 0;
    float middle_y = 0;
    float middle_height = 0;
    int middle_tiles = 0;
    float tab_row_y = 0;  // in content space
};
FrameLayout character_detail_frame_layout(float top_height, float bottom_height, float tile_height,
                                          float content_bottom, float content_y = 0);
std::string middle_piece_name(int k);  // "MiddlePiece01" ...

// ---- dharma
struct DharmaStage {
    int64_t required;
    int count;
    const char* name;
    int64_t next_cap;
};
inline constexpr std::array<DharmaStage, 4> DHARMA_STAGES = {{{300, 3, "灵胎凝相", 500},
                                                              {500, 3, "玄光显相", 700},
                                                              {700, 3, "法天象地", 900},
                                                              {900, 6, "混元道相", 2000}}};
inline constexpr std::array<const char*, 6> DHARMA_STAT_KEYS = {
    "comprehension", "initiative", "vitality", "attack", "defense", "speed"};
int character_detail_dharma_level(const Dict& person);
double dharma_power_gain_percent(int level);
std::string dharma_status_text(int level);
// How many of the six values reach `required`.
int dharma_complete_stat_count(const std::array<int64_t, 6>& values, int64_t required);
std::string dharma_requirement_text(int level, bool deceased, int complete);
bool dharma_can_condense(int level, bool deceased, int complete);
// The log entry condensing stage `level` writes.
Dict dharma_condense_entry(int level, int64_t year, int64_t month, int64_t day);
// Raises the level by one (both keys) and appends the entry; false when refused.
bool condense_dharma(Dict person, const std::array<int64_t, 6>& values, int64_t year, int64_t month,
                     int64_t day);

// ---- the equipment page
struct EquipmentSlotPlace {
    const char* kind;
    const char* title;
    Vector2 place;  // the slot's top-left corner on the page
};
inline constexpr std::array<EquipmentSlotPlace, 8> EQUIPMENT_SLOT_PLACES = {{
    {"artifact", "法器", {30, 36}},
    {"martial_art", "功法", {477.5f, 36}},
    {"armor", "道基", {30, 212}},
    {"crown", "命魂", {477.5f, 212}},
    {"heart_mirror", "道种", {30, 388}},
    {"talisman", "异火", {477.5f, 388}},
    {"boots", "仙骨", {30, 564}},
    {"accessory", "灵源", {477.5f, 564}},
}};
inline constexpr Vector2 EQUIPMENT_SLOT_SIZE{104, 138};
inline constexpr float EQUIPMENT_FRAME_SIZE = 104;
inline constexpr const char* EQUIPMENT_TOOLTIP_NAME = "EquipmentTooltip";
inline constexpr float EQUIPMENT_TOOLTIP_HEIGHT = 154;
inline constexpr float EQUIPMENT_TOOLTIP_REFINED_HEIGHT = 181;  // with the refinement line
inline constexpr float EQUIPMENT_TOOLTIP_STAR_SIZE = 28;
inline constexpr float EQUIPMENT_TOOLTIP_MIN_WIDTH = 400;
inline constexpr float EQUIPMENT_TOOLTIP_MAX_WIDTH = 680;
inline constexpr const char* EQUIPMENT_STAT_ICON_SHEET =
    "美术素材/UI控件/角色详情/装备/战斗属性图标.png";
inline constexpr const char* EQUIPMENT_TYPE_DECORATION =
    "美术素材/UI控件/角色详情/装备/标题装饰.png";
struct EquipmentStatPlace {
    const char* key;
    const char* caption;
    Vector2 place;
    Vector2 size;
    Vector2 icon_corner;  // 49 x 49 in the icon sheet
};
// The grid sits centred in the frame's drawn art (560 x 200 fitted into 617 x 237), its
// last column clear of the frame's right rim.
inline constexpr std::array<EquipmentStatPlace, 12> EQUIPMENT_STAT_PLACES = {{
    {"artifact_damage", "法宝伤害", {76, 62}, {92, 26}, {0, 0}},
    {"artifact_speed_percent", "法宝速度", {220, 62}, {92, 26}, {54, 0}},
    {"crit_chance", "暴击率", {364, 62}, {92, 26}, {108, 0}},
    {"crit_damage_percent", "暴击伤害", {508, 62}, {81, 26}, {161, 0}},
    {"health_value", "气血", {76, 120}, {92, 26}, {214, 0}},
    {"dodge_chance", "闪避率", {220, 120}, {92, 26}, {0, 49}},
    {"battle_defense", "防御", {364, 120}, {92, 26}, {54, 49}},
    {"lifesteal_percent", "吸血率", {508, 120}, {81, 26}, {108, 49}},
    {"accuracy_rate", "命中率", {76, 178}, {92, 26}, {161, 49}},
    {"crit_resistance", "抗暴", {220, 178}, {92, 26}, {214, 49}},
    {"armor_penetration", "破甲率", {364, 178}, {92, 26}, {268, 0}},
    {"damage_reduction", "减伤率", {508, 178}, {81, 26}, {268, 49}},
}};
// The realm names of the locked slots' tip, by realm index 0..7.
inline constexpr std::array<const char*, 8> EQUIPMENT_REALM_NAMES = {
    "炼气", "筑基", "结丹", "元婴", "化神", "炼虚", "合体", "大乘"};
const EquipmentSlotPlace* equipment_slot_place(std::string_view kind);
bool character_detail_equipment_stat_is_rate(std::string_view key);
// Rates as percent with up to two decimals ("5%", "12.34%", "150%"); the rest compact.
std::string character_detail_equipment_value_text(std::string_view key, double value);
// The tip of a slot without an item: how to get one, or the realm that opens it.
std::string equipment_empty_slot_tip(bool open, int unlock_realm);
// 1..8: `major_tier`, else `tier` + 1; 1 for an empty record.
int character_detail_equipment_major_tier(const Dict& item);
// The star row beside the item name: the stars of the current band of five, side by side.
float equipment_tooltip_stars_width(int stars);
// The band of five stars a count falls in, 0..7: the colour of its refinement line.
int refinement_star_band(int stars);

// ---- the experience log
inline constexpr float EXPERIENCE_LIST_TOP = 23.498672f;
inline constexpr float EXPERIENCE_ROW_STRIDE = 212.0f;
inline constexpr float EXPERIENCE_ROW_HEIGHT = 207.0f;
inline constexpr float EXPERIENCE_WHEEL_STEP = 48.0f;
inline constexpr float EXPERIENCE_BOTTOM_GAP = 58.0f;  // list end above the frame's lower edge
inline constexpr int EXPERIENCE_DESC_MAX_LINES = 4;
struct ExperienceDate {
    int64_t year = 0;
    int64_t month = 1;
    int64_t day = 1;
};
// The entry's keys, else the first "N年N月[N日]" of its description, else today; month kept
// in 1..12 and day in 1..30.
ExperienceDate character_detail_experience_date(const Dict& entry, ExperienceDate today);
// "修仙历%d年%d月%d日", or the world calendar's own text.
std::string experience_date_text(const Dict& entry, ExperienceDate today);
// The first two characters of the category ("经历" when none).
std::string experience_category_text(const Dict& entry);
// The description without its leading date, the person's name put in front when missing.
std::string character_detail_named_experience_text(const Dict& entry, std::string_view name);
// Stored text escaped, the names highlighted.
std::string character_detail_highlight_experience_text(std::string_view text,
                                                       std::string_view person_name,
                                                       std::string_view entry_name);
// "[良品]" and its full-width and lenticular spellings read as the bare quality name; escaped
// brackets become brackets again.
std::string character_experience_clean_text(std::string_view text);
bool character_text_has_any(std::string_view text, std::initializer_list<std::string_view> tokens);
// "筑基前期" .. "大乘前期" for realms 1..7; empty otherwise.
std::string character_experience_major_realm_label(int realm);
bool character_experience_targets_major_realm(std::string_view text);
// Whether a stored entry is worth telling on the page.
bool character_experience_is_storyworthy(const Dict& entry);
Dict character_experience_clean_entry(const Dict& entry);
// The account of one automatic encounter of the person (`auto_xunyuan_history`), told with
// the person's name.
using AutoEncounterDescriber =
    std::function<std::string(const Dict& event, const std::string& actor)>;
// The list the page shows: with a describer the person's automatic encounters (newest
// first, unfiltered), then the stored entries worth telling (cleaned copies, oldest first),
// then, unless the person is gone, the current major realm and every held item and martial
// art that no entry names yet, dated `today`. An encounter person shows its own list as it is.
Array character_experiences(const Dict& person, ExperienceDate today,
                            const AutoEncounterDescriber& describe = {});
struct VisibleRows {
    int first = 0;
    int last = -1;  // inclusive; last < first when nothing shows
};
// One row above and one below the band in view.
VisibleRows experience_visible_rows(int total, float scroll, float viewport);
float experience_rows_height(int total);
float experience_row_y(int index);
float experience_max_scroll(int total, float viewport);

}  // namespace veltmar::character
