/*
 * Pins the contents of the packaged daily tables and the way their readers treat bad input. The
 * first three tests compare each table with expected rows written out here, index by index, so
 * reordering a table fails just as a changed amount does. The spoilt-table test bypasses the
 * packaged data and hands its own record to the read functions. The last test checks the item
 * pools that the sign-in rules build, including which items count as repeat rewards. A deliberate
 * change to the tables therefore needs the matching edit here.
 */
#include <gtest/gtest.h>

#include "core/record_io.h"
#include "daily/daily_rewards_catalog.h"
#include "daily/daoyou_gifts_rules.h"
#include "daily/redeem_code_rules.h"
#include "daily/seven_day_sign_in_rules.h"

using namespace veltmar;
using namespace veltmar::daily;

namespace {

// Expected sign-in day. The field names differ from the table's: crystals is compared with
// recruit_jade and tokens with aptitude_jade. An empty relic means the day grants none.
struct Day {
    int64_t crystals, tokens;
    int pill_tier;
    int64_t pills;
    const char* relic;
};
// Days three and seven carry a relic in place of pills, so their tier and pill count are both 0.
const Day SCHEDULE[] = {{80, 400, 2, 10, ""},       {160, 500, 3, 15, ""}, {120, 600, 0, 0, "red"},
                        {80, 500, 4, 10, ""},       {160, 600, 4, 15, ""}, {120, 400, 5, 10, ""},
                        {300, 800, 0, 0, "rainbow"}};

// Expected gift row, where at is the count that unlocks it; jade, tokens and stones are compared
// with recruit_jade, aptitude_jade and formation_stone.
struct Gift {
    int64_t at;
    bool supply;
    int64_t jade, tokens, stones;
    int tier;
    int64_t pills;
};
const Gift GIFTS[] = {
    {1, true, 0, 0, 0, 0, 0},       {5, false, 60, 0, 0, 2, 5},     {10, false, 0, 200, 100, 0, 0},
    {15, true, 0, 0, 0, 0, 0},      {20, false, 100, 0, 0, 2, 10},  {25, false, 0, 0, 200, 3, 10},
    {30, false, 0, 500, 0, 3, 10},  {35, true, 100, 0, 0, 0, 0},    {40, false, 150, 0, 0, 4, 10},
    {45, false, 100, 0, 200, 0, 0}, {50, false, 100, 300, 0, 0, 0}, {60, true, 0, 0, 300, 0, 0},
    {70, false, 200, 0, 0, 4, 10},  {80, false, 0, 500, 0, 5, 10},  {90, true, 200, 0, 0, 0, 0},
    {100, false, 300, 600, 0, 0, 0}};

}  // namespace

// Every row of the packaged tables, as the rules read them.
TEST(DailyTables, EverySignInRowGroupAndLimit) {
    const SignInTable& t = sign_in_table();
    // The size is asserted first because the loop indexes the table directly; a short table stops
    // the test here instead of being read past its end.
    ASSERT_EQ(t.schedule.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.schedule[i].recruit_jade, SCHEDULE[i].crystals);
        EXPECT_EQ(t.schedule[i].aptitude_jade, SCHEDULE[i].tokens);
        EXPECT_EQ(t.schedule[i].pill_tier, SCHEDULE[i].pill_tier);
        EXPECT_EQ(t.schedule[i].pills, SCHEDULE[i].pills);
        EXPECT_EQ(t.schedule[i].relic_quality, SCHEDULE[i].relic);
    }
    EXPECT_EQ(t.full_reward_cycles, 2);
    EXPECT_EQ(t.ordinary_qualities, (std::vector<std::string>{"orange", "red", "rainbow"}));
    ASSERT_EQ(t.repeat_groups.size(), 5u);
    const char* names[] = {"ordinary_orange", "ordinary_red", "ordinary_rainbow", "relic_red",
                           "relic_rainbow"};
    // The weights add up to 100, so each reads as a percentage: 90 for the ordinary groups
    // together, 8 for the red relic and 2 for the rainbow one.
    const int64_t weights[] = {30, 30, 30, 8, 2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.repeat_groups[i].name, names[i]);
        EXPECT_EQ(t.repeat_groups[i].weight, weights[i]);
    }
    EXPECT_EQ(t.relic_max_price_red, 2500000);
    EXPECT_EQ(t.relic_max_price_rainbow, 6000000);
}

TEST(DailyTables, EveryGiftRowAndTheRepeat) {
    const GiftTable& t = gift_table();
    ASSERT_EQ(t.rows.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        // Traces the unlocking count rather than the index, so a failure names the gift row
        // itself.
        SCOPED_TRACE(GIFTS[i].at);
        const GiftRow& r = t.rows[i];
        EXPECT_EQ(r.at, GIFTS[i].at);
        EXPECT_EQ(r.supply, GIFTS[i].supply);
        EXPECT_EQ(r.recruit_jade, GIFTS[i].jade);
        EXPECT_EQ(r.aptitude_jade, GIFTS[i].tokens);
        EXPECT_EQ(r.formation_stone, GIFTS[i].stones);
        EXPECT_EQ(r.pill_tier, GIFTS[i].tier);
        EXPECT_EQ(r.pills, GIFTS[i].pills);
    }
    // The first repeat falls one step past the base: 100 + 10 = 110, which is also beyond the last
    // fixed row at 100.
    EXPECT_EQ(t.repeat.at, 110);
    EXPECT_EQ(t.repeat.aptitude_jade, 500);
    EXPECT_EQ(t.repeat.formation_stone, 200);
    EXPECT_EQ(t.repeat.recruit_jade, 0);
    EXPECT_FALSE(t.repeat.supply);
    EXPECT_EQ(t.repeat_after, 100);
    EXPECT_EQ(t.repeat_every, 10);
    EXPECT_EQ(t.community_group, "913047205");
}

TEST(DailyTables, EveryRedeemCodeItsGiftAndWindow) {
    const RedeemTable& t = redeem_table();
    ASSERT_EQ(t.codes.size(), 5u);
    struct Row {
        const char* code;
        const char* gift;
    } rows[] = {
        {"PORTVELDAMBRIQUEX", R"({"funds":10000,"recruit_jade":50,"aptitude_jade":200})"},
        {"RUNDEL484",
         R"({"funds":50000,"recruit_jade":50,"formation_stone":100,"aptitude_jade":100})"},
        {"913047205", R"({"recruit_jade":50,"aptitude_jade":300,"pills":{"0:2":10}})"},
        {"B3D5F7G2J4L6P8S1U3W5Y7A9",
         R"({"recruit_jade":500,"aptitude_jade":500,"formation_stone":500,"supply":1})"},
        {"7RD8QWEBT2YH9GAFCX6PNLZ3",
         R"({"recruit_jade":300,"aptitude_jade":500,"formation_stone":300,"supply":1})"},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(t.codes[i].code, rows[i].code);
        // Normalizing a stored code must leave it unchanged, otherwise normalized input could not
        // equal it.
        EXPECT_EQ(redeem::normalize_code(t.codes[i].code), t.codes[i].code);
        // The gift is compared as a parsed record, so a missing or additional entry fails as well
        // as a wrong amount, while spacing in the text does not matter.
        EXPECT_EQ(t.codes[i].gift, parse_json(rows[i].gift).value.as_dict());
        EXPECT_EQ(t.codes[i].windowed, i == 3);
    }
    // The window is 86400 seconds long, exactly one day.
    EXPECT_EQ(t.codes[3].window_start, 1791561600);
    EXPECT_EQ(t.codes[3].window_end, 1791648000);
    ASSERT_EQ(t.legacy.size(), 1u);
    EXPECT_EQ(t.legacy[0].code, "VEKOT2727");
    EXPECT_EQ(t.legacy[0].counts_for, "B3D5F7G2J4L6P8S1U3W5Y7A9");
    // The limit equals the length of the longest codes in the table, 24 characters; a longer code
    // would need a higher limit as well.
    EXPECT_EQ(t.max_length, 24);
    // The community group the gifts dialog copies is the group code's digits.
    EXPECT_EQ(gift_table().community_group, t.codes[2].code);
}

// A spoilt table pays nothing rather than something wrong.
TEST(DailyTables, SpoiltTablesReadAsEmpty) {
    // Mixes entries of the wrong type, missing keys and out-of-range numbers, so that one record
    // exercises both ways of coping: dropping an entry or pulling its value into range.
    const Dict spoilt = parse_json(R"({"sign_in":{"schedule":[3,{"recruit_jade":-5}],
        "repeat_groups":[{"weight":3},{"name":"relic_red","weight":-2}]},
        "daoyou_gifts":{"rows":[{"at":0},{"at":"x"},{"at":4,"pills":9}],"repeat":{"every":0}},
        "codes":[{"gift":{}},7],"legacy":[{"code":"A"}],"max_length":9000})")
                            .value.as_dict();
    SignInTable s = read_sign_in_table(spoilt);
    // The bare number 3 is dropped, while the record with -5 stays as a day whose amount is 0.
    ASSERT_EQ(s.schedule.size(), 1u);
    EXPECT_EQ(s.schedule[0].recruit_jade, 0);
    // The group without a name is dropped; the named one stays with its weight of -2 raised to 0.
    ASSERT_EQ(s.repeat_groups.size(), 1u);
    EXPECT_EQ(s.repeat_groups[0].weight, 0);
    GiftTable g = read_gift_table(spoilt);
    // Rows whose at is 0 or not a number are dropped, leaving only the row at 4.
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0].pills, 0);  // pills without a tier are no pills
    // A step of 0 is raised to 1, so the repeat keeps a positive step.
    EXPECT_EQ(g.repeat_every, 1);
    RedeemTable r = read_redeem_table(spoilt);
    EXPECT_TRUE(r.codes.empty());
    EXPECT_TRUE(r.legacy.empty());
    // An oversized limit is cut to 64 rather than rejected.
    EXPECT_EQ(r.max_length, 64);
    EXPECT_TRUE(read_sign_in_table(Dict()).schedule.empty());
}

TEST(DailyTables, RelicPoolsAndOrdinaryItems) {
    auto ids = [](const Array& a) {
        std::vector<std::string> out;
        for (const Value& v : a) out.push_back(v.str());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(sign_in::relic_pool("red", true)),
              (V{"loot_top_red_1", "loot_top_red_2", "loot_top_red_3", "loot_top_red_6",
                 "loot_top_red_7"}));
    EXPECT_EQ(ids(sign_in::relic_pool("rainbow", true)),
              (V{"loot_top_rainbow_1", "loot_top_rainbow_2", "loot_top_rainbow_6"}));
    // Without the narrowing flag the red pool has ten items, against the five listed above.
    EXPECT_EQ(sign_in::relic_pool("red", false).size(), 10u);
    // Three qualities with 14 items each make 42, which the loop below confirms pool by pool.
    EXPECT_EQ(sign_in::ordinary_items().size(), 42u);
    for (const char* q : {"orange", "red", "rainbow"}) {
        Array pool = sign_in::repeat_reward_pool(std::string("ordinary_") + q);
        ASSERT_EQ(pool.size(), 14u) << q;
        EXPECT_EQ(pool.get(0).str(), std::string("loot_") + q + "_1");
    }
    EXPECT_TRUE(sign_in::is_repeat_reward("loot_red_4"));
    EXPECT_TRUE(sign_in::is_repeat_reward("loot_top_rainbow_6"));
    // Being a top item is not enough: number 3 is absent from the narrowed rainbow pool above, so
    // it is no repeat reward, unlike number 6.
    EXPECT_FALSE(sign_in::is_repeat_reward("loot_top_rainbow_3"));
    EXPECT_FALSE(sign_in::is_repeat_reward("loot_purple_1"));
    // An item of a quality outside the ordinary three yields an empty record instead of a partial
    // one.
    EXPECT_TRUE(sign_in::bonus_item("loot_purple_1").empty());
    EXPECT_EQ(sign_in::bonus_item("loot_top_red_2").get_string("name"), "真龙逆鳞");
}
