/*
 * Drives the sect challenge and tournament flows through fake hosts that stand in for dialogs,
 * rewards and saves and record what they are asked. A sect run is placed on the host and carried
 * by finish_stage until the last stage or a loss, then its result opens and the dismissal clears
 * it. A tournament goes from a due event in the state's record through start, one finish_round per
 * round, result_dismissed and finish_event. Dict copies share their data, so tests change the
 * host's records through local handles; a deep duplicate or a JSON round trip separates them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_catalog.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "challenge/sect_challenge_flow_rules.h"
#include "challenge/tournament_flow_rules.h"
#include "challenge/tournament_rules.h"
#include "core/record_io.h"
#include "rules/battle/battle_test_host.h"

using namespace veltmar;
using namespace veltmar::challenge;
using battle_test::TestBattleHost;

namespace {

// The index is not range-checked, so it must lie within the catalogue. The tests use 0 for a
// one-stage rival and 15 for a three-stage one.
Dict rival_at(int i) {
    return battle::SectBattleCatalog::rivals()[static_cast<size_t>(i)].as_dict();
}

// The sect challenge's host: a dialog stack of named slots, each open one holding one pause
// level, and a record of what the flow asked.
class FakeChallengeHost : public ChallengeFlowHost {
  public:
    TestBattleHost battle_host;
    std::vector<std::string> open_slots;
    int depth = 0;
    std::map<int64_t, int64_t> cultivation;
    std::map<std::string, int64_t> metrics;
    std::vector<ChallengeResult> results;
    std::function<void()> dismiss;
    int main_screens = 0;

    battle::BattleHost& battle() override { return battle_host; }
    void apply_monthly_cultivation(Dict person, int64_t amount) override {
        // Amounts add up per registry number, so a test reads the sum over all grants of a run. A
        // person without a number is booked under 0.
        cultivation[person.get_int("registry_no", 0)] += amount;
    }
    void increment_task_metric(std::string_view name, int64_t amount) override {
        metrics[std::string(name)] += amount;
    }
    // Slot and pause level go up together, so depth equals the number of open slots as long as
    // both change only here and in close_dialog.
    void open(const std::string& slot) {
        open_slots.push_back(slot);
        ++depth;
    }
    void close_dialog(std::string_view slot) override {
        // Only the first slot of that name closes, and a level is released only when one was
        // found: closing a slot that is not open leaves depth alone. The return must follow the
        // erase, which invalidates the iterator.
        for (auto it = open_slots.begin(); it != open_slots.end(); ++it)
            if (*it == slot) {
                open_slots.erase(it);
                --depth;
                return;
            }
    }
    void show_main_screen() override { ++main_screens; }
    // The dismiss callback is kept, not run, so a test can look at the state between the result
    // opening and the player closing it.
    void open_result(const ChallengeResult& r, std::function<void()> d) override {
        results.push_back(r);
        dismiss = std::move(d);
    }
};

// finish_stage takes the run from the host, so it has to be installed there before a test reports
// a stage.
Dict start_run(FakeChallengeHost& host, const Dict& rival, const Array& team) {
    Dict run = battle::SectBattleRunFactory::create_run(host.battle_host, rival, team);
    host.battle_host.set_sect_battle_run(run);
    return run;
}

}  // namespace

TEST(SectChallengeFlow, ThreeStageRunLostInTheThirdStage) {
    FakeChallengeHost host;
    host.battle_host.state_.set("sect_name", "青云宗");
    Dict rival = rival_at(15);  // a three-stage rival
    ASSERT_EQ(battle::SectBattleSystem::stage_count(rival), 3);
    Array team{battle_test::make_person(1, 5, 10, 500), battle_test::make_person(2, 5, 8, 480)};
    start_run(host, rival, team);
    // Read before any stage ends, so that the difference at the end is what the run granted,
    // whatever funds the host began with.
    int64_t funds = host.battle_host.state_.get_int("funds", 0);

    SectChallengeFlow::finish_stage(host, true);
    // A win before the last stage moves the index from 0 to 1 and opens the next battle, with no
    // result yet.
    EXPECT_EQ(host.battle_host.sect_battle_run().get_int("stage_index", 0), 1);
    EXPECT_EQ(host.battle_host.calls.back(), "open_battle");
    SectChallengeFlow::finish_stage(host, true);
    SectChallengeFlow::finish_stage(host, false);

    // The finished run is still on the host, because it is cleared by the dismissal of the result,
    // which this test never triggers.
    Dict run = host.battle_host.sect_battle_run();
    EXPECT_EQ(run.get_int("win_count", 0), 2);
    // The total is a base of 30 plus the rewards' experience, 20 + 24 = 44, which makes 74. The
    // second member gets the same 74: the amount is granted to each one, not divided.
    EXPECT_EQ(host.cultivation[1], 30 + 20 + 24);
    EXPECT_EQ(host.cultivation[2], 74);
    // One attempt is counted for the whole run, not one for each of its three stages.
    EXPECT_EQ(host.metrics["sect_challenge_attempts"], 1);
    // Looked up with count, since operator[] would insert the key and could not tell a metric
    // never touched from one raised by zero.
    EXPECT_EQ(host.metrics.count("sect_challenges"), 0u);
    EXPECT_FALSE(battle::SectBattleSystem::is_rival_defeated(host.battle_host.state_, rival));
    // What the lost run granted is what its result shows.
    ASSERT_EQ(host.results.size(), 1u);
    const ChallengeResult& r = host.results[0];
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.sect_name, "青云宗");
    EXPECT_EQ(r.rival_name, rival.get_string("name"));
    int64_t granted = host.battle_host.state_.get_int("funds", 0) - funds;
    EXPECT_GT(granted, 0);
    EXPECT_EQ(r.rewards.get_int("funds", 0), granted);
    // The default of -1 makes a missing key fail: the lost run has to state its zero jade.
    EXPECT_EQ(r.rewards.get_int("recruit_jade", -1), 0);
    // The rewards as granted: the consolation's own experience, not the cultivation's base.
    EXPECT_EQ(r.rewards.get_int("martial_exp", 0), 20 + 24);
}

// Only a sect challenge against a catalogue rival is the flow's to carry on; every other
// run is settled by the battle screens themselves.
TEST(SectChallengeFlow, TakesOnlySectChallengeRuns) {
    // One plain run is taken. The others are refused for having no rival, for a rival with only a
    // name that is not the catalogue's, or for a flag of another battle mode set beside a valid
    // rival.
    Dict rival = rival_at(0);
    struct Case {
        Dict run;
        bool taken;
    } cases[] = {
        {Dict{{"rival_sect", rival}}, true},
        {Dict(), false},
        {Dict{{"rival_sect", Dict{{"name", "青云宗门"}}}}, false},
        {Dict{{"rival_sect", rival}, {"tournament", true}}, false},
        {Dict{{"rival_sect", rival}, {"xunyuan_battle", true}}, false},
        {Dict{{"rival_sect", rival}, {"treasure_map_boss", true}}, false},
        {Dict{{"rival_sect", rival}, {"xuhai_battle", true}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectChallengeFlow::takes_run(c.run), c.taken) << to_json(c.run);
}

TEST(SectChallengeFlow, OneStageWinGrantsFiveJadeAndMarksTheRival) {
    FakeChallengeHost host;
    Dict rival = rival_at(0);
    Array team{battle_test::make_person(1, 0, 5)};
    start_run(host, rival, team);
    Dict run = host.battle_host.sect_battle_run();
    Dict rewards = run.get_dict("rewards");
    // Forty jade are planted in the run's rewards, yet the win must pay 5, so this amount must not
    // reach the grant.
    rewards.set("recruit_jade", 40);
    SectChallengeFlow::finish_stage(host, true);
    EXPECT_EQ(host.battle_host.state_.get_int("recruit_jade", 0), 5);
    EXPECT_TRUE(battle::SectBattleSystem::is_rival_defeated(host.battle_host.state_, rival));
    EXPECT_EQ(host.metrics["sect_challenges"], 1);
    // The base for this win is 120 and the rewards' experience comes on top, so only a lower bound
    // is fixed here. Subtracting 120 from the total must leave exactly what the result shows.
    EXPECT_GE(host.cultivation[1], 120);
    EXPECT_TRUE(host.results.at(0).success);
    EXPECT_EQ(host.results[0].rewards.get_int("martial_exp", 0), host.cultivation[1] - 120)
        << "the result holds the rewards' experience alone";
    // This host's state is given no sect name, unlike the first test's, so the result falls back
    // to a general one.
    EXPECT_EQ(host.results[0].sect_name, "本宗");
    // The cut-off loop of the finished battle reports late: nothing is granted twice.
    SectChallengeFlow::finish_stage(host, false);
    // The run remains on the host until its result is dismissed, so the late report still finds
    // it. The flow itself has to know the run is settled: one result, 5 jade and one attempt
    // remain.
    EXPECT_EQ(host.results.size(), 1u);
    EXPECT_EQ(host.battle_host.state_.get_int("recruit_jade", 0), 5);
    EXPECT_EQ(host.metrics["sect_challenge_attempts"], 1);
}

TEST(SectChallengeFlow, DismissalReleasesOnlyWhatCloses) {
    FakeChallengeHost host;
    // Two open slots give depth 2. The dismissal may release only the level of the battle's own
    // dialog, which leaves 1; a lower value would let time run under the settings dialog.
    host.open("settings_dialog");  // a dialog beneath the battle
    host.open("sect_battle_team_dialog");
    start_run(host, rival_at(0), Array{battle_test::make_person(1, 0, 5)});
    SectChallengeFlow::finish_stage(host, false);
    // Asserted before the call, because calling an empty std::function throws.
    ASSERT_TRUE(host.dismiss);
    host.dismiss();
    EXPECT_EQ(host.depth, 1);
    EXPECT_EQ(host.open_slots, std::vector<std::string>{"settings_dialog"});
    EXPECT_TRUE(host.battle_host.sect_battle_run().empty());
    EXPECT_EQ(host.main_screens, 1);
}

TEST(SectChallengeFlow, TreasureAndExpeditionRunsSkipTheChallengeResult) {
    FakeChallengeHost host;
    start_run(host, rival_at(0), Array{battle_test::make_person(1, 0, 5)});
    Dict run = host.battle_host.sect_battle_run();
    // The handle shares its data with the host's run, so the flag is seen by finish_stage without
    // setting the run again. Such a run is simply cleared, with no result opened and no metric
    // counted.
    run.set("xuhai_battle", true);
    SectChallengeFlow::finish_stage(host, true);
    EXPECT_TRUE(host.results.empty());
    EXPECT_TRUE(host.metrics.empty());
    EXPECT_TRUE(host.battle_host.sect_battle_run().empty());
}

namespace {

// Host for the tournament flow. save_ok decides the answer of a blocking save, so a test can fail
// one save and let the next succeed; background saves are counted apart and report no outcome. The
// dialog depth is set by the test, not by what the flow opens.
class FakeTournamentHost : public TournamentFlowHost {
  public:
    TestBattleHost battle_host;
    Array people;
    bool save_ok = true;
    int saves = 0, background_saves = 0;
    int invitations = 0, resume_choices = 0;
    std::vector<TournamentResultView> results;
    std::vector<std::string> rewards, tips;
    int depth = 0;

    battle::BattleHost& battle() override { return battle_host; }
    bool has_leader() override { return true; }
    Array candidates(int64_t realm) override {
        Array out;
        for (const Value& v : people)
            if (realm < 0 || v.as_dict().get_int("jianghu_level_index", 0) == realm)
                out.push_back(v);
        return out;
    }
    bool save_game() override {
        ++saves;
        return save_ok;
    }
    void request_background_save() override { ++background_saves; }
    int dialog_depth() override { return depth; }
    void show_tip(const std::string& t) override { tips.push_back(t); }
    void open_invitation() override { ++invitations; }
    void show_resume_choice() override { ++resume_choices; }
    void show_result(const TournamentResultView& v) override { results.push_back(v); }
    void show_reward(const std::string& d, const Dict&) override { rewards.push_back(d); }
};

// A due solo event of realm 1 with one entrant of that realm.
void make_due(FakeTournamentHost& host) {
    host.people = Array{battle_test::make_person(7, 1, 10, 160)};
    // A handle on the host's own state, so the writes below reach the flow without storing it
    // back.
    Dict state = host.battle_host.state_;
    state.set("year", 30);
    state.set("sect_name", "云岚宗");
    Dict record = TournamentSystem::data(state);
    record.set("event", Dict{{"id", 1},
                             {"type", "solo"},
                             {"realm", 1},
                             {"year", 30},
                             {"month", 1},
                             {"day", 1},
                             {"tier", 0},
                             {"seed", 31337},
                             {"status", "preview"}});
    // The serial matches the id of the event in place, so the next one scheduled gets id 2, which
    // later tests look for.
    record.set("serial", 1);
}

}  // namespace

TEST(TournamentFlow, DueEventHoldsTimeAndWaitsForOpenDialogs) {
    FakeTournamentHost host;
    TournamentFlow flow;
    EXPECT_FALSE(flow.blocks_time(host.battle_host.state_));
    make_due(host);
    EXPECT_TRUE(flow.blocks_time(host.battle_host.state_));
    host.depth = 1;
    // The 0.3 seconds pass the quarter-second limit, so this frame polls. The open dialog holds
    // back the invitation but not the scheduling of the following event.
    flow.frame(host, 0.3);
    EXPECT_EQ(host.invitations, 0);
    EXPECT_FALSE(TournamentSystem::data(host.battle_host.state_).get_dict("next_event").empty());
    // The new schedule is written by the save worker, not in the frame.
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.background_saves, 1);
    host.depth = 0;
    flow.frame(host, 0.1);
    EXPECT_EQ(host.invitations, 0);  // polled only every quarter second
    // Together with the 0.1 before, 0.3 seconds have gone by since the last poll, so the flow
    // polls again and, with no dialog open, invites.
    flow.frame(host, 0.2);
    EXPECT_EQ(host.invitations, 1);
    EXPECT_TRUE(flow.active_ui);
}

TEST(TournamentFlow, SoloEventWithoutEntrantsIsSkipped) {
    FakeTournamentHost host;
    TournamentFlow flow;
    make_due(host);
    // The only person is of realm 0 while the event asks for realm 1, so no candidate is found.
    host.people = Array{battle_test::make_person(7, 0, 3)};
    flow.poll(host);
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0], "本届筑基问鼎大典无人符合境界要求，已略过。");
    Dict record = TournamentSystem::data(host.battle_host.state_);
    // The skipped event is closed like a played one: the following event moves up with id 2, and
    // the skipped one still counts toward the solo streak.
    EXPECT_EQ(record.get_dict("event").get_int("id", 0), 2);
    EXPECT_EQ(record.get_int("personal_streak", 0), 1);
    EXPECT_FALSE(flow.active_ui);
}

TEST(TournamentFlow, CheckpointResumesMidRoundAfterAReload) {
    FakeTournamentHost host;
    TournamentFlow flow;
    make_due(host);
    ASSERT_TRUE(flow.start(host, host.people));
    Dict run = host.battle_host.sect_battle_run();
    EXPECT_EQ(host.battle_host.calls.back(), "open_battle");
    EXPECT_FALSE(flow.start(host, host.people));  // one event plays once

    // Round one won; a wave into round two, the checkpoint keeps it and saves in the
    // background.
    flow.finish_round(host, true);
    run = host.battle_host.sect_battle_run();
    EXPECT_EQ(run.get_int("stage_index", 0), 1);
    run.set("tournament_wave", 3);
    run.set("battle_clock", 12.5);
    // One draw moves the generator on, so the restored state can only match if the checkpoint
    // stored it at this point and not at the round's start.
    host.battle_host.rng_.randf();
    uint64_t rng_state = host.battle_host.rng_.state();
    flow.checkpoint(host, run);
    EXPECT_EQ(host.background_saves, 1);

    // The game restarts from what was saved.
    RecordResult reread = parse_json(to_json(Value(host.battle_host.state_)));
    ASSERT_TRUE(reread.ok);
    FakeTournamentHost after;
    // People are held by the fake host and not in its state, so they have to be handed over
    // separately.
    after.people = host.people;
    after.battle_host.state_ = reread.value.as_dict();
    TournamentFlow fresh;
    // A fresh flow has no memory of the battle; the poll finds the saved active run and offers to
    // resume it.
    fresh.poll(after);
    EXPECT_EQ(after.resume_choices, 1);
    fresh.resume(after, true);
    Dict resumed = after.battle_host.sect_battle_run();
    EXPECT_TRUE(resumed.get_bool("tournament_resuming"));
    EXPECT_EQ(resumed.get_int("tournament_wave", 0), 3);
    EXPECT_DOUBLE_EQ(resumed.get_float("battle_clock", 0.0), 12.5);
    EXPECT_EQ(resumed.get_int("win_count", 0), 1);
    EXPECT_EQ(after.battle_host.rng_.state(), rng_state);
    EXPECT_EQ(after.battle_host.calls.back(), "open_battle");

    // Leaving instead counts the round as lost with the wins so far.
    FakeTournamentHost quit;
    quit.people = host.people;
    // Read anew from the first host's state, which the resumed game did not touch, so both choices
    // start from the same checkpoint.
    quit.battle_host.state_ = parse_json(to_json(Value(host.battle_host.state_))).value.as_dict();
    TournamentFlow leaving;
    leaving.poll(quit);
    leaving.resume(quit, false);
    Dict active = TournamentFlow::active(quit.battle_host.state_);
    EXPECT_EQ(active.get_string("phase"), "result");
    // Round one was won and round two is given up, so the wins stay at 1 and the event goes
    // straight to its result.
    EXPECT_EQ(active.get_int("wins", -1), 1);
    ASSERT_EQ(quit.results.size(), 1u);
    EXPECT_FALSE(quit.results[0].success);
    EXPECT_NE(quit.results[0].player_name.find("云岚宗的"), std::string::npos);
}

// The entry is saved before the first round opens: a failed save takes it back and the
// event stays due, to be entered again.
TEST(TournamentFlow, AnEntryWhoseSaveFailsOpensNoRound) {
    FakeTournamentHost host;
    TournamentFlow flow;
    make_due(host);
    host.save_ok = false;
    // True even though the save fails, so this return value does not tell that the entry was kept;
    // the active record does. The flow must also drop its busy mark, or the second start would be
    // refused.
    EXPECT_TRUE(flow.start(host, host.people));
    EXPECT_TRUE(TournamentFlow::active(host.battle_host.state_).empty());
    EXPECT_FALSE(flow.busy);
    // The empty check comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(host.battle_host.calls.empty() || host.battle_host.calls.back() != "open_battle");
    host.save_ok = true;
    ASSERT_TRUE(flow.start(host, host.people));
    EXPECT_EQ(TournamentFlow::active(host.battle_host.state_).get_string("phase"), "battle");
    EXPECT_EQ(host.battle_host.calls.back(), "open_battle");
}

TEST(TournamentFlow, RewardGrantedOnceAndRolledBackOnAFailedSave) {
    FakeTournamentHost host;
    TournamentFlow flow;
    make_due(host);
    ASSERT_TRUE(flow.start(host, host.people));
    flow.finish_round(host, false);
    Dict state = host.battle_host.state_;
    Dict active = TournamentFlow::active(state);
    EXPECT_EQ(active.get_int("wins", -1), 0);
    // A loss in the first round still pays a fifth of the full amount: 100000 * 20 / 100 = 20000.
    EXPECT_EQ(active.get_dict("rewards").get_int("funds", 0), 100000 * 20 / 100);

    host.save_ok = false;
    flow.result_dismissed(host);
    // The failed save must leave neither the funds nor the granted mark. Funds without the mark
    // would be paid again later, and the mark without funds would lose the reward.
    EXPECT_EQ(state.get_int("funds", 0), 0);
    EXPECT_FALSE(TournamentFlow::active(state).get_bool("granted"));
    EXPECT_FALSE(flow.active_ui);

    host.save_ok = true;
    flow.poll(host);  // the next poll shows the reward again and grants it
    EXPECT_EQ(state.get_int("funds", 0), 20000);
    ASSERT_EQ(host.rewards.size(), 1u);
    EXPECT_EQ(host.rewards[0], "筑基问鼎大典 · 八强");
    // Clearing the flag by hand imitates a restart during the settlement. The granted mark lies in
    // the state and stays, so the poll shows the reward but funds remain 20000.
    flow.active_ui = false;
    flow.poll(host);  // killed during the settlement: shown again, not granted twice
    EXPECT_EQ(state.get_int("funds", 0), 20000);

    flow.finish_event(host);
    Dict record = TournamentSystem::data(state);
    EXPECT_TRUE(record.get_dict("active").empty());
    EXPECT_EQ(record.get_dict("event").get_int("id", 0), 2);
    EXPECT_FALSE(record.get_dict("next_event").empty());
    // The event that moved up lies years ahead, so time may run again.
    EXPECT_FALSE(flow.blocks_time(state));
}

// The event's close is saved off its frame too: a failed save puts the finished event back
// (still to close, nothing scheduled twice), and the next close moves on once.
TEST(TournamentFlow, ACloseWhoseSaveFailsKeepsTheEventToClose) {
    FakeTournamentHost host;
    TournamentFlow flow;
    make_due(host);
    ASSERT_TRUE(flow.start(host, host.people));
    flow.finish_round(host, false);
    flow.result_dismissed(host);
    Dict state = host.battle_host.state_;
    // A deep copy, since a plain handle would change along with the record and the comparison
    // after the failed close would prove nothing.
    const Dict before = TournamentSystem::data(state).duplicate(true);
    ASSERT_FALSE(before.get_dict("active").empty());

    host.save_ok = false;
    flow.finish_event(host);
    EXPECT_EQ(TournamentSystem::data(state), before);
    EXPECT_FALSE(flow.busy);

    host.save_ok = true;
    flow.finish_event(host);
    const Dict record = TournamentSystem::data(state);
    EXPECT_TRUE(record.get_dict("active").empty());
    EXPECT_EQ(record.get_dict("event").get_int("id", 0), 2);
}

// A team event: the formation's entrants fight all three rounds as one team, each round
// from the team as built, against larger teams; a sweep is 冠军 with the full reward, and
// the names carry no fighter's name.
TEST(TournamentFlow, TeamEventPlaysThreeRoundsFromTheBuiltTeam) {
    FakeTournamentHost host;
    TournamentFlow flow;
    host.people =
        Array{battle_test::make_person(3, 1, 12, 150), battle_test::make_person(4, 0, 8, 120)};
    Dict state = host.battle_host.state_;
    state.set("year", 40);
    state.set("sect_name", "云岚宗");
    Dict record = TournamentSystem::data(state);
    record.set("event", Dict{{"id", 1},
                             {"type", "team"},
                             {"realm", 1},
                             {"year", 40},
                             {"month", 1},
                             {"day", 1},
                             {"tier", 0},
                             {"seed", 4242},
                             {"status", "preview"}});
    record.set("serial", 1);
    ASSERT_TRUE(flow.start(host, host.people));
    Dict run = host.battle_host.sect_battle_run();
    EXPECT_TRUE(run.get_bool("player_uses_formation"));
    EXPECT_FALSE(run.get_bool("hide_formations"));
    ASSERT_EQ(run.get_array("player_team").size(), 2u);
    // Enemy team sizes at tier 0 for rounds 0, 1 and 2, matching the stage names below.
    const size_t counts[3] = {5, 7, 10};
    const char* names[3] = {"八强赛", "半决赛", "决赛"};
    for (int round = 0; round < 3; ++round) {
        run = host.battle_host.sect_battle_run();
        EXPECT_EQ(run.get_string("stage_name"), names[round]);
        EXPECT_EQ(run.get_array("enemy_team").size(), counts[round]) << round;
        Dict first = run.get_array("player_team")[0].as_dict();
        // The two defaults differ, so a fighter lacking both keys fails instead of passing as
        // unhurt.
        EXPECT_EQ(first.get_int("hp", 0), first.get_int("max_hp", -1)) << "whole again";
        // The fighter shares its data with the run, so the wound is real there; the next pass of
        // the loop checks that the new round does not carry it over.
        first.set("hp", 1);  // hurt in this round
        flow.finish_round(host, true);
    }
    Dict active = TournamentFlow::active(state);
    EXPECT_EQ(active.get_string("phase"), "result");
    EXPECT_EQ(active.get_int("wins", 0), 3);
    EXPECT_EQ(active.get_dict("rewards").get_int("funds", 0), 300000);
    ASSERT_EQ(host.results.size(), 1u);
    EXPECT_TRUE(host.results[0].success);
    // A team event shows the sect's name alone, while a solo result adds to it, as the checkpoint
    // test checks.
    EXPECT_EQ(host.results[0].player_name, "云岚宗");
}

TEST(SectChallengeFlow, ACardJoinsTheRunAsACopy) {
    FakeChallengeHost host;
    host.battle_host.set_sect_battle_run(Dict{{"cards", Array{Dict{{"id", "first"}}}}});
    Dict card{{"id", "iron_wall"}, {"effects", Array{Dict{{"shield", 20}}}}};
    SectChallengeFlow::add_card_to_run(host, card);
    SectChallengeFlow::add_card_to_run(host, Dict{{"id", "second"}});
    // The caller changes its card at both levels after adding it. A shallow copy would keep the id
    // but show a shield of 99 in the run instead of 20.
    card.get_array("effects").get_dict(0).set("shield", 99);
    card.set("id", "changed");

    Array cards = host.battle_host.sect_battle_run().get_array("cards");
    ASSERT_EQ(cards.size(), 3u) << "appended after what the run held, in order";
    EXPECT_EQ(cards.get_dict(0).get_string("id"), "first");
    EXPECT_EQ(cards.get_dict(1).get_string("id"), "iron_wall");
    EXPECT_EQ(cards.get_dict(1).get_array("effects").get_dict(0).get_int("shield"), 20)
        << "the card's nested records are copied too";
    EXPECT_EQ(cards.get_dict(2).get_string("id"), "second");

    // A run without a card list starts one.
    host.battle_host.set_sect_battle_run(Dict{{"kind", "sect_challenge"}});
    SectChallengeFlow::add_card_to_run(host, Dict{{"id", "only"}});
    EXPECT_EQ(host.battle_host.sect_battle_run().get_array("cards").size(), 1u);
}
