/*
 * Checks the amount and scale tables that turn a rarity, a grade and an attribute gain into
 * concrete rewards. Rarity runs from 1 to 6 and grade from 0 to 2, with values outside pulled to
 * the nearest end. The gain makes the other rewards smaller, so a reward with a strong attribute
 * carries fewer resources and less experience. Later tests apply these tables to whole effect
 * records and cover the choice of an attribute where none is given.
 */
#include <gtest/gtest.h>

#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

TEST(XunyuanRewardAmounts, NamedCases) {
    // The last argument is the attribute gain and may be left out. At grade 2 this resource gives
    // 20 both here, at rarity 1 with a gain of 5, and at the clamped top rarity without a gain.
    EXPECT_EQ(resource_amount_for_reward("recruit_jade", 1, 2, 5), 20);
    EXPECT_EQ(resource_amount_for_reward("jade", 6, 1), 10);
    // The base for rarity 5 and grade 2 is 30, and three quarters of it is 22.5. It is rounded to
    // a whole number first and then to a multiple of five.
    EXPECT_EQ(resource_amount_for_reward("aptitude_jade", 5, 2, 2), 25);    // 22.5 -> 23 -> 25
    // The base is 150 and 35 percent of it is 52.5, or 10.5 steps of five. That rounds up to 11
    // steps, hence 55.
    EXPECT_EQ(resource_amount_for_reward("formation_stone", 4, 2, 2), 55);  // 10.5 -> 11
    EXPECT_EQ(resource_amount_for_reward("spirit_grass", 3, 0), 5);
    // Out-of-range rarities and grades are clamped.
    EXPECT_EQ(resource_amount_for_reward("formation_stone", 0, -1), 15);
    EXPECT_EQ(resource_amount_for_reward("formation_stone", 9, 3), 400);
    EXPECT_EQ(resource_amount_for_reward("recruit_jade", 9, 3), 20);
}

// Every amount of both resource tables, by rarity (rows) and grade (columns).
TEST(XunyuanRewardAmounts, AmountTables) {
    using Table = std::vector<std::vector<int64_t>>;
    struct Case {
        const char* key;
        int gain;
        Table want;
    };
    // The rows for gain 0 are the bases, and the others agree with a share of them rounded to
    // fives. Aptitude jade is the same at gain 1, three quarters at 3 and half at 4. Formation
    // stone drops to 40 percent at gain 1, 35 at 2 and 30 at 5, so 240 becomes 96 and then 95 at
    // gain 1.
    const std::vector<Case> cases = {
        {"aptitude_jade",
         0,
         {{5, 10, 15}, {5, 10, 15}, {5, 10, 20}, {10, 15, 25}, {10, 20, 30}, {15, 25, 40}}},
        {"aptitude_jade",
         1,
         {{5, 10, 15}, {5, 10, 15}, {5, 10, 20}, {10, 15, 25}, {10, 20, 30}, {15, 25, 40}}},
        {"aptitude_jade",
         3,
         {{5, 10, 10}, {5, 10, 10}, {5, 10, 15}, {10, 10, 20}, {10, 15, 25}, {10, 20, 30}}},
        {"aptitude_jade",
         4,
         {{5, 5, 10}, {5, 5, 10}, {5, 5, 10}, {5, 10, 15}, {5, 10, 15}, {10, 15, 20}}},
        {"formation_stone",
         0,
         {{15, 25, 40},
          {25, 40, 60},
          {40, 65, 100},
          {65, 100, 150},
          {100, 160, 240},
          {160, 250, 400}}},
        {"formation_stone",
         1,
         {{5, 10, 15}, {10, 15, 25}, {15, 25, 40}, {25, 40, 60}, {40, 65, 95}, {65, 100, 160}}},
        {"formation_stone",
         2,
         {{5, 10, 15}, {10, 15, 20}, {15, 25, 35}, {25, 35, 55}, {35, 55, 85}, {55, 90, 140}}},
        {"formation_stone",
         5,
         {{5, 10, 10}, {10, 10, 20}, {10, 20, 30}, {20, 30, 45}, {30, 50, 70}, {50, 75, 120}}},
    };
    for (const Case& c : cases)
        for (int rarity = 1; rarity <= 6; ++rarity)
            for (int grade = 0; grade <= 2; ++grade)
                EXPECT_EQ(resource_amount_for_reward(c.key, rarity, grade, c.gain),
                          c.want[rarity - 1][grade])
                    << c.key << " gain " << c.gain << " rarity " << rarity << " grade " << grade;
    // The companion amount must match the last cell of the gain 5 table, 30 percent of 400.
    EXPECT_EQ(formation_stone_companion_amount(6, 2, 5), 120);
}

TEST(XunyuanRewardAmounts, ScaleNames) {
    const char* want[6][3] = {{"tiny_reward", "tiny_reward", "small_reward"},
                              {"tiny_reward", "small_reward", "medium_reward"},
                              {"small_reward", "medium_reward", "large_reward"},
                              {"small_reward", "medium_reward", "large_reward"},
                              {"medium_reward", "large_reward", "large_reward"},
                              {"medium_reward", "large_reward", "large_reward"}};
    for (int r = 1; r <= 6; ++r)
        for (int g = 0; g <= 2; ++g) EXPECT_EQ(funds_scale_for_reward(r, g), want[r - 1][g]);
    // Clamping on both sides: 0 and -1 read as rarity 1, grade 0, while 7 and 5 read as rarity 6,
    // grade 2.
    EXPECT_EQ(funds_scale_for_reward(0, -1), "tiny_reward");
    EXPECT_EQ(funds_scale_for_reward(7, 5), "large_reward");

    EXPECT_EQ(exp_scale_for_reward(1, 0, 0), "tiny_exp");
    EXPECT_EQ(exp_scale_for_reward(3, 1, 0), "medium_exp");
    EXPECT_EQ(exp_scale_for_reward(6, 2, 0), "huge_exp");
    EXPECT_EQ(exp_scale_for_reward(6, 2, 2), "huge_exp");
    EXPECT_EQ(exp_scale_for_reward(6, 2, 4), "medium_exp");  // 4 clamped, less 2
    // A large gain cannot push the scale below the smallest name.
    EXPECT_EQ(exp_scale_for_reward(2, 0, 5), "tiny_exp");
}

TEST(XunyuanRewardAmounts, ResizingForAStatReward) {
    Dict effects{{"jade", 3}, {"funds", "small_reward"}};
    // Authored amounts are replaced and not scaled, so 3 jade becomes the 20 of grade 2. The funds
    // are looked up one grade lower than the jade.
    reduce_effect_resources_for_stat(effects, 6, 2, 5);
    EXPECT_EQ(effects, (Dict{{"jade", 20}, {"funds", "large_reward"}}));  // rarity 6, grade 1

    Dict all{{"recruit_jade", 1},
             {"formation_stone", 999},
             {"aptitude_jade", 1},
             {"martial_exp", "huge_exp"},
             {"stats", Dict{{"speed", 2.0}}}};
    // The 999 stones become the table's 25 for rarity 3, grade 1 and gain 2. The stats must come
    // through untouched, since this step sizes the companions of an attribute and not the
    // attribute.
    reduce_effect_resources_for_stat(all, 3, 1, 2);
    EXPECT_EQ(all, (Dict{{"recruit_jade", 10},
                         {"formation_stone", 25},
                         {"aptitude_jade", 10},
                         {"martial_exp", "medium_exp"},
                         {"stats", Dict{{"speed", 2.0}}}}));
}

TEST(XunyuanRewardAmounts, PositiveResourceIsPresenceOnly) {
    // The key alone counts, so zero and negative amounts pass. Experience and stats are not
    // resources in this sense.
    EXPECT_TRUE(has_positive_resource(Dict{{"funds", 0}}));
    EXPECT_TRUE(has_positive_resource(Dict{{"jade", -3}}));
    EXPECT_FALSE(has_positive_resource(Dict{{"martial_exp", "huge_exp"}, {"stats", Dict()}}));
    EXPECT_FALSE(has_positive_resource(Dict()));
}

TEST(XunyuanRewardAmounts, InferredStat) {
    Dict daily;
    EXPECT_EQ(inferred_reward_stat(daily, "abc"), "speed");  // 193485963 mod 6 = 3
    // This text also holds the 阵 of the defence case below and still gives attack, so the order in
    // which the words are tried matters.
    EXPECT_EQ(inferred_reward_stat(daily, "阵前拔剑"), "attack");
    EXPECT_EQ(inferred_reward_stat(daily, "结阵"), "defense");
    EXPECT_EQ(inferred_reward_stat(daily, "抢先一步"), "speed");
    EXPECT_EQ(inferred_reward_stat(daily, "读灵纹"), "comprehension");
    for (auto [category, stat] :
         {std::pair{"battle", "attack"}, std::pair{"calamity", "defense"},
          std::pair{"trade", "initiative"}, std::pair{"cultivation", "comprehension"},
          std::pair{"inheritance", "comprehension"}})
        EXPECT_EQ(inferred_reward_stat(Dict{{"category", category}}, "abc"), stat) << category;
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
