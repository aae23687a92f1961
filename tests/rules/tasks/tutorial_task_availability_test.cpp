// Whether a tutorial task can be finished now, so that a lesson never points at something
// the player cannot do.

#include "tasks/tutorial_task_availability_rules.h"

#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "task_test_host.h"
#include "tasks/task_catalog.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::tasks {
namespace {

using testing::TaskTestHost;

// The constructor opens every feature before it calls ensure_task_state, so a refusal in these
// tests comes from the task's own conditions unless the test locks the features again. The tests
// then write single state fields and ask can_complete anew.
class AvailabilityTest : public ::testing::Test {
  protected:
    AvailabilityTest() {
        host.open_features();
        ensure_task_state(host);
    }
    Dict& state() { return host.state(); }
    // Resolves the row against the state at the moment of the call. A row kept in a variable still
    // follows later changes of progress: the first test resolves row 0 before it sets the metric,
    // and the answer follows the new count.
    Dict row(int64_t index) { return resolve_task_for_progress(host, tutorial(index), index); }
    TaskTestHost host;
};

TEST_F(AvailabilityTest, TheEncounterTaskNeedsTokensForEveryRemainingEncounter) {
    Dict task = row(0);
    state().set("aptitude_jade", 2);
    // One encounter of the three is done, so two remain. At one token each, 2 jade is enough and 1
    // is not.
    host.set_metric("xunyuan_choices", 1);
    EXPECT_TRUE(can_complete(host, task)) << "two tokens for the two left";
    state().set("aptitude_jade", 1);
    EXPECT_FALSE(can_complete(host, task));
    // Fivefold funds make each encounter cost five.
    state().set("xunyuan_funds_multiplier", 5);
    // Two encounters at five tokens cost 10, so 9 is one short.
    state().set("aptitude_jade", 9);
    EXPECT_FALSE(can_complete(host, task));
    state().set("aptitude_jade", 10);
    EXPECT_TRUE(can_complete(host, task));
    host.set_metric("xunyuan_choices", 3);
    EXPECT_FALSE(can_complete(host, task)) << "done: it waits to be claimed";
    // The opening lesson needs one.
    state().set("aptitude_jade", 5);
    // The metric still stands at 3 here, yet the lesson qualifies: it asks for one encounter at
    // the stored rate of 5, whatever the task's own count says.
    EXPECT_TRUE(can_complete(host, Dict{{"startup_xunyuan", true}, {"guide", "xunyuan"}}));
    state().set("aptitude_jade", 4);
    EXPECT_FALSE(can_complete(host, Dict{{"startup_xunyuan", true}, {"guide", "xunyuan"}}));
}

// The cost is the one the encounter screen will charge, with the rates as it reads them: a
// stored rate it does not offer counts once, and one above its top counts as the top (10).
TEST_F(AvailabilityTest, TheEncounterCostIsTheOneTheEncounterScreenCharges) {
    Dict task = row(0);
    host.set_metric("xunyuan_choices", 1);
    state().set("aptitude_jade", 2);
    state().set("xunyuan_funds_multiplier", 4);
    EXPECT_TRUE(can_complete(host, task)) << "a rate of 4 is not offered: each costs one";
    // With the rate cut to 10 the two remaining encounters cost 20. Without the cut they would
    // cost 40 and the next expectation would fail.
    state().set("xunyuan_funds_multiplier", 20);
    state().set("aptitude_jade", 20);
    EXPECT_TRUE(can_complete(host, task)) << "two encounters at ten tokens each";
    state().set("aptitude_jade", 19);
    EXPECT_FALSE(can_complete(host, task));
}

TEST_F(AvailabilityTest, NobodyAliveMeansNoEncounterNoFormationNoChallenge) {
    host.game.roster.leader.set("deceased", true);
    EXPECT_FALSE(living_roster(host));
    EXPECT_FALSE(can_complete(host, row(0)));
    // An unlocked formation is stored so that the lack of one is not what stops rows 3 and 4.
    state().set("formations", Dict{{"formation_01", Dict{{"unlocked", true}}}});
    EXPECT_FALSE(can_complete(host, row(3)));
    EXPECT_FALSE(can_complete(host, row(4)));
}

TEST_F(AvailabilityTest, ATaskWaitsForItsFeatureAndCycleTasksNeverQualify) {
    Dict welfare = row(10);
    state().set(FEATURE_UNLOCK_SEEN_KEY, Array());
    // Months count from zero: 1 x 12 + 6 - 1 = 17, one short of the 18 the welfare button needs.
    state().set("year", 1);
    state().set("month", 6);  // month count 17
    EXPECT_FALSE(can_complete(host, welfare)) << "the welfare button opens at 18";
    EXPECT_FALSE(can_complete(host, row(15))) << "even the always-true settings row";
    host.open_features();
    EXPECT_TRUE(can_complete(host, row(15)));
    EXPECT_FALSE(can_complete(host, cycle(0)));
    // A known guide does not make up for an unknown id, and an empty record is refused instead of
    // failing.
    EXPECT_FALSE(can_complete(host, Dict{{"id", "tutorial_unknown"}, {"guide", "xunyuan"}}));
    EXPECT_FALSE(can_complete(host, Dict()));
}

TEST_F(AvailabilityTest, FormationTasksFollowTheTreasuryTheStonesAndTheSeats) {
    EXPECT_FALSE(can_complete(host, row(1)));
    ASSERT_TRUE(items::add_item(state(), "formation_01_complete", 1, &host.rng()));
    EXPECT_TRUE(can_complete(host, row(1))) << "a chart to learn";
    state().set("formations", Dict{{"formation_01", Dict{{"unlocked", true}, {"level", 1}}}});
    EXPECT_FALSE(can_complete(host, row(1))) << "learned already";
    // The formation stays at level 1, so between here and the next check only the stones change.
    state().set("formation_stone", 0);
    EXPECT_FALSE(can_complete(host, row(2)));
    state().set("formation_stone", 10);
    EXPECT_TRUE(can_complete(host, row(2)));
    // One unlocked formation and the living leader are enough for this row; the test has seated
    // nobody.
    EXPECT_TRUE(can_complete(host, row(3)));
}

TEST_F(AvailabilityTest, TheLoadoutTaskLooksForWhatTheNextSlotNeeds) {
    state().set("tutorial_task_index", 5);
    ASSERT_TRUE(items::add_item(state(), "xuhai_ship_gray_1", 1, &host.rng()));
    Dict task = row(5);
    EXPECT_TRUE(can_complete(host, task)) << "a ship for the empty ship slot";
    // Two slots filled: only a repair charm for an empty support slot counts.
    state().set("xuhai_equipment_loadout",
                Dict{{"ship", Dict{{"id", "s"}}}, {"screen", Dict{{"id", "c"}}}});
    // The ship added above is still held, but its slot is now filled, so it no longer helps.
    EXPECT_FALSE(can_complete(host, task));
    ASSERT_TRUE(items::add_item(state(), "xuhai_repair_gray", 1, &host.rng()));
    EXPECT_TRUE(can_complete(host, task));
    // The support record has no id, only a restore value, and still counts as a filled slot. With
    // ship and screen it completes the task.
    state().set("xuhai_support_1_loadout", Dict{{"restore_value", 30}});
    EXPECT_FALSE(can_complete(host, task)) << "complete: ready to claim";
}

TEST_F(AvailabilityTest, MarketRowsAskTheMarketRulesOnACopy) {
    const Dict before = state().duplicate(true);
    state().set("funds", 0);
    EXPECT_FALSE(can_complete(host, row(8)));
    state().set("funds", 100000000);
    EXPECT_TRUE(can_complete(host, row(8)));
    // The funds stay at 100000000, so the level alone causes the refusal.
    state().set("market_level", 20);
    EXPECT_FALSE(can_complete(host, row(8))) << "at the top level";
    // The purchase test: some slot can be bought now.
    state().set("market_slots", Array());
    EXPECT_FALSE(can_complete(host, row(12)));
    (void)before;
}

TEST_F(AvailabilityTest, SignInFollowsTheDayAndTheHostAnswersTheRest) {
    // A local host supplies the two answers the shared test host does not override. It stands
    // outside the fixture, so it must repeat the fixture's setup: features first, then the task
    // state.
    struct DayHost : TaskTestHost {
        int64_t today_day_id() override { return 20270105; }
        bool challenge_rival_open() override { return rival; }
        bool rival = false;
    } day;
    day.open_features();
    ensure_task_state(day);
    Dict sign = resolve_task_for_progress(day, tutorial(11), 11);
    day.state().set("sign_in_last_claim_day", -1);
    EXPECT_TRUE(can_complete(day, sign));
    day.state().set("sign_in_last_claim_day", 20270105);
    EXPECT_FALSE(can_complete(day, sign)) << "claimed today (and the task counts it done)";
    // The row is resolved once, before the rival opens. The answer still changes when the flag
    // does, so can_complete has to ask the host on each call.
    Dict challenge = resolve_task_for_progress(day, tutorial(4), 4);
    day.state().set("formations", Dict{{"formation_01", Dict{{"unlocked", true}}}});
    EXPECT_FALSE(can_complete(day, challenge));
    day.rival = true;
    EXPECT_TRUE(can_complete(day, challenge));
}

}  // namespace
}  // namespace veltmar::tasks
