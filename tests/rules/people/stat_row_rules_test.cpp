/*
 * Checks how a person's raw numbers become the rows and colours of the stat sheets. One sample
 * person goes to both the recruit and the leader builder, and the tests read the resulting rows by
 * position, so the order of the rows is part of what is fixed here. The colour and history helpers
 * are tested apart from the rows.
 */
#include "people/stat_row_rules.h"

#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "people/talent_catalog.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

TEST(StatRows, LevelColours) {
    const char* hex[] = {"#8B9098", "#F2F2E8", "#2b8f4c", "#186bae",
                         "#49158c", "#e16211", "#c4233e", "#e16211"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(level_color_hex(i), hex[i]);
        EXPECT_EQ(level_color(i), Color::from_html(hex[i]));
    }
    // The loop runs one step past both ends, so all three functions must treat an index out of
    // range alike.
    for (int i = -1; i <= 8; ++i) {
        EXPECT_EQ(evaluation_color(i), level_color(i)) << "an evaluation in its level's colour";
        EXPECT_EQ(mentorship_color(i), level_color(i)) << "a root tier likewise";
    }
    EXPECT_EQ(evaluation_color(7), Color::from_html("#e16211"));
    EXPECT_EQ(level_color_hex(-2), hex[0]);
    EXPECT_EQ(level_color_hex(12), hex[7]);
    EXPECT_EQ(jianghu_level_color(3), "#186bae");
    // Bonus tiers 0 to 5 sit on levels 1 to 6: 9 is clamped to tier 5 and gives 6, and -1 is
    // clamped to tier 0 and gives 1.
    EXPECT_EQ(bonus_tier_level_index(9), 6);
    EXPECT_EQ(bonus_tier_level_index(-1), 1);
}

TEST(StatRows, HistoryText) {
    EXPECT_EQ(format_history(-4), "0月");
    EXPECT_EQ(format_history(0), "0月");
    EXPECT_EQ(format_history(11), "11月");
    EXPECT_EQ(format_history(12), "1年");
    // Thirty months are 2 * 12 + 6. A part that is zero is dropped, except that a total of zero or
    // less still shows 0月.
    EXPECT_EQ(format_history(30), "2年6月");
}

Dict sample_person() {
    Dict p{{"registry_no", 1},  {"gender", "女"},       {"member_post", "掌门"},
           {"age_months", 250}, {"lifespan", 120},      {"monthly_stipend", 25000},
           {"initiative", 30},  {"comprehension", 40},  {"mentorship_index", 7},
           {"vitality", 12345}, {"attack", 50},         {"defense", 60},
           {"speed", 70},       {"history_months", 30}, {"jianghu_level", "炼气三层"}};
    start_cultivation_bank_segment(p, 2, 0);
    return p;
}

TEST(StatRows, GeneralRows) {
    PersonRulesHost host;
    Array rows = build_recruit_stats(sample_person(), &host);
    const char* labels[] = {"性别", "门内司职", "年龄", "寿命", "修行经验", "灵石赚取", "年奉灵石",
                            "道心", "悟性",     "灵根", "体魄", "攻势",     "守御",     "身法"};
    // ASSERT stops the test here, since the loop below would index past the end of a shorter
    // array.
    ASSERT_EQ(rows.size(), 14u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(rows.get_dict(i).get_string("label"), labels[i]);
    // Age is held in months and cut to whole years: 250 / 12 gives 20, with 10 months left over.
    // The lifespan is already in years.
    EXPECT_EQ(rows.get_dict(2).get_string("value"), "20岁");
    EXPECT_EQ(rows.get_dict(3).get_string("value"), "120岁");
    EXPECT_EQ(rows.get_dict(6).get_string("value"), "2.5万灵石/年");
    // 12345 is 1.2345万, shown with two decimals.
    EXPECT_EQ(rows.get_dict(10).get_string("value"), "1.23万");
    EXPECT_EQ(rows.get_dict(4).get_string("value").rfind("+", 0), 0u);
    Dict root = rows.get_dict(9);
    EXPECT_EQ(root.get_string("value"), "鸿蒙祖根");
    EXPECT_EQ(root.get_int("level_index"), 7);
    EXPECT_EQ(root.get("color").as_color(), Color::from_html("#e16211"));
    EXPECT_FALSE(rows.get_dict(0).has("key"));
}

TEST(StatRows, LeaderRows) {
    PersonRulesHost host;
    Array rows = build_leader_stats(sample_person(), &host);
    ASSERT_EQ(rows.size(), 16u);
    // The registry number 1 is padded to three digits.
    EXPECT_EQ(rows.get_dict(0).get_string("value"), "001");
    EXPECT_EQ(rows.get_dict(0).get_string("key"), "registry_no");
    EXPECT_EQ(rows.get_dict(1).get_string("value"), "炼气三层");
    EXPECT_EQ(rows.get_dict(10).get_string("key"), "mentorship");
    EXPECT_EQ(rows.get_dict(11).get_string("label"), "修行履历");
    EXPECT_EQ(rows.get_dict(11).get_string("value"), "2年6月");
    EXPECT_EQ(rows.get_dict(15).get_string("label"), "行气御风[身法]");
}

}  // namespace
}  // namespace veltmar::people
