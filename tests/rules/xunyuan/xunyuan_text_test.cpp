/*
 * Checks the amounts and sentences the xunyuan rules produce: funds, jade and experience figures,
 * equipment openings, result stories and the rows that record a resource change. Tests that need
 * surroundings set income, cultivation, copy tables or progress lookups on a test host, pass it to
 * a rule function and compare the exact figure or text. Several change the host between two calls,
 * which moves a rule from a lookup to its fallback or back. Rules that need no host are called
 * directly on small Dicts built on the spot.
 */
#include <gtest/gtest.h>

#include "people/equipment_rules.h"
#include "people/resource_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::fixture_template;
using xunyuan_test::TestXunyuanHost;

// GoogleTest builds a new fixture for each test, so tables and lookups set on the host in one test
// do not reach the next. Within a test they last until changed, so the order of the assertions
// matters.
class XunyuanTextTest : public ::testing::Test {
  protected:
    TestXunyuanHost host;
};

// With an income of 1000 the amounts read as months: 13000 is thirteen months of income. Costs
// come back positive and penalties negative, and huge_exp, a scale of experience, gives no funds.
TEST_F(XunyuanTextTest, FundsAmountsOfTheScales) {
    host.income = 1000;
    Dict person{{"name", "甲"}};
    struct Case {
        int64_t rarity;
        const char* scale;
        int64_t amount;
    } cases[] = {
        {3, "medium_cost", 13000},  {3, "small_penalty", -280},  {1, "low_cost", 1500},
        {6, "high_cost", 100000},   {2, "large_penalty", -1300}, {3, "huge_exp", 0},
        {3, "medium_reward", 1400},  // no progress table: months of income × the money multiplier
    };
    for (const Case& c : cases)
        EXPECT_EQ(funds_amount(host, person, c.rarity, c.scale), c.amount) << c.scale;
    // Person, rarity and scale are those of the last row above, so the step from 1400 to 60000 can
    // only come from the progress table.
    host.has_progress_funds = true;
    host.progress_funds = {{"medium_reward", 60000}};
    EXPECT_EQ(funds_amount(host, person, 3, "medium_reward"), 60000);
    // A table that gives nothing for a scale falls back to the income.
    EXPECT_EQ(funds_amount(host, person, 3, "tiny_reward"), 230);
    host.income = 0;
    EXPECT_EQ(funds_amount(host, person, 1, "tiny_penalty"), -1) << "an income of at least 10";
    // Rarities 0 and 9 lie outside the 1 to 6 used elsewhere and still give a month count; a scale
    // that is no cost gives 0.
    EXPECT_EQ(cost_months(0, "low_cost"), 1);
    EXPECT_EQ(cost_months(9, "high_cost"), 72);
    EXPECT_EQ(cost_months(3, "tiny_reward"), 0);
}

// Inexact amounts go to the nearest multiple of 5, with 5 as the least for a positive value: 12
// gives 10, 13 gives 15, and 2 gives 5 where rounding alone would give 0. Jade also stops at 20,
// so 37 gives 35 of a resource but 20 jade, and it understands scale words that are worth 0 as a
// plain resource.
TEST_F(XunyuanTextTest, ResourceAndJadeAmounts) {
    struct Case {
        Value value;
        bool exact;
        int64_t resource, jade;
    } cases[] = {{12, false, 10, 10},
                 {13, false, 15, 15},
                 {2, false, 5, 5},
                 {-3, false, 0, 0},
                 {12, true, 12, 12},
                 {-3, true, 0, 0},
                 {37, false, 35, 20},
                 {7, false, 5, 5},
                 {"large_reward", false, 0, 20},
                 {"small_reward", false, 0, 10},
                 {"18", false, 20, 20},
                 {"abc", false, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(resource_reward_amount(c.value, c.exact), c.resource) << c.value.debug_string();
        EXPECT_EQ(jade_amount(c.value, c.exact), c.jade) << c.value.debug_string();
    }
    EXPECT_EQ(jade_effect_amount(Dict{{"jade", "medium_reward"}, {"recruit_jade", "large_reward"}}),
              20);
    // The version stamp makes the amount exact: 3 stays 3 here, while the same 3 without the stamp
    // is raised to 5 below.
    EXPECT_EQ(jade_effect_amount(
                  Dict{{"recruit_jade", 3}, {"xunyuan_reward_diversification_version", 1}}),
              3);
    EXPECT_EQ(jade_effect_amount(Dict{{"recruit_jade", 3}}), 5);
    EXPECT_EQ(jade_effect_amount(Dict()), 0);
}

TEST_F(XunyuanTextTest, EquipmentOpenings) {
    host.slot_texts = {{"artifact/capped", "CAPPED"}, {"artifact/minor_only", "MINOR"}};
    host.repeat_openings = {{"eq_sword", "REPEAT_TABLE"}};
    Dict tpl = fixture_template("eq_sword", 3, Array(), "daily",
                                Dict{{"equipment_kind", "artifact"}, {"entry", "ENTRY"}});
    Dict person{{"jianghu_level_index", 2}};
    // The deep copy keeps person without equipment, so each probe wears just the one item it asks
    // for.
    auto with_item = [&](int major, int minor) {
        Dict p = person.duplicate(true);
        p.set("equipment", Array{people::make_personal_item("artifact", major, minor, 0)});
        return p;
    };
    EXPECT_EQ(equipment_choice_story(host, person, tpl), "ENTRY");
    EXPECT_EQ(equipment_choice_story(host, with_item(3, 10), tpl), "CAPPED");
    EXPECT_EQ(equipment_choice_story(host, with_item(3, 4), tpl), "MINOR");
    EXPECT_EQ(equipment_choice_story(host, with_item(2, 7), tpl), "REPEAT_TABLE");
    // Texts on the template outrank the host's tables, which are still filled here, so the same
    // two items now give the template's own wording.
    tpl.set("equipment_repeat_entry", "REPEAT_OWN");
    tpl.set("equipment_capped_entry", "CAPPED_OWN");
    EXPECT_EQ(equipment_choice_story(host, with_item(2, 7), tpl), "REPEAT_OWN");
    EXPECT_EQ(equipment_choice_story(host, with_item(3, 10), tpl), "CAPPED_OWN");
    // Without the copy layer the template's entry stands.
    host.slot_texts.clear();
    EXPECT_EQ(equipment_choice_story(host, with_item(3, 4), tpl), "ENTRY");
    // For the kind sword the worn artifact no longer counts, and the plain entry returns even
    // though the template still has its own capped text.
    tpl.set("equipment_kind", "sword");
    EXPECT_EQ(equipment_choice_story(host, with_item(3, 10), tpl), "ENTRY");
}

// The major level is compared first and the minor only between equal majors: 2/3 to 3/1 is "major"
// although the minor fell, and 2/5 back to 2/3 is "unchanged". Without an "after" there is no
// state at all.
TEST_F(XunyuanTextTest, ResultStatesStoriesAndSummaries) {
    Dict a = people::make_personal_item("armor", 2, 3, 0);
    Dict b = people::make_personal_item("armor", 3, 1, 0);
    Dict c = people::make_personal_item("armor", 2, 5, 0);
    EXPECT_EQ(equipment_result_state(Dict{{"before", a}}), "");
    EXPECT_EQ(equipment_result_state(Dict{{"after", a}}), "first");
    EXPECT_EQ(equipment_result_state(Dict{{"before", a}, {"after", b}}), "major");
    EXPECT_EQ(equipment_result_state(Dict{{"before", a}, {"after", c}}), "minor");
    EXPECT_EQ(equipment_result_state(Dict{{"before", c}, {"after", a}}), "unchanged");

    Dict person{{"name", "林霜"}};
    Dict plain = fixture_template("story", 2, Array(), "daily", Dict{{"name", "古井"}});
    Dict result = empty_result(plain, Dict());
    EXPECT_EQ(result_story(host, person, plain, Dict{{"text", "探井"}}, result),
              "林霜按“探井”行事，古井已了。");
    EXPECT_EQ(result_story(host, Dict(), Dict(), Dict(), result), "门人按“选择”行事，寻缘已了。");
    EXPECT_EQ(result_story(host, person, plain, Dict{{"result_text", "{actor}见井中月。"}}, result),
              "林霜见井中月。");
    // A Dict copy shares its contents, so each battle variant needs a deep copy; otherwise the
    // battle set here would show up in result and in the cases built from it.
    Dict lost = result.duplicate(true);
    lost.set("battle", Dict{{"won", false}});
    EXPECT_EQ(result_story(host, person, plain, Dict(), lost),
              "林霜与对手斗法未捷，退回安全处休整。");
    Dict won = result.duplicate(true);
    won.set("battle", Dict{{"won", true}, {"enemy_name", "山魈"}});
    EXPECT_EQ(result_story(host, person, plain, Dict(), won), "林霜胜过山魈，结束了这场斗法。");
    // A win text written on the choice replaces the generated victory sentence, enemy name
    // included.
    Dict authored{{"effects", Dict{{"battle", Dict{{"story_win_text", "{actor}一剑定局。"}}}}}};
    EXPECT_EQ(result_story(host, person, plain, authored, won), "林霜一剑定局。");

    // Only a gain that is not the price earns the closing sentence, and never on equipment.
    Dict state{{"funds", 1000}};
    Dict paid_only = empty_result(plain, Dict());
    people::adjust_resource(state, "funds", -500, paid_only, "choice_cost");
    EXPECT_EQ(result_summary(host, person, plain, Dict{{"result_text", "好。"}}, paid_only),
              "好。");
    // The same record now holds a gain of 200 beside the price of 500. The net is still -300, yet
    // the closing sentence appears, so the price is not set off against the gain.
    people::adjust_resource(state, "funds", 200, paid_only, "effect");
    EXPECT_EQ(result_summary(host, person, plain, Dict{{"result_text", "好。"}}, paid_only),
              "好。获得了大量奖励。");
    host.slot_texts = {{"armor/major", "{actor}的道基更进一境。"}};
    Dict eq = fixture_template("eq_armor", 4, Array(), "armor", Dict{{"equipment_kind", "armor"}});
    // The copy still carries the gain of 200, so equipment is what suppresses the closing
    // sentence. Going from a to b raises the major level from 2 to 3, which picks the armor/major
    // text over the choice's result_text.
    Dict granted = paid_only.duplicate(true);
    granted.get_array("item_changes")
        .push_back(Dict{{"kind", "armor"}, {"before", a}, {"after", b}});
    EXPECT_EQ(result_summary(host, person, eq, Dict{{"result_text", "好。"}}, granted),
              "林霜的道基更进一境。");
}

// A key without a label comes back unchanged. Amounts are shortened in units of 万, ten thousand,
// so 10400 reads 1.04万 while -3000 is written out.
TEST_F(XunyuanTextTest, LabelsAndNumbers) {
    EXPECT_EQ(stat_label("initiative"), "道心");
    EXPECT_EQ(stat_label("luck"), "luck");
    EXPECT_EQ(people::resource_label("formation_stone"), "阵法石");
    EXPECT_EQ(formatted_resource_value(10400), "1.04万");
    EXPECT_EQ(formatted_resource_value(-3000), "-3000");
}

TEST_F(XunyuanTextTest, ExperienceAmounts) {
    Dict person{{"name", "甲"}};
    host.cultivation = 200;
    EXPECT_EQ(martial_exp_amount(host, person, 1, Value("tiny_exp")), 55);
    EXPECT_EQ(martial_exp_amount(host, person, 6, Value("huge_exp")), 11160);
    // 660 is 2 × 200 × 1.5 × 1.1 and the 320 below is 2 × 200 × 0.8, so months times cultivation
    // is not the whole sum.
    EXPECT_EQ(
        martial_exp_amount(host, person, 3, Value(Dict{{"months", 2.0}, {"multiplier", 1.5}})),
        660);
    EXPECT_EQ(martial_exp_amount(host, person, 2, Value(2)), 320);
    // An unknown scale word still pays 1, not 0.
    EXPECT_EQ(martial_exp_amount(host, person, 2, Value("nonsense")), 1);
    host.progress_exp = [](const Dict&, int64_t, std::string_view) { return int64_t{1900}; };
    EXPECT_EQ(martial_exp_amount(host, person, 4, Value("medium_exp")), 1900);
    EXPECT_EQ(martial_exp_amount(host, person, 2, Value(2)), 320) << "months are never looked up";
}

// A loss stops at zero and the row records what was really taken: asking for 5000 out of 3000
// gives a delta of -3000.
TEST_F(XunyuanTextTest, ResourceAdjustmentRows) {
    Dict state{{"funds", 3000}};
    Dict result = empty_result(Dict(), Dict());
    people::adjust_resource(state, "funds", -5000, result, "effect");
    Dict row = result.get_array("resource_changes")[0].as_dict();
    EXPECT_EQ(row.get_int("before"), 3000);
    EXPECT_EQ(row.get_int("after"), 0);
    EXPECT_EQ(row.get_int("delta"), -3000);
    // Automatic encounters hold half of a gain for claiming.
    state.set("_auto_xunyuan_resolving", true);
    Dict automatic = empty_result(Dict(), Dict());
    // Each gain is halved by itself and rounded down: 901 holds 450 and 1 holds 0, so 450 is
    // pending and not the 451 that half of 902 would give. Both gains share one row, and the funds
    // stay at the 0 left by the loss above.
    people::adjust_resource(state, "funds", 901, automatic);
    people::adjust_resource(state, "funds", 1, automatic);
    EXPECT_EQ(automatic.get_dict("_auto_normal_resource_rewards").get_int("funds"), 902);
    EXPECT_EQ(state.get_dict("sect_auto_xunyuan").get_dict("pending").get_int("funds"), 450);
    ASSERT_EQ(automatic.get_array("resource_changes").size(), 1u);
    EXPECT_TRUE(automatic.get_array("resource_changes")[0].as_dict().get_bool("pending_claim"));
    EXPECT_EQ(state.get_int("funds"), 0);
    // And its multipliers read 1.
    host.state().set("xunyuan_funds_multiplier", 10);
    EXPECT_EQ(host.funds_reward_multiplier(), 10);
    host.state().set("_auto_xunyuan_resolving", true);
    EXPECT_EQ(host.funds_reward_multiplier(), 1);
    host.state().set("_auto_xunyuan_resolving", false);
    // The multiplier does not pass through as stored: 4 reads as 1 and 20 reads as 10.
    host.state().set("xunyuan_funds_multiplier", 4);
    EXPECT_EQ(host.funds_reward_multiplier(), 1);
    host.state().set("xunyuan_funds_multiplier", 20);
    EXPECT_EQ(host.funds_reward_multiplier(), 10);
}

}  // namespace
