/*
 * Checks the timed blessing by asking the same questions of a blessed and an unblessed state at
 * explicit clock values. The state holds the start and end stamps or a list of periods, and each
 * boost takes the time as an argument, so the tests need no real clock.
 */
#include <gtest/gtest.h>

#include "people/immortal_blessing_rules.h"
#include "rules/people/blessing_fixture.h"

using namespace veltmar;
namespace boosts = veltmar::people::immortal_blessing;

namespace {

constexpr int64_t BLESSED_T = test::BLESSING_T;
using test::blessed_from;

}  // namespace

TEST(ImmortalBlessing, ActiveFromItsStartUntilBeforeItsEnd) {
    const Dict s = blessed_from(BLESSED_T);
    EXPECT_FALSE(boosts::active(s, BLESSED_T - 1));
    EXPECT_TRUE(boosts::active(s, BLESSED_T));
    EXPECT_TRUE(boosts::active(s, BLESSED_T + boosts::DURATION_SECONDS - 1));
    // The end is exclusive: one second before it the blessing still counts with 1 second left, and
    // at the end it is off with 0 left. The full length is 3 x 86400 = 259200 seconds.
    EXPECT_EQ(boosts::remaining_seconds(s, BLESSED_T + boosts::DURATION_SECONDS - 1), 1);
    EXPECT_FALSE(boosts::active(s, BLESSED_T + boosts::DURATION_SECONDS));
    EXPECT_EQ(boosts::remaining_seconds(s, BLESSED_T + boosts::DURATION_SECONDS), 0);
    EXPECT_EQ(boosts::remaining_seconds(s, BLESSED_T), 259200);
    EXPECT_FALSE(boosts::active(Dict(), BLESSED_T));  // a fresh state is never blessed
    // A clock set back before the start reads as not blessed.
    EXPECT_FALSE(boosts::active(s, BLESSED_T - 3600));
}

TEST(ImmortalBlessing, TheBoostsAsGoldens) {
    const Dict on = blessed_from(BLESSED_T), off;
    // Amounts gain 5% and prices lose 5%, rounded to the nearest whole with halves going up: 10
    // gives 10.5, so 11, and costs 9.5, so 10. Zero and negative inputs come back unchanged.
    struct {
        int64_t base, boosted, price;
    } rows[] = {{1, 1, 1},      {10, 11, 10}, {11, 12, 10}, {20, 21, 19},
                {100, 105, 95}, {0, 0, 0},    {-7, -7, -7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.base);
        EXPECT_EQ(boosts::boosted_amount(on, r.base, BLESSED_T), r.boosted);
        EXPECT_EQ(boosts::purchase_price(on, r.base, BLESSED_T), r.price);
        EXPECT_EQ(boosts::boosted_amount(off, r.base, BLESSED_T), r.base);
        EXPECT_EQ(boosts::purchase_price(off, r.base, BLESSED_T), r.base);
    }
    EXPECT_EQ(boosts::refresh_cap(on, boosts::DEFAULT_REFRESH_CAP, BLESSED_T), 15);
    EXPECT_EQ(boosts::refresh_cap(off, boosts::DEFAULT_REFRESH_CAP, BLESSED_T), 10);
    EXPECT_DOUBLE_EQ(boosts::search_duration(on, 2.2, BLESSED_T), 2.0);
    EXPECT_DOUBLE_EQ(boosts::search_duration(off, 2.2, BLESSED_T), 2.2);
}

TEST(ImmortalBlessing, SafeCapacityClampFloorAndCells) {
    Dict on = blessed_from(BLESSED_T), off;
    struct {
        Value stored;
        double floor;
        int plain, blessed;
    } rows[] = {{20, 0, 12, 14}, {4, 8, 8, 10},   {Value(), 0, 4, 6}, {1, 0, 4, 6},
                {7, 5, 7, 9},    {4, 30, 12, 14}, {4, -3, 4, 6}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.floor);
        if (r.stored.is_int()) {
            on.set("xuhai_safe_capacity", r.stored);
            off.set("xuhai_safe_capacity", r.stored);
        } else {
            // Both states are reused from row to row, so the key must be erased or the previous
            // row's value would remain.
            on.erase("xuhai_safe_capacity");
            off.erase("xuhai_safe_capacity");
        }
        EXPECT_EQ(boosts::safe_capacity(off, r.floor, BLESSED_T), r.plain);
        EXPECT_EQ(boosts::safe_capacity(on, r.floor, BLESSED_T), r.blessed);
    }
}

TEST(ImmortalBlessing, OfflineShareWeighsBlessedSeconds) {
    Dict s{{"immortal_blessing_periods", Array{Dict{{"start", 50}, {"end", 150}}}}};
    // 50 plain seconds and 50 at 1.05 average to 1.025.
    EXPECT_DOUBLE_EQ(boosts::offline_blessing_mean(s, 0, 100), (50 + 50 * 1.05) / 100);
    // An empty span has no seconds to divide by, so the neutral factor 1.0 is returned.
    EXPECT_DOUBLE_EQ(boosts::offline_blessing_mean(s, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(boosts::offline_blessing_mean(s, 200, 300), 1.0);
    // Without stored periods the current stamps stand for the list.
    Dict stamps{{"immortal_blessing_started_at", 0}, {"immortal_blessing_expires_at", 100}};
    EXPECT_DOUBLE_EQ(boosts::offline_blessing_mean(stamps, 0, 200), (100 * 1.05 + 100) / 200);
}
