/*
 * Supplies the rules behind the character detail dialog as free functions: they take a person, an
 * entry, a number or a rectangle and return text, a position, a size or a list, and nothing here
 * draws. Two functions write to a person: ensure_character_detail_traits fills the talent slots,
 * and condense_dharma logs and raises the dharma level. Data for the experience page goes through
 * character_experiences, which filters and completes the log, then through the date, category,
 * text and highlight helpers that turn one entry into a row. Stored values are clamped or given
 * defaults before they index a table.
 */
#include "character/character_detail_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <tuple>
#include <vector>

#include "core/number_formatter.h"
#include "core/utf8.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"

namespace veltmar::character {

namespace {

// Output is cut at 255 bytes by the buffer, and Chinese characters take three bytes each in UTF-8,
// so keep this for short, bounded text and join longer pieces with +.
std::string format(const char* pattern, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// Blanks at both ends, ideographic space included.
std::string strip(std::string_view text) {
    // Works on code points, because the ideographic space is three bytes in UTF-8 and a byte-wise
    // trim could not compare it as one character.
    std::u32string s = utf8_decode(text);
    auto blank = [](char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u3000';
    };
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return utf8_encode(std::u32string_view(s).substr(a, b - a));
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // An empty needle is found at every position, so the loop below would never end.
    if (from.empty()) return text;
    // The search resumes behind the inserted text. This lets "[" become "[lb]" without the new
    // bracket being matched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- art

namespace {

struct TextureRow {
    const char* key;
    const char* path;
};

// These prefixes rely on adjacent string literals being joined at compile time. They are undefined
// after the table so that such short names do not leak into later code.
#define UI "美术素材/UI控件/"
#define DETAIL UI "角色详情/"
#define ATTR DETAIL "属性/"
#define DHARMA DETAIL "法相/"
#define GEAR DETAIL "装备/"
// Keys are looked up from the top and the first match wins. Several keys may share one picture, as
// the dharma buttons do with realms 1 and 7.
constexpr TextureRow TEXTURE_PATHS[] = {
    {"popup_frame", UI "长通用弹窗1.png"},
    {"popup_title", UI "寻缘系统/2-0.png"},
    {"popup_top", UI "寻缘系统/2-1.png"},
    {"popup_middle", UI "寻缘系统/2-2.png"},
    {"popup_bottom", UI "寻缘系统/2-3.png"},
    {"character_detail_role_background_01", UI "角色模板/角色背景/01.png"},
    {"character_detail_tab_active", DETAIL "人物标签按钮选中.png"},
    {"character_detail_tab_inactive", DETAIL "人物标签按钮未选中.png"},
    {"character_detail_experience_row", DETAIL "经历栏.png"},
    {"character_detail_horizontal_frame", DETAIL "时间框.png"},
    {"character_detail_top", ATTR "属性上.png"},
    {"character_detail_middle", ATTR "属性中.png"},
    {"character_detail_personality", ATTR "性格框.png"},
    {"character_detail_innate_title", ATTR "先天属性.png"},
    {"character_detail_hex_bg", ATTR "六维表背景.png"},
    {"character_detail_hex_chart", ATTR "六维表.png"},
    {"character_detail_hex_point", ATTR "六维表标点.png"},
    {"character_detail_question", ATTR "问号.png"},
    {"character_detail_exp_bar_back", ATTR "经验条底框.png"},
    {"character_detail_exp_bar", ATTR "经验条.png"},
    {"character_detail_realm_1", ATTR "d1.png"},
    {"character_detail_realm_2", ATTR "d2.png"},
    {"character_detail_realm_3", ATTR "d3.png"},
    {"character_detail_realm_4", ATTR "d4.png"},
    {"character_detail_realm_5", ATTR "d5.png"},
    {"character_detail_realm_6", ATTR "d6.png"},
    {"character_detail_realm_7", ATTR "d7.png"},
    {"character_detail_realm_8", ATTR "d8.png"},
    {"character_detail_dharma_button_disabled", ATTR "d1.png"},
    {"character_detail_dharma_button_active", ATTR "d7.png"},
    {"character_detail_experience_category_frame", ATTR "经历类型框.png"},
    {"character_detail_dharma_base", DHARMA "法相底层.png"},
    {"character_detail_dharma_body_1", DHARMA "法相凝聚1.png"},
    {"character_detail_dharma_light", DHARMA "法相光.png"},
    {"character_detail_dharma_innate", DHARMA "先天属性.png"},
    {"character_detail_dharma_required", DHARMA "凝聚所需.png"},
    {"character_detail_dharma_power", DHARMA "战力提升.png"},
    {"character_detail_dharma_cap", DHARMA "属性上限.png"},
    {"character_detail_dharma_level", DHARMA "法相等级.png"},
    {"equipment_background", GEAR "装备背景.png"},
    {"equipment_character_male", GEAR "装备男.png"},
    {"equipment_character_female", GEAR "装备女.png"},
    {"equipment_stat_frame", GEAR "战斗属性框.png"},
    {"breakthrough_green_arrow", UI "角色突破/绿色箭头.png"},
};
#undef GEAR
#undef DHARMA
#undef ATTR
#undef DETAIL
#undef UI

}  // namespace

// An unknown key gives an empty string, which the caller has to handle.
std::string character_detail_texture_path(std::string_view key) {
    for (const TextureRow& row : TEXTURE_PATHS)
        if (key == row.key) return row.path;
    return {};
}

// ---------------------------------------------------------------- the equipment page

const EquipmentSlotPlace* equipment_slot_place(std::string_view kind) {
    // The pointer returned refers to an entry of the shared table, so the caller does not own it;
    // an unknown kind gives null.
    for (const EquipmentSlotPlace& p : EQUIPMENT_SLOT_PLACES)
        if (kind == p.kind) return &p;
    return nullptr;
}

// Stats listed here hold fractions and are shown as percentages; a key missing from the list is
// shown as a rounded whole number.
bool character_detail_equipment_stat_is_rate(std::string_view key) {
    static constexpr std::string_view rates[] = {
        "crit_chance",       "artifact_speed_percent", "dodge_chance",
        "lifesteal_percent", "crit_damage_percent",    "accuracy_rate",
        "crit_resistance",   "armor_penetration",      "damage_reduction"};
    for (std::string_view r : rates)
        if (key == r) return true;
    return false;
}

std::string character_detail_equipment_value_text(std::string_view key, double value) {
    if (!character_detail_equipment_stat_is_rate(key))
        return NumberFormatter::compact(static_cast<int64_t>(std::llround(value)));
    // Rounds to hundredths of a percent: 0.123 becomes 1230, then 12.30, and ends as "12.3%".
    std::string text = format("%.2f", std::round(value * 10000.0) / 100.0);
    // Trailing zeros and a bare point go: 5.00 -> 5, 12.30 -> 12.3.
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        // Trimming ends with the point, so zeros of the whole part survive: 100.00 becomes 100,
        // not 1.
        const bool point = text.back() == '.';
        text.pop_back();
        if (point) break;
    }
    // A tiny negative value rounds to minus zero: -0.00001 prints as "-0.00" and is trimmed to
    // "-0".
    if (text == "-0") text = "0";
    return text + "%";
}

std::string equipment_empty_slot_tip(bool open, int unlock_realm) {
    if (open) return "通过寻缘获取";
    return std::string(EQUIPMENT_REALM_NAMES[std::clamp(unlock_realm, 0, 7)]) + "境界解锁";
}

int character_detail_equipment_major_tier(const Dict& item) {
    if (item.empty()) return 1;
    // The result counts from 1. "major_tier" already does and takes precedence, while "tier"
    // counts from 0 and is shifted, so tier 2 gives 3.
    const int64_t major =
        item.has("major_tier") ? item.get_int("major_tier", 1) : item.get_int("tier", 0) + 1;
    // Clamped while still 64 bits wide, so a huge stored number cannot wrap when narrowed to int.
    return static_cast<int>(std::clamp<int64_t>(major, 1, 8));
}

float equipment_tooltip_stars_width(int stars) {
    // Stars are shown in groups of five: 5 stars take five widths, 6 start again with one, and
    // zero or fewer take no room.
    return stars > 0 ? static_cast<float>((stars - 1) % 5 + 1) * EQUIPMENT_TOOLTIP_STAR_SIZE : 0.0f;
}

int refinement_star_band(int stars) {
    // Each band spans five stars: 1 to 5 give band 0, 6 to 10 give 1, and 36 or more stay at 7.
    // Zero and negative counts fall into band 0.
    return std::clamp((std::max(stars, 1) - 1) / 5, 0, 7);
}

// ---------------------------------------------------------------- tabs

std::string character_detail_normalized_tab(std::string_view tab) {
    // The names of the two item kinds, 法器 and 功法, lead to the equipment tab. Unknown or empty
    // names end on the attribute tab, so callers get one of four names back.
    if (tab == "装备" || tab == "法器" || tab == "功法") return "装备";
    if (tab == "法相") return "法相";
    if (tab == "经历") return "经历";
    return "属性";
}

std::vector<std::string> character_detail_tab_names() {
    return {TAB_NAMES.begin(), TAB_NAMES.end()};
}

int tab_index(std::string_view tab) {
    // Aliases are resolved first, so tab_index("功法") gives the position of the equipment tab.
    const std::string t = character_detail_normalized_tab(tab);
    for (int i = 0; i < 4; ++i)
        if (t == TAB_NAMES[i]) return i;
    return 0;
}

Rect2 tab_button_rect(int index) {
    // Positions are relative to the row, whose own left edge comes from tab_row_x. The stride must
    // agree with tab_row_width or the row is no longer centred.
    return Rect2((TAB_BUTTON_SIZE.x + TAB_GAP) * static_cast<float>(index), 0, TAB_BUTTON_SIZE.x,
                 TAB_BUTTON_SIZE.y);
}

int tab_button_z(int index, int active_index) {
    // Inactive tabs get 0 to 3, so 20 puts the active one above its neighbours wherever they
    // overlap.
    return index == active_index ? 20 : index;
}

float tab_row_width() {
    return TAB_BUTTON_SIZE.x * 4 + TAB_GAP * 3;
}

float tab_row_x() {
    return (DIALOG_SIZE.x - tab_row_width()) / 2;
}

// ---------------------------------------------------------------- talents

Dict builtin_talent_entry() {
    // The last resort when no talent can be generated. The description spells out the bonus by
    // hand, so change both together: 0.03 is "+3%".
    return Dict{{"name", "天赋"},
                {"tier", 0},
                {"tier_name", "凡品"},
                {"bonuses", Dict{{"vitality", 0.03}}},
                {"desc", "体魄 +3%"}};
}

// Brings the talent list up to at least four usable entries. Good entries keep their place, bad
// ones are replaced where they stand, and a list longer than four is not shortened. An empty
// person is left alone.
void ensure_character_detail_traits(Dict person, const std::function<Dict()>& generate) {
    if (person.empty()) return;
    auto make = [&] {
        if (generate) {
            // The generator may be unset or may return an empty entry; both cases end in the
            // built-in talent, so each slot gets something.
            Dict d = generate();
            if (!d.empty()) return d;
        }
        return builtin_talent_entry();
    };
    const Value* stored = person.find("traits");
    Array traits = stored && stored->is_array() ? stored->as_array() : Array();
    for (size_t i = 0; i < traits.size(); ++i) {
        // "bonuses" is the key that marks an entry as usable; without it the whole entry is
        // replaced, not patched.
        if (!traits[i].is_dict() || !traits[i].as_dict().has("bonuses")) traits[i] = make();
    }
    while (traits.size() < 4) traits.push_back(make());
    person.set("traits", traits);
}

std::string attribute_display_name(std::string_view key) {
    static const std::pair<const char*, const char*> names[] = {
        {"comprehension", "悟性"},
        {"initiative", "道心"},
        {"speed", "身法"},
        {"defense", "守御"},
        {"vitality", "体魄"},
        {"attack", "攻击"},
        {"cultivation_speed_percent", "修行速度"},
        {"lifespan", "寿命"},
        {"spirit_stone_income_percent", "灵石赚取"}};
    for (const auto& [k, n] : names)
        if (key == k) return n;
    // A key without a translation is shown as it stands, so a new bonus still appears in the
    // tooltip.
    return std::string(key);
}

std::string character_detail_trait_bonus_text(const Dict& entry) {
    const Value* bonuses = entry.find("bonuses");
    if (bonuses && bonuses->is_dict() && !bonuses->as_dict().empty()) {
        std::string out;
        const Dict b = bonuses->as_dict();
        for (const std::string& key : b.keys()) {
            const double v = b.get_float(key);
            if (!out.empty()) out += "\n";
            out += attribute_display_name(key);
            // Size alone decides the unit: 0.03 is read as a fraction and gives "+3%", while 5
            // gives "+5". A bonus of exactly 1 therefore reads "+1", not "+100%".
            out += std::abs(v) < 1 ? format("+%d%%", static_cast<int>(std::lround(v * 100)))
                                   : format("+%d", static_cast<int>(std::lround(v)));
        }
        return out;
    }
    // Without bonuses the description is used, with inner spaces removed as well: "体魄 +3%" becomes
    // "体魄+3%".
    std::string desc = strip(entry.get_string("desc"));
    desc = replace_all(desc, " ", "");
    return replace_all(desc, "\u3000", "");
}

// ---------------------------------------------------------------- radar

Vector2 radar_centre(Rect2 chart) {
    // The centre lies a little below the middle of the picture. Points and radius are both derived
    // from the chart rectangle, so the radar scales with it.
    return chart.position + Vector2(0.5f * chart.size.x, 0.548638f * chart.size.y);
}

float radar_radius(Rect2 chart) {
    return std::min(0.355f * chart.size.x, 0.364f * chart.size.y);
}

Vector2 character_detail_radar_point(Rect2 chart, int index, double value) {
    // Degrees, starting straight up and going clockwise in steps of 60, since y grows downwards on
    // screen.
    static constexpr double ANGLES[] = {-90, -30, 30, 90, 150, 210};
    const double a = ANGLES[std::clamp(index, 0, 5)] * M_PI / 180.0;
    // A value of 300 reaches the rim and larger ones stay there; 150 at index 0 lies half a radius
    // above the centre.
    const double r = radar_radius(chart) * std::clamp(value / 300.0, 0.0, 1.0);
    const Vector2 c = radar_centre(chart);
    return Vector2(c.x + static_cast<float>(std::cos(a) * r),
                   c.y + static_cast<float>(std::sin(a) * r));
}

bool radar_value_low(int64_t value) {
    return value < 50;
}

// ---------------------------------------------------------------- tooltips

TooltipBox talent_tooltip_size(float text_width, float wrapped_height, float dialog_width) {
    // The upper limit leaves 12 units on each side of the dialog.
    const float m = std::min(420.0f, dialog_width - 24);
    // The lower limit is capped by m because std::clamp needs its bounds in order. In a dialog 200
    // wide m is 176, and the box becomes 176 instead of 210. With m at 420, a text of 300 gives
    // 332.
    const float w = std::clamp(std::ceil(text_width) + 32, std::min(210.0f, m), m);
    return {w, std::max(72.0f, std::ceil(wrapped_height) + 24)};
}

TooltipBox spirit_root_tooltip_size(float widest_line, int lines, float font_height) {
    // Having no lines still leaves room for one. Three lines at a font height of 20 give 32 + 3 *
    // 25 = 107.
    return {std::clamp(widest_line + 56, 260.0f, 560.0f),
            32 + static_cast<float>(std::max(lines, 1)) * (font_height + 5)};
}

Vector2 talent_tooltip_position(Rect2 anchor, bool has_anchor, TooltipBox box, Vector2 dialog) {
    // Centred above the anchor with a gap of 6; without an anchor a fixed place is used.
    Vector2 p = has_anchor ? Vector2(anchor.position.x + (anchor.size.x - box.width) / 2,
                                     anchor.position.y - box.height - 6)
                           : Vector2(250, 860);
    // The inner max keeps the bounds in order when the box is wider than the dialog: 500 in 500
    // gives an upper bound of 12, so the box starts at the left margin.
    p.x = std::clamp(p.x, 12.0f, std::max(12.0f, dialog.x - box.width - 12));
    p.y = std::clamp(p.y, 12.0f, std::max(12.0f, dialog.y - box.height - 12));
    return p;
}

Vector2 spirit_root_tooltip_position(Rect2 anchor, bool has_anchor, TooltipBox box,
                                     Vector2 dialog) {
    Vector2 p = has_anchor ? Vector2(anchor.position.x + (anchor.size.x - box.width) / 2,
                                     anchor.position.y - box.height - 8)
                           : Vector2(54, 244);
    p.x = std::clamp(p.x, 12.0f, std::max(12.0f, dialog.x - box.width - 12));
    // Only the top margin is enforced here; unlike the talent tooltip, the lower edge is not held
    // inside the dialog.
    p.y = std::max(12.0f, p.y);
    return p;
}

// ---------------------------------------------------------------- frame

FrameLayout character_detail_frame_layout(float top_height, float bottom_height, float tile_height,
                                          float content_bottom, float content_y) {
    FrameLayout f;
    // The frame ends at whichever is lower: the edge where top and bottom pieces just overlap, or
    // the end of the content plus its gap. In the first case the bottom piece starts at middle_y.
    f.bottom_edge = std::max(POPUP_TOP_Y + top_height + bottom_height - POPUP_PIECE_OVERLAP,
                             content_bottom + POPUP_CONTENT_BOTTOM_GAP);
    f.bottom_piece_y = f.bottom_edge - bottom_height;
    f.middle_y = POPUP_TOP_Y + top_height - POPUP_PIECE_OVERLAP;
    // The middle runs beneath both neighbours by one overlap, which hides the seams.
    f.middle_height = std::max(1.0f, f.bottom_piece_y + POPUP_PIECE_OVERLAP - f.middle_y);
    // Each tile covers part of the one before it, so it adds its height less the overlap. The
    // floor of 1 prevents a division by zero for a missing or very thin tile.
    const float step = std::max(1.0f, tile_height - POPUP_PIECE_OVERLAP);
    // Rounded up so that no gap remains: a height of 250 with a step of 100 takes 3 tiles.
    f.middle_tiles = std::max(1, static_cast<int>(std::ceil(f.middle_height / step)));
    // Subtracting content_y turns the dialog position into one relative to the content area.
    f.tab_row_y = f.bottom_piece_y + bottom_height - TAB_POPUP_BOTTOM_OVERLAP - content_y;
    return f;
}

std::string middle_piece_name(int k) {
    return format("MiddlePiece%02d", k);
}

// ---------------------------------------------------------------- dharma

int character_detail_dharma_level(const Dict& person) {
    // The level is the number of stages already condensed, 0 to 4. "dharma_level" wins when both
    // keys exist, and a person with neither is at 0.
    int64_t level = 0;
    if (person.has("dharma_level"))
        level = person.get_int("dharma_level");
    else if (person.has("dharma_level_index"))
        level = person.get_int("dharma_level_index");
    return static_cast<int>(std::clamp<int64_t>(level, 0, 4));
}

double dharma_power_gain_percent(int level) {
    // The first three stages add 10 percent each; the last jumps from 30 to 100.
    if (level >= 4) return 100.0;
    return 10.0 * std::clamp(level, 0, 3);
}

std::string dharma_status_text(int level) {
    if (level <= 0) return "尚未凝聚";
    // Names the stage already reached, hence the - 1: level 1 is entry 0. The functions below
    // index by level itself, which gives the next stage to condense.
    return DHARMA_STAGES[std::min(level, 4) - 1].name;
}

int dharma_complete_stat_count(const std::array<int64_t, 6>& values, int64_t required) {
    return static_cast<int>(
        std::count_if(values.begin(), values.end(), [&](int64_t v) { return v >= required; }));
}

std::string dharma_requirement_text(int level, bool deceased, int complete) {
    // Death is tested before completion, so a deceased person at level 4 gets the message about
    // death.
    if (deceased) return "[center]角色已圆寂，法相凝聚已停止[/center]";
    if (level >= 4) return "[center]混元道相已圆满[/center]";
    const DharmaStage& s = DHARMA_STAGES[std::clamp(level, 0, 3)];
    // The count shown is capped at the number needed, so five suitable values for a stage needing
    // three read 3/3.
    return format("[center]%s达到%lld，即可凝聚([color=#c4233e]%d/%d[/color])[/center]",
                  s.count == 6 ? "先天六维全部" : "任意三项先天属性",
                  static_cast<long long>(s.required), std::min(complete, s.count), s.count);
}

bool dharma_can_condense(int level, bool deceased, int complete) {
    // Level 4 must be refused here, as the clamp below would otherwise test the last stage again.
    if (deceased || level >= 4) return false;
    return complete >= DHARMA_STAGES[std::clamp(level, 0, 3)].count;
}

Dict dharma_condense_entry(int level, int64_t year, int64_t month, int64_t day) {
    // Expects the level before the step up, because the entry is named after the stage being
    // condensed.
    const DharmaStage& s = DHARMA_STAGES[std::clamp(level, 0, 3)];
    return Dict{{"name", s.name},
                {"tier_name", "法相"},
                {"color", "#c94020"},
                {"year", year},
                {"month", month},
                {"day", day},
                {"desc", format("凝聚%s，法相之力初成。", s.name)}};
}

// Checks first and writes afterwards, so a refusal returns false with the person unchanged. On
// success the log entry and the new level are stored together.
bool condense_dharma(Dict person, const std::array<int64_t, 6>& values, int64_t year, int64_t month,
                     int64_t day) {
    const int level = character_detail_dharma_level(person);
    const DharmaStage& s = DHARMA_STAGES[std::clamp(level, 0, 3)];
    if (!dharma_can_condense(level, person.get_bool("deceased"),
                             dharma_complete_stat_count(values, s.required)))
        return false;
    // A missing or malformed log is replaced by a new list holding just this entry.
    const Value* stored = person.find("experiences");
    Array log = stored && stored->is_array() ? stored->as_array() : Array();
    log.push_back(dharma_condense_entry(level, year, month, day));
    person.set("experiences", log);
    // Both keys are written so they agree, whichever one a reader looks at.
    person.set("dharma_level", level + 1);
    person.set("dharma_level_index", level + 1);
    return true;
}

// ---------------------------------------------------------------- experience log

namespace {

const std::regex& date_in_text() {
    // Built once on first use, as compiling a regex is costly. The day is optional, so group 3 may
    // be unmatched even when the date is found.
    static const std::regex re("(\\d+)年(\\d+)月(?:(\\d+)日)?");
    return re;
}

}  // namespace

// Each part is settled separately: a numeric field first, then the date in the description, then
// today. An entry with year 3 and the text "5年2月" gives year 3, month 2 and today's day.
ExperienceDate character_detail_experience_date(const Dict& entry, ExperienceDate today) {
    ExperienceDate d = today;
    const std::string desc = entry.get_string("desc");
    std::smatch m;
    const bool found = std::regex_search(desc, m, date_in_text());
    auto pick = [&](const char* key, int group, int64_t fallback) -> int64_t {
        if (const Value* v = entry.find(key); v && v->is_number()) return v->as_int();
        if (found && m[group].matched) return std::stoll(m[group].str());
        return fallback;
    };
    d.year = std::max<int64_t>(0, pick("year", 1, today.year));
    d.month = std::clamp<int64_t>(pick("month", 2, today.month), 1, 12);
    // Months are held to 30 days, so a stored 31 becomes 30.
    d.day = std::clamp<int64_t>(pick("day", 3, today.day), 1, 30);
    return d;
}

std::string experience_date_text(const Dict& entry, ExperienceDate today) {
    // Entries carrying both keys bring their own finished date text, which is used unchanged.
    if (entry.has("tianji_history_month") && entry.has("date_text"))
        return entry.get_string("date_text");
    const ExperienceDate d = character_detail_experience_date(entry, today);
    return format("修仙历%lld年%lld月%lld日", static_cast<long long>(d.year),
                  static_cast<long long>(d.month), static_cast<long long>(d.day));
}

std::string experience_category_text(const Dict& entry) {
    // The name is used only when "tier_name" is absent; a blank "tier_name" leads to the default
    // instead.
    std::string c =
        entry.has("tier_name") ? entry.get_string("tier_name") : entry.get_string("name", "经历");
    c = strip(c);
    if (c.empty()) c = "经历";
    // Counts characters, not bytes, so a Chinese label is never split in the middle.
    return utf8_substr(c, 0, 2);
}

std::string character_detail_named_experience_text(const Dict& entry, std::string_view name) {
    // The separators are alternatives, not a bracket class: std::regex over char compares bytes,
    // and a class would match single bytes of the full-width marks.
    static const std::regex leading("^(?:修仙历)?\\d+年\\d+月(?:\\d+日)?(?:，|,|：|:|\\s|\u3000)*");
    std::string text = strip(character_experience_clean_text(entry.get_string("desc")));
    text = strip(std::regex_replace(text, leading, "", std::regex_constants::format_first_only));
    const std::string who = strip(name);
    // The person's name is put in front only when the text does not mention it yet, so it is not
    // doubled.
    if (!who.empty() && text.find(who) == std::string::npos) text = who + text;
    return text;
}

std::string character_detail_highlight_experience_text(std::string_view text,
                                                       std::string_view person_name,
                                                       std::string_view entry_name) {
    // Names are found in the plain text and every piece is escaped on its own, so a name can
    // neither split an escape ("lb" in "[lb]") nor reach into the colour markup.
    const std::string plain = character_experience_clean_text(text);
    std::vector<std::string> names;
    for (std::string_view raw : {person_name, entry_name}) {
        std::string n = strip(character_experience_clean_text(raw));
        // Names of a single character are left out, since they would match inside unrelated words.
        // This also drops empty names, which would keep the loop below from advancing.
        if (utf8_length(n) >= 2) names.push_back(std::move(n));
    }
    const auto escaped = [](std::string_view piece) {
        return replace_all(std::string(piece), "[", "[lb]");
    };
    std::string out;
    size_t from = 0;
    while (from < plain.size()) {
        size_t at = std::string::npos, length = 0;
        for (const std::string& n : names) {
            // Offsets are bytes in the plain text, so escaping must wait until a piece has been
            // cut out.
            const size_t found = plain.find(n, from);
            if (found == std::string::npos) continue;
            // The earliest name wins; at the same place the longer one.
            if (found < at || (found == at && n.size() > length)) at = found, length = n.size();
        }
        if (at == std::string::npos) break;
        out += escaped(std::string_view(plain).substr(from, at - from));
        out += "[color=#8f2a12]" + escaped(std::string_view(plain).substr(at, length)) + "[/color]";
        from = at + length;
    }
    out += escaped(std::string_view(plain).substr(std::min(from, plain.size())));
    return out;
}

std::string character_experience_clean_text(std::string_view text) {
    // Escaped brackets are restored first, so a tier name written as "\[...\]" is recognised below
    // as well.
    std::string out = replace_all(replace_all(std::string(text), "\\[", "["), "\\]", "]");
    // Only brackets directly around one of the eight equipment tier names are removed; other
    // bracketed text stays as it is.
    for (int tier = 0; tier < 8; ++tier) {
        const std::string q = people::equipment_tier_name(tier);
        for (const auto& [open, close] :
             {std::pair{"[", "]"}, std::pair{"［", "］"}, std::pair{"【", "】"}})
            out = replace_all(out, open + q + close, q);
    }
    return out;
}

bool character_text_has_any(std::string_view text, std::initializer_list<std::string_view> tokens) {
    // An empty token would be found in any text, so it is skipped.
    for (std::string_view t : tokens)
        if (!t.empty() && text.find(t) != std::string_view::npos) return true;
    return false;
}

std::string character_experience_major_realm_label(int realm) {
    // Realm 0 and values out of range have no label, which callers see as an empty string.
    if (realm < 1 || realm > 7) return {};
    // Joins the level name with the first phase name, so the label stands for entering a realm and
    // not for progress within it.
    return std::string(people::JIANGHU_LEVELS[static_cast<size_t>(realm)]) +
           std::string(people::REALM_PHASE_NAMES[0]);
}

bool character_experience_targets_major_realm(std::string_view text) {
    // Starts at 1 because the empty label of realm 0 would match every text.
    for (int r = 1; r <= 7; ++r)
        if (text.find(character_experience_major_realm_label(r)) != std::string_view::npos)
            return true;
    return false;
}

// Decides which log entries are shown. Category and name are compared exactly after trimming, and
// the description is searched for key words; the order matters, as each category returns its own
// verdict.
bool character_experience_is_storyworthy(const Dict& entry) {
    const std::string category = strip(entry.get_string("tier_name"));
    const std::string name = strip(entry.get_string("name"));
    const std::string desc = character_experience_clean_text(entry.get_string("desc"));
    if (category == "圆寂" || name == "圆寂") return true;
    if (category == "境界") {
        if (name == "突破失败" || desc.find("突破失败") != std::string::npos) return true;
        // The second test adds the name, so an entry counts even when only its name holds the
        // realm label. Steps within a realm are dropped.
        return character_experience_targets_major_realm(desc) ||
               character_experience_targets_major_realm(name + " " + desc);
    }
    if (category == "物品" || category == "法器" || category == "功法") return true;
    if (category == "宗门")
        return character_text_has_any(desc, {"被逐出", "逐出", "晋升", "任命", "掌门"});
    // Encounters also count when someone is met, recruited or taken in, words that do not suffice
    // for the remaining categories below.
    if (category == "奇遇" || category == "寻缘")
        return character_text_has_any(
            desc, {"斗法", "习得", "法器", "功法", "突破", "结识", "招募", "收留", "逐出", "战力"});
    return character_text_has_any(desc, {"斗法", "习得", "法器", "功法", "突破", "逐出", "战力"});
}

Dict character_experience_clean_entry(const Dict& entry) {
    // A deep copy, so cleaning the text for display leaves the stored log untouched.
    Dict copy = entry.duplicate(true);
    copy.set("name", character_experience_clean_text(entry.get_string("name")));
    copy.set("desc", character_experience_clean_text(entry.get_string("desc")));
    return copy;
}

Array character_experiences(const Dict& person, ExperienceDate today,
                            const AutoEncounterDescriber& describe) {
    Array out;
    const Value* stored = person.find("experiences");
    const Array log = stored && stored->is_array() ? stored->as_array() : Array();
    // Such a person's log is returned whole: no filter, no cleaning and no added entries.
    if (person.get_bool("xunyuan_encounter")) return log.duplicate(true);
    // Encounter history needs the describer for its text; without one it is left out. These
    // entries come first and skip the storyworthy test.
    if (describe) {
        std::string actor = person.get_string("name");
        if (actor.empty()) actor = "门人";
        for (const Value& v : person.get_array("auto_xunyuan_history")) {
            if (!v.is_dict()) continue;
            const Dict event = v.as_dict();
            std::string name = event.get_string("name");
            if (name.empty()) name = "寻缘";
            out.push_back(Dict{{"tier_name", "寻缘"},
                               {"name", name},
                               {"desc", describe(event, actor)},
                               {"color", "#467e69"},
                               {"year", event.get_int("year", 0)},
                               {"month", event.get_int("month", 1)}});
        }
    }
    for (const Value& v : log)
        if (v.is_dict() && character_experience_is_storyworthy(v.as_dict()))
            out.push_back(character_experience_clean_entry(v.as_dict()));
    // The entries added below are dated today, so a deceased person gets none of them.
    if (person.get_bool("deceased")) return out;
    // Looks at the list as it grows, including entries added further down. Two held items with the
    // same name therefore produce one row, and a name contained in a longer one counts as
    // mentioned.
    auto mentioned = [&](const std::string& text) {
        if (text.empty()) return false;
        for (const Value& v : out) {
            const Dict e = v.as_dict();
            if (e.get_string("name").find(text) != std::string::npos ||
                e.get_string("desc").find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    const int realm =
        static_cast<int>(std::clamp<int64_t>(person.get_int("jianghu_level_index"), 0, 7));
    const std::string label = character_experience_major_realm_label(realm);
    // Goes into the description of the added entries, which carry no date fields;
    // character_detail_experience_date reads year and month back from this text.
    const std::string when = format("%lld年%lld月", static_cast<long long>(today.year),
                                    static_cast<long long>(today.month));
    // Realm 0 is the starting point and has no breakthrough to report.
    if (realm > 0 && !mentioned(label))
        out.push_back(Dict{{"tier_name", "境界"},
                           {"name", label},
                           {"desc", when + "突破至" + label},
                           {"color", people::jianghu_level_color(realm)},
                           {"level_index", int64_t{realm}}});
    // Every item held that no entry names yet, then every martial art.
    for (const auto& [list, fallback, tier, verb] :
         {std::tuple{"equipment", "法器", "物品", "获得"},
          std::tuple{"martial_arts", "功法", "功法", "习得"}}) {
        const Value* held = person.find(list);
        if (!held || !held->is_array()) continue;
        for (const Value& v : held->as_array()) {
            if (!v.is_dict()) continue;
            const Dict item = v.as_dict();
            std::string shown = strip(character_experience_clean_text(item.get_string("name")));
            // Nameless items share the fallback name, so only the first of them gets a row.
            if (shown.empty()) shown = fallback;
            if (mentioned(shown)) continue;
            // The held item rides along, so the row can show its picture.
            Dict held_item = item.duplicate(true);
            // Martial arts may lack a kind; it is filled in on the copy only, never on the held
            // item.
            if (held_item.get_string("kind").empty() && std::string_view(list) == "martial_arts")
                held_item.set("kind", "martial_art");
            out.push_back(Dict{{"tier_name", tier},
                               {"name", shown},
                               {"desc", when + verb + shown},
                               {"color", item.get_string("color", "#363743")},
                               {"item", held_item}});
        }
    }
    return out;
}

VisibleRows experience_visible_rows(int total, float scroll, float viewport) {
    VisibleRows r;
    if (total <= 0) return r;
    // One extra row is kept at each end so that partly visible rows are covered. Scrolled 2.5
    // strides past the list top with a viewport of 3 strides, the range is 1 to 7, cut to the rows
    // that exist.
    r.first = std::max(
        0,
        static_cast<int>(std::floor((scroll - EXPERIENCE_LIST_TOP) / EXPERIENCE_ROW_STRIDE)) - 1);
    r.last =
        std::min(total - 1, static_cast<int>(std::ceil((scroll + viewport - EXPERIENCE_LIST_TOP) /
                                                       EXPERIENCE_ROW_STRIDE)) +
                                1);
    return r;
}

float experience_rows_height(int total) {
    // An empty list has no height at all, not even the top margin.
    return total > 0 ? EXPERIENCE_LIST_TOP + EXPERIENCE_ROW_STRIDE * static_cast<float>(total) : 0;
}

float experience_row_y(int index) {
    return EXPERIENCE_LIST_TOP + EXPERIENCE_ROW_STRIDE * static_cast<float>(index);
}

float experience_max_scroll(int total, float viewport) {
    // Rounded up so the last fraction of a row can be reached; a list shorter than the viewport
    // gives 0 and does not scroll.
    return std::max(0.0f, std::ceil(experience_rows_height(total) - viewport));
}

}  // namespace veltmar::character
