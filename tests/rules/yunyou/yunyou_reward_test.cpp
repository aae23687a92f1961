// The departure's reward roll: amounts, caps, loot qualities, the jackpot, the extras'
// identities and the fallback, and the properties of many seeded rolls.

#include "yunyou/yunyou_reward_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "yunyou/yunyou_catalog.h"

namespace veltmar::yunyou {
namespace {

using detail::weighted_index;

// One row stands for one contributor and holds just the two fields the reward rules are given
// here. Each pass builds a new Dict, so the rows are equal but separate records.
Array rows(int count, int64_t tier, double multiplier) {
    Array out;
    for (int i = 0; i < count; ++i) out.push_back(Dict{{"tier", tier}, {"multiplier", multiplier}});
    return out;
}

// The order is kept, the rows of a first, which matters where rows claim their shares one after
// another, as in the jackpot.
Array join(Array a, const Array& b) {
    for (const Value& v : b) a.push_back(v);
    return a;
}

TEST(YunyouReward, FundsAndResourceAmounts) {
    // Six rows at multiplier 1.0 are the full squad that the other amounts are measured against:
    // at tier 0 it earns 14400.
    EXPECT_EQ(expected(rows(6, 0, 1.0)), 14400);
    // Half a member out of six is 0.5 / 6 = 0.0833, and the minimum factor of 2.4 checked below
    // lifts that to 0.2, so 14400 * 0.2 = 2880.
    EXPECT_EQ(expected(rows(1, 0, 0.5)), 2880) << "a fifth of a full squad";
    EXPECT_EQ(expected(rows(2, 3, 1.0)), 96000);
    EXPECT_EQ(expected(rows(6, 7, 1.0)), 5760000);
    EXPECT_EQ(expected(rows(6, 0, 1.0), true), 2880);
    // A squad whose rows are all 0 earns nothing, like an empty one: the lift for small squads
    // does not apply to it.
    EXPECT_EQ(expected(rows(3, 0, 0.0)), 0);
    EXPECT_EQ(expected(Array()), 0);
    for (const auto& [key, amount] :
         {std::pair{"recruit_jade", 2.0}, {"aptitude_jade", 5.0}, {"formation_stone", 5.0}})
        EXPECT_DOUBLE_EQ(resource_expected(rows(6, 0, 1.0), key), amount) << key;
    EXPECT_DOUBLE_EQ(reward_factor(rows(6, 0, 1.0)), 1.0);
    EXPECT_DOUBLE_EQ(reward_factor(rows(1, 0, 0.5)), 0.2);
    EXPECT_DOUBLE_EQ(reward_factor(Array()), 0.0);
    EXPECT_DOUBLE_EQ(minimum_factor(rows(1, 0, 0.5)), 2.4);
}

// The cap is scaled by the factor and rounded down, but a positive cap and factor give at least 1
// and the result stays within the cap: 6 * 0.99 = 5.94 gives 5, 6 * 0.01 gives 1, 8 * 1.2 gives 8.
// A cap or factor of 0 gives 0.
TEST(YunyouReward, GradeAndQuantityCaps) {
    const struct {
        int cap;
        double factor;
        int expected;
    } cases[] = {{6, 1.0, 6}, {6, 0.99, 5}, {6, 0.5, 3}, {8, 0.2, 1}, {6, 0.01, 1},
                 {0, 0.5, 0}, {6, 0.0, 0},  {8, 1.2, 8}, {1, 0.5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(grade_cap(c.cap, c.factor), c.expected) << c.cap << " " << c.factor;
    EXPECT_EQ(item_quantity_cap(rows(6, 0, 1.0)), 3);
    EXPECT_EQ(item_quantity_cap(rows(1, 5, 1.0)), 1) << "never above the contributors";
    EXPECT_EQ(item_quantity_cap(rows(2, 5, 1.0)), 2);
    EXPECT_EQ(item_quantity_cap(rows(6, 5, 0.2)), 1) << "grade_cap(6, 0.2) is 1";
    // The four cases fit the realm minus 2, held within 0 to 5: 3 gives 1, 7 gives 5, and 12 stops
    // at 5 too.
    EXPECT_EQ(route_for_realm(0), 0);
    EXPECT_EQ(route_for_realm(3), 1);
    EXPECT_EQ(route_for_realm(7), 5);
    EXPECT_EQ(route_for_realm(12), 5);
}

TEST(YunyouReward, LootQualitiesOfARoute) {
    // A capped quality keeps its place with weight 0, so the vector has six entries on every route
    // tried here. The weights are not normalised: these add up to 48, those of route 5 to 100.
    std::vector<double> w = detail::loot_quality_weights(3, 0.5);
    EXPECT_EQ(w, (std::vector<double>{22, 18, 8, 0, 0, 0})) << "capped at purple";
    w = detail::loot_quality_weights(5, 1.0);
    EXPECT_EQ(w, (std::vector<double>{6, 18, 48, 23, 4, 1}));
    w = detail::loot_quality_weights(0, 0.2);
    EXPECT_EQ(w, (std::vector<double>{90, 0, 0, 0, 0, 0}));
}

TEST(YunyouReward, AWeightOfZeroNeverFires) {
    // A pick of exactly 0 once took the first entry and a rounding remainder the last,
    // whatever their weights.
    EXPECT_EQ(weighted_index({0.0, 1.0}, 0.0), 1);
    EXPECT_EQ(weighted_index({0.0, 0.0, 2.0, 0.0}, 0.0), 2);
    // A pick of 1.0 lies at the end of the total, where the only entry is a zero, so the last
    // entry with a positive weight has to be found instead.
    EXPECT_EQ(weighted_index({1.0, 0.0}, 1.0), 0);
    EXPECT_EQ(weighted_index({1.0, 1.0, 0.0}, 0.9999999999), 1);
    // The pick is a fraction of the total weight: 0.24 * 4 = 0.96 is still inside the first
    // entry's 1, while 0.26 * 4 = 1.04 is past it.
    EXPECT_EQ(weighted_index({1.0, 3.0}, 0.24), 0);
    EXPECT_EQ(weighted_index({1.0, 3.0}, 0.26), 1);
    // With no positive weight there is nothing to choose, and -1 says so; a caller must check for
    // it before indexing.
    EXPECT_EQ(weighted_index({0.0, -1.0}, 0.5), -1);
    EXPECT_EQ(weighted_index({}, 0.5), -1);
    // An excluded resource group is never drawn over many rolls.
    SeededRandom rng(3);
    Dict ctx;
    for (int i = 0; i < 2000; ++i) {
        auto extra = detail::roll_extra(rows(6, 0, 1.0), rng, 0, ctx,
                                        {"recruit_jade", "aptitude_jade", "formation_stone"});
        // A roll may come back without an extra, so the result is tested before it is read.
        if (extra) {
            EXPECT_FALSE(extra->has("resource")) << i;
        }
    }
}

TEST(YunyouReward, TheJackpot) {
    // Six full 大乘 members with route 2 opened count at tier 4: red 0.00002, rainbow 0.0000015.
    Array full = rows(6, 7, 1.0);
    // Each row takes its share of red, then of rainbow, in snapshot order.
    EXPECT_EQ(detail::jackpot_quality(full, 2, 0.0000033).first, "red");
    // The second value is the tier the row counts at: on route 2 a tier 7 member counts at 4, on
    // route 5 at its full 7.
    EXPECT_EQ(detail::jackpot_quality(full, 2, 0.0000033).second, 4);
    // One row holds 0.00002 / 6 = 0.00000333 of red and then 0.0000015 / 6 = 0.00000025 of
    // rainbow. The first row's rainbow therefore runs from 0.00000333 to 0.00000358, and 0.0000034
    // falls in it.
    EXPECT_EQ(detail::jackpot_quality(full, 2, 0.0000034).first, "rainbow");
    // The sixth row's rainbow is the last band, from 0.00002125 to 0.0000215.
    EXPECT_EQ(detail::jackpot_quality(full, 2, 0.0000214).first, "rainbow");
    EXPECT_EQ(detail::jackpot_quality(full, 2, 0.0000216).first, "") << "0.0000215 in all";
    EXPECT_EQ(detail::jackpot_quality(full, 5, 0.00007).first, "red") << "tier 7 with route 5";
    // Five full members and one at 0.99: no jackpot, and no number drawn for it.
    Array almost = join(rows(5, 7, 1.0), rows(1, 7, 0.99));
    // Two generators with the same seed: b is never drawn from, so equal states afterwards show
    // that a was not advanced either.
    SeededRandom a(11), b(11);
    EXPECT_FALSE(detail::roll_jackpot(almost, a, 5));
    EXPECT_EQ(a.state(), b.state());
    // A drawn jackpot is a top-loot item of its quality, amount 1.
    Dict item = detail::loot("rainbow", 2, true, 1.0, a);
    EXPECT_TRUE(item.get_bool("top_tier"));
    EXPECT_EQ(item.get_string("quality"), "rainbow");
}

TEST(YunyouReward, PillsAndTheFallback) {
    Dict pill = detail::pill_record(0, 8);
    // The key joins the two arguments, and the item's tier field holds the second one, the pill's
    // grade.
    EXPECT_EQ(pill.get_string("key"), "0:8");
    EXPECT_EQ(pill.get_string("quality"), "rainbow");
    EXPECT_EQ(pill.get_int("tier"), 8);
    EXPECT_EQ(detail::pill_record(7, 1).get_string("quality"), "gray");
    // Pills of a full tier 7 squad are grade 8 or 7 (rarely affordable); at rf 0.2 grade 1.
    SeededRandom rng(5);
    std::set<int64_t> grades;
    for (int i = 0; i < 3000; ++i) {
        auto e = detail::roll_extra(rows(6, 7, 1.0), rng, 5, Dict(), {});
        if (e && e->get_string("kind") == "pill")
            grades.insert(e->get_dict("item").get_int("tier"));
    }
    // Either grade may turn up and neither has to, as such pills are rare.
    for (int64_t g : grades) EXPECT_TRUE(g == 7 || g == 8) << g;
    grades.clear();
    // A lone member is at factor 0.2, where grade_cap(8, 0.2) is 1. The set must equal {1}, so
    // this loop also needs at least one pill to appear in its 6000 rolls.
    for (int i = 0; i < 6000; ++i) {
        auto e = detail::roll_extra(rows(1, 7, 1.0), rng, 5, Dict(), {});
        if (e && e->get_string("kind") == "pill")
            grades.insert(e->get_dict("item").get_int("tier"));
    }
    EXPECT_EQ(grades, (std::set<int64_t>{1}));

    // The fallback: grade-1 sand, else the first resource not yet drawn, at least 1.
    auto f = detail::fallback_extra(rows(1, 0, 0.1), rng, {});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->get_dict("item").get_string("id"), "facility_sand_1");
    EXPECT_EQ(f->get_int("amount"), 1);
    // The identity of the first fallback is handed back as already drawn, which pushes the next
    // call on to the resources.
    const std::string sand = reward_identity(*f);
    EXPECT_EQ(sand, "loot:facility_sand_1:1");
    f = detail::fallback_extra(rows(1, 0, 0.1), rng, {sand});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->get_string("resource"), "aptitude_jade");
    EXPECT_GE(f->get_int("amount"), 1);
    f = detail::fallback_extra(rows(1, 0, 0.1), rng, {sand, "aptitude_jade"});
    EXPECT_EQ(f->get_string("resource"), "formation_stone");
}

TEST(YunyouReward, IdentitiesKeepKindIdAndTier) {
    EXPECT_EQ(reward_identity(Dict{{"resource", "funds"}, {"amount", 3}}), "funds");
    EXPECT_EQ(reward_identity(Dict{{"kind", "pill"}, {"item", Dict{{"key", "2:3"}, {"tier", 3}}}}),
              "pill:2:3:3");
    // An item without a kind counts as loot, and one without a tier gets 0, so the identity has
    // the same three parts.
    EXPECT_EQ(reward_identity(Dict{{"item", Dict{{"id", "loot_green_1"}}}}), "loot:loot_green_1:0");
    EXPECT_NE(reward_identity(Dict{{"item", Dict{{"id", "facility_herb_1"}, {"tier", 1}}}}),
              reward_identity(Dict{{"item", Dict{{"id", "facility_herb_2"}, {"tier", 2}}}}));
}

TEST(YunyouReward, NobodyContributingRollsNothing) {
    SeededRandom rng(1);
    // Nobody contributing gives an empty array, not a funds row with amount 0.
    EXPECT_TRUE(roll(rows(4, 2, 0.0), rng, 3).empty());
    EXPECT_TRUE(roll(Array(), rng, 3).empty());
}

// Property: whatever the squad, a roll gives funds first and two extras of distinct
// identities, with item amounts within the quantity cap.
TEST(YunyouReward, TenThousandSeededRolls) {
    // The maker shapes the squads while each roll has its own generator, so the number of draws a
    // roll uses cannot change the squads that follow.
    SeededRandom maker(2027);
    int pills = 0, loot = 0, resources = 0;
    for (int n = 0; n < 10000; ++n) {
        Array snap;
        const int members = static_cast<int>(maker.randi_range(1, 6));
        const int64_t tier = maker.randi_range(0, 7);
        for (int i = 0; i < members; ++i)
            snap.push_back(
                Dict{{"tier", tier}, {"multiplier", maker.randf() < 0.3 ? 1.0 : maker.randf()}});
        SeededRandom rng(static_cast<uint64_t>(n) * 7919u + 13u);
        const int64_t route = maker.randi_range(0, 5);
        Dict ctx{{"route", route}, {"market_level", maker.randi_range(1, 8)}};
        Array out = roll(snap, rng, route, ctx);
        // Rows that all came out at 0 roll nothing, so there is nothing to check; the draws from
        // maker are already done by then.
        if (expected(snap) == 0 && reward_factor(snap) == 0) continue;
        ASSERT_EQ(out.size(), 3u) << n;
        EXPECT_EQ(out.get_dict(0).get_string("resource"), "funds");
        EXPECT_EQ(out.get_dict(0).get_int("amount"), expected(snap));
        EXPECT_NE(reward_identity(out.get_dict(1)), reward_identity(out.get_dict(2))) << n;
        const int cap = item_quantity_cap(snap);
        for (int i = 1; i < 3; ++i) {
            Dict r = out.get_dict(i);
            EXPECT_GE(r.get_int("amount"), 1) << n;
            if (r.has("item")) {
                // Top-tier loot comes singly, even where the quantity cap would allow more.
                const bool top = r.get_dict("item").get_bool("top_tier");
                EXPECT_LE(r.get_int("amount"), top ? 1 : cap) << n;
                (r.get_string("kind") == "pill" ? pills : loot)++;
            } else {
                ++resources;
                EXPECT_NE(r.get_string("resource"), "funds");
            }
        }
    }
    // These counts show that the loop really met each type of extra, without which the checks in
    // its branches would prove nothing.
    EXPECT_GT(pills, 0);
    EXPECT_GT(loot, 0);
    EXPECT_GT(resources, 0);
}

}  // namespace
}  // namespace veltmar::yunyou
