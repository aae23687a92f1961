// The host's one roster, its world clock and the founding of a sect.

#include <gtest/gtest.h>

#include "people/recruit_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell_test_support.h"
#include "tasks/feature_unlock_rules.h"

namespace veltmar::shell {
namespace {

// gtest builds a new fixture object for every test, so each one starts with its own Host, a start
// state and a rolled leader, and nothing a test changes reaches the next.
class HostRulesTest : public ::testing::Test {
  protected:
    HostRulesTest() {
        host.roster.state = fresh_start_state();
        // The seed goes in before the leader is rolled, so a roll that draws from this generator
        // comes out the same on every run.
        host.rng.seed(11);
        roll_host_leader(host);
    }
    Host host;
};

TEST_F(HostRulesTest, PersistenceSectAndPeopleSeeTheSameRecords) {
    // The baseline for the checks below: one record wrapped twice still counts as the same record.
    // They wrap both sides too, so they rest on this.
    EXPECT_TRUE(same(Value(host.roster.leader), Value(host.roster.leader)));
    EXPECT_TRUE(same(Value(host.people_host.leader()), Value(host.roster.leader)));
    EXPECT_TRUE(same(Value(host.sect_host.roster().state), Value(host.roster.state)));
    Dict recruit = people::generate_recruit_candidate(&host.people_host);
    recruit.set("registry_no", 2);
    host.roster.members.push_back(Value(recruit));
    Array roster = sect::get_roster(host.roster);
    ASSERT_EQ(roster.size(), 2u);
    EXPECT_TRUE(same(roster[1], Value(recruit)));
    // A new state record assigned to the host is the one the rules see.
    host.roster.state = Dict{{"year", 3}};
    EXPECT_EQ(host.sect_host.roster().state.get_int("year", 0), 3);
    Dict payload = game_save_payload(host, false);
    EXPECT_TRUE(same(payload.get("leader"), Value(host.roster.leader)));
}

// A month lasts 10 s and one call turns at most one month: 25 s leaves 15 on the timer, a call
// with no time turns the next month and leaves 5, and the third finds too little and returns
// false.
TEST_F(HostRulesTest, LongFrameAdvancesOneMonthAndKeepsTheRest) {
    host.screen_mode = ScreenMode::MAIN;
    EXPECT_TRUE(advance_world_clock(host, 25.0));
    EXPECT_EQ(host.roster.state.get_int("month", 0), 2);
    EXPECT_DOUBLE_EQ(host.month_timer, 15.0);
    EXPECT_TRUE(advance_world_clock(host, 0.0));
    EXPECT_EQ(host.roster.state.get_int("month", 0), 3);
    EXPECT_FALSE(advance_world_clock(host, 0.0));
    // Five of the month's ten seconds are half of 30 days, so 15 days have passed and day 16 is
    // reached.
    EXPECT_EQ(host.roster.state.get_int("day", 0), 16);  // 5 s into the month
}

TEST_F(HostRulesTest, PausesStopTheClock) {
    struct Case {
        bool user, flight;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        host.user_time_paused = c.user;
        host.reward_flight_active = c.flight;
        sync_time_pause_state(host);
        const double before = host.month_timer;
        EXPECT_FALSE(advance_world_clock(host, 30.0));
        // 30 s would be three months, yet the timer keeps its exact value: paused time is dropped
        // and not saved up for the end of the pause.
        EXPECT_EQ(host.month_timer, before);
    }
    host.user_time_paused = host.reward_flight_active = false;
    sync_time_pause_state(host);
    EXPECT_TRUE(advance_world_clock(host, 10.0));
}

TEST_F(HostRulesTest, YearTurnGrantsExpeditionAttempts) {
    host.roster.state.set("month", 12);
    // Every feature met, so none due holds the calendar.
    host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
    host.roster.state.set("xuhai_attempts", 0);
    // With the last grant recorded for year 0, the turn from month 12 into year 1 is a new year
    // and raises the attempts from 0 to 2.
    host.roster.state.set("xuhai_last_attempt_grant_year", 0);
    ASSERT_TRUE(advance_world_clock(host, 10.0));
    EXPECT_EQ(host.roster.state.get_int("year", 0), 1);
    EXPECT_EQ(host.roster.state.get_int("xuhai_attempts", 0), 2);
}

// Funds, members, timer and pause first get leftovers of an earlier game, so a founding that
// skipped one of them would show. The leader is kept, and its starting_reputation and martial_exp
// become figures of the new state.
TEST_F(HostRulesTest, FoundingASectStartsAFreshGame) {
    host.roster.state.set("funds", 5);
    host.roster.members.push_back(Value(Dict{{"registry_no", 9}}));
    host.month_timer = 7.0;
    host.user_time_paused = true;
    host.roster.leader.set("starting_reputation", 12);
    host.roster.leader.set("martial_exp", 34);
    found_sect(host, "青云仙宗", 1700000000);
    const Dict& s = host.roster.state;
    EXPECT_EQ(s.get_string("sect_name"), "青云仙宗");
    EXPECT_EQ(s.get_int("funds", 0), 100000);
    EXPECT_EQ(s.get_int("reputation", 0), 12);
    EXPECT_EQ(s.get_int("martial_exp", 0), 34);
    EXPECT_EQ(s.get_int("last_offline_reward_unix", 0), 1700000000);
    EXPECT_EQ(s.get_int("sign_in_last_claim_day", 0), -1);
    EXPECT_TRUE(s.get_bool("tutorial_spotlight_v1", false));
    EXPECT_EQ(s.get_dict("facilities").size(), 40u);
    EXPECT_EQ(s.get_dict("warehouse").get_int("gate_camp", 0), 1);
    EXPECT_EQ(s.get_dict("spirit_products").size(), 3u);
    EXPECT_TRUE(s.get_dict("task_metrics").has("months"));
    EXPECT_TRUE(host.roster.members.empty());
    EXPECT_EQ(host.month_timer, 0.0);
    EXPECT_FALSE(host.user_time_paused);
    Array log = host.roster.leader.get_array("experiences");
    ASSERT_EQ(log.size(), 1u);
    Dict entry = log[0].as_dict();
    EXPECT_EQ(entry.get_string("desc"), "0年1月加入青云仙宗宗门");
    EXPECT_EQ(entry.get_string("tier_name"), "宗门");
    EXPECT_EQ(entry.get_string("color"), "#4aa3ff");
    // The default table itself is never touched.
    EXPECT_EQ(start_state().get_string("sect_name"), "无名宗门");
}

TEST_F(HostRulesTest, LoadLaysTheSaveOverTheStartStateWithTheHooks) {
    testing::TempDir dir;
    host.persistence.protected_save =
        std::make_unique<AuthenticatedSave>(platform::real_file_system());
    host.save_path = dir.file("autosave.dat");
    found_sect(host, "玄霜玄门", 1);
    // 9 is above the cap of 5, and the erased market_level leaves a gap in the save. Loading has
    // to lower the one and fill the other from the start state.
    host.roster.state.set("xuhai_attempts", 9);
    host.roster.state.erase("market_level");
    ASSERT_TRUE(save_game(host));

    Host other;
    other.persistence.protected_save =
        std::make_unique<AuthenticatedSave>(platform::real_file_system());
    other.save_path = host.save_path;
    ASSERT_TRUE(load_game(other));
    EXPECT_EQ(other.roster.state.get_string("sect_name"), "玄霜玄门");
    EXPECT_EQ(other.roster.state.get_int("market_level", 0), 1);    // default laid under
    EXPECT_EQ(other.roster.state.get_int("xuhai_attempts", 0), 5);  // clamped
    EXPECT_EQ(other.roster.leader.get_string("name"), host.roster.leader.get_string("name"));
    EXPECT_TRUE(same(Value(other.roster.leader), Value(other.roster.leader)));
}

// The month's checkpoint copies every person the month changed: it starts after the month's
// frame, its copy made over the frames after.
TEST_F(HostRulesTest, TheMonthsCheckpointStartsAfterItsFrame) {
    testing::TempDir dir;
    host.persistence.protected_save =
        std::make_unique<AuthenticatedSave>(platform::real_file_system());
    host.save_path = dir.file("autosave.dat");
    host.screen_mode = ScreenMode::MAIN;
    found_sect(host, "玄霜玄门", 1);
    host.autosave_ready = true;
    // Set after found_sect, which puts the timer back to 0. With 0.005 s missing, one frame of
    // about 0.0167 s turns the month and leaves about 0.0117 s.
    host.month_timer = GAME_SECONDS_PER_MONTH - 0.005;
    ASSERT_TRUE(advance_world_clock(host, 1.0 / 60));
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_TRUE(host.persistence.gameplay_checkpoint_pending);
    // These frames pass no time, so the month stays put while the monitor gets its turns to start
    // the worker. The limit of 100 keeps a checkpoint that does not start from hanging the test.
    for (int i = 0; i < 100 && !autosave_worker_running(host); ++i)
        monitor_gameplay_autosave(host, 0.0);
    ASSERT_TRUE(autosave_worker_running(host));
    // Finishing comes before the read, because a worker still under way may not have its file in
    // place yet.
    finish_gameplay_autosave(host, true);
    AuthenticatedSave reader(platform::real_file_system());
    EXPECT_EQ(reader.read_save(host.save_path).get_dict("state").get_int("month", 0), 2);
}

// The autosave of the frame the month turns stores the timer after the advance: quick
// restarts at a month boundary never replay the month.
TEST_F(HostRulesTest, TenRestartsAtAMonthBoundaryKeepTheMonth) {
    testing::TempDir dir;
    // Every host here is given the same path, so each restart loads what the run before it saved.
    auto attach = [&](Host& h) {
        h.persistence.protected_save =
            std::make_unique<AuthenticatedSave>(platform::real_file_system());
        h.save_path = dir.file("autosave.dat");
        h.screen_mode = ScreenMode::MAIN;
    };
    attach(host);
    found_sect(host, "玄霜玄门", 1);
    host.autosave_ready = true;
    host.month_timer = GAME_SECONDS_PER_MONTH - 0.005;
    ASSERT_TRUE(advance_world_clock(host, 1.0 / 60));
    finish_gameplay_autosave(host, true);
    ASSERT_EQ(host.roster.state.get_int("month", 0), 2);
    for (int restart = 0; restart < 10; ++restart) {
        Host next;
        attach(next);
        ASSERT_TRUE(load_game(next)) << restart;
        // A timer stored before the advance would be about 9.995 here, and the next frame would
        // turn the month again. Ten frames of 1/60 s add only about 0.17 s to the 0.0117 s left
        // over, so month 2 holds through the whole loop.
        EXPECT_LT(next.month_timer, 1.0) << restart;
        next.autosave_ready = true;
        advance_world_clock(next, 1.0 / 60);  // one frame of play, then the quit save
        ASSERT_TRUE(save_game(next)) << save_failure_reason(next);
        EXPECT_EQ(next.roster.state.get_int("month", 0), 2) << "restart " << restart;
    }
}

}  // namespace
}  // namespace veltmar::shell
