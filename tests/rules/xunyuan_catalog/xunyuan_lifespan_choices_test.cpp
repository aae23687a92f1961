/*
 * Checks the rules that turn one choice of a listed story into one paid for with years of life.
 * The table gives a price per realm and, for each story, the grade to look for and the new label.
 * apply_all edits the templates in place, so the tests keep their Dict handles and read the
 * outcome from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_lifespan_choices_rules.h"

using namespace veltmar;
namespace lifespan = veltmar::xunyuan_catalog::xunyuan_lifespan_choices;

namespace {

// Builds a choice that ends the story, with no next key. A negative amount makes it a setback, and
// the default result opens with {actor}, which matters for how the price is put in front.
Dict terminal(const char* text, const char* grade, double amount = 1.0,
              const char* result = "{actor}静坐片刻。") {
    return Dict{{"text", text},
                {"cost", "medium"},
                {"reward_grade", grade},
                {"result_text", result},
                {"effects", Dict{{"stats", Dict{{"comprehension", amount}}}}}};
}

Dict lifespan_story(const char* id, Array choices) {
    return Dict{{"id", id}, {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}};
}

Array start(const Dict& tpl) {
    return tpl.get_dict("nodes").get_dict("start").get_array("choices");
}

}  // namespace

TEST(LifespanChoices, TableRows) {
    Dict t = platform::packaged_data_table("data/xunyuan_lifespan_choices.json").as_dict();
    EXPECT_EQ(t.get_array("costs"), (Array{10, 20, 40, 70, 110, 160, 220, 300}));
    EXPECT_EQ(t.get_string("price_prefix"), "{actor}耗去寿元，");
    // Stories are listed without the parallel_ prefix that the template ids below carry.
    const char* want[6][3] = {{"sword_pool_reflects_heart", "high", "燃血与影斗剑"},
                              {"nether_city_fate_lot", "low", "献寿问旧名"},
                              {"azure_thunder_over_pill", "high", "燃血引雷入丹"},
                              {"mirage_treasure_ship", "low", "燃寿神识探船"},
                              {"prison_of_ten_thousand_thoughts", "high", "燃寿辨认幻念"},
                              {"guardian_tree_speaks", "high", "献寿分担木劫"}};
    Array entries = t.get_array("entries");
    ASSERT_EQ(entries.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        Dict row = entries[i].as_dict();
        EXPECT_EQ(row.get_string("story"), want[i][0]) << i;
        EXPECT_EQ(row.get_string("grade"), want[i][1]) << i;
        EXPECT_EQ(row.get_string("label"), want[i][2]) << i;
    }
}

TEST(LifespanChoices, CostByRealm) {
    const int64_t years[8] = {10, 20, 40, 70, 110, 160, 220, 300};
    for (int64_t r = 0; r < 8; ++r)
        EXPECT_EQ(lifespan::cost(Dict{{"jianghu_level_index", r}}), years[r]) << r;
    EXPECT_EQ(lifespan::cost(Dict()), 10);
    // An index past the table takes the last price and a negative one the first. A missing or
    // non-numeric index counts as 0, so it costs 10.
    EXPECT_EQ(lifespan::cost(Dict{{"jianghu_level_index", 12}}), 300);
    EXPECT_EQ(lifespan::cost(Dict{{"jianghu_level_index", -2}}), 10);
    EXPECT_EQ(lifespan::cost(Dict{{"jianghu_level_index", "大乘"}}), 10);
}

TEST(LifespanChoices, ReplacesTheFirstMatchingStartChoice) {
    Dict route{{"text", "深入"}, {"next", "deep"}, {"reward_grade", "route"}};
    // The search wants grade high: the route has another grade, 退却 has it but lowers a stat, so 照影
    // at index 2 is replaced and 斗影 is left.
    Dict tpl = lifespan_story("parallel_sword_pool_reflects_heart",
                              Array{route, terminal("退却", "high", -1.0), terminal("照影", "high"),
                                    terminal("斗影", "high", 1.0, "剑池水面映出人影。")});
    Array list{tpl};
    lifespan::apply_all(list);
    Array choices = start(tpl);
    EXPECT_EQ(choices.get_dict(0), route);
    EXPECT_EQ(choices.get_dict(1).get_string("text"), "退却");  // a setback is never replaced
    Dict paid = choices.get_dict(2);
    EXPECT_EQ(paid.get_string("text"), "燃血与影斗剑");
    // The fixture's medium cost is cleared, as the flag below now marks the price in years.
    EXPECT_EQ(paid.get_string("cost"), "none");
    EXPECT_TRUE(paid.get_bool("lifespan_cost"));
    EXPECT_EQ(paid.get_string("lifespan_reward_grade"), "high");
    EXPECT_EQ(paid.get_string("reward_grade"), "high");
    // The leading {actor} is cut before the prefix goes on, because the prefix brings its own;
    // otherwise the name would appear twice.
    EXPECT_EQ(paid.get_string("result_text"), "{actor}耗去寿元，静坐片刻。");
    // Price and wording change, but the reward stays that of the replaced choice.
    EXPECT_EQ(paid.get_dict("effects"), terminal("x", "high").get_dict("effects"));
    EXPECT_EQ(choices.get_dict(3).get_string("text"), "斗影");  // only the first one

    // A result that does not open with the actor keeps its whole text behind the price.
    Dict lot = lifespan_story("parallel_nether_city_fate_lot",
                              Array{terminal("求签", "low", 1.0, "签筒里落出一支旧签。")});
    Array one{lot};
    lifespan::apply_all(one);
    EXPECT_EQ(start(lot).get_dict(0).get_string("result_text"),
              "{actor}耗去寿元，签筒里落出一支旧签。");
}

TEST(LifespanChoices, StoriesWithoutAMatchStayAsTheyAre) {
    // The row for this story asks for grade high, which neither choice has.
    Dict no_grade = lifespan_story("parallel_azure_thunder_over_pill",
                                   Array{terminal("观雷", "low"), terminal("避雷", "medium")});
    Dict only_bad =
        lifespan_story("parallel_guardian_tree_speaks", Array{terminal("伐枝", "high", -1.0)});
    Dict unlisted = lifespan_story("parallel_other", Array{terminal("观雷", "high")});
    // Deep copies are needed: a plain copy would share storage with the template and compare equal
    // even after an edit.
    Dict before_a = no_grade.duplicate(true), before_b = only_bad.duplicate(true),
         before_c = unlisted.duplicate(true);
    // The last two items, a bare number and a listed story without nodes, have to be passed over.
    Array list{no_grade, only_bad, unlisted, Value(3),
               Dict{{"id", "parallel_mirage_treasure_ship"}}};
    lifespan::apply_all(list);
    EXPECT_EQ(no_grade, before_a);
    EXPECT_EQ(only_bad, before_b);
    EXPECT_EQ(unlisted, before_c);
    EXPECT_TRUE(lifespan::is_negative(terminal("x", "low", -1.0)));
    // Effects that are no Dict hold no stat to lower, so they don't count as a setback.
    EXPECT_FALSE(lifespan::is_negative(Dict{{"effects", 3}}));
}
