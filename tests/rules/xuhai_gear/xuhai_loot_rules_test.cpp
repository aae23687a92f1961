/*
 * The loot tables and the draws built on them are compared with expected values written out here.
 * The first tests read catalog items by id and check size, weight and price, then the odds of the
 * eight tiers for a route and node quality. Later ones cover item counts, route values, battle
 * rewards and raider holds. The last test draws templates from a seeded source and checks that the
 * results agree with those odds.
 */
#include <gtest/gtest.h>

#include <set>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;

namespace {

// The index serves as quality tier in the tables below, and the words also form the item ids, so
// neither order nor spelling can change alone.
const char* LOOT_QUALITY[] = {"green", "blue", "purple", "orange", "red", "rainbow"};

// Price factors are kept in tenths so that expected prices stay whole numbers: 16 means 1.6 times
// the tier's base price. The top footprint is separate because some shapes differ, such as serial
// 6, which is 3x4 as a base item and 1x3 as a top item.
struct ShapeRow {
    int serial, w, h, weight, tenths, top_w, top_h, top_tenths;
};
// serial, base footprint, shape weight, base tenths, top footprint, top tenths
const ShapeRow SHAPES[] = {{1, 1, 1, 48, 10, 1, 1, 10}, {2, 1, 2, 20, 16, 1, 2, 16},
                           {3, 2, 2, 12, 25, 2, 2, 25}, {4, 2, 3, 5, 32, 2, 3, 32},
                           {5, 3, 3, 3, 42, 3, 3, 42},  {6, 3, 4, 2, 50, 1, 3, 20},
                           {7, 1, 3, 16, 20, 1, 4, 25}, {8, 1, 4, 9, 25, 2, 4, 39},
                           {9, 2, 4, 4, 39, 3, 4, 50},  {10, 4, 4, 1, 60, 4, 4, 60}};
// Eight tiers: the six qualities in order, then top red and top rainbow.
const int64_t BASE_PRICES[] = {200, 1000, 5000, 20000, 80000, 300000, 1000000, 3000000};

// `early` is the weight on a green route and `late` the one on a rainbow route; routes between
// them are interpolated.
struct TopRow {
    const char* id;
    const char* name;
    int early, late;
};
// Must follow the pool's own order, as rows are compared by position. The first ten are red and
// the last ten rainbow, which the test relies on to choose the expected label and quality.
const TopRow TOP[] = {
    {"loot_top_red_1", "劫灵天珠", 20, 12},     {"loot_top_red_2", "真龙逆鳞", 16, 11},
    {"loot_top_red_3", "仙兵道胎", 10, 10},     {"loot_top_red_4", "九劫雷池", 7, 9},
    {"loot_top_red_5", "古仙命盘", 5, 8},       {"loot_top_red_6", "九劫龙角", 14, 11},
    {"loot_top_red_7", "玄河灵脊", 10, 10},     {"loot_top_red_8", "渡劫古龛", 8, 10},
    {"loot_top_red_9", "上古兵冢", 6, 10},      {"loot_top_red_10", "劫火登仙台", 4, 9},
    {"loot_top_rainbow_1", "诸天源核", 20, 12}, {"loot_top_rainbow_2", "鸿蒙道简", 16, 11},
    {"loot_top_rainbow_3", "混沌道胎", 10, 10}, {"loot_top_rainbow_4", "天门仙印", 7, 9},
    {"loot_top_rainbow_5", "太初界碑", 5, 8},   {"loot_top_rainbow_6", "太初玉圭", 14, 11},
    {"loot_top_rainbow_7", "星河天轴", 10, 10}, {"loot_top_rainbow_8", "鸿蒙天轮", 8, 10},
    {"loot_top_rainbow_9", "天庭仙阙", 6, 10},  {"loot_top_rainbow_10", "诸天神殿", 4, 9}};

// The check rows: route quality = node quality, no bonus.
const double CHECK[6][8] = {
    {0.897279, 0.0498046, 0.04, 0.009, 0.00211977, 0.00104248, 0.000476361, 0.000277836},
    {0.64043, 0.219122, 0.11, 0.026, 0.00241037, 0.00117751, 0.000541859, 0.000317536},
    {0.493538, 0.269764, 0.19, 0.043, 0.0027, 0.000579543, 0.000264725, 0.000154381},
    {0.379727, 0.279872, 0.23, 0.095, 0.013, 0.002, 0.000252493, 0.00014822},
    {0.249733, 0.279869, 0.32, 0.122, 0.024, 0.004, 0.000250894, 0.00014629},
    {0.0495382, 0.119972, 0.55, 0.23, 0.043, 0.007, 0.000309694, 0.000180538}};

void expect_close(double got, double want) {
    EXPECT_NEAR(got, want, std::max(1e-9, want * 2e-5)) << "want " << want;
}

}  // namespace

// Walks the shape table: base and top footprints, shape weights and the price factors, priced
// through the fixed price of every tier.
TEST(XuhaiLootTables, ShapesWeightsAndPrices) {
    for (const ShapeRow& row : SHAPES) {
        for (int tier = 0; tier < 6; ++tier) {
            std::string id =
                std::string("loot_") + LOOT_QUALITY[tier] + "_" + std::to_string(row.serial);
            Dict base = items::loot_by_id(id);
            // Stops at the first missing item, since the checks after it would just repeat the
            // failure on an empty dictionary.
            ASSERT_FALSE(base.empty()) << id;
            EXPECT_EQ(base.get_int("w"), row.w) << id;
            EXPECT_EQ(base.get_int("h"), row.h) << id;
            // Multiplies before dividing to avoid losing the fraction: 200 x 16 / 10 = 320,
            // whereas 16 / 10 first would give 1.
            EXPECT_EQ(items::fixed_loot_price(base), BASE_PRICES[tier] * row.tenths / 10) << id;
            // Single-cell items are left out because they split their shape's weight; they are
            // checked after the loop. Other shapes weigh their share against 48, so the 1x2 shape
            // gives 20 / 48.
            if (row.w * row.h > 1) {
                EXPECT_DOUBLE_EQ(map_loot_weight(base, "green"), row.weight / 48.0) << id;
            }
        }
        // The top tiers use their own id prefixes, footprints and factors. Number 6 of the reds
        // costs 1000000 x 20 / 10 = 2000000.
        for (int tier = 6; tier < 8; ++tier) {
            std::string id = std::string(tier == 6 ? "loot_top_red_" : "loot_top_rainbow_") +
                             std::to_string(row.serial);
            Dict top = items::loot_by_id(id);
            ASSERT_FALSE(top.empty()) << id;
            EXPECT_EQ(top.get_int("w"), row.top_w) << id;
            EXPECT_EQ(top.get_int("h"), row.top_h) << id;
            EXPECT_EQ(items::fixed_loot_price(top), BASE_PRICES[tier] * row.top_tenths / 10) << id;
            // The stored value has to agree with the computed price, so that code reading either
            // one gets the same number.
            EXPECT_EQ(top.get_int("value"), items::fixed_loot_price(top));
        }
    }
    // A 1x1 weighs a fifth of the 1x1 shape: the five of a quality share it.
    EXPECT_DOUBLE_EQ(map_loot_weight(items::loot_by_id("loot_blue_1"), "green"), 0.2);
    // The small items have their own id prefix but share the single-cell weight with the numbered
    // item of the same quality.
    EXPECT_DOUBLE_EQ(map_loot_weight(items::loot_by_id("loot_small_blue_1"), "green"), 0.2);
}

// The twenty top items: names, footprints, weights by route, tier labels and descriptions.
TEST(XuhaiLootTables, TopLootPool) {
    Array all = items::top_loot_pool();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(items::top_loot_pool("red").size(), 10u);
    for (size_t i = 0; i < 20; ++i) {
        Dict t = all.get_dict(static_cast<int64_t>(i));
        EXPECT_EQ(t.get_string("id"), TOP[i].id);
        EXPECT_EQ(t.get_string("name"), TOP[i].name);
        EXPECT_TRUE(t.get_bool("top_tier"));
        EXPECT_EQ(t.get_string("true_tier_label"), i < 10 ? "真红" : "真彩");
        EXPECT_EQ(t.get_string("quality"), i < 10 ? "red" : "rainbow");
        std::string desc = t.get_string("desc");
        const std::string tail = "带回后可收藏到藏珍录。";
        // Sizes are in bytes, so 12 means four Chinese characters in UTF-8 ahead of the fixed
        // ending. The check must come before substr, where a shorter text would make the unsigned
        // subtraction wrap round.
        ASSERT_GT(desc.size(), tail.size() + 12);
        EXPECT_EQ(desc.substr(desc.size() - tail.size()), tail);
        EXPECT_DOUBLE_EQ(map_loot_weight(t, "green"), TOP[i].early);
        EXPECT_DOUBLE_EQ(map_loot_weight(t, "rainbow"), TOP[i].late);
        // Orange is step 3 of 5 between green and rainbow, hence 0.6. The first red goes from 20
        // to 12, so it weighs 20 - 8 x 0.6 = 15.2.
        EXPECT_DOUBLE_EQ(map_loot_weight(t, "orange"),
                         TOP[i].early + (TOP[i].late - TOP[i].early) * 0.6);
    }
    // Well formed but past the tenth relic. Such an item gets weight 1 and price 0 instead of an
    // error.
    Dict odd{{"id", "loot_top_red_11"}, {"quality", "red"}, {"top_tier", true}};
    EXPECT_DOUBLE_EQ(map_loot_weight(odd, "green", 1.0), 1.0);
    EXPECT_EQ(items::fixed_loot_price(odd), 0);
}

// Every band row sums to 1; the check rows and the Part's worked draws come out to the digit.
TEST(XuhaiLootTables, QualityOddsAndFloors) {
    Array bands = gear_table().get_array("quality_probability_bands");
    ASSERT_EQ(bands.size(), 6u);
    for (const Value& row : bands) {
        double sum = 0;
        for (const Value& v : row.as_array()) sum += v.as_float();
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
    for (int r = 0; r < 6; ++r) {
        // The eight odds run from green to rainbow, followed by top red and top rainbow.
        TierOdds p = loot_quality_probabilities(LOOT_QUALITY[r], LOOT_QUALITY[r]);
        for (int i = 0; i < 8; ++i) expect_close(p[i], CHECK[r][i]);
    }
    // A green route with a purple node matches neither quality's own row: purple stays at 0.11 as
    // in the blue row, while red drops to about 0.0015.
    TierOdds gp = loot_quality_probabilities("green", "purple");
    expect_close(gp[0], 0.641064);
    expect_close(gp[1], 0.219338);
    expect_close(gp[2], 0.11);
    expect_close(gp[3], 0.0268);
    expect_close(gp[4], 0.00151458);
    expect_close(gp[5], 0.000744741);
    expect_close(gp[6], 0.000340281);
    expect_close(gp[7], 0.000198462);
    // Halves round away from zero; past 5.5 the last band.
    EXPECT_DOUBLE_EQ(loot_quality_probabilities("orange", "orange", 0.0)[2], 0.23);
    // Green is 0, so a bonus of 2.5 rounds to 3 and picks the orange band with purple at 0.23.
    // Rounding halves to even would pick band 2 and give 0.19.
    EXPECT_DOUBLE_EQ(loot_quality_probabilities("green", "green", 2.5)[2], 0.23);
    EXPECT_DOUBLE_EQ(loot_quality_probabilities("rainbow", "rainbow", 9.0)[2], 0.55);
    // A quality bonus never lifts red past the route's own row.
    TierOdds boosted = loot_quality_probabilities("green", "green", 4.0);
    // The bonus of 4 moves green to the red band, whose own row has red at 0.024, yet red stays at
    // 0.00211977.
    EXPECT_NEAR(boosted[4], CHECK[0][4], 1e-9);
    // The high-value bonus normalises and stops at 1.2.
    TierOdds hv = loot_quality_probabilities("red", "red", 0.0, 5.0);
    TierOdds hv12 = loot_quality_probabilities("red", "red", 0.0, 1.2);
    double sum = 0;
    for (int i = 0; i < 8; ++i) {
        sum += hv[i];
        // A bonus of 5.0 has to give the same odds as 1.2 in each of the eight tiers, not just in
        // the high ones.
        EXPECT_DOUBLE_EQ(hv[i], hv12[i]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // An unknown word counts as green.
    EXPECT_EQ(loot_quality_probabilities("spawn", "xyz"),
              loot_quality_probabilities("green", "green"));
}

TEST(XuhaiLootTables, CountsRoutesAndDrops) {
    const int MIN[] = {2, 2, 5, 6, 8, 9}, MAX[] = {3, 3, 7, 9, 11, 13};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(loot_count_bounds(LOOT_QUALITY[r], LOOT_QUALITY[r]),
                  std::make_pair(MIN[r], MAX[r]));
        // The chance grows with the square of the summed route and node steps, out of ten. Green
        // with green gives 0, orange with orange 0.04 x 0.36 = 0.0144, and rainbow with rainbow
        // the full 0.04.
        EXPECT_DOUBLE_EQ(full_box_chance(LOOT_QUALITY[r], LOOT_QUALITY[r]),
                         0.04 * (2 * r / 10.0) * (2 * r / 10.0));
    }
    // A better node raises the green route's 2 to 3 items: one or two steps up add 1 to both ends,
    // three steps add 2.
    EXPECT_EQ(loot_count_bounds("green", "blue"), std::make_pair(3, 4));
    EXPECT_EQ(loot_count_bounds("green", "purple"), std::make_pair(3, 4));
    EXPECT_EQ(loot_count_bounds("green", "orange"), std::make_pair(4, 5));
    // A poorer node takes nothing away, so the red route keeps its 8 to 11.
    EXPECT_EQ(loot_count_bounds("red", "green"), std::make_pair(8, 11));
    const char* ROUTES[] = {"qingming", "suiyun", "xuanguan", "yunxing", "jiehuo", "guixu"};
    const int64_t ENTRY[] = {0, 4000, 60000, 240000, 1000000, 4000000};
    const int64_t POWER[] = {15000, 800000, 8000000, 30000000, 80000000, 180000000};
    const int64_t STONES[][2] = {{500, 1000},    {1000, 3000},   {3000, 10000},
                                 {10000, 30000}, {30000, 60000}, {60000, 100000}};
    for (int r = 0; r < 6; ++r) {
        // Entry value and power are looked up by route id, the stone range by quality word. All
        // three lists have to stay in the same tier order.
        EXPECT_EQ(route_entry_value(ROUTES[r]), ENTRY[r]);
        EXPECT_EQ(route_recommended_power(ROUTES[r]), POWER[r]);
        EXPECT_EQ(route_battle_stone_range(LOOT_QUALITY[r]),
                  std::make_pair(STONES[r][0], STONES[r][1]));
    }
    EXPECT_EQ(route_entry_value("nowhere"), 0);
    // An unknown route costs nothing to enter but still has a non-zero recommended power.
    EXPECT_EQ(route_recommended_power("nowhere"), 20000);
    SeededRandom rng(7);
    for (int i = 0; i < 200; ++i) {
        // Alternates the flag and sweeps the roll from 0 to 0.995, so the stone range is checked
        // across both kinds of extra reward.
        Dict r = route_battle_rewards("blue", i % 2 == 0, i / 200.0, rng);
        EXPECT_GE(r.get_int("funds"), 1000);
        EXPECT_LE(r.get_int("funds"), 3000);
    }
    EXPECT_EQ(route_battle_rewards("green", true, 0.49, rng).get_int("aptitude_jade"), 2);
    // The roll splits at 0.5, which itself belongs to the formation stones. The flag doubles them
    // from 5 to 10.
    EXPECT_EQ(route_battle_rewards("green", false, 0.5, rng).get_int("formation_stone"), 5);
    EXPECT_EQ(route_battle_rewards("green", true, 0.5, rng).get_int("formation_stone"), 10);
    // Raider holds and grids: level L takes the L-th hold.
    EXPECT_EQ(enemy_cargo_for_level(0).get_string("id"), enemy_cargo_for_level(1).get_string("id"));
    // Levels are clamped to 1 to 16, so 0 uses the first hold and 17 the last.
    EXPECT_EQ(enemy_cargo_for_level(17).get_string("id"),
              enemy_cargo_for_level(16).get_string("id"));
    EXPECT_EQ(enemy_search_grid_size(1), std::make_pair(6, 4));
    EXPECT_EQ(enemy_search_grid_size(16), std::make_pair(10, 9));
    EXPECT_EQ(roll_enemy_utility(0.59).get_string("id"), "xuhai_time_core_green");
    // The thresholds 0.6 and 0.85 belong to the item above them, so 0.59 still gives the first
    // one.
    EXPECT_EQ(roll_enemy_utility(0.6).get_string("id"), "xuhai_scout_compass_blue");
    EXPECT_EQ(roll_enemy_utility(0.85).get_string("id"), "xuhai_stealth_lamp_purple");
}

// The high-value factor by relative price; the weighted pick and the draw stay in range.
TEST(XuhaiLootRoll, WeightsAndDraws) {
    EXPECT_DOUBLE_EQ(high_value_item_factor(items::loot_by_id("loot_red_1"), 1.0), 1.0);
    EXPECT_DOUBLE_EQ(high_value_item_factor(items::loot_by_id("loot_red_10"), 1.0), 2.0);
    // The factor is 1 + bonus x relative price within the quality. Price factors run from 1.0 to
    // 6.0 and this item has 5.0, so (5 - 1) / (6 - 1) = 0.8 and the result is 1.8.
    EXPECT_DOUBLE_EQ(high_value_item_factor(items::loot_by_id("loot_red_6"), 1.0), 1.8);
    // The bonus stops at 1.2, so 3.0 gives the dearest item 2.2 and not 4.
    EXPECT_DOUBLE_EQ(high_value_item_factor(items::loot_by_id("loot_red_10"), 3.0), 2.2);
    SeededRandom rng(11);
    // An empty pool gives an empty dictionary, which callers have to test for.
    EXPECT_TRUE(roll_map_weighted_loot(rng, Array(), "green").empty());
    std::set<std::string> seen;
    for (int i = 0; i < 3000; ++i) {
        Dict t = roll_loot_template(rng, "green", "green");
        ASSERT_FALSE(t.empty());
        // Each drawn template is stamped with its route quality and value version, so later code
        // can tell how it was rolled.
        EXPECT_EQ(t.get_string("xuhai_route_quality"), "green");
        EXPECT_EQ(t.get_int("xuhai_value_version"), 37);
        seen.insert(t.get_string("quality"));
    }
    EXPECT_TRUE(seen.count("green"));
    // Purple has odds of 0.04 here, so about 120 of the 3000 draws should be purple and its
    // absence would point to broken odds.
    EXPECT_TRUE(seen.count("purple"));
    // Draws are made within the odds' sum: a rainbow route without bonus rolls top rainbow
    // about as often as its 0.018 %, never for every draw past the sum.
    int top = 0;
    for (int i = 0; i < 20000; ++i)
        if (roll_loot_template(rng, "rainbow", "rainbow").get_bool("top_tier")) ++top;
    // The count takes in top red as well as top rainbow, together about 0.049 %, so some 10 hits
    // are expected in 20000 draws. The bound of 60 leaves room for chance but catches leftover
    // probability falling to the last tier.
    EXPECT_LT(top, 60);
}
