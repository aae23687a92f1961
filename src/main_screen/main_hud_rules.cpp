/*
 * Works out layout, lookup and notice answers for the main screen from fixed tables and the
 * arguments alone, with no state that changes between calls. The tables are built on first use and
 * then shared, so the references and pointers handed out can be kept while the program runs. The
 * name plate is worked out in steps: a font size that fits, the label width for the measured text,
 * then the label and edit button placed as one group.
 */
#include "main_screen/main_hud_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/stable_hash.h"
#include "people/immortal_blessing_rules.h"

namespace veltmar::main_screen {

int clamp_sect_stars(int64_t sect_star) {
    // Clamping in 64 bits before the cast keeps a huge value from wrapping into a wrong count.
    return static_cast<int>(std::clamp<int64_t>(sect_star, 0, MAX_SECT_STARS));
}

float star_row_width(int count) {
    // Without this return, zero stars would give a width of minus one gap.
    if (count <= 0) return 0.0f;
    return STAR_SIZE * count + STAR_GAP * (count - 1);
}

std::vector<Vector2> star_row_positions(int count, float center_x, float y) {
    std::vector<Vector2> out;
    float start = center_x - star_row_width(count) / 2.0f;
    for (int i = 0; i < count; ++i) out.push_back({start + i * (STAR_SIZE + STAR_GAP), y});
    return out;
}

float sect_name_label_width(float text_width) {
    return std::clamp(std::ceil(text_width) + SECT_NAME_PADDING, SECT_NAME_MIN_WIDTH,
                      SECT_NAME_MAX_WIDTH);
}

int sect_name_font_size(const std::function<float(int)>& width_at) {
    // A name that fills the widest plate keeps a padding's room on each side, so its outline
    // stays off the plate's rim.
    int size = SECT_NAME_FONT_SIZE;
    // One padding is enough to keep the full size, but a name that has to shrink must leave room
    // for two. The loop stops at the minimum size even if the text is still too wide.
    if (std::ceil(width_at(size)) + SECT_NAME_PADDING <= SECT_NAME_MAX_WIDTH) return size;
    while (size > SECT_NAME_MIN_FONT_SIZE &&
           std::ceil(width_at(size)) + 2 * SECT_NAME_PADDING > SECT_NAME_MAX_WIDTH)
        --size;
    return size;
}

// Centres label, gap and button as one unit, so the label alone sits left of the middle. A group
// 220 wide in a 300 wide frame starts 40 in.
SectNameGroupLayout layout_sect_name_group(float text_width, Rect2 frame) {
    float label_w = sect_name_label_width(text_width);
    float group_w = label_w + EDIT_NAME_GAP + EDIT_NAME_BUTTON_SIZE.x;
    float x = frame.position.x + (frame.size.x - group_w) / 2.0f;
    float y = frame.position.y + (frame.size.y - SECT_NAME_LABEL_HEIGHT) / 2.0f;
    SectNameGroupLayout out;
    out.label = Rect2(x, y, label_w, SECT_NAME_LABEL_HEIGHT);
    out.edit_button = Rect2(x + label_w + EDIT_NAME_GAP,
                            y + (SECT_NAME_LABEL_HEIGHT - EDIT_NAME_BUTTON_SIZE.y) / 2.0f,
                            EDIT_NAME_BUTTON_SIZE.x, EDIT_NAME_BUTTON_SIZE.y);
    return out;
}

std::string rank_title_text(std::string_view rank) {
    std::string out;
    for (char c : rank)
        if (c != '\n' && c != '\r') out.push_back(c);
    return out;
}

// The left column steps down by 89. The right one does so as far as 549, then by 87 for the two 78
// unit icons, which are also the rows with an image path and a caption.
const std::vector<SideShortcut>& side_shortcuts() {
    static const std::vector<SideShortcut> table = {
        {"SettingsButton", "right", "main_setting", {652, 282}, {81, 79}, "", ""},
        {"WelfareButton", "right", "main_welfare", {652, 371}, {81, 79}, "welfare", ""},
        {"SignInButton", "right", "main_sign_in", {652, 460}, {81, 79}, "sign_in", ""},
        {"ImmortalBlessingButton",
         "right",
         "main_immortal_blessing",
         {652, 549},
         {81, 79},
         "blessing",
         ""},
        {"TianjiButton",
         "right",
         "美术素材/UI控件/主界面/天机榜.png",
         {652, 636},
         {78, 78},
         "tianji",
         "天机榜"},
        {"DaoyouGiftsButton",
         "right",
         "美术素材/UI控件/主界面/道友回馈.png",
         {652, 723},
         {78, 78},
         "daoyou_gifts",
         "道友厚礼"},
        {"YunyouTreasureButton", "left", "main_yunyou", {20, 543}, {81, 79}, "yunyou", ""},
        {"RelicCollectionButton",
         "left",
         "main_relic_collection",
         {20, 632},
         {81, 79},
         "relic_collection",
         ""},
        {"SpiritVeinShortcutButton",
         "left",
         "main_spirit_vein_shortcut",
         {20, 721},
         {81, 79},
         "construction",
         ""},
        {"BatchBreakthroughShortcutButton",
         "left",
         "main_batch_breakthrough",
         {20, 810},
         {81, 79},
         "batch",
         ""},
        {"FormationShortcutButton",
         "left",
         "main_formation_shortcut",
         {20, 899},
         {81, 79},
         "formation",
         ""},
        {"YunyouShortcutButton",
         "left",
         "main_yunyou_shortcut",
         {20, 988},
         {81, 79},
         "settings",
         ""},
    };
    return table;
}

// Matches the whole name, case included, and gives null when no row has it.
const SideShortcut* find_side_shortcut(std::string_view node) {
    for (const auto& s : side_shortcuts())
        if (node == s.node) return &s;
    return nullptr;
}

// Tops and heights differ, but four tabs share a bottom edge at 254; the tall middle one ends at
// 248.
const std::vector<BottomTab>& bottom_tabs() {
    static const std::vector<BottomTab> table = {
        {"宗门", "SectButton", "main_nav_sect", {22, 137}, {116, 117}, "sect"},
        {"宝库", "WarehouseButton", "main_nav_warehouse", {163, 139}, {110, 115}, "warehouse"},
        {"寻缘", "XunyuanButton", "main_nav_xunyuan", {296, 65}, {158, 183}, ""},
        {"坊市", "TrainButton", "main_nav_train", {472, 137}, {114, 117}, "market"},
        {"挑战", "FightButton", "main_nav_fight", {604, 124}, {120, 130}, "challenge"},
    };
    return table;
}

const std::vector<std::string>& xunyuan_effect_textures() {
    static const std::vector<std::string> keys = {
        "main_nav_xunyuan_clockwise",   "main_nav_xunyuan_counter",
        "main_nav_xunyuan_glow_white",  "main_nav_xunyuan_glow_green",
        "main_nav_xunyuan_glow_blue",   "main_nav_xunyuan_glow_purple",
        "main_nav_xunyuan_glow_orange", "main_nav_xunyuan_glow_red",
    };
    return keys;
}

// A key does not tell what its label says: aptitude_jade carries 人数, a head count.
const std::vector<ResourceSlot>& resource_slots() {
    static const std::vector<ResourceSlot> table = {
        {"funds", "Resources/FundsSlot/Value", "灵石", {350, 55}},
        {"recruit_jade", "Resources/RecruitJadeSlot/Value", "玄晶", {502, 55}},
        {"sect_power", "Resources/SectPowerSlot/Value", "声望", {350, 111}},
        {"aptitude_jade", "Resources/AptitudeJadeSlot/Value", "人数",
         MAIN_XUNYUAN_TOKEN_FLOAT_POSITION},
    };
    return table;
}

// Tied to the right edge, so the offset follows the width: 81 gives (60, -8).
Vector2 notice_default_offset(float control_width) {
    return {control_width - 21.0f, -8.0f};
}

WobbleTiming notice_wobble_timing(std::string_view node_path) {
    int64_t seed = std::llabs(stable_hash(node_path));
    WobbleTiming t;
    t.initial_delay = 1.0 + static_cast<double>(seed % 300) / 100.0;
    t.repeat_delay = 3.0 + static_cast<double>((seed / 307) % 300) / 100.0;
    return t;
}

const std::vector<WobbleStep>& notice_wobble_steps() {
    static const std::vector<WobbleStep> steps = {
        {-9.0f, 0.08}, {9.0f, 0.12}, {-6.0f, 0.10}, {0.0f, 0.10}};
    return steps;
}

bool notice_badge_wanted(bool show, bool feature_locked) {
    return show && !feature_locked;
}

int fangshi_refresh_cap(bool blessing_active) {
    return FANGSHI_REFRESH_COUNT_CAP +
           (blessing_active ? people::immortal_blessing::EXTRA_REFRESHES : 0);
}

// The refresh part asks for a full stock, not just one free refresh, and the blessing moves that
// threshold by EXTRA_REFRESHES. A negative count is read as 0.
bool has_fangshi_notice(int64_t free_refreshes, bool blessing_active, bool can_upgrade_market) {
    return std::max<int64_t>(0, free_refreshes) >= fangshi_refresh_cap(blessing_active) ||
           can_upgrade_market;
}

bool can_upgrade_fangshi_market(int64_t market_level, int64_t max_level, int64_t funds,
                                int64_t upgrade_cost) {
    // The inner max keeps the clamp's upper limit from falling below 1, which std::clamp does not
    // allow. A level above the maximum is read as the maximum and so cannot be upgraded.
    int64_t level = std::clamp<int64_t>(market_level, 1, std::max<int64_t>(1, max_level));
    return level < max_level && funds >= upgrade_cost;
}

// Packs the date into decimal digits so that later days compare greater: year 2000, month 3, day 7
// gives 20000307.
int64_t calendar_day_id(int year, int month, int day) {
    return static_cast<int64_t>(year) * 10000 + month * 100 + day;
}

bool sign_in_reward_claimable(const Dict& state, int64_t today_day_id) {
    // With no stored claim the default of -1 lies before any real day, so the reward is open. If
    // the clock moves back to an earlier day, it stays closed.
    return state.get_int("sign_in_last_claim_day", -1) < today_day_id;
}

}  // namespace veltmar::main_screen
