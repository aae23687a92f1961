/*
 * Checks the offline reward from its preview to the saved claim, with the clock set by hand on a
 * real host. The preview turns the time since the last claim into funds, tokens and experience,
 * and a claim pays those amounts and moves the stamp to now. A claim runs either in one call or
 * over frames, where begin pays in memory and poll later gives the answer of the save. When the
 * save fails, the state and the persons must return to what they were, in the same records that
 * callers already hold.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "daily/daily_reward_rules.h"
#include "daily/immortal_blessing_rules.h"
#include "daily_test_host.h"
#include "items/spirit_product_rules.h"
#include "platform/fault_file_system.h"
#include "sect/roster_rules.h"
#include "sect/stipend_rules.h"
#include "shell/host.h"
#include "tasks/task_rules.h"
#include "xunyuan/task_service.h"

using namespace veltmar;
using namespace veltmar::daily;
using namespace veltmar::daily::testing;

namespace {

// The sect's hourly funds rate without relics or blessing: 12 months of income.
double hourly_funds(DailyHost& d) {
    // Levels come from the host's own state, so the expected rate follows whatever sect the test
    // has built.
    double products = 0;
    for (const char* kind : {"spirit_vein", "spirit_field", "spirit_spring"})
        products +=
            items::base_spirit_product_gain(kind, items::spirit_product_level(d.state(), kind));
    return 12.0 *
           (static_cast<double>(sect::total_monthly_martial_points(d.host.sect_host, false)) +
            products);
}

}  // namespace

// An hour away gives 20 tokens and 12 months, each rounded down, and hours stop at 12. For 43164
// seconds that is 11.99 hours: 239.8 tokens become 239 and 143.88 months become 143. 72000 seconds
// are 20 hours and pay as 12.
TEST(OfflineReward, TimeAwayGoldens) {
    struct Row {
        int64_t away;
        bool eligible;
        double hours;
        int64_t tokens, months;
    } rows[] = {{3599, false, 3599 / 3600.0, 0, 0},
                {3600, true, 1.0, 20, 12},
                {5400, true, 1.5, 30, 18},
                {43164, true, 11.99, 239, 143},
                {72000, true, 12.0, 240, 144}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.away);
        DailyHost d(2);
        // Marks the starter supply as taken, so that its extra funds and tokens stay out of these
        // numbers.
        d.state().set("feature_welfare_starter_claimed", true);
        d.now = T0 + r.away;
        const OfflineRewardPreview p = offline_reward_preview(d.host);
        EXPECT_FALSE(p.starter);
        EXPECT_EQ(p.eligible, r.eligible);
        // Hours are reported even below the one-hour threshold, where nothing is paid.
        EXPECT_NEAR(p.counted_hours, r.hours, 1e-9);
        EXPECT_EQ(p.tokens, r.tokens);
        EXPECT_EQ(p.exp_months, r.months);
        EXPECT_DOUBLE_EQ(p.exp_years, r.eligible ? r.hours : 0.0);
        const double paying = r.eligible ? r.hours : 0.0;
        // The product is rounded down once, at the end; rounding the hourly rate first could give
        // a different sum.
        EXPECT_EQ(p.funds, static_cast<int64_t>(std::floor(paying * hourly_funds(d))));
        EXPECT_EQ(p.total_exp > 0, r.eligible);
    }
}

// The welfare shortcut's notice and the claim test the same hour; the notice leaves the
// starter supply out, so a fresh sect ten minutes in has a claim and no dot.
TEST(OfflineReward, TheNoticeTestsTheHourAlone) {
    Dict state{{"last_offline_reward_unix", 1000}};
    EXPECT_FALSE(offline_reward_claimable(state, 1000 + 3599));
    EXPECT_TRUE(offline_reward_claimable(state, 1000 + 3600));
    EXPECT_FALSE(offline_reward_claimable(Dict(), 5000));  // a missing stamp counts as now
    EXPECT_FALSE(offline_reward_claimable(state, 10));     // clock went back: 0 seconds

    for (const int64_t away : {int64_t{600}, int64_t{3599}, int64_t{3600}, int64_t{72000}}) {
        SCOPED_TRACE(away);
        DailyHost d;
        d.now = T0 + away;
        // The starter alone makes the claim eligible here, even at 600 seconds.
        EXPECT_TRUE(offline_reward_preview(d.host).eligible) << "the starter supply";
        EXPECT_EQ(offline_reward_claimable(d.state(), d.now), away >= 3600);
        d.state().set("feature_welfare_starter_claimed", true);
        // Once the starter is taken, the preview and the notice must agree at each of these times.
        EXPECT_EQ(offline_reward_preview(d.host).eligible,
                  offline_reward_claimable(d.state(), d.now));
    }
}

TEST(OfflineReward, TheStarterSupplyOncePerSave) {
    DailyHost d;
    d.now = T0 + 600;
    OfflineRewardPreview p = offline_reward_preview(d.host);
    EXPECT_TRUE(p.starter && p.eligible);
    // Ten minutes are too short for the timed reward, so these 1000 funds and 10 tokens are the
    // starter alone.
    EXPECT_EQ(p.funds, 1000);
    EXPECT_EQ(p.tokens, 10);
    EXPECT_EQ(p.exp_months, 0);
    EXPECT_EQ(p.exp_years, 0.0);
    EXPECT_NEAR(p.counted_hours, 600 / 3600.0, 1e-12);
    // The welfare task is offered while the reward waits.
    auto* tasks = dynamic_cast<tasks::TaskHost*>(d.host.features.service<xunyuan::TaskService>());
    ASSERT_NE(tasks, nullptr);
    EXPECT_TRUE(tasks->offline_reward_ready());

    d.now = T0 + 12 * 3600;
    p = offline_reward_preview(d.host);
    // Twelve hours give 240 tokens, and the starter adds its 10. It adds no months: 12 hours times
    // 12 is 144.
    EXPECT_EQ(p.tokens, 250);
    EXPECT_EQ(p.exp_months, 144);

    // The starter waits for the welfare feature itself.
    DailyHost locked;
    // An empty list of seen unlocks closes the welfare feature, and both the preview and the task
    // must then hold the reward back.
    locked.state().set("feature_unlock_seen", Array());
    locked.now = T0 + 600;
    EXPECT_FALSE(offline_reward_preview(locked.host).eligible);
    EXPECT_FALSE(
        dynamic_cast<tasks::TaskHost*>(locked.host.features.service<xunyuan::TaskService>())
            ->offline_reward_ready());
}

TEST(OfflineReward, OnlyTheFirstTwelveHoursAfterTheClaimPay) {
    // All three hosts are 20 hours away and differ only in their blessing, so any gap between the
    // previews comes from it.
    DailyHost plain(1), blessed(1), early(1);
    for (DailyHost* d : {&plain, &blessed, &early}) {
        d->state().set("feature_welfare_starter_claimed", true);
        d->now = T0 + 20 * 3600;
    }
    // Starts 13 hours after the last claim, past the 12 paid hours, and so must change nothing.
    daily::immortal_blessing::activate(blessed.state(), T0 + 13 * 3600);
    // Runs 72 hours from the last claim and so covers the whole paid interval.
    daily::immortal_blessing::activate(early.state(), T0);
    const OfflineRewardPreview a = offline_reward_preview(plain.host);
    const OfflineRewardPreview b = offline_reward_preview(blessed.host);
    const OfflineRewardPreview c = offline_reward_preview(early.host);
    EXPECT_EQ(b.funds, a.funds);
    EXPECT_EQ(b.total_exp, a.total_exp);
    EXPECT_DOUBLE_EQ(b.collection_exp_multiplier, 1.0);
    // A blessing over the whole paid interval weighs every second 1.05.
    EXPECT_DOUBLE_EQ(c.collection_exp_multiplier, 1.05);
    EXPECT_EQ(c.funds, static_cast<int64_t>(std::floor(12.0 * 1.05 * hourly_funds(early))));
    EXPECT_EQ(c.tokens, a.tokens);  // tokens are time alone
}

TEST(OfflineReward, AClaimPaysEveryLivingPersonAndRestartsTheClock) {
    DailyHost d(3);
    d.now = T0 + 2 * 3600;
    const OfflineRewardPreview p = offline_reward_preview(d.host);
    const int64_t funds = d.state().get_int("funds"), tokens = d.state().get_int("aptitude_jade");
    // Taken before the claim and read again after it, so the later comparison sees payment only if
    // the claim changes these very person records.
    Array roster = sect::get_roster(d.host.roster);
    // Deep copies are needed because persons are paid in place; plain handles would change along
    // with the roster.
    std::vector<Dict> before;
    for (const Value& v : roster) before.push_back(v.as_dict().duplicate(true));

    const OfflineClaim c = claim_offline_rewards(d.host);
    ASSERT_EQ(c.outcome, ClaimOutcome::PAID);
    EXPECT_EQ(c.paid.funds, p.funds);
    EXPECT_EQ(d.state().get_int("funds"), funds + p.funds);
    EXPECT_EQ(d.state().get_int("aptitude_jade"), tokens + p.tokens);
    EXPECT_EQ(d.state().get_int("last_offline_reward_unix"), d.now);
    EXPECT_TRUE(d.state().get_bool("feature_welfare_starter_claimed"));
    EXPECT_EQ(d.state().get_dict("task_metrics").get_int("welfare_claims"), 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FALSE(roster.get_dict(i) == before[i]) << "person " << i << " gained nothing";

    // At once again: too early, nothing changes.
    const Dict after = d.state().duplicate(true);
    const OfflineClaim again = claim_offline_rewards(d.host);
    // The stamp now equals the clock and the starter is spent, so neither ground for a reward is
    // left.
    EXPECT_EQ(again.outcome, ClaimOutcome::REFUSED);
    EXPECT_EQ(again.tip, OFFLINE_TOO_EARLY);
    EXPECT_EQ(d.state(), after);
}

TEST(OfflineReward, AFailedSaveRestoresStateAndRosterInPlace) {
    DailyHost d(2);
    d.now = T0 + 5 * 3600;
    ensure_daily_reward_state(d.host);  // the sign-in picks are drawn before the claim
    // Keeps the handle for the identity check and a deep copy for the contents. A restore that
    // swapped in an equal record would pass the second check but fail the first.
    Dict state = d.state();
    const Dict snapshot = state.duplicate(true);
    Array roster = sect::get_roster(d.host.roster);
    std::vector<Dict> before;
    for (const Value& v : roster) before.push_back(v.as_dict().duplicate(true));

    d.fail_saves();
    const OfflineClaim c = claim_offline_rewards(d.host);
    EXPECT_EQ(c.outcome, ClaimOutcome::SAVE_FAILED);
    EXPECT_EQ(c.tip, OFFLINE_UNSAVED);
    EXPECT_TRUE(d.state().same(state));  // the very record, put back
    EXPECT_EQ(d.state(), snapshot);
    // The starter must still be open after the rollback, or a failed save would use it up.
    EXPECT_FALSE(d.state().has("feature_welfare_starter_claimed"));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(roster.get_dict(i), before[i]);

    d.mend_saves();
    // With saving mended, the same reward can be claimed in full.
    EXPECT_EQ(claim_offline_rewards(d.host).outcome, ClaimOutcome::PAID);
}

// Over frames: paid in memory at once, the world's clock held, and the answer once the save
// worker is done: kept when the file is written, everything put back when it is not.
TEST(OfflineReward, AClaimOverFramesHoldsTheClockUntilItsSaveAnswers) {
    for (const bool writes : {true, false}) {
        SCOPED_TRACE(writes ? "the save is written" : "the save fails on the worker");
        DailyHost d(2);
        d.now = T0 + 5 * 3600;
        ensure_daily_reward_state(d.host);
        platform::FaultFileSystem faults(unsynced_file_system());
        if (!writes) {
            // The error is injected at the rename, so the claim still begins normally and the
            // failure only shows up in a later poll.
            faults.fail(platform::FileOp::Rename, EIO);
            d.host.persistence.protected_save = std::make_unique<shell::AuthenticatedSave>(faults);
        }
        Dict state = d.state();
        const Dict snapshot = state.duplicate(true);
        Array roster = sect::get_roster(d.host.roster);
        std::vector<Dict> before;
        for (const Value& v : roster) before.push_back(v.as_dict().duplicate(true));
        const OfflineRewardPreview p = offline_reward_preview(d.host);

        OfflineClaimInFlight claim;
        // PAID means paid in memory at this point; whether it lasts is known only from the poll.
        ASSERT_EQ(begin_offline_claim(d.host, claim).outcome, ClaimOutcome::PAID);
        EXPECT_EQ(d.state().get_int("funds"), snapshot.get_int("funds") + p.funds);
        EXPECT_TRUE(shell::world_time_stopped(d.host));
        // A month passing now would change the state between the payment and a possible rollback.
        EXPECT_FALSE(shell::advance_world_clock(d.host, 30.0)) << "no month while it saves";
        std::optional<OfflineClaim> answer;
        // Bounded so that a lost answer fails the test and does not hang it: 100000 polls with 200
        // microseconds between them last at least 20 seconds.
        for (int frame = 0; frame < 100000 && !answer; ++frame) {
            answer = poll_offline_claim(d.host, claim);
            if (!answer) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(shell::world_time_stopped(d.host));
        EXPECT_FALSE(poll_offline_claim(d.host, claim).has_value()) << "answered once";
        if (writes) {
            EXPECT_EQ(answer->outcome, ClaimOutcome::PAID);
            EXPECT_TRUE(d.state().get_bool("feature_welfare_starter_claimed"));
            shell::finish_gameplay_autosave(d.host, true);
            EXPECT_TRUE(std::filesystem::exists(d.host.save_path));
        } else {
            EXPECT_EQ(answer->outcome, ClaimOutcome::SAVE_FAILED);
            EXPECT_EQ(answer->tip, OFFLINE_UNSAVED);
            EXPECT_TRUE(d.state().same(state));
            EXPECT_EQ(d.state(), snapshot);
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(roster.get_dict(i), before[i]);
                // The roster must still hold the same person records, not equal copies of them.
                EXPECT_TRUE(sect::get_roster(d.host.roster).get_dict(i).same(roster.get_dict(i)));
            }
            // Replaces the save built on faults before faults goes out of scope, which happens
            // ahead of d as it was declared later.
            d.mend_saves();
        }
    }
}

// A save that starts while a claim still owes persons (a quit, another reward) pays them
// first: no save holds half a claim.
TEST(OfflineReward, ASaveDuringAClaimPaysItsPersonsFirst) {
    DailyHost d(3);
    d.now = T0 + 5 * 3600;
    std::vector<Dict> before;
    for (const Value& v : sect::get_roster(d.host.roster))
        before.push_back(v.as_dict().duplicate(true));
    // Uses the claim kept in the host's own daily fields, because save_game is given nothing but
    // the host.
    OfflineClaimInFlight& claim = daily_fields(d.host).offline_claim;
    ASSERT_EQ(begin_offline_claim(d.host, claim).outcome, ClaimOutcome::PAID);
    // Beginning the claim pays the state at once, while this person is still unpaid; that gap is
    // what the save has to close.
    EXPECT_EQ(sect::get_roster(d.host.roster).get_dict(1), before[1]) << "persons paid later";
    ASSERT_TRUE(shell::save_game(d.host));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FALSE(sect::get_roster(d.host.roster).get_dict(i) == before[i]) << "person " << i;
    std::optional<OfflineClaim> answer;
    while (!(answer = poll_offline_claim(d.host, claim, true))) {
    }
    // The save in between must not spoil the claim, which still ends as paid.
    EXPECT_EQ(answer->outcome, ClaimOutcome::PAID);
}

TEST(OfflineReward, AClockSetBackHoldsTheRewardUntilItPassesTheClaim) {
    DailyHost d(1);
    d.state().set("feature_welfare_starter_claimed", true);
    d.now = T0 + 3 * 3600;
    ASSERT_EQ(claim_offline_rewards(d.host).outcome, ClaimOutcome::PAID);
    // The stamp is now three hours after T0, and all later times are measured from it.
    const int64_t stamp = d.now;
    d.now = stamp - 86400;  // set back a day
    OfflineRewardPreview p = offline_reward_preview(d.host);
    EXPECT_FALSE(p.eligible);
    // Time before the stamp counts as zero hours, never as a negative amount.
    EXPECT_EQ(p.counted_hours, 0.0);
    EXPECT_EQ(claim_offline_rewards(d.host).tip, OFFLINE_TOO_EARLY);
    EXPECT_EQ(d.state().get_int("last_offline_reward_unix"), stamp);  // never moves back
    // Half an hour past the stamp is too early, even though the clock has moved on by more than a
    // day since it was set back.
    d.now = stamp + 1800;
    EXPECT_EQ(claim_offline_rewards(d.host).tip, OFFLINE_TOO_EARLY);
    d.now = stamp + 3600;
    EXPECT_TRUE(offline_reward_preview(d.host).eligible);
}

TEST(OfflineReward, TheStampIsFilledWhenMissingOrNotPositive) {
    // A missing stamp, zero and a negative value are all treated as unset.
    for (const Value& stored : {Value(), Value(0), Value(-5)}) {
        DailyHost d;
        d.now = T0 + 99;
        if (stored.is_null())
            d.state().erase("last_offline_reward_unix");
        else
            d.state().set("last_offline_reward_unix", stored);
        ensure_daily_reward_state(d.host);
        // The stamp takes the current clock, not the founding time T0, so a repaired save starts
        // with no time away.
        EXPECT_EQ(d.state().get_int("last_offline_reward_unix"), T0 + 99);
    }
}
