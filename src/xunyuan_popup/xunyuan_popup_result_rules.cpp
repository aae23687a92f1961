/*
 * Turns a result Dict into the values its popup shows, without drawing anything. The settlement_*
 * filters pick the change rows worth showing, and settlement_layout_plan calls those same filters,
 * so the space it reserves follows the rows they return. Experience rows pass from
 * settlement_exp_change through exp_animation_for_row to cultivation_climb, which splits the gain
 * into one bar fill per step. The comparison helpers size the equipment page and format tiers,
 * stats and colours. No state is kept between calls; results depend on the arguments and on the
 * rule functions called.
 */
#include "xunyuan_popup/xunyuan_popup_result_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "people/cultivation_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "ui/text_contrast_rules.h"

namespace veltmar::xunyuan_popup {

namespace {

// Entries that are not dicts are dropped, so positions in the returned vector may not match
// positions in the source array.
std::vector<Dict> dict_rows(const Dict& result, std::string_view key) {
    std::vector<Dict> out;
    for (const Value& v : result.get_array(key))
        if (v.is_dict()) out.push_back(v.as_dict());
    return out;
}

// Rounding comes before the callers' zero test: a delta of 0.4 becomes 0 and its row is hidden,
// while 0.5 becomes 1 and is shown. A missing delta counts as 0.
int64_t row_delta(const Dict& row) {
    return static_cast<int64_t>(std::llround(row.get_float("delta", 0.0)));
}

// Key order is priority. A key that is present but holds a non-number is passed over, so a later
// key or the fallback can still supply the value.
int64_t first_int(const Dict& row, std::initializer_list<const char*> keys, int64_t fallback) {
    for (const char* k : keys)
        if (row.has(k) && row.get(k).is_number())
            return static_cast<int64_t>(std::llround(row.get_float(k, 0.0)));
    return fallback;
}

// Indexed by tier minus one; the length must match the upper bound of 8 in equipment_frame_tier.
constexpr std::array<const char*, 8> TIER_COLORS = {"#505050", "#1c1c1c", "#2b8f4c", "#186bae",
                                                    "#49158c", "#e16211", "#b1493a", "#c39235"};

}  // namespace

// ---- rows

std::string result_summary_text(const Dict& result, std::string_view fallback) {
    // Presence decides, not content: an empty "summary" is still returned ahead of "result_text"
    // and the fallback.
    if (result.has("summary")) return result.get_string("summary");
    if (result.has("result_text")) return result.get_string("result_text");
    return std::string(fallback);
}

// Rows whose source is "choice_cost" are left out even when their delta is not zero.
std::vector<Dict> settlement_resource_changes(const Dict& result) {
    std::vector<Dict> out;
    for (const Dict& row : dict_rows(result, "resource_changes"))
        if (row.get_string("source") != "choice_cost" && row_delta(row) != 0) out.push_back(row);
    return out;
}

std::vector<Dict> settlement_stat_changes(const Dict& result) {
    std::vector<Dict> out;
    for (const Dict& row : dict_rows(result, "stat_changes"))
        if (row_delta(row) != 0) out.push_back(row);
    return out;
}

// Returns an empty Dict when no row has a non-zero delta, which callers read as "no experience
// section". Rows +30 (100 to 130) and +20 (130 to 150) join into one row from 100 to 150 with
// delta 50.
Dict settlement_exp_change(const Dict& result) {
    std::vector<Dict> rows;
    for (const Dict& row : dict_rows(result, "exp_changes"))
        if (row_delta(row) != 0) rows.push_back(row);
    if (rows.empty()) return Dict();
    if (rows.size() == 1) return rows.front();
    // Several rows follow one another on the same person: the first's start, the last's end.
    const Dict& first = rows.front();
    const Dict& last = rows.back();
    Dict joined = first.duplicate(true);
    int64_t gain = 0;
    for (const Dict& r : rows) gain += row_delta(r);
    joined.set("delta", gain);
    // The copy began as the first row, so an end key the last row lacks must be erased; otherwise
    // the first row's end would pass for the final one.
    for (const char* key : {"after", "after_effective", "after_step"}) {
        if (last.has(key))
            joined.set(key, last.get(key));
        else
            joined.erase(key);
    }
    return joined;
}

// Walks the raw array rather than dict_rows, because equipment_result_frame_height uses this index
// on the same unfiltered array. Returns -1 when nothing is pending.
int first_pending_item_index(const Dict& result) {
    Array changes = result.get_array("item_changes");
    for (int64_t i = 0; i < static_cast<int64_t>(changes.size()); ++i)
        if (changes.get_dict(i).get_bool("pending_decision", false)) return static_cast<int>(i);
    return -1;
}

// A change counts once its "after" dict has content; each counted one adds an equipment step to
// the layout height.
int settled_item_count(const Dict& result) {
    int n = 0;
    for (const Dict& change : dict_rows(result, "item_changes"))
        if (!change.get_dict("after").empty()) ++n;
    return n;
}

// ---- plan

SettlementPlan settlement_layout_plan(const Dict& result, double safe_top, double role_card_height,
                                      double bottom_height, int64_t rarity,
                                      const TextHeightEstimate& estimate) {
    // Positions build from top to bottom, each on the one before, so the order of these
    // assignments matters.
    SettlementPlan p;
    p.role_top = safe_top + SETTLEMENT_ROLE_TOP_GAP;
    p.summary_top = p.role_top + role_card_height + SETTLEMENT_ROLE_SUMMARY_GAP;
    std::string line = result_summary_text(result, "本次寻缘已结算。");
    // With no estimator the measure is 0 and the summary takes its minimum height; longer text
    // pushes everything below it down.
    double measured = estimate ? estimate(line, 30, 600) : 0.0;
    p.summary_height = std::max<double>(SETTLEMENT_SUMMARY_HEIGHT, measured);
    p.content_start = p.summary_top + p.summary_height + SETTLEMENT_AFTER_SUMMARY_GAP;
    bool resources = !settlement_resource_changes(result).empty();
    size_t stats = settlement_stat_changes(result).size();
    bool exp = !settlement_exp_change(result).empty();
    double h = SETTLEMENT_EQUIPMENT_STEP * settled_item_count(result);
    if (resources) h += SETTLEMENT_RESOURCE_SECTION;
    // Stats and experience share a single realm row, so it is added once even when both are
    // present.
    if (stats > 0 || exp) h += SETTLEMENT_REALM_ROW_HEIGHT;
    if (stats > 0) h += SETTLEMENT_STAT_TITLE + SETTLEMENT_STAT_ROW_STEP * stats;
    if (exp) h += SETTLEMENT_EXP_SECTION_HEIGHT;
    p.content_bottom = p.content_start + h;
    p.button_top = p.content_bottom + SETTLEMENT_BUTTON_GAP;
    p.button_bottom = p.button_top + SETTLEMENT_RESULT_BUTTON_HEIGHT;
    p.frame_height = frame_height_for_content_bottom(p.button_bottom + SETTLEMENT_BOTTOM_MARGIN,
                                                     bottom_height, rarity);
    return p;
}

// ---- resources

std::string resource_row_key(const Dict& row) {
    for (const char* k : {"resource", "key", "kind"}) {
        std::string v = row.get_string(k);
        if (!v.empty()) return v;
    }
    return "funds";
}

ResourceSlotLook resource_slot_look(const Dict& row) {
    std::string key = resource_row_key(row);
    ResourceSlotLook look{"灵石.png", 4};
    if (key == "recruit_jade" || key == "jade") look = {"玄晶.png", 5};
    if (key == "formation_stone") look = {"阵法石.png", 4};
    if (key == "array_stone") look = {"阵法石.png", 5};
    if (key == "aptitude_jade") look = {"宗门令.png", 5};
    std::string label = row.get_string("label");
    // A label can raise the frame tier but leaves the icon chosen by key. "formation_stone" is
    // exempt, so it stays at tier 4 although it shares its icon with "array_stone".
    if ((label == "玄晶" || label == "阵法石" || label == "宗门令") && key != "formation_stone")
        look.frame_tier = 5;
    return look;
}

// Centres the whole row of slots: fewer slots give a larger left margin. The count is capped at
// MAX_RESOURCE_SLOTS, but the index is used as given.
float resource_slot_x(int index, int count) {
    int n = std::clamp(count, 0, MAX_RESOURCE_SLOTS);
    return (CONTENT_WIDTH - RESOURCE_SLOT_STEP * n) * 0.5f + RESOURCE_SLOT_STEP * index;
}

// ---- rolls

double number_roll_duration(int64_t from, int64_t to) {
    double diff = std::fabs(static_cast<double>(to) - static_cast<double>(from));
    // The square root keeps large changes from rolling too long: a difference of 100 gives 0.44,
    // and from 400 upwards it stays at 0.62. Differences of 4 or less get 0.3.
    return std::clamp(0.26 + 0.018 * std::sqrt(diff), 0.3, 0.62);
}

std::string number_roll_final_text(const NumberRollMark& m) {
    std::string digits = m.compact ? NumberFormatter::compact(m.to) : std::to_string(m.to);
    // Zero also gets a plus; a negative number already carries its own minus.
    if (m.show_sign && m.to >= 0) digits = "+" + digits;
    return digits + m.suffix;
}

std::string number_roll_start_text(const NumberRollMark& m) {
    return std::to_string(m.from);
}

// ---- cultivation

ProgressWindow cultivation_progress_window(int64_t step) {
    Dict w = people::cultivation_progress_window_for_step(step);
    ProgressWindow out;
    out.start_exp = w.get_int("start_exp", 0);
    // At least 1, since the window's size is later used as a divisor.
    out.required = std::max<int64_t>(1, w.get_int("required", 1));
    return out;
}

ExpBarShown exp_bar_shown(double total, const ProgressWindow& w, float bar_width) {
    ExpBarShown s;
    int64_t t = std::max<int64_t>(0, std::llround(total));
    s.required = std::max<int64_t>(1, w.required);
    // Experience is shown relative to the window: a total of 1250 with start 1000 and required 500
    // gives 250, a half-filled bar. Totals outside the window show an empty or full bar.
    s.value = std::clamp<int64_t>(t - w.start_exp, 0, s.required);
    s.fill_width = static_cast<float>(bar_width * static_cast<double>(s.value) /
                                      static_cast<double>(s.required));
    s.text = NumberFormatter::compact(s.value) + "/" + NumberFormatter::compact(s.required);
    return s;
}

ExpAnimation exp_animation_for_row(const Dict& row, int64_t person_martial_exp) {
    ExpAnimation a;
    // The effective values take priority over the plain ones. Only the end falls back to the
    // person's current experience; a missing start becomes 0.
    a.before_effective = first_int(row, {"before_effective", "before"}, 0);
    a.after_effective = first_int(row, {"after_effective", "after"}, person_martial_exp);
    a.before_step = row.has("before_step") ? static_cast<int>(row.get_int("before_step", 0))
                                           : people::cultivation_step_for_exp(a.before_effective);
    a.after_step = row.has("after_step") ? static_cast<int>(row.get_int("after_step", 0))
                                         : people::cultivation_step_for_exp(a.after_effective);
    // The step never falls, so the climb has at least one segment.
    a.after_step = std::max(a.after_step, a.before_step);
    return a;
}

// Each segment starts where the previous one ended. Going from 80 in step 1 (start 0, required
// 100) to 150 in step 2 (start 100, required 200) gives 80 to 100 lasting 0.364, then 100 to 150
// lasting 0.38.
std::vector<ClimbSegment> cultivation_climb(const ExpAnimation& a) {
    std::vector<ClimbSegment> out;
    double after_total = static_cast<double>(std::max(a.after_effective, a.before_effective));
    int after_step = std::max(a.after_step, a.before_step);
    double displayed = static_cast<double>(a.before_effective);
    for (int s = a.before_step; s <= after_step; ++s) {
        ClimbSegment seg;
        seg.step = s;
        seg.window = cultivation_progress_window(s);
        double target = s < after_step
                            ? static_cast<double>(seg.window.start_exp + seg.window.required)
                            : after_total;
        // Keeps the bar from running backwards when the displayed total already lies past this
        // step's end.
        target = std::max(target, displayed);
        seg.from = displayed;
        seg.to = target;
        seg.duration = 0.3 + 0.32 * std::fabs(target - displayed) /
                                 static_cast<double>(std::max<int64_t>(1, seg.window.required));
        // True for every segment but the last, marking where a step is completed.
        seg.realm_up_after = s < after_step;
        out.push_back(seg);
        displayed = target;
    }
    return out;
}

// ---- comparison page

double equipment_story_height(std::string_view story, const TextHeightEstimate& estimate) {
    // Without an estimator, or with a measure up to 158, the height stays at the minimum of 170.
    double measured = estimate ? estimate(story, 30, 374) : 0.0;
    return std::max(170.0, measured + 12.0);
}

double equipment_result_frame_height(const Dict& result, int pending_index, double safe_top,
                                     double bottom_height, int64_t rarity,
                                     const TextHeightEstimate& estimate) {
    Array changes = result.get_array("item_changes");
    // The bounds test must come first, as the index may be -1. A non-empty "before" means there is
    // an item to compare with, which needs the taller card area.
    bool has_current = pending_index >= 0 && pending_index < static_cast<int>(changes.size()) &&
                       !changes.get_dict(pending_index).get_dict("before").empty();
    std::string story = result_summary_text(result, "获得了一件新的装备。");
    // The header's 218 already includes the minimum story height, so only the excess is added: a
    // measure of 200 gives 212, hence 42 extra.
    double extra = equipment_story_height(story, estimate) - 170.0;
    double header = 218.0 + extra;
    double cards = has_current ? 455.0 : 220.0;
    double bottom = safe_top + header + cards + 26.0 + 73.0 + BOTTOM_BUTTON_MARGIN;
    return frame_height_for_content_bottom(bottom, bottom_height, rarity);
}

int equipment_frame_tier(const Dict& item) {
    // "major_tier" counts from 1 and "tier" from 0, hence the added one. An item with neither
    // lands on tier 1.
    int64_t tier =
        item.has("major_tier") ? item.get_int("major_tier", 1) : item.get_int("tier", 0) + 1;
    return static_cast<int>(std::clamp<int64_t>(tier, 1, 8));
}

std::string equipment_tier_color(const Dict& item) {
    return TIER_COLORS[static_cast<size_t>(equipment_frame_tier(item) - 1)];
}

std::string equipment_substat_color(const Dict& item) {
    int tier = static_cast<int>(std::clamp<int64_t>(item.get_int("substat_tier", 1), 1, 6));
    if (tier == 1) return "#2c2117";
    return people::equipment_substat_tier_color(tier);
}

double equipment_stat_value(const Dict& item, std::string_view key, bool secondary) {
    if (item.empty() || key.empty()) return 0.0;
    Dict bonuses = item.get_dict("combat_bonuses");
    if (secondary) {
        // A secondary lookup for a key other than the item's own substat yields 0, even if
        // combat_bonuses holds that key.
        if (item.get_string("substat_key") != key) return 0.0;
        if (item.has("substat_value")) return item.get_float("substat_value", 0.0);
        return bonuses.get_float(key, 0.0);
    }
    // The main stat is computed from tier and stage, not read from combat_bonuses; other keys come
    // from the bonuses.
    if (item.get_string("main_combat_stat") == key)
        return people::equipment_main_value(key, static_cast<int>(item.get_int("major_tier", 1)),
                                            static_cast<int>(item.get_int("minor_stage", 1)));
    return bonuses.get_float(key, 0.0);
}

std::string equipment_stat_text(std::string_view prefix, std::string_view key, const Dict& item) {
    if (key.empty()) return std::string(prefix) + "：—";
    // The label itself selects the secondary lookup, so changing this wording at a caller alone
    // would switch the value to the main-stat path.
    bool secondary = prefix == "副属性";
    double value = equipment_stat_value(item, key, secondary);
    return std::string(prefix) + "：" + people::combat_stat_label(key) + "+" +
           people::combat_value_text(key, value);
}

std::string readable_on_paper(std::string_view colour) {
    // The lightest paper a label sits on: the cream of the labels' own outline.
    const Color paper = Color::from_html("#fff3d7");
    Color c = Color::from_html(std::string(colour).c_str(), Color(0.17f, 0.13f, 0.09f, 1));
    // Darkens by 7% a pass until contrast reaches 7.5. Scaling the channels equally keeps the hue,
    // and the cap of 40 passes guarantees an end.
    for (int i = 0; i < 40 && ui::contrast_ratio(c, paper) < 7.5; ++i)
        c = Color(c.r * 0.93f, c.g * 0.93f, c.b * 0.93f, 1);
    auto byte = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    // Exactly fits "#", six hex digits and the terminator; clamping in byte keeps each channel to
    // two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

int change_arrow(double new_value, double old_value) {
    // The tolerance grows with the values but never drops below 1e-6, so 1000 against 1000.0005
    // counts as equal and shows no arrow.
    double tol = 1e-6 * std::max({1.0, std::fabs(new_value), std::fabs(old_value)});
    if (std::fabs(new_value - old_value) <= tol) return 0;
    return new_value > old_value ? 1 : -1;
}

}  // namespace veltmar::xunyuan_popup
