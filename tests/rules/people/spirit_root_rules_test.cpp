/*
 * Pins down the texts shown for spirit roots and the pity counters that force a good root after a
 * run of poor rolls. Each pity run threads one Dict through roll_spirit_root_pity, which takes the
 * tier just rolled, returns the tier granted and keeps its counters in that Dict. The counter
 * helper reads them back, so the tests see both the answer and the state the next roll starts
 * from.
 */
#include "people/spirit_root_rules.h"

#include <gtest/gtest.h>

#include "core/random.h"

namespace veltmar::people {
namespace {

using Lines = std::vector<std::string>;

TEST(SpiritRoots, BonusLines) {
    EXPECT_EQ(spirit_root_bonus_lines(0),
              (Lines{"残脉灵根", "修行经验 -25%", "四维成长 -28%", "灵石产出 -15%"}));
    EXPECT_EQ(spirit_root_bonus_lines(2), (Lines{"玄灵根", "四维成长 -6%", "悟性、道心 +8"}));
    EXPECT_EQ(spirit_root_bonus_lines(7), (Lines{"鸿蒙祖根", "修行经验 +145%", "四维成长 +90%",
                                                 "悟性、道心 +72", "灵石产出 +75%"}));
    // Tiers outside 0 to 7 act as the nearest end: 99 reads as 7, and -3 gives 0.85, the -15% of
    // tier 0.
    EXPECT_EQ(spirit_root_bonus_lines(99), spirit_root_bonus_lines(7));
    EXPECT_DOUBLE_EQ(spirit_root_income_multiplier(-3), 0.85);
}

TEST(SpiritRoots, DisplayName) {
    EXPECT_EQ(mentorship_display_name(Dict{{"mentorship_index", 3}}), "地煞灵根");
    EXPECT_EQ(mentorship_display_name(Dict{{"mentorship_index", 9}, {"mentorship", "紫霄灵根"}}),
              "太初灵根");
    EXPECT_EQ(mentorship_display_name(Dict()), "无");
}

int counter(const Dict& state, int tier, const char* key) {
    return static_cast<int>(
        state.get_dict("recruit_spirit_root_pity").get_dict(std::to_string(tier)).get_int(key));
}

TEST(SpiritRoots, PityNaturalTopRollResetsEverything) {
    SeededRandom rng(1);
    Dict state;
    EXPECT_EQ(roll_spirit_root_pity(state, &rng, 7), 7);
    for (int tier = 4; tier <= 7; ++tier) EXPECT_EQ(counter(state, tier, "count"), 0);
}

TEST(SpiritRoots, PityGuaranteesATierFourWithinTenRolls) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SeededRandom rng(seed);
        Dict state;
        int best = 0;
        for (int i = 0; i < 10; ++i) best = std::max(best, roll_spirit_root_pity(state, &rng, 1));
        EXPECT_GE(best, 4) << seed;
    }
}

TEST(SpiritRoots, PityNaturalTierFiveKeepsHigherCounters) {
    SeededRandom rng(3);
    Dict state;
    roll_spirit_root_pity(state, &rng, 0);
    roll_spirit_root_pity(state, &rng, 0);
    EXPECT_EQ(roll_spirit_root_pity(state, &rng, 5), 5);
    EXPECT_EQ(counter(state, 4, "count"), 0);
    EXPECT_EQ(counter(state, 5, "count"), 0);
    // The rolls were 0, 0 and 5. A 5 clears the counters of tiers 4 and 5, while tiers 6 and 7
    // have now gone three rolls without a hit.
    EXPECT_EQ(counter(state, 6, "count"), 3);
    EXPECT_EQ(counter(state, 7, "count"), 3);
}

TEST(SpiritRoots, PityTargetsAreClampedIntoRange) {
    Dict state{{"recruit_spirit_root_pity", Dict{{"4", Dict{{"count", 9}, {"target", 40}}},
                                                 {"7", Dict{{"count", 0}, {"target", 1}}}}}};
    // A tier-4 target of 40 acts as 10; a tier-7 target of 1 as 50.
    EXPECT_EQ(roll_spirit_root_pity(state, nullptr, 0), 4);
    // The stored 9 becomes 10 with this roll and meets the clamped target, so 4 is granted though
    // 0 was rolled. Tier 7 still counts the miss.
    EXPECT_EQ(counter(state, 7, "count"), 1);
    EXPECT_EQ(counter(state, 7, "target"), 50);
    EXPECT_EQ(counter(state, 4, "count"), 0);
}

}  // namespace
}  // namespace veltmar::people
