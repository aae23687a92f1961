// The result pages' rules: shown rows, the settlement plan, resource slots, number rolls, the
// cultivation bar's climb and the comparison page's measures.

#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "xunyuan_popup/xunyuan_popup_result_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan_popup;

// The source separates a price paid ("choice_cost") from a gain or loss, so the default "effect"
// marks a row that the settlement may show.
Value result_row(const char* resource, int64_t delta, const char* source = "effect") {
    return Value(Dict{{"resource", resource}, {"delta", delta}, {"source", source}});
}

// Of the four resource rows, the price paid and the zero jade row drop out. The 300 and the 120
// stay two rows although both are funds: rows are filtered here, not summed by resource.
TEST(XunyuanPopupResults, ShownRows) {
    Dict result{{"resource_changes",
                 Array{result_row("funds", -500, "choice_cost"), result_row("funds", 300),
                       result_row("funds", 120, "funds_return"), result_row("jade", 0)}},
                {"stat_changes", Array{Value(Dict{{"label", "寿元（年）"}, {"delta", -5}}),
                                       Value(Dict{{"label", "悟性"}, {"delta", 0}})}}};
    // The price paid never shows; a balancing return shows as a slot of its own.
    EXPECT_EQ(settlement_resource_changes(result).size(), 2u);
    // Only a zero delta hides an attribute. The loss of 5 stays, so the filter must test for
    // non-zero and not for positive.
    EXPECT_EQ(settlement_stat_changes(result).size(), 1u);
    EXPECT_TRUE(settlement_exp_change(result).empty());
    // With no item rows the answer is -1, so a caller must check the sign before using it as an
    // index.
    EXPECT_EQ(first_pending_item_index(result), -1);
    Dict pending{{"item_changes", Array{Value(Dict{{"pending_decision", false}}),
                                        Value(Dict{{"pending_decision", true}}),
                                        Value(Dict{{"pending_decision", true}})}}};
    // The index counts the rows as stored, including those already decided: row 0 is passed over
    // and row 1 wins over row 2.
    EXPECT_EQ(first_pending_item_index(pending), 1);
    EXPECT_EQ(result_summary_text(Dict(), "本次寻缘已结算。"), "本次寻缘已结算。");
    // The given fallback is used only when the result brings no text of its own.
    EXPECT_EQ(result_summary_text(Dict{{"result_text", "旧"}}, "x"), "旧");
}

TEST(XunyuanPopupResults, TwoCultivationRowsShowAsOneSpanningBoth) {
    // A capped attribute turned into experience, then the experience reward.
    Dict result{{"exp_changes", Array{Value(Dict{{"delta", 400},
                                                 {"before_effective", 1000},
                                                 {"after_effective", 1400},
                                                 {"before_step", 2},
                                                 {"after_step", 3}}),
                                      Value(Dict{{"delta", 0}}),
                                      Value(Dict{{"delta", 900},
                                                 {"before_effective", 1400},
                                                 {"after_effective", 2300},
                                                 {"before_step", 3},
                                                 {"after_step", 5}})}}};
    Dict shown = settlement_exp_change(result);
    // The deltas add up, 400 + 0 + 900 = 1300, while the before values come from the first row and
    // the after values from the last. The zero row in the middle has no before or after values and
    // must not disturb either end.
    EXPECT_EQ(shown.get_int("delta", 0), 1300);
    EXPECT_EQ(shown.get_int("before_effective", 0), 1000);
    EXPECT_EQ(shown.get_int("after_effective", 0), 2300);
    EXPECT_EQ(shown.get_int("before_step", 0), 2);
    EXPECT_EQ(shown.get_int("after_step", 0), 5);
    // The record itself is not changed.
    EXPECT_EQ(result.get_array("exp_changes").get_dict(0).get_int("delta", 0), 400);
}

TEST(XunyuanPopupResults, SettlementPlan) {
    // An estimate of 60 lies under the summary's minimum of 82, so the first two plans show the
    // minimum at work.
    auto estimate = [](std::string_view, int, double) { return 60.0; };
    // Only the price paid: role card, summary and the button.
    Dict bare{{"resource_changes", Array{result_row("funds", -100, "choice_cost")}}};
    SettlementPlan p = settlement_layout_plan(bare, 59, 203, 148, 3, estimate);
    // The role card starts 18 under the safe top, 59 + 18 = 77. The summary follows the 203-high
    // card after a gap of 20, at 300.
    EXPECT_DOUBLE_EQ(p.role_top, 77);
    EXPECT_DOUBLE_EQ(p.summary_top, 77 + 203 + 20);
    EXPECT_DOUBLE_EQ(p.summary_height, 82);
    EXPECT_DOUBLE_EQ(p.content_start, 300 + 82 + 14);
    // The price row is filtered out before planning, so it reserves no room and the content area
    // has no height.
    EXPECT_DOUBLE_EQ(p.content_bottom, p.content_start);
    // Worked through: the content ends at 396, the button after 18 + 73 at 487, and the frame is
    // sized for 505, which leaves 18 under the button.
    EXPECT_DOUBLE_EQ(p.button_bottom, p.content_bottom + 18 + 73);
    EXPECT_DOUBLE_EQ(p.frame_height, frame_height_for_content_bottom(p.button_bottom + 18, 148, 3));
    // Every section: an item card, resources, the realm row, two attributes, the bar.
    Dict full{{"item_changes", Array{Value(Dict{{"after", Dict{{"name", "剑"}}}})}},
              {"resource_changes", Array{result_row("funds", 10)}},
              {"stat_changes", Array{Value(Dict{{"delta", 1}}), Value(Dict{{"delta", 2}})}},
              {"exp_changes", Array{Value(Dict{{"delta", 5}})}}};
    SettlementPlan q = settlement_layout_plan(full, 59, 203, 148, 3, estimate);
    // Measured as a difference, so the sum of 681 holds wherever the content starts. Each
    // attribute row adds 47; a third would make it 728.
    EXPECT_DOUBLE_EQ(q.content_bottom - q.content_start, 235 + 187 + 42 + 45 + 2 * 47 + 78);
    // A long outcome line grows its field.
    SettlementPlan tall = settlement_layout_plan(
        bare, 59, 203, 148, 3, [](std::string_view, int, double) { return 150.0; });
    // Above the minimum of 82 the estimate is taken as it is.
    EXPECT_DOUBLE_EQ(tall.summary_height, 150);
}

TEST(XunyuanPopupResults, ResourceSlots) {
    struct Case {
        Dict row;
        const char* icon;
        int tier;
    } cases[] = {
        {Dict{{"resource", "funds"}}, "灵石.png", 4},
        {Dict{{"key", "spirit_stone"}}, "灵石.png", 4},
        {Dict{{"resource", "recruit_jade"}}, "玄晶.png", 5},
        {Dict{{"resource", "jade"}}, "玄晶.png", 5},
        {Dict{{"resource", "formation_stone"}, {"label", "阵法石"}}, "阵法石.png", 4},
        {Dict{{"resource", "array_stone"}}, "阵法石.png", 5},
        {Dict{{"resource", "aptitude_jade"}}, "宗门令.png", 5},
        {Dict{{"resource", "mystery"}, {"label", "宗门令"}}, "灵石.png", 5},
        {Dict(), "灵石.png", 4},
    };
    for (const Case& c : cases) {
        // Icon and frame tier are decided apart. The "mystery" row falls back to the 灵石 icon
        // because its key is unknown, yet its label still gives it tier 5 instead of the 4 an
        // empty row gets.
        ResourceSlotLook look = resource_slot_look(c.row);
        EXPECT_EQ(look.icon, c.icon) << resource_row_key(c.row);
        EXPECT_EQ(look.frame_tier, c.tier) << resource_row_key(c.row);
    }
    // Four rows: three slots, centred as three.
    EXPECT_FLOAT_EQ(resource_slot_x(0, 4), (626 - 366) / 2.0f);
    // Slots are 122 wide and touch: three take 366 of the 626, so the first starts at 130 and the
    // third at 130 + 244 = 374.
    EXPECT_FLOAT_EQ(resource_slot_x(2, 3), (626 - 366) / 2.0f + 244);
    EXPECT_FLOAT_EQ(resource_slot_x(0, 1), (626 - 122) / 2.0f);
}

TEST(XunyuanPopupResults, NumberRolls) {
    // The time grows with the distance between 0.3 s and 0.62 s. A roll of 4 sits on the lower
    // bound, one of 400 on the upper, and a roll down from 1000 is timed by its size, not its
    // direction.
    EXPECT_DOUBLE_EQ(number_roll_duration(0, 4), 0.3);
    EXPECT_NEAR(number_roll_duration(0, 100), 0.44, 1e-9);
    EXPECT_DOUBLE_EQ(number_roll_duration(0, 400), 0.62);
    EXPECT_DOUBLE_EQ(number_roll_duration(1000, 0), 0.62);
    EXPECT_EQ(number_roll_final_text({0, 12345, true, true, ""}), "+1.23万");
    EXPECT_EQ(number_roll_final_text({50, 57, false, false, ""}), "57");
    // A negative number brings its own minus and gets no plus; 300 is too small for the 万 form.
    EXPECT_EQ(number_roll_final_text({0, -300, true, true, ""}), "-300");
    // Zero counts as a gain when signs are on, and the unit follows the number.
    EXPECT_EQ(number_roll_final_text({0, 0, true, false, "年"}), "+0年");
    EXPECT_EQ(number_roll_start_text({50, 57, false, false, ""}), "50");
}

TEST(XunyuanPopupResults, TheBarClimbsEveryRankPassed) {
    // All totals are built from the ladder's own thresholds, so these cases survive a change of
    // the experience table as long as rank 1 is wide enough for the small offsets.
    int64_t start = people::cultivation_exp_for_step(1);
    // Inside one rank: one tween, no realm change.
    ExpAnimation inside{start + 10, start + 20, 1, 1};
    std::vector<ClimbSegment> one = cultivation_climb(inside);
    ASSERT_EQ(one.size(), 1u);
    // The last segment stops inside its rank, so no realm step may follow it.
    EXPECT_FALSE(one[0].realm_up_after);
    EXPECT_DOUBLE_EQ(one[0].to, static_cast<double>(start + 20));
    // Over two ranks: the bar fills and restarts twice with a realm step each time.
    int64_t end = people::cultivation_exp_for_step(3) + 5;
    ExpAnimation two{start + 10, end, 1, 3};
    std::vector<ClimbSegment> climb = cultivation_climb(two);
    // The three segments are the rest of rank 1, the whole of rank 2 and the first 5 points of
    // rank 3.
    ASSERT_EQ(climb.size(), 3u);
    EXPECT_TRUE(climb[0].realm_up_after);
    EXPECT_TRUE(climb[1].realm_up_after);
    EXPECT_FALSE(climb[2].realm_up_after);
    // A segment that is not the last ends at its window's upper edge, not at the final total;
    // otherwise the bar would overshoot the rank it is showing.
    EXPECT_DOUBLE_EQ(climb[0].to,
                     static_cast<double>(climb[0].window.start_exp + climb[0].window.required));
    EXPECT_DOUBLE_EQ(climb[2].to, static_cast<double>(end));
    // The last segment covers only 5 points, and the floor of 0.3 s keeps it visible.
    for (const ClimbSegment& s : climb) EXPECT_GE(s.duration, 0.3);
    // A full window takes 0.3 + 0.32 s.
    EXPECT_NEAR(climb[1].duration, 0.62, 1e-9);
    // The bar's text and fill.
    ExpBarShown shown = exp_bar_shown(start + 50, cultivation_progress_window(1));
    // The bar counts from the start of the rank: a total of start + 50 reads 50. The full width is
    // 410.
    EXPECT_EQ(shown.value, 50);
    EXPECT_FLOAT_EQ(shown.fill_width, 410.0f * 50 / shown.required);
    // A negative total shows as 0 and a zero requirement as 1, which also keeps the fill from
    // dividing by zero.
    EXPECT_EQ(exp_bar_shown(-5, {0, 0}).text, "0/1");
    // A row without steps takes them from the ladder; a lower after step is raised.
    ExpAnimation a = exp_animation_for_row(Dict{{"before", start + 1}, {"after", start + 2}}, 0);
    EXPECT_EQ(a.before_step, 1);
    EXPECT_EQ(a.after_step, 1);
    // Raising the after step from 2 to 4 keeps the climb from having to run backwards through the
    // ranks.
    EXPECT_EQ(exp_animation_for_row(Dict{{"before_step", 4}, {"after_step", 2}}, 0).after_step, 4);
}

TEST(XunyuanPopupResults, ComparisonPageMeasures) {
    auto estimate = [](std::string_view, int, double) { return 100.0; };
    Dict first{{"item_changes", Array{Value(Dict{{"after", Dict{{"name", "剑"}}}})}}};
    Dict swap{{"item_changes", Array{Value(Dict{{"before", Dict{{"name", "刀"}}},
                                                {"after", Dict{{"name", "剑"}}}})}}};
    double one = equipment_result_frame_height(first, 0, 59, 148, 3, estimate);
    double two = equipment_result_frame_height(swap, 0, 59, 148, 3, estimate);
    // The swap has an item before as well as after, so it needs a second card of 235.
    EXPECT_DOUBLE_EQ(two - one, 235);
    // An estimate of 100 is lifted to the story's minimum of 170.
    EXPECT_DOUBLE_EQ(equipment_story_height("x", estimate), 170);
    // A longer story moves everything down by what it adds.
    double tall = equipment_result_frame_height(
        first, 0, 59, 148, 3, [](std::string_view, int, double) { return 208.0; });
    // The estimate of 208 adds 50, not 108: only the part beyond the minimum of 170 moves the
    // page, here to a story 220 high.
    EXPECT_DOUBLE_EQ(tall - one, 50);
    struct Tier {
        Dict item;
        int tier;
        const char* colour;
    } tiers[] = {{Dict{{"major_tier", 3}}, 3, "#2b8f4c"},
                 {Dict{{"tier", 4}}, 5, "#49158c"},
                 {Dict{{"major_tier", 12}}, 8, "#c39235"},
                 {Dict(), 1, "#505050"}};
    for (const Tier& t : tiers) {
        // A "major_tier" counts from 1 and is used directly, while "tier" counts from 0, so 4
        // becomes 5. The result is held to 8 at most, and an item with neither key is tier 1.
        EXPECT_EQ(equipment_frame_tier(t.item), t.tier);
        EXPECT_EQ(equipment_tier_color(t.item), t.colour);
    }
    EXPECT_EQ(equipment_substat_color(Dict{{"substat_tier", 1}}), "#2c2117");
    EXPECT_EQ(equipment_substat_color(Dict{{"substat_tier", 3}}), "#186bae");
    // A missing stat keeps its label and shows a dash, so the line does not vanish from the card.
    EXPECT_EQ(equipment_stat_text("主属性", "", Dict()), "主属性：—");
    EXPECT_EQ(change_arrow(2.0, 1.0), 1);
    EXPECT_EQ(change_arrow(1.0, 2.0), -1);
    // Differences as small as 1e-9 count as equal, so rounding noise in a stat draws no arrow.
    EXPECT_EQ(change_arrow(1.0, 1.0 + 1e-9), 0);
    // A secondary stat the other item lacks counts 0 there.
    Dict sub{{"substat_key", "crit_rate"}, {"substat_value", 0.05}};
    EXPECT_DOUBLE_EQ(equipment_stat_value(sub, "crit_rate", true), 0.05);
    EXPECT_DOUBLE_EQ(equipment_stat_value(Dict{{"substat_key", "dodge_rate"}}, "crit_rate", true),
                     0.0);
}

}  // namespace
