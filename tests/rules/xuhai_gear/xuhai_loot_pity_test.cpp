/*
 * The pity counters are checked in isolation, from the limit tables and the chance ramp to the
 * relic cycles. A state dictionary is first normalised, then advanced by draws, and a counter is
 * reset when an item of its kind is revealed. Advancing and relic picks hand back a new state that
 * the caller must carry into the next call, as the loops here do. One random source is shared
 * within each test, so the order of calls affects the rolled limits and picks.
 */
#include <gtest/gtest.h>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;

// The table of effective limit ranges by map tier, walked whole.
TEST(XuhaiLootPity, MapScaledRanges) {
    // Indexed by counter, then map tier, then low and high end. Richer maps shorten the wait: the
    // purple range falls from 10 to 19 on the first map to 4 to 7 on the last.
    const int RANGES[6][6][2] = {
        {{10, 19}, {8, 17}, {7, 14}, {6, 12}, {5, 10}, {4, 7}},
        {{14, 36}, {13, 31}, {11, 28}, {10, 23}, {7, 18}, {5, 13}},
        {{36, 72}, {31, 64}, {28, 54}, {23, 46}, {18, 36}, {13, 25}},
        {{72, 120}, {64, 106}, {54, 90}, {46, 76}, {36, 60}, {25, 42}},
        {{120, 360}, {106, 316}, {90, 270}, {76, 226}, {60, 180}, {42, 126}},
        {{240, 480}, {210, 420}, {180, 360}, {150, 300}, {120, 240}, {84, 168}}};
    // The base ranges from which a limit is rolled, before map scaling. A purple limit of 4
    // becomes 10 on the first map and 8 becomes 19.
    const int LIMITS[6][2] = {{4, 8}, {6, 15}, {15, 30}, {30, 50}, {50, 150}, {100, 200}};
    ASSERT_EQ(pity::keys().size(), 6u);
    const char* KEYS[] = {"purple", "orange", "red", "rainbow", "true_red", "true_rainbow"};
    for (int k = 0; k < 6; ++k) {
        // The key order is a contract, since limits and map ranges are looked up by index.
        EXPECT_EQ(pity::keys()[static_cast<size_t>(k)], KEYS[k]);
        EXPECT_EQ(pity::limit_range(k), std::make_pair(LIMITS[k][0], LIMITS[k][1]));
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(pity::map_limits(k, m), std::make_pair(RANGES[k][m][0], RANGES[k][m][1]))
                << KEYS[k] << " on map " << m;
    }
}

// With start = ceil(0.7 x limit), the ramp is (count - start + 1) / (limit - start + 1), and 0
// below the start. For limit 10 the start is 7, so 7 gives 1/4 and 7.5 gives 1.5/4 = 0.375.
TEST(XuhaiLootPity, RampAndNormalise) {
    EXPECT_DOUBLE_EQ(pity::chance(6, 10), 0.0);
    EXPECT_DOUBLE_EQ(pity::chance(7, 10), 0.25);
    EXPECT_DOUBLE_EQ(pity::chance(8, 10), 0.5);
    EXPECT_DOUBLE_EQ(pity::chance(9, 10), 0.75);
    EXPECT_DOUBLE_EQ(pity::chance(10, 10), 1.0);
    EXPECT_DOUBLE_EQ(pity::chance(7.5, 10), 0.375);
    EXPECT_DOUBLE_EQ(pity::chance(1, 1), 1.0);
    // Where 0.7 x limit is no whole number the ramp starts at its ceiling, not its floor.
    const struct {
        // Fractional, because progress need not come in whole steps. A count of 4.5 with limit 7
        // lies below the start of 5 and gives 0, not 0.5/3.
        double count;
        int limit;
        double chance;
    } ramps[] = {{4, 7, 0.0},    {5, 7, 1.0 / 3}, {6, 7, 2.0 / 3},  {7, 7, 1.0}, {9, 13, 0.0},
                 {10, 13, 0.25}, {13, 13, 1.0},   {2, 3, 0.0},      {3, 3, 1.0}, {4.5, 7, 0.0},
                 {5.5, 7, 0.5},  {16, 23, 0.0},   {17, 23, 1.0 / 7}};
    for (const auto& r : ramps)
        EXPECT_DOUBLE_EQ(pity::chance(r.count, r.limit), r.chance) << r.count << " of " << r.limit;
    SeededRandom rng(3);
    // A null value is accepted and yields a full entry for each of the six keys.
    Dict empty = pity::normalize(Value(), rng);
    for (const std::string& k : pity::keys()) {
        Dict e = empty.get_dict(k);
        auto [lo, hi] = pity::limit_range(pity::key_index(k));
        EXPECT_GE(e.get_int("limit"), lo);
        EXPECT_LE(e.get_int("limit"), hi);
        EXPECT_EQ(e.get_float("count"), 0.0);
        EXPECT_EQ(e.get_int("map_scaled_version"), 1);
        EXPECT_FALSE(e.has("legacy_limit"));
    }
    Dict stored{{"true_rainbow", Dict{{"limit", 85}}}, {"other", 5}};
    // Stored limits may lie below the fresh range of 100 to 200: 85 is kept as it is.
    EXPECT_EQ(pity::normalize(stored, rng).get_dict("true_rainbow").get_int("limit"), 85);
    // Keys that name no counter pass through untouched.
    EXPECT_EQ(pity::normalize(stored, rng).get_int("other"), 5);
    // The write through get_dict reaches the entry inside `stored`. The limit of 70 is then raised
    // to the lowest accepted value, 80.
    stored.get_dict("true_rainbow").set("limit", 70);
    EXPECT_EQ(pity::normalize(stored, rng).get_dict("true_rainbow").get_int("limit"), 80);
    // An older entry with a count keeps its limit as a cap on every map.
    Dict legacy{{"purple", Dict{{"limit", 6}, {"count", 3}}}};
    // The missing map_scaled_version marks the entry as old. Without the legacy cap, a limit of 6
    // would scale to at least 10 on map 0.
    Dict n = pity::normalize(legacy, rng);
    EXPECT_EQ(n.get_dict("purple").get_int("legacy_limit"), 6);
    EXPECT_EQ(pity::effective_limit(n.get_dict("purple"), 0), 6);
    // The count cap is the green map's limit: purple 8 caps at 19.
    Dict capped{{"purple", Dict{{"limit", 8}, {"count", 500}, {"map_scaled_version", 1}}}};
    EXPECT_EQ(pity::normalize(capped, rng).get_dict("purple").get_float("count"), 19.0);
    EXPECT_EQ(pity::effective_limit(Dict{{"limit", 4}}, 0), 10);
    // Bad relic ids leave the cycle.
    Dict cycle{{"true_red", Dict{{"limit", 60},
                                 {"relic_cycle_ids",
                                  Array{"loot_top_red_3", "loot_top_red_03", "loot_top_rainbow_2",
                                        "loot_top_red_3", "loot_top_red_10"}},
                                 {"relic_last_id", "loot_top_red_11"}}}};
    Dict c = pity::normalize(cycle, rng).get_dict("true_red");
    // "03" is not a valid id form, the rainbow relic belongs to the other cycle, and the repeat is
    // dropped; the first-seen order stays. Number 11 is past the ten relics, so the last id is
    // cleared.
    EXPECT_EQ(c.get_array("relic_cycle_ids"), (Array{"loot_top_red_3", "loot_top_red_10"}));
    EXPECT_EQ(c.get_string("relic_last_id"), "");
}

TEST(XuhaiLootPity, AdvanceRevealAndRelicCycles) {
    SeededRandom rng(5);
    Dict s = pity::normalize(Value(), rng);
    // Progress below 1 counts as 1, so 0.5 moves the counter from 0 to 1.
    pity::Advance a = pity::advance(s, 0, 0.5, rng);
    EXPECT_EQ(a.state.get_dict("purple").get_float("count"), 1.0);
    // Progress is cut to 5 per call: 1 + 5 = 6, not 11. The lowest purple limit on map 0 is 10, so
    // the count cap plays no part.
    a = pity::advance(a.state, 0, 10.0, rng);
    EXPECT_EQ(a.state.get_dict("purple").get_float("count"), 6.0);
    // Forcing never resets a counter; the reveal does, and only its own.
    Dict full{{"purple", Dict{{"limit", 4}, {"count", 19}, {"map_scaled_version", 1}}}};
    pity::Advance f = pity::advance(full, 5, 1.0, rng);
    // Fatal on purpose, because calling front() on an empty list is undefined.
    ASSERT_FALSE(f.forced.empty());
    EXPECT_EQ(f.forced.front(), "purple");
    EXPECT_GT(f.state.get_dict("purple").get_float("count"), 0.0);
    // Copied first, since the nested writes below would otherwise land in the advanced state.
    Dict red_count = f.state.duplicate(true);
    red_count.get_dict("red").set("count", 9.0);
    red_count.get_dict("true_red").set("count", 9.0);
    Dict after = pity::reveal(
        red_count, Dict{{"quality", "red"}, {"top_tier", true}, {"id", "loot_top_red_4"}}, rng);
    EXPECT_EQ(after.get_dict("true_red").get_float("count"), 0.0);
    EXPECT_EQ(after.get_dict("red").get_float("count"), 9.0);
    EXPECT_EQ(after.get_dict("true_red").get_string("relic_last_id"), "loot_top_red_4");
    // Starts from red_count again. Its true red count is still 9, so the earlier reveal returned a
    // new state and left its argument alone.
    Dict plain = pity::reveal(red_count, Dict{{"quality", "red"}}, rng);
    EXPECT_EQ(plain.get_dict("red").get_float("count"), 0.0);
    EXPECT_EQ(plain.get_dict("true_red").get_float("count"), 9.0);
    // These qualities have no counter, so a reveal does no more than normalise. Both calls draw on
    // the same random source, so equality also needs existing limits to be kept and not rolled
    // again.
    for (const char* q : {"green", "blue", "gray", "white"})
        EXPECT_EQ(pity::reveal(red_count, Dict{{"quality", q}}, rng),
                  pity::normalize(red_count, rng))
            << q;
    // Ten relics given, then a new cycle that avoids the last.
    Array relics = items::top_loot_pool("red");
    Dict state = pity::normalize(Value(), rng);
    std::set<std::string> given;
    std::string last;
    for (int i = 0; i < 10; ++i) {
        pity::RelicPick p = pity::roll_relic_guarantee(state, "true_red", relics, rng);
        given.insert(p.item.get_string("id"));
        last = p.item.get_string("id");
        // The returned state must be carried forward, because the relics already given are
        // recorded there.
        state = p.state;
    }
    EXPECT_EQ(given.size(), 10u);
    // The eleventh pick finds the cycle complete and starts a new one, which then holds just this
    // pick.
    pity::RelicPick next = pity::roll_relic_guarantee(state, "true_red", relics, rng);
    EXPECT_NE(next.item.get_string("id"), last);
    EXPECT_EQ(next.state.get_dict("true_red").get_array("relic_cycle_ids").size(), 1u);
    // Only one fits and it was the last: given again.
    Array one{relics.get_dict(0)};
    Dict st = pity::normalize(Value(), rng);
    st = pity::roll_relic_guarantee(st, "true_red", one, rng).state;
    EXPECT_EQ(pity::roll_relic_guarantee(st, "true_red", one, rng).item.get_string("id"),
              "loot_top_red_1");
    // Purple has no relics, so the pick is empty even with a filled pool.
    EXPECT_TRUE(pity::roll_relic_guarantee(st, "purple", relics, rng).item.empty());
}
