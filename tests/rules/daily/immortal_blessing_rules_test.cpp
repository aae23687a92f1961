#include <gtest/gtest.h>

#include "daily/immortal_blessing_rules.h"

using namespace veltmar;
namespace ib = veltmar::daily::immortal_blessing;

namespace {

constexpr int64_t T = 1'800'000'000;

Dict blessed_at(int64_t start) {
    return Dict{{"immortal_blessing_started_at", start},
                {"immortal_blessing_expires_at", start + ib::DURATION_SECONDS},
                {"immortal_blessing_periods", Array()}};
}

}  // namespace

TEST(ImmortalBlessing, ActiveFromItsStartUntilBeforeItsEnd) {
    const Dict s = blessed_at(T);
    EXPECT_FALSE(ib::active(s, T - 1));
    EXPECT_TRUE(ib::active(s, T));
    EXPECT_TRUE(ib::active(s, T + ib::DURATION_SECONDS - 1));
    EXPECT_EQ(ib::remaining_seconds(s, T + ib::DURATION_SECONDS - 1), 1);
    EXPECT_FALSE(ib::active(s, T + ib::DURATION_SECONDS));
    EXPECT_EQ(ib::remaining_seconds(s, T + ib::DURATION_SECONDS), 0);
    EXPECT_EQ(ib::remaining_seconds(s, T), 259200);
    EXPECT_FALSE(ib::active(Dict(), T));  // a fresh state is never blessed
    // A clock set back before the start reads as not blessed.
    EXPECT_FALSE(ib::active(s, T - 3600));
}

TEST(ImmortalBlessing, TheBoostsAsGoldens) {
    const Dict on = blessed_at(T), off;
    struct {
        int64_t base, boosted, price;
    } rows[] = {{1, 1, 1},      {10, 11, 10}, {11, 12, 10}, {20, 21, 19},
                {100, 105, 95}, {0, 0, 0},    {-7, -7, -7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.base);
        EXPECT_EQ(ib::boosted_amount(on, r.base, T), r.boosted);
        EXPECT_EQ(ib::purchase_price(on, r.base, T), r.price);
        EXPECT_EQ(ib::boosted_amount(off, r.base, T), r.base);
        EXPECT_EQ(ib::purchase_price(off, r.base, T), r.base);
    }
    EXPECT_EQ(ib::refresh_cap(on, ib::DEFAULT_REFRESH_CAP, T), 15);
    EXPECT_EQ(ib::refresh_cap(off, ib::DEFAULT_REFRESH_CAP, T), 10);
    EXPECT_DOUBLE_EQ(ib::search_duration(on, 2.2, T), 2.0);
    EXPECT_DOUBLE_EQ(ib::search_duration(off, 2.2, T), 2.2);
}

TEST(ImmortalBlessing, SafeCapacityClampFloorAndCells) {
    Dict on = blessed_at(T), off;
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
            on.erase("xuhai_safe_capacity");
            off.erase("xuhai_safe_capacity");
        }
        EXPECT_EQ(ib::safe_capacity(off, r.floor, T), r.plain);
        EXPECT_EQ(ib::safe_capacity(on, r.floor, T), r.blessed);
    }
}

TEST(ImmortalBlessing, ActivationNeverStacksAndPrunesPastPeriods) {
    const int64_t L = T - 400000;
    Dict s{{"last_offline_reward_unix", L},
           {"immortal_blessing_periods", Array{Dict{{"start", L - 259200}, {"end", L}},
                                               Dict{{"start", L - 259199}, {"end", L + 1}}}}};
    ASSERT_TRUE(ib::activate(s, T));
    Array periods = s.get_array("immortal_blessing_periods");
    ASSERT_EQ(periods.size(), 2u);  // the one that ended at the last claim is gone
    EXPECT_EQ(periods.get_dict(0).get_int("end"), L + 1);
    EXPECT_EQ(periods.get_dict(1).get_int("start"), T);
    EXPECT_EQ(periods.get_dict(1).get_int("end"), T + 259200);
    EXPECT_EQ(s.get_int("immortal_blessing_expires_at"), T + 259200);

    const Dict before = s.duplicate(true);
    EXPECT_FALSE(ib::activate(s, T + 10));
    EXPECT_EQ(s, before);
    // Expired: a new blessing starts from the clock, never extending the old one.
    ASSERT_TRUE(ib::activate(s, T + 259200));
    EXPECT_EQ(s.get_int("immortal_blessing_started_at"), T + 259200);
    EXPECT_EQ(s.get_array("immortal_blessing_periods").size(), 3u);
}

TEST(ImmortalBlessing, TheCountdownFormat) {
    EXPECT_EQ(ib::countdown_text(ib::remaining_seconds(blessed_at(T), T)), "赐福剩余 72时00分00秒");
    EXPECT_EQ(ib::countdown_text(3661), "赐福剩余 01时01分01秒");
}

TEST(ImmortalBlessing, OfflineShareWeighsBlessedSeconds) {
    Dict s{{"immortal_blessing_periods", Array{Dict{{"start", 50}, {"end", 150}}}}};
    EXPECT_DOUBLE_EQ(ib::offline_blessing_mean(s, 0, 100), (50 + 50 * 1.05) / 100);
    EXPECT_DOUBLE_EQ(ib::offline_blessing_mean(s, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(ib::offline_blessing_mean(s, 200, 300), 1.0);
    // Without stored periods the current stamps stand for the list.
    Dict stamps{{"immortal_blessing_started_at", 0}, {"immortal_blessing_expires_at", 100}};
    EXPECT_DOUBLE_EQ(ib::offline_blessing_mean(stamps, 0, 200), (100 * 1.05 + 100) / 200);
}
