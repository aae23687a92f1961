/*
 * Checks how a blessing is activated in the sect state and how its remaining time is shown.
 * Activation writes the start, the expiry and a list of periods, and drops periods that the last
 * offline claim has already covered.
 */
#include <gtest/gtest.h>

#include "daily/immortal_blessing_rules.h"
#include "rules/people/blessing_fixture.h"

using namespace veltmar;
namespace ib = veltmar::daily::immortal_blessing;
namespace boosts = veltmar::people::immortal_blessing;

namespace {

constexpr int64_t T = test::BLESSING_T;
using test::blessed_from;

}  // namespace

TEST(ImmortalBlessing, ActivationNeverStacksAndPrunesPastPeriods) {
    // L is the last offline claim. The first period ends at L and is pruned; the second ends one
    // second later and must stay, as that second is still unpaid.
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
    // A refusal while the blessing runs must leave the state untouched.
    EXPECT_FALSE(ib::activate(s, T + 10));
    EXPECT_EQ(s, before);
    // Expired: a new blessing starts from the clock, never extending the old one.
    ASSERT_TRUE(ib::activate(s, T + 259200));
    EXPECT_EQ(s.get_int("immortal_blessing_started_at"), T + 259200);
    // The last claim has not moved, so both earlier periods still end after it and are kept.
    EXPECT_EQ(s.get_array("immortal_blessing_periods").size(), 3u);
}

TEST(ImmortalBlessing, TheCountdownFormat) {
    // A full blessing is 259200 seconds; hours run on to 72 and are not turned into days.
    EXPECT_EQ(ib::countdown_text(boosts::remaining_seconds(blessed_from(T), T)),
              "赐福剩余 72时00分00秒");
    EXPECT_EQ(ib::countdown_text(3661), "赐福剩余 01时01分01秒");
}
