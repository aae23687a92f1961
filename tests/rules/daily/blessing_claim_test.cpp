#include <gtest/gtest.h>

#include "daily/daily_reward_rules.h"
#include "daily/immortal_blessing_rules.h"
#include "daily_test_host.h"
#include "people/income_rules.h"

using namespace veltmar;
using namespace veltmar::daily;
using namespace veltmar::daily::testing;
namespace ib = veltmar::daily::immortal_blessing;
namespace boosts = veltmar::people::immortal_blessing;

TEST(BlessingClaim, OneRequestAtATimeAndNoneWhileBlessed) {
    DailyHost d;
    const int64_t serial = begin_blessing_request(d.host);
    ASSERT_GT(serial, 0);
    EXPECT_TRUE(d.host.immortal_blessing_ad_pending);
    EXPECT_EQ(begin_blessing_request(d.host), -1);
    EXPECT_EQ(answer_blessing_request(d.host, serial, true), BlessingAnswer::ACTIVATED);
    EXPECT_FALSE(d.host.immortal_blessing_ad_pending);
    EXPECT_TRUE(boosts::active(d.state(), d.now));
    EXPECT_EQ(begin_blessing_request(d.host), -1);
}

// A blessing claimed while the clock ran ahead does not hold the device back: once the clock
// reads earlier than its start it is no blessing, and a claim starts one from the device's
// time, keeping the period a later offline reward may still weigh.
TEST(BlessingClaim, AClockSetBackBeforeTheLastStartStartsANewBlessing) {
    DailyHost d;
    const int64_t ahead = d.now + 30 * 86400;
    d.state().set("immortal_blessing_started_at", ahead);
    d.state().set("immortal_blessing_expires_at", ahead + ib::DURATION_SECONDS);
    d.state().set("immortal_blessing_periods",
                  Array{Dict{{"start", ahead}, {"end", ahead + ib::DURATION_SECONDS}}});
    EXPECT_FALSE(boosts::active(d.state(), d.now));
    const int64_t serial = begin_blessing_request(d.host);
    ASSERT_GT(serial, 0);
    EXPECT_EQ(answer_blessing_request(d.host, serial, true), BlessingAnswer::ACTIVATED);
    EXPECT_EQ(d.state().get_int("immortal_blessing_started_at"), d.now);
    EXPECT_EQ(d.state().get_int("immortal_blessing_expires_at"), d.now + ib::DURATION_SECONDS);
    EXPECT_TRUE(boosts::active(d.state(), d.now));
    EXPECT_EQ(boosts::remaining_seconds(d.state(), d.now), ib::DURATION_SECONDS);
    const Array periods = d.state().get_array("immortal_blessing_periods");
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods.get_dict(1).get_int("start"), d.now);
}

TEST(BlessingClaim, LateAnswersAreDroppedOnlyByTheSerialAndThePendingFlag) {
    // A load (and a new game, a restart) raises the serial: the old answer is dropped.
    DailyHost d;
    int64_t serial = begin_blessing_request(d.host);
    shell::reset_progress_calculation_caches(d.host);
    EXPECT_FALSE(d.host.immortal_blessing_ad_pending);
    EXPECT_EQ(answer_blessing_request(d.host, serial, true), BlessingAnswer::DROPPED);
    EXPECT_FALSE(boosts::active(d.state(), d.now));

    // A transactional commit during the video replaces the state record; the watched ad
    // still pays into the record that is live now.
    serial = begin_blessing_request(d.host);
    ASSERT_TRUE(shell::commit_state(d.host, d.state().duplicate(true)));
    EXPECT_EQ(answer_blessing_request(d.host, serial, true), BlessingAnswer::ACTIVATED);
    EXPECT_TRUE(boosts::active(d.host.roster.state, d.now));

    // Refused or cancelled: nothing activated, the claim offered again.
    DailyHost other;
    serial = begin_blessing_request(other.host);
    EXPECT_EQ(answer_blessing_request(other.host, serial, false), BlessingAnswer::NOT_EARNED);
    EXPECT_FALSE(other.host.immortal_blessing_ad_pending);
    EXPECT_GT(begin_blessing_request(other.host), serial);
}

TEST(BlessingClaim, AFailedSaveKeepsTheWatchedBlessing) {
    DailyHost d;
    const int64_t serial = begin_blessing_request(d.host);
    d.fail_saves();
    EXPECT_EQ(answer_blessing_request(d.host, serial, true), BlessingAnswer::ACTIVATED_UNSAVED);
    EXPECT_TRUE(boosts::active(d.state(), d.now));
    EXPECT_FALSE(shell::save_failure_reason(d.host).empty());
}

TEST(BlessingClaim, TheBoostsReachIncomeAndExperience) {
    DailyHost d(1);
    Dict person = d.host.roster.members.get_dict(0);
    const int64_t points = people::effective_martial_points(person, &d.host.people_host);
    const int64_t exp =
        people::effective_martial_exp_daily(person, &d.host.people_host, true, false);
    ib::activate(d.state());  // on the wall clock, which the people host reads
    people::reset_progress_calculation_caches(d.host.people_caches);
    EXPECT_EQ(people::effective_martial_points(person, &d.host.people_host),
              boosts::boosted_amount(d.state(), points));
    EXPECT_GE(people::effective_martial_exp_daily(person, &d.host.people_host, true, false), exp);
    EXPECT_EQ(people::base_effective_martial_points(person, &d.host.people_host), points);
}
