#pragma once

// The result pages' decisions without a screen: which rows the settlement shows, its vertical
// plan, the resource slots, the number rolls and their final texts, the cultivation bar's
// windows and its climb across ranks, and the comparison page's measures, colours and stat
// lines.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "xunyuan_popup/xunyuan_popup_layout_rules.h"

namespace veltmar::xunyuan_popup {

inline constexpr float SETTLEMENT_ROLE_TOP_GAP = 18;
// The card's realm plate hangs below its frame once its words grow to a readable size.
inline constexpr float SETTLEMENT_ROLE_SUMMARY_GAP = 20;
inline constexpr float SETTLEMENT_SUMMARY_HEIGHT = 82;
inline constexpr float SETTLEMENT_AFTER_SUMMARY_GAP = 14;
inline constexpr float SETTLEMENT_EQUIPMENT_STEP = 235;
inline constexpr float SETTLEMENT_RESOURCE_SECTION = 187;  // title 45 + group 142
inline constexpr float SETTLEMENT_REALM_ROW_HEIGHT = 42;
inline constexpr float SETTLEMENT_STAT_TITLE = 45;
inline constexpr float SETTLEMENT_STAT_ROW_STEP = 47;
inline constexpr float SETTLEMENT_EXP_SECTION_HEIGHT = 78;
inline constexpr float SETTLEMENT_BUTTON_GAP = 18;
inline constexpr float SETTLEMENT_RESULT_BUTTON_HEIGHT = 73;
inline constexpr float SETTLEMENT_BOTTOM_MARGIN = 18;
inline constexpr float EXP_BAR_WIDTH = 410;
inline constexpr int MAX_RESOURCE_SLOTS = 3;
inline constexpr float RESOURCE_SLOT_STEP = 122;

// ---- shown rows

// `summary`, else `result_text`, else the fallback.
std::string result_summary_text(const Dict& result, std::string_view fallback);
// Resources: not the price paid ("choice_cost"), delta not 0.
std::vector<Dict> settlement_resource_changes(const Dict& result);
// Attributes: delta not 0, whatever the source.
std::vector<Dict> settlement_stat_changes(const Dict& result);
// Cultivation: the rows whose delta is not 0, joined into one row that spans them all (the
// gain summed, before of the first, after of the last), so bar, gain and realm reach the
// end; empty when none.
Dict settlement_exp_change(const Dict& result);
// The index of the first item change waiting for a decision, -1 when none.
int first_pending_item_index(const Dict& result);
// Item changes with a non-empty `after`.
int settled_item_count(const Dict& result);

// ---- the settlement plan

struct SettlementPlan {
    double role_top = 0, summary_top = 0, summary_height = 0, content_start = 0, content_bottom = 0,
           button_top = 0, button_bottom = 0, frame_height = 0;
};
SettlementPlan settlement_layout_plan(const Dict& result, double safe_top, double role_card_height,
                                      double bottom_height, int64_t rarity,
                                      const TextHeightEstimate& estimate);

// ---- resources

struct ResourceSlotLook {
    std::string icon;  // below 美术素材/UI控件/资源图标
    int frame_tier = 4;
};
// The row's key: `resource`, else `key`, else `kind`, else "funds".
std::string resource_row_key(const Dict& row);
ResourceSlotLook resource_slot_look(const Dict& row);
float resource_slot_x(int index, int count);

// ---- number rolls

struct NumberRollMark {
    int64_t from = 0;
    int64_t to = 0;
    bool show_sign = false;
    bool compact = false;
    std::string suffix;
};
// clamp(0.26 + 0.018 x sqrt|to - from|, 0.3, 0.62) seconds.
double number_roll_duration(int64_t from, int64_t to);
std::string number_roll_final_text(const NumberRollMark& mark);
// The plain from value shown at build.
std::string number_roll_start_text(const NumberRollMark& mark);

// ---- cultivation bar

struct ProgressWindow {
    int64_t start_exp = 0;
    int64_t required = 1;
};
// The ladder's window of a step; a gate with a breakthrough beyond spans its segment.
ProgressWindow cultivation_progress_window(int64_t step);
struct ExpBarShown {
    int64_t value = 0;
    int64_t required = 1;
    float fill_width = 0;
    std::string text;
};
ExpBarShown exp_bar_shown(double total, const ProgressWindow& window,
                          float bar_width = EXP_BAR_WIDTH);

// The record the section carries for the climb.
struct ExpAnimation {
    int64_t before_effective = 0;
    int64_t after_effective = 0;
    int before_step = 0;
    int after_step = 0;
};
// From a cultivation row and the person's stored experience (last fallback).
ExpAnimation exp_animation_for_row(const Dict& row, int64_t person_martial_exp);

struct ClimbSegment {
    int step = 0;
    ProgressWindow window;
    double from = 0;
    double to = 0;
    double duration = 0;  // at reveal speed 1
    bool realm_up_after = false;
};
// One tween per rank passed, the last ending on the after total.
std::vector<ClimbSegment> cultivation_climb(const ExpAnimation& a);

// ---- the comparison page

double equipment_story_height(std::string_view story, const TextHeightEstimate& estimate);
double equipment_result_frame_height(const Dict& result, int pending_index, double safe_top,
                                     double bottom_height, int64_t rarity,
                                     const TextHeightEstimate& estimate);
int equipment_frame_tier(const Dict& item);
std::string equipment_tier_color(const Dict& item);
std::string equipment_substat_color(const Dict& item);
// The value shown and compared; `main` false for the secondary line.
double equipment_stat_value(const Dict& item, std::string_view stat_key, bool secondary);
std::string equipment_stat_text(std::string_view prefix, std::string_view stat_key,
                                const Dict& item);
// A table colour drawn as text on the popup's paper: darkened (same hue) until it reads at
// 4.5 : 1 or better there, on its darker shades too; "#rrggbb".
std::string readable_on_paper(std::string_view colour);

// 1 up, -1 down, 0 none (equal within tolerance).
int change_arrow(double new_value, double old_value);

}  // namespace veltmar::xunyuan_popup
