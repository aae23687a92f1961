// The run record: attempts and unlocks, the exploration counts, the saved copy, the start
// that spends an attempt, the settlement and the run start's gates and numbers.

#include <gtest/gtest.h>

#include <optional>

#include <map>
#include <set>

#include "rules/xuhai/xuhai_fake_run_host.h"
#include "shell/game_state_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai_gear/xuhai_live_run.h"

using namespace veltmar;
using namespace veltmar::xuhai;
using veltmar::xuhai::testing::FakeRelics;
using veltmar::xuhai::testing::FakeRunHost;

namespace {

// The start and the commit on a host that saves at once: answered before they return.
StartOutcome started(RunHost& host, Dict& run, const std::string& route) {
    // Stays empty until the callback runs, so a start that had not answered by the time start_map
    // returned fails the expectation below instead of passing as a refusal. The Refused fallback
    // merely lets the test go on after that failure.
    std::optional<StartOutcome> out;
    // The lambda writes to a local through a reference, so it has to run before this helper
    // returns. A host that answered later would need another helper that keeps the result alive.
    start_map(host, run, "formation_01", route_by_id(route),
              [&out](RunHost&, StartOutcome o) { out = o; });
    EXPECT_TRUE(out.has_value());
    return out.value_or(StartOutcome::Refused);
}
// Folds two outcomes into one false: the commit refused at once by its return value, or it went
// ahead and the callback reported that the save failed. Tests that need to tell them apart look at
// host.saves and host.notices.
bool committed(RunHost& host, Dict& run) {
    bool saved = false;
    if (!commit_new_run_and_consume_attempt(host, run, [&saved](RunHost&, bool s) { saved = s; }))
        return false;
    return saved;
}

// ---- attempts

struct GrantCase {
    // attempts and last_year are the state beforehand and target is the year granted through;
    // added is the return value, while after and year_after are what the state must hold
    // afterwards.
    int64_t attempts, last_year, target, added, after, year_after;
};

// Each year passed is worth two attempts and the total stops at five. From 0 attempts with last
// year 2 and target 5, years 3, 4 and 5 give six, cut to 5. From 4 attempts one year gives 4 + 2 =
// 6, cut to 5, so added is 1.
TEST(XuhaiAttempts, YearlyGrantAndClamps) {
    const GrantCase cases[] = {
        {4, 0, 1, 1, 5, 1},  // the cap swallows one
        {5, 0, 1, 0, 5, 1},  // nothing stored up, the year moves on
        {0, 2, 5, 5, 5, 5},  // three years behind: six, capped
        {2, 3, 3, 0, 2, 3},  // the same year adds nothing
        {2, 4, 3, 0, 2, 4},  // an earlier year neither
        {1, 0, 1, 2, 3, 1},
    };
    for (const GrantCase& c : cases) {
        // The calendar year is set to the last granted year, not to the target, so the rows that
        // gain attempts show that the grant follows the year passed in.
        Dict state{{"year", c.last_year},
                   {"xuhai_attempts", c.attempts},
                   {"xuhai_last_attempt_grant_year", c.last_year}};
        // The return value counts attempts that really arrived after the cap, not the years' full
        // worth.
        EXPECT_EQ(shell::grant_xuhai_attempts_through_year(state, c.target), c.added)
            << c.attempts << " " << c.last_year << " " << c.target;
        EXPECT_EQ(state.get_int("xuhai_attempts"), c.after);
        // The grant year moves forward even when the cap left no room, so a full store is not paid
        // for the same year later. It does not move back: last year 4 with target 3 stays 4.
        EXPECT_EQ(state.get_int("xuhai_last_attempt_grant_year"), c.year_after);
    }
}

TEST(XuhaiAttempts, TheTwoFormsOfSeeding) {
    // Stored attempts out of range read clamped in both forms.
    for (auto [stored, read] : {std::pair<int64_t, int64_t>{7, 5}, {-1, 0}, {3, 3}}) {
        Dict a{{"year", 2}, {"xuhai_attempts", stored}};
        // Both forms write into the state they are given, so each gets its own deep copy of the
        // same input.
        Dict b = a.duplicate(true);
        shell::ensure_xuhai_attempt_state(a);
        ensure_attempt_state(b);
        EXPECT_EQ(a.get_int("xuhai_attempts"), read);
        EXPECT_EQ(b.get_int("xuhai_attempts"), read);
        // The input holds neither a cap nor a grant year, so the 5 and the 2 were filled in by
        // ensure_attempt_state, the latter from the state's year.
        EXPECT_EQ(b.get_int("xuhai_attempt_cap"), 5);
        EXPECT_EQ(b.get_int("xuhai_last_attempt_grant_year"), 2) << "a missing year is this one";
    }
    // A grant year ahead of the calendar: the host lowers it, the expedition leaves it.
    Dict host_form{{"year", 3}, {"xuhai_last_attempt_grant_year", 9}};
    // Copied before either form has run; afterwards the lowered grant year would be carried into
    // the second half of the comparison.
    Dict run_form = host_form.duplicate(true);
    shell::ensure_xuhai_attempt_state(host_form);
    ensure_attempt_state(run_form);
    EXPECT_EQ(host_form.get_int("xuhai_last_attempt_grant_year"), 3);
    EXPECT_EQ(run_form.get_int("xuhai_last_attempt_grant_year"), 9);
    // No attempts key at all reads as the new game's two.
    Dict fresh;
    EXPECT_EQ(ensure_attempt_state(fresh).get_int("xuhai_attempts"), 2);
}

// What counts is the higher of the stored record and the host's present realm. Here the record of
// 4 outweighs the living realm of 1, which opens xuanguan but not yet yunxing.
TEST(XuhaiUnlocks, HighestRealmEverReachedOpensRoutes) {
    FakeRunHost host;
    host.g.live.set("xuhai_highest_realm_reached", 4);  // the 化神 of the sect has died
    host.realm = 1;
    Dict unlocks = route_unlocks(host);
    // The result has an entry for locked routes as well: six in all, with yunxing reading false.
    EXPECT_EQ(unlocks.size(), 6u);
    EXPECT_TRUE(unlocks.get_bool("qingming"));
    EXPECT_TRUE(unlocks.get_bool("suiyun"));
    EXPECT_TRUE(unlocks.get_bool("xuanguan"));
    EXPECT_FALSE(unlocks.get_bool("yunxing"));
    // A stronger living member raises the record, which then stays.
    host.realm = 6;
    // Asking is not a pure read: with the realm at 6 this call also writes 6 into the live state.
    // The next question, asked at realm 0, gets its yes from that stored record, so the order of
    // the two calls matters.
    EXPECT_TRUE(route_unlocked(host, route_by_id("jiehuo")));
    host.realm = 0;
    EXPECT_TRUE(route_unlocked(host, route_by_id("jiehuo")));
    EXPECT_EQ(host.g.live.get_int("xuhai_highest_realm_reached"), 6);
    // The realm named in the text depends on the route, so the two messages differ in that word
    // alone.
    EXPECT_EQ(route_unlock_message(route_by_id("suiyun")), "宗门弟子达到过结丹，才可解锁该地图");
    EXPECT_EQ(route_unlock_message(route_by_id("guixu")), "宗门弟子达到过大乘，才可解锁该地图");
    // An unknown route takes its own record's realm; an id-less record is the starter's.
    EXPECT_EQ(route_required_realm(Dict{{"id", "elsewhere"}, {"unlock_realm", 3}}), 3);
    EXPECT_EQ(route_required_realm(Dict()), 0);
}

TEST(XuhaiRouteProgress, CountsAndOlderSaves) {
    Dict old{{"task_metrics", Dict{{"xuhai_explorations", 3}}},
             {"relic_collection", Dict{{"next_run_sequence", 6}}}};
    // A save without per-route counts gives its whole past to qingming. The 5 is the next run
    // sequence 6 less one, not the metric's 3, and other routes start from 0.
    EXPECT_EQ(exploration_count(old, "qingming"), 5);
    EXPECT_EQ(exploration_count(old, "suiyun"), 0);
    // The returned counts write out qingming's inherited 5 even though another route was started.
    // Once a counts dictionary is stored the older numbers are no longer consulted, so leaving it
    // out would lose those runs.
    Dict after = counts_after_start(old, "suiyun");
    EXPECT_EQ(after, (Dict{{"qingming", 5}, {"suiyun", 1}}));
    Dict after_q = counts_after_start(old, "qingming");
    EXPECT_EQ(after_q, (Dict{{"qingming", 6}}));
    // With stored counts a negative number reads as 0, and so does a route that has no entry,
    // qingming included.
    Dict stored{{"xuhai_route_explorations", Dict{{"xuanguan", 2}, {"suiyun", -4}}}};
    EXPECT_EQ(exploration_count(stored, "xuanguan"), 2);
    EXPECT_EQ(exploration_count(stored, "suiyun"), 0);
    EXPECT_EQ(exploration_count(stored, "qingming"), 0);
    EXPECT_EQ(counts_after_start(stored, "xuanguan").get_int("xuanguan"), 3);
    EXPECT_EQ(exploration_count(Dict(), "qingming"), 0);
}

// ---- the saved run

Dict running_run() {
    // A run under way, with keys the snapshot must leave out, such as moving and
    // map_node_positions. One item lies in the hold and one in the safe box, so the settlement
    // tests can tell the two apart by size. The ship's instance id is the string "41", which
    // settling_state matches with the number 41.
    return Dict{
        {"route", route_by_id("qingming")},
        {"formation_id", "formation_01"},
        {"item_detail_source", "xuhai_exploration"},
        {"current", "s1"},
        {"time_remaining", 12},
        {"time_max", 17},
        {"cargo_items", Array{Dict{{"instance_id", "c1"}, {"id", "loot_green_1"}}}},
        {"safe_items", Array{Dict{{"instance_id", "k1"}, {"id", "loot_top_red_2"}}}},
        {"equipment",
         Dict{{"ship", Dict{{"id", "xuhai_ship_green_1"}, {"inventory_instance_id", "41"}}}}},
        {"quality_pity", Dict{{"purple", Dict{{"count", 3}}}}},
        {"moving", true},
        {"map_node_positions", Dict{{"s1", Array{1.0, 2.0}}}}};
}

// The snapshot follows its own key order, not the run's: current stands before the times in
// running_run and after them here. Keys the run lacks are left out, not filled with defaults.
TEST(XuhaiSavedRun, SnapshotCarriesTheHeadAndThePresentKeysInOrder) {
    Dict run = running_run();
    Dict snap = active_run_snapshot(run);
    std::vector<std::string> keys;
    // Collected in iteration order and compared as a vector, so a key in the wrong place fails
    // just as a missing one does.
    for (const auto& [k, v] : snap) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"active", "version", "route_id", "formation_id",
                                              "equipment", "cargo_items", "safe_items", "time_max",
                                              "time_remaining", "current", "quality_pity"}));
    EXPECT_TRUE(snap.get_bool("active"));
    EXPECT_EQ(snap.get_int("version"), 1);
    EXPECT_EQ(snap.get_string("route_id"), "qingming");
    // An empty run still yields a head, with an empty route id.
    EXPECT_EQ(active_run_snapshot(Dict()).get_string("route_id"), "");
}

TEST(XuhaiSavedRun, SaveNeedsARunningRouteAndCopiesDeep) {
    FakeRunHost host;
    Dict run = running_run();
    // The last flag asks for a background checkpoint, which takes the place of the direct save:
    // checkpoints rises and saves stays at 0.
    save_active_run(host, run, true, true);
    EXPECT_EQ(host.checkpoints, 1);
    EXPECT_EQ(host.saves, 0);
    Dict saved = host.g.live.get_dict("xuhai_saved_run");
    EXPECT_EQ(saved.get_int("time_remaining"), 12);
    // The pity counts are written to the top level of the state too, not just into the saved run,
    // so they outlive that run.
    EXPECT_EQ(host.g.live.get_dict("quality_pity"), run.get_dict("quality_pity"));
    // A deep copy: the run changing later leaves the saved copy.
    run.get_array("cargo_items").push_back(Dict{{"instance_id", "c2"}});
    EXPECT_EQ(host.g.live.get_dict("xuhai_saved_run").get_array("cargo_items").size(), 1u);
    // With the default arguments the host saves directly, so this is the first rise of saves.
    save_active_run(host, run);
    EXPECT_EQ(host.saves, 1);
    host.checkpoint_offered = false;
    save_active_run(host, run, true, true);
    EXPECT_EQ(host.saves, 2) << "no background writer: saved at once";
    // With the third argument false the host is not asked to save, so the count stays at 2.
    save_active_run(host, run, false);
    EXPECT_EQ(host.saves, 2);
    // Nothing without a node, with negative time, or after the settlement.
    for (const char* key : {"current", "time_remaining", "relic_settlement_complete"}) {
        // A fresh host and run for every key: the host above already holds a saved run, which
        // would hide a wrongly accepted save.
        FakeRunHost h;
        Dict r = running_run();
        if (std::string(key) == "current") r.set("current", "");
        // The border lies below zero. A run with 0 time left still counts as a saved run in
        // has_saved_run, as the next test shows.
        if (std::string(key) == "time_remaining") r.set("time_remaining", -1);
        if (std::string(key) == "relic_settlement_complete") r.set(key, true);
        save_active_run(h, r);
        EXPECT_EQ(h.saves, 0) << key;
        EXPECT_FALSE(h.g.live.has("xuhai_saved_run")) << key;
    }
}

// The pity counts inside the saved run are carried over to the state before the run is removed;
// otherwise the red count of 9 would vanish with it.
TEST(XuhaiSavedRun, ClearCopiesThePityAndRemovesTheRun) {
    FakeRunHost host;
    host.g.live.set("xuhai_saved_run",
                    Dict{{"active", true}, {"quality_pity", Dict{{"red", Dict{{"count", 9}}}}}});
    clear_saved_run(host);
    EXPECT_FALSE(host.g.live.has("xuhai_saved_run"));
    EXPECT_EQ(host.g.live.get_dict("quality_pity").get_dict("red").get_int("count"), 9);
    EXPECT_EQ(host.saves, 1);
    // Time 0 is accepted as long as the key is there. The two cases after it lack the time and the
    // route id in turn, and each lack alone is enough for a no.
    EXPECT_TRUE(has_saved_run(
        Dict{{"xuhai_saved_run",
              Dict{{"active", true}, {"route_id", "qingming"}, {"time_remaining", 0}}}}));
    EXPECT_FALSE(
        has_saved_run(Dict{{"xuhai_saved_run", Dict{{"active", true}, {"route_id", "qingming"}}}}));
    EXPECT_FALSE(
        has_saved_run(Dict{{"xuhai_saved_run", Dict{{"active", true}, {"time_remaining", 3}}}}));
}

// ---- the new run

Dict prep_state() {
    // The state before a start. The grant year 0 lies behind year 1 on purpose to be seen: a
    // commit that also granted attempts would end at 2 + 2 - 1 = 3 where the test expects 1. The
    // empty route counts are present, which keeps the older-save rule out of play.
    return Dict{{"year", 1},
                {"xuhai_attempts", 2},
                {"xuhai_attempt_cap", 5},
                {"xuhai_last_attempt_grant_year", 0},
                {"xuhai_route_explorations", Dict()},
                {"relic_collection", Dict{{"next_run_sequence", 4}}},
                {"quality_pity", Dict()},
                {"inventory_items", Array()},
                {"xuhai_equipment_loadout", Dict()},
                {"xuhai_support_1_loadout", Dict()},
                {"xuhai_support_2_loadout", Dict()},
                {"xuhai_return_cargo_items", Array()},
                {"xuhai_return_safe_items", Array()}};
}

// The run takes the collection's next number, 4, and the collection moves on to 5.
TEST(XuhaiNewRun, CommitSpendsAnAttemptAndCountsTheRoute) {
    FakeRunHost host;
    FakeRelics relics;
    host.relics = &relics;
    host.g.live = prep_state();
    Dict run = running_run();
    run.set("relic_effects", Dict{{"voyage_time", 1}});
    ASSERT_TRUE(committed(host, run));
    Dict& s = host.g.live;
    EXPECT_EQ(s.get_int("xuhai_attempts"), 1);
    // Starts at 1 although the next run sequence is 4: an empty counts dictionary already counts
    // as stored, so nothing is inherited from the sequence.
    EXPECT_EQ(s.get_dict("xuhai_route_explorations"), (Dict{{"qingming", 1}}));
    EXPECT_EQ(s.get_dict("relic_collection").get_int("next_run_sequence"), 5);
    EXPECT_EQ(run.get_int("route_exploration_index"), 1);
    EXPECT_EQ(run.get_int("run_sequence"), 4);
    EXPECT_TRUE(run.get_bool("relic_attempt_consumed"));
    // The saved copy carries the number, so the run must be numbered before its snapshot is taken.
    EXPECT_EQ(s.get_dict("xuhai_saved_run").get_int("run_sequence"), 4);
    EXPECT_EQ(host.saves, 1);
}

// A commit changes attempts, route counts, relic sequence and saved run together, and a failed
// save has to take back all of them. Comparing the whole state catches a leftover in any key.
TEST(XuhaiNewRun, AFailedSaveLeavesEverythingAsBefore) {
    FakeRunHost host;
    FakeRelics relics;
    host.relics = &relics;
    host.g.live = prep_state();
    host.g.live.set("xuhai_active_equipment", Dict{{"ship", Dict()}});
    host.g.live.set("xuhai_active_supports", Array());
    host.save_ok = false;
    host.failure_reason = "磁盘已满。[S11]";
    Dict before = host.g.live.duplicate(true);
    // The two active gear records are the exception to putting back: they belong to a start that
    // did not happen, so the state must end up without them.
    before.erase("xuhai_active_equipment");
    before.erase("xuhai_active_supports");
    Dict run = running_run();
    ASSERT_FALSE(committed(host, run));
    EXPECT_EQ(host.g.live, before);
    EXPECT_FALSE(run.has("route_exploration_index"));
    // The default of true makes a missing key fail, so the mark must be written as false. The same
    // trick is used below with "ok" and xuhai_equipment_lost.
    EXPECT_FALSE(run.get_bool("relic_attempt_consumed", true));
    // running_run begins in exploration mode, so this value can only come from the failure path,
    // which sends the page back to preparation.
    EXPECT_EQ(run.get_string("item_detail_source"), "xuhai_prep");
    // Asserted, not just expected, because the lines below index the notices.
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].first, "存档失败");
    EXPECT_EQ(host.notices[0].second, "远征未开始，本次未消耗次数。\n磁盘已满。[S11]");
    // Without a reason the player is asked to keep the data; no attempt: refused at once.
    host.failure_reason = "";
    // The same run goes through a second time, so a failed commit must leave it fit for another
    // try.
    committed(host, run);
    EXPECT_EQ(host.notices[1].second,
              "远征未开始，本次未消耗次数。\n请保留游戏数据，并将此提示反馈给开发者。");
    host.g.live.set("xuhai_attempts", 0);
    // Kept to show that the refusal comes before any write: without attempts the save count does
    // not move.
    int saves = host.saves;
    EXPECT_FALSE(committed(host, run));
    EXPECT_EQ(host.saves, saves);
    EXPECT_EQ(host.notices.back().first, "秘境次数不足");
}

TEST(XuhaiNewRun, WithoutTheRelicFeatureTheRunIsUnnumbered) {
    FakeRunHost host;
    host.g.live = prep_state();
    Dict run = running_run();
    // Effects set beforehand must be emptied by the commit, or a host without the feature would
    // still sail with the bonus of 2.
    run.set("relic_effects", Dict{{"voyage_time", 2}});
    ASSERT_TRUE(committed(host, run));
    EXPECT_EQ(run.get_int("run_sequence"), 0);
    EXPECT_EQ(run.get_int("relic_progress_version"), 0);
    EXPECT_TRUE(run.get_dict("relic_effects").empty());
    // No number is taken, so the collection's next sequence stays at 4.
    EXPECT_EQ(host.g.live.get_dict("relic_collection").get_int("next_run_sequence"), 4);
}

// ---- the settlement

Dict settling_state() {
    // Three inventory entries: 41 is the ship and 50 the support, both in use by the run, and 7 is
    // unrelated and must survive any settlement. The inventory ids are numbers while the gear
    // records hold strings, so the settlement has to match across the two types.
    Dict s = prep_state();
    s.set("inventory_items",
          Array{Dict{{"instance_id", 41}, {"definition_id", "xuhai_ship_green_1"}},
                Dict{{"instance_id", 50}, {"definition_id", "xuhai_escape_blue"}},
                Dict{{"instance_id", 7}, {"definition_id", "spirit_grass"}}});
    s.set("xuhai_active_equipment",
          Dict{{"ship", Dict{{"id", "xuhai_ship_green_1"}, {"inventory_instance_id", "41"}}}});
    s.set("xuhai_active_supports",
          Array{Dict{{"id", "xuhai_escape_blue"}, {"inventory_instance_id", "50"}}, Dict()});
    s.set("xuhai_support_1_loadout",
          Dict{{"id", "xuhai_escape_blue"}, {"inventory_instance_id", "50"}});
    s.set("xuhai_saved_run", Dict{{"active", true}});
    // A negative count checks the clamp: one extraction must give 1, not -2.
    s.set("task_metrics", Dict{{"xuhai_extractions", -3}});
    return s;
}

TEST(XuhaiSettlement, ExtractionBringsTheHoldAndTheSafeBoxHome) {
    FakeRunHost host;
    host.g.live = settling_state();
    Dict run = running_run();
    Dict result = settle_expedition(host, run, true);
    ASSERT_TRUE(result.get_bool("ok"));
    EXPECT_FALSE(result.get_bool("duplicate"));
    const Dict& s = host.g.live;
    EXPECT_EQ(s.get_array("xuhai_return_cargo_items").size(), 1u);
    EXPECT_EQ(s.get_array("xuhai_return_safe_items").size(), 1u);
    // One item from the hold and one from the safe box.
    EXPECT_EQ(result.get_dict("storage").get_int("stored"), 2);
    EXPECT_FALSE(s.get_bool("xuhai_equipment_lost", true));
    // The equipment the run carried becomes the loadout again, so the next preparation finds it
    // fitted.
    EXPECT_EQ(s.get_dict("xuhai_equipment_loadout"), run.get_dict("equipment"));
    EXPECT_EQ(s.get_dict("task_metrics").get_int("xuhai_extractions"), 1);
    EXPECT_EQ(s.get_array("inventory_items").size(), 3u);
    for (const char* key : {"xuhai_active_equipment", "xuhai_active_supports", "xuhai_saved_run"})
        EXPECT_FALSE(s.has(key)) << key;
    EXPECT_EQ(s.get_dict("quality_pity"), run.get_dict("quality_pity"));
    // Settled once: the second call stores nothing.
    host.g.live.set("xuhai_return_cargo_items", Array());
    Dict again = settle_expedition(host, run, true);
    EXPECT_TRUE(again.get_bool("ok"));
    EXPECT_TRUE(again.get_bool("duplicate"));
    EXPECT_TRUE(host.g.live.get_array("xuhai_return_cargo_items").empty());
}

// Failure drops the hold and takes the gear out of both places that know it: the loadouts are
// emptied, and 41 and 50 leave the inventory, where only 7 stays.
TEST(XuhaiSettlement, FailureKeepsOnlyTheSafeBoxAndLosesTheGear) {
    FakeRunHost host;
    host.g.live = settling_state();
    Dict run = running_run();
    Dict result = settle_expedition(host, run, false);
    ASSERT_TRUE(result.get_bool("ok"));
    const Dict& s = host.g.live;
    EXPECT_TRUE(s.get_array("xuhai_return_cargo_items").empty());
    EXPECT_EQ(s.get_array("xuhai_return_safe_items").size(), 1u);
    EXPECT_TRUE(s.get_bool("xuhai_equipment_lost"));
    EXPECT_TRUE(s.get_dict("xuhai_equipment_loadout").empty());
    EXPECT_TRUE(s.get_dict("xuhai_support_1_loadout").empty());
    ASSERT_EQ(s.get_array("inventory_items").size(), 1u) << "ship and talisman are lost";
    EXPECT_EQ(s.get_array("inventory_items").get_dict(0).get_int("instance_id"), 7);
}

TEST(XuhaiSettlement, AFailedCommitChangesNothingAndMayBeRetried) {
    FakeRunHost host;
    host.g.live = settling_state();
    host.g.commit_ok = false;
    Dict before = host.g.live.duplicate(true);
    Dict run = running_run();
    Dict result = settle_expedition(host, run, false);
    EXPECT_FALSE(result.get_bool("ok", true));
    EXPECT_EQ(host.g.live, before);
    // A mark left on the run would make the retry below count as a duplicate and store nothing.
    EXPECT_FALSE(run.get_bool("relic_settlement_complete"));
    host.g.commit_ok = true;
    EXPECT_TRUE(settle_expedition(host, run, false).get_bool("ok"));
    // The hand-made commit of a host without the relic commit puts the old state back too.
    struct Plain : FakeRunHost {
        bool offers_relic_commit() override { return false; }
    } plain;
    plain.g.live = settling_state();
    plain.save_ok = false;
    Dict plain_before = plain.g.live.duplicate(true);
    Dict r2 = running_run();
    EXPECT_FALSE(settle_expedition(plain, r2, true).get_bool("ok", true));
    EXPECT_EQ(plain.g.live, plain_before);
}

// A run whose number equals the last settled one is answered as a duplicate and marked as settled,
// even though the run itself carried no mark.
TEST(XuhaiSettlement, ASettledSequenceIsNotSettledAgain) {
    FakeRunHost host;
    FakeRelics relics;
    host.relics = &relics;
    host.g.live = settling_state();
    host.g.live.set("relic_collection", Dict{{"last_settled_run_sequence", 8}});
    Dict run = running_run();
    run.set("run_sequence", 8);
    Dict result = settle_expedition(host, run, true);
    EXPECT_TRUE(result.get_bool("duplicate"));
    EXPECT_TRUE(run.get_bool("relic_settlement_complete"));
    // settle_expedition stops at the duplicate and leaves the saved run in place. Giving the run
    // up, tested below, goes further and removes it.
    EXPECT_TRUE(host.g.live.has("xuhai_saved_run"));
    // A new sequence with a relic aboard: the first relic's introduction.
    FakeRunHost second;
    second.relics = &relics;
    second.g.live = settling_state();
    Dict r2 = running_run();
    // The second state's collection has no settled number yet, so sequence 2 counts as new.
    r2.set("run_sequence", 2);
    Dict done = settle_expedition(second, r2, true);
    EXPECT_TRUE(done.get_bool("intro"));
    EXPECT_TRUE(second.g.live.get_dict("relic_collection").get_bool("intro_seen"));
}

// Giving the saved run up always ends it: the safe box comes home and the gear is lost
// whether or not the relic collection already counts the sequence as settled; only the
// collection's bookkeeping depends on it.
TEST(XuhaiSettlement, AbandonEndsTheRunEvenWhenItsSequenceWasSettled) {
    struct Case {
        int64_t last_settled;
        bool already_marked;    // the run itself carries the settled mark
        int64_t settled_after;  // unchanged when the sequence was settled already
    };
    // The run's number is 8 throughout. Last settled 8 and 9 cover an equal and a later number,
    // which stay as they are; 5 is behind and moves up to 8; the last row adds the mark on the run
    // itself.
    const Case cases[] = {{8, false, 8}, {9, false, 9}, {5, false, 8}, {8, true, 8}};
    for (const Case& c : cases) {
        FakeRunHost host;
        FakeRelics relics;
        host.relics = &relics;
        host.g.live = settling_state();
        host.g.live.set("relic_collection", Dict{{"last_settled_run_sequence", c.last_settled}});
        Dict run = running_run();
        run.set("run_sequence", 8);
        run.set("relic_progress_version", 1);
        run.set("relic_attempt_consumed", true);
        run.set("route_id", "qingming");
        if (c.already_marked) run.set("relic_settlement_complete", true);
        // Counted and not just flagged, so that an answer given twice fails as well as none at
        // all.
        int answers = 0;
        bool saved = false;
        fail_expedition_in_background(host, run, true, [&](RunHost&, bool committed) {
            ++answers;
            saved = committed;
        });
        SCOPED_TRACE(c.last_settled);
        ASSERT_EQ(answers, 1);
        EXPECT_TRUE(saved);
        const Dict& s = host.g.live;
        for (const char* key :
             {"xuhai_saved_run", "xuhai_active_equipment", "xuhai_active_supports"})
            EXPECT_FALSE(s.has(key)) << key;
        EXPECT_TRUE(s.get_bool("xuhai_equipment_lost"));
        EXPECT_TRUE(s.get_dict("xuhai_equipment_loadout").empty());
        EXPECT_TRUE(s.get_array("xuhai_return_cargo_items").empty());
        ASSERT_EQ(s.get_array("xuhai_return_safe_items").size(), 1u);
        // running_run gives the item no return zone, so the value was put on by the settlement.
        EXPECT_EQ(s.get_array("xuhai_return_safe_items").get_dict(0).get_string("return_zone"),
                  "safe");
        ASSERT_EQ(s.get_array("inventory_items").size(), 1u) << "ship and talisman are lost";
        EXPECT_EQ(s.get_dict("relic_collection").get_int("last_settled_run_sequence"),
                  c.settled_after);
        EXPECT_TRUE(run.get_bool("relic_settlement_complete"));
    }
}

// ---- the run start

Dict prep_run() {
    // A run as the preparation page holds it: no node, no time and no shield yet. start_map has to
    // fill these in, and a refused start must leave them absent.
    return Dict{{"route", route_by_id("qingming")},
                {"formation_id", "formation_01"},
                {"item_detail_source", "xuhai_prep"},
                {"equipment", Dict()},
                {"cargo_items", Array()},
                {"safe_items", Array()},
                {"support_1_item", Dict()},
                {"support_2_item", Dict()}};
}

TEST(XuhaiRunStart, TimePoints) {
    Dict ship{{"ship", Dict{{"time_bonus", 3}}}};
    // A negative voyage_time counts as 0: 20 + 3 gives 23, not 21. A positive one is added in
    // full, so the next line gives 20 + 3 + 2 = 25.
    EXPECT_EQ(start_time_points(Dict{{"base_time", 20}}, ship, Dict{{"voyage_time", -2}}), 23);
    EXPECT_EQ(start_time_points(Dict{{"base_time", 20}}, ship, Dict{{"voyage_time", 2}}), 25);
    // A route without a base time falls back to 13. A base time that is there but 0 is taken at
    // its word and then raised to the minimum of 1.
    EXPECT_EQ(start_time_points(Dict(), Dict(), Dict()), 13);
    EXPECT_EQ(start_time_points(Dict{{"base_time", 0}}, Dict(), Dict()), 1);
}

TEST(XuhaiRunStart, GatesInTheirOrderAndARefusalChangesNothing) {
    FakeRunHost host;
    host.g.live = prep_state();
    host.g.live.set("xuhai_attempts", 0);
    // Locked and no attempt: the lock is told first; both after the entry value.
    Dict run = prep_run();
    run.set("route", route_by_id("suiyun"));
    // Both the run and the state are copied, since start_map could touch either before a gate
    // turns it away.
    Dict before_run = run.duplicate(true);
    Dict before_state = host.g.live.duplicate(true);
    EXPECT_EQ(started(host, run, "suiyun"), StartOutcome::Refused);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].first, "未达准入价值");
    EXPECT_EQ(run, before_run);
    EXPECT_EQ(host.g.live, before_state);
    // A safe box beyond its capacity is checked before everything else.
    run.set("safe_items",
            Array{Dict{{"instance_id", "k"}, {"w", 1}, {"h", 1}, {"gx", 3}, {"gy", 3}}});
    started(host, run, "suiyun");
    EXPECT_EQ(host.notices.back().first, "临时容量已到期");
    run.set("safe_items", Array());
    // qingming lets an empty loadout past the entry value, so the missing attempt is what gets
    // told.
    started(host, run, "qingming");
    EXPECT_EQ(host.notices.back().first, "秘境次数不足");
    // With an attempt in hand the refusal of xuanguan can no longer come from the attempts gate.
    host.g.live.set("xuhai_attempts", 1);
    started(host, run, "xuanguan");
    EXPECT_EQ(host.notices.back().second, "未达到该地图准入价值，请整备后再来");
}

TEST(XuhaiRunStart, FillsTheRunCommitsAndCounts) {
    FakeRunHost host;
    host.g.live = prep_state();
    // A negative effect does not shorten the voyage, so remaining and maximum time both begin at
    // 17.
    host.g.relics = Dict{{"voyage_time", -4}};
    Dict run = prep_run();
    ASSERT_EQ(started(host, run, "qingming"), StartOutcome::Started);
    xuhai_gear::LiveRun live(run);
    EXPECT_TRUE(live.in_voyage());
    EXPECT_EQ(live.time_remaining(), 17);
    EXPECT_EQ(live.time_max(), 17);
    EXPECT_EQ(run.get_array("loot_grid_size"), (Array{10, 6}));
    EXPECT_EQ(run.get_array("boss_nodes"), (Array{"bs1", "bl1"}));
    EXPECT_EQ(run.get_int("route_exploration_index"), 1);
    // Even without any gear the shield has a maximum of at least 1, and it starts full.
    EXPECT_GE(run.get_int("shield_max_value"), 1);
    EXPECT_DOUBLE_EQ(run.get_float("shield_percent"), 1.0);
    // The start node is drawn at random, so either of the two start points is right.
    std::string start = live.current();
    EXPECT_TRUE(start == "s1" || start == "s2") << start;
    // Every node gets its entry at the start, not when it is first visited.
    EXPECT_EQ(run.get_dict("node_loot_actions").size(),
              route_by_id("qingming").get_array("nodes").size());
    EXPECT_EQ(host.g.live.get_int("xuhai_attempts"), 1);
    // The key must be present although the equipment is empty.
    EXPECT_TRUE(host.g.live.has("xuhai_active_equipment"));
    EXPECT_TRUE(host.g.live.get_dict("xuhai_saved_run").get_bool("active"));
    EXPECT_EQ(host.time_resumed, 1);
    ASSERT_EQ(host.metrics.size(), 1u);
    EXPECT_EQ(host.metrics[0].first, "xuhai_explorations");
    EXPECT_EQ(host.g.live.get_dict("task_metrics").get_int("xuhai_explorations"), 1)
        << "counted in the state the start's save writes";
    // A failed save: the page stays in its preparation mode, the start uncounted.
    FakeRunHost failing;
    failing.g.live = prep_state();
    failing.save_ok = false;
    Dict r2 = prep_run();
    // CommitFailed, not Refused: the gates were passed and the save was what failed.
    EXPECT_EQ(started(failing, r2, "qingming"), StartOutcome::CommitFailed);
    EXPECT_EQ(r2.get_string("item_detail_source"), "xuhai_prep");
    EXPECT_EQ(failing.g.live.get_int("xuhai_attempts"), 2);
    EXPECT_FALSE(failing.g.live.has("xuhai_active_equipment"));
    EXPECT_EQ(failing.g.live.get_dict("task_metrics").get_int("xuhai_explorations", 0), 0);
}

// The fixed seed makes the draws repeatable. 3000 draws over three points give 1000 each with a
// standard deviation of about 26, so the margin of 120 leaves plenty of room for chance while
// still catching a skewed draw.
TEST(XuhaiRunStart, StartPointsDrawnEvenlyAndContainersFromTheirPools) {
    Dict route = route_by_id("suiyun");  // three start points
    SeededRandom rng(11);
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i) ++seen[random_spawn_id(route, rng)];
    // A point that was not drawn would be missing from the map and so skipped by the loop below;
    // the size check is what catches it.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [id, n] : seen) EXPECT_NEAR(n, 1000, 120) << id;
    EXPECT_EQ(random_spawn_id(Dict(), rng), "");
    // The border belongs to the higher count: 0.39 gives one container, 0.4 already two, and 0.8
    // gives three.
    EXPECT_EQ(container_count_for_roll(0.39), 1);
    EXPECT_EQ(container_count_for_roll(0.4), 2);
    EXPECT_EQ(container_count_for_roll(0.8), 3);
    Dict actions = roll_node_loot_actions(route, rng);
    for (const Value& v : route.get_array("nodes")) {
        Dict node = v.as_dict();
        Array picked = actions.get_array(node.get_string("id"));
        ASSERT_GE(picked.size(), 1u);
        ASSERT_LE(picked.size(), 3u);
        // The allowed names are the node's own actions, one extra for extraction nodes, and the
        // generic content for the node's visual quality. Entry 0 of a generic option is left out;
        // entries 1 and 2 are the names that may be picked.
        std::set<std::string> pool;
        for (const Value& a : node.get_array("loot_actions")) pool.insert(a.str());
        if (node.get_string("t") == "extract") pool.insert("搜刮航标");
        for (const auto& option : generic_node_content(node_visual_quality(node))) {
            pool.insert(option[1]);
            pool.insert(option[2]);
        }
        std::set<std::string> unique;
        for (const Value& a : picked) {
            EXPECT_TRUE(pool.count(a.str())) << node.get_string("id") << " " << a.str();
            unique.insert(a.str());
        }
        // No action may be picked twice on one node; a repeat would make the set smaller than the
        // list.
        EXPECT_EQ(unique.size(), picked.size());
    }
}

}  // namespace
