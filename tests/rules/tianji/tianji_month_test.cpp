// One month of the world: an actor's gates, the top step, death and succession, the sects'
// reserve events and distributions, the worker's copies and its abandonment; then the
// boards, settlements, claims and the experience tally.

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

#include "core/record_io.h"
#include "tianji/tianji_reserve_rules.h"
#include "tianji/tianji_system_rules.h"
#include "tianji_test_host.h"

namespace veltmar::tianji {
namespace {

using testing::TianjiTestHost;

struct World {
    // Members are built in the order they are declared, so the host is complete before the system
    // is given its address.
    TianjiTestHost host;
    TianjiSystem system{&host};
    explicit World(int64_t seed = 808) {
        system.begin_world_creation(seed, 0, 0);
        while (!system.step_world_creation(1'000'000)) {
        }
        system.publish_created_world();
    }
    // Dict and Array are handles on shared data: a set through the returned value changes the live
    // world. An adopted month brings a new actors list, so a list taken before it keeps showing
    // the old month and has to be fetched again.
    Dict world() { return host.state().get_dict("tianji"); }
    Dict actor(size_t i) { return world().get_array("actors").get_dict(static_cast<int64_t>(i)); }
    void run_to(int64_t month) {
        // The calendar has to move first. step_monthly_update does nothing while the world stands
        // at the host's month, so without this the loop below would never end.
        host.set_month(month);
        while (world().get_int("month") < month) system.step_monthly_update(2000);
    }
};

// An actor standing on `step` with `progress`, in a long phase of factor 1, young.
Dict actor_at(World& w, int step, int64_t progress) {
    // A deep copy, so the tests can advance this actor without touching the live world. The far
    // phase_end and the age of 240 months keep a phase change or a death out of the way, wait -1
    // means no gate is being waited at, and the emptied events show what the advance itself
    // records.
    Dict a = w.actor(200).duplicate(true);
    a.set("step", step);
    a.set("progress", progress);
    a.set("wait", -1);
    a.set("factor", 1.0);
    a.set("phase_end", 100000);
    a.set("age_months", 240);
    a.set("events", Array());
    return a;
}

TEST(TianjiMonth, AGateHoldsTwoToTwelveMonthsThenTheStepPasses) {
    World w;
    const Calendar& cal = w.system.curve();
    Dict a = actor_at(w, 18, cal[18].required);
    // The progress is already exactly what step 18 requires, so this first call does not pass the
    // step but starts the wait at the gate.
    w.system.advance_actor(a, 10);
    EXPECT_EQ(a.get_int("step"), 18);
    const int64_t wait = a.get_int("wait");
    EXPECT_GE(wait, 2);
    EXPECT_LE(wait, 12);
    // Counting goes on from month 10, the month the wait began. A wait of 5 would have to end in
    // month 15; the limit of 40 in the loop makes a gate that never opens fail the test instead of
    // hanging it.
    int64_t month = 10;
    while (a.get_int("step") == 18 && month < 40) w.system.advance_actor(a, ++month);
    EXPECT_EQ(a.get_int("step"), 19);
    EXPECT_EQ(month - 10, wait);
    EXPECT_EQ(a.get_int("wait"), -1);
    const Array events = a.get_array("events");
    EXPECT_EQ(events.get_array(static_cast<int64_t>(events.size()) - 1).get_string(1), "突破");

    // 19 to 20 is no gate and records nothing.
    Dict b = actor_at(w, 19, cal[19].required);
    w.system.advance_actor(b, 50);
    EXPECT_EQ(b.get_int("step"), 20);
    EXPECT_TRUE(b.get_array("events").empty());

    // The top step is never left; its progress stays below the required.
    Dict top = actor_at(w, 218, cal[218].required * 3);
    // Three times the required experience and twenty more months would carry an actor over any
    // ordinary step, which shows that the surplus is cut here and not kept.
    for (int64_t m = 60; m < 80; ++m) w.system.advance_actor(top, m);
    EXPECT_EQ(top.get_int("step"), 218);
    EXPECT_LT(top.get_int("progress"), cal[218].required);
}

TEST(TianjiMonth, ADyingActorIsSucceededInItsPlace) {
    World w;
    w.run_to(1);
    // Fetched after month 1 was adopted: a list from before it would be the old one, and the age
    // set below would not reach the actor that month 2 copies.
    Array actors = w.world().get_array("actors");
    Dict old = actors.get_dict(40);
    const std::string id = old.get_string("id");
    // 1200 months, a hundred years, past its lifespan, so that the death falls in the very next
    // month.
    old.set("age_months", old.get_int("lifespan_months") + 1200);
    w.run_to(2);
    const Dict next = w.world().get_array("actors").get_dict(40);
    // The old handle still shows the dead actor, since the month worked on a copy, so it can serve
    // as the reference for the successor's sect, slot and generation.
    EXPECT_EQ(next.get_int("generation"), old.get_int("generation") + 1);
    EXPECT_EQ(next.get_int("sect"), old.get_int("sect"));
    EXPECT_EQ(next.get_int("slot"), old.get_int("slot"));
    // The id is sect:slot:generation, so a successor to 1:3:0 would be 1:3:1. Sect and slot stay,
    // and the last number alone tells the two holders apart.
    EXPECT_EQ(next.get_string("id"), std::to_string(old.get_int("sect")) + ":" +
                                         std::to_string(old.get_int("slot")) + ":" +
                                         std::to_string(old.get_int("generation") + 1));
    EXPECT_EQ(next.get_int("foundation_month"), 2);
    EXPECT_NE(next.get_string("id"), id);
}

TEST(TianjiMonth, SectEventsRespectTheCeilingAndTheEmptyReserve) {
    World w;
    Dict sects0 = w.world().get_array("sects").get_dict(0);
    Dict reserves = w.world().get_dict("reserves");
    // Reserves are keyed by the sect's icon as text, and the first sect has icon 1. This is the
    // live bucket, which advance_sect changes although the sect passed to it is a copy.
    Dict bucket = reserves.get_dict("1");
    int grew = 0, shrank = 0;
    // Full to the ceiling: never grows.
    const int64_t population = w.system.sect_population(sects0);
    for (int64_t m = 0; m < 3000; m += 7) {
        // The ceiling is a tenth above the population but at least 4 above it: 30 gives 34, 80
        // gives 88. It is set anew in each round, because an event of the round before may have
        // lowered the count.
        bucket.set("count", population + std::max<int64_t>(4, population / 10));
        Dict s = sects0.duplicate(true);
        // Makes an event due in whatever month is tried. The months go up by 7 to give some four
        // hundred different rolls, enough to meet both kinds of event.
        s.set("next_event", 0);
        const int64_t before = bucket.get_int("count");
        if (w.system.advance_sect(s, m)) (bucket.get_int("count") > before ? grew : shrank)++;
    }
    EXPECT_EQ(grew, 0);
    EXPECT_GT(shrank, 0);
    // Empty: never shrinks.
    grew = shrank = 0;
    for (int64_t m = 0; m < 3000; m += 7) {
        bucket.set("count", 0);
        Dict s = sects0.duplicate(true);
        s.set("next_event", 0);
        // An event that reports a change but leaves the count at 0 is counted as shrank, so the
        // check below rules that out too.
        if (w.system.advance_sect(s, m)) (bucket.get_int("count") > 0 ? grew : shrank)++;
    }
    EXPECT_EQ(shrank, 0);
    EXPECT_GT(grew, 0);
    // Before its event month nothing happens; after one the next falls 24 to 84 months on.
    Dict s = sects0.duplicate(true);
    s.set("next_event", 500);
    EXPECT_FALSE(w.system.advance_sect(s, 499));
    w.system.advance_sect(s, 500);
    // 500 + 24 = 524 and 500 + 84 = 584, both ends included.
    EXPECT_GE(s.get_int("next_event"), 524);
    EXPECT_LE(s.get_int("next_event"), 584);
}

TEST(TianjiMonth, TheWorkerCopiesAndTheLiveRecordStaysUntilAdoption) {
    World w;
    const Dict before = w.world();
    // Kept as text because before is a handle on the live world: comparing the lists themselves
    // would compare the record with itself.
    const std::string text = to_json(Value(before.get_array("actors")));
    // Nothing happens while the world is current.
    w.system.step_monthly_update(2000);
    EXPECT_FALSE(w.system.month_in_progress());
    w.host.set_month(1);
    // A single call with this budget begins the month but does not finish it, which leaves the
    // half-done state the next checks need.
    w.system.step_monthly_update(2000);
    ASSERT_TRUE(w.system.month_in_progress());
    EXPECT_EQ(to_json(Value(w.world().get_array("actors"))), text);
    EXPECT_EQ(w.world().get_int("month"), 0);
    // Another world loaded meanwhile: the half month is dropped and begun afresh.
    Dict other = before.duplicate(true);
    w.host.state().set("tianji", other);
    w.system.step_monthly_update(2000);
    EXPECT_TRUE(w.system.month_in_progress());
    while (w.world().get_int("month") < 1) w.system.step_monthly_update(2000);
    // Adoption writes the month into the record that is in the state, so the world stays the same
    // Dict while its actors list is a new one.
    EXPECT_TRUE(w.world().same(other));
    EXPECT_FALSE(w.world().get_array("actors").same(before.get_array("actors")));
    // The record the world was copied from kept its actors as they were.
    EXPECT_EQ(to_json(Value(before.get_array("actors"))), text);
}

TEST(TianjiMonth, DistributionsRunInTheFirstMonthOfAYear) {
    World w;
    w.run_to(11);
    // Month 11 is the twelfth month of year 0 and month 12 the first of year 1, so the reserves
    // still carry the distribution of month 0 here.
    EXPECT_EQ(w.world().get_dict("reserves").get_dict("5").get_int("distribution_month"), 0);
    w.run_to(12);
    for (const auto& [icon, bucket] : w.world().get_dict("reserves"))
        EXPECT_EQ(bucket.as_dict().get_int("distribution_month"), 12) << icon;
}

TEST(TianjiMonth, ReservePowerAndItsCurve) {
    World w;
    // Index 23 is the sect of icon 24, as icons count from 1.
    Dict sect = w.world().get_array("sects").get_dict(23);  // a great sect of group 0
    ASSERT_EQ(sect.get_int("group"), 0);
    // Month 0: the curve's first point times the training and the first drift.
    const double training = 0.85 + static_cast<double>(w.system.roll(
                                       std::to_string(sect.get_int("icon")), "sect_training")) /
                                       100.0;
    const double drift =
        0.94 +
        static_cast<double>(w.system.roll(sect.get_string("id"), "reserve_phase", 0)) / 100.0;
    EXPECT_NEAR(reserve_unit_power(w.system, sect, 0), 4069 * std::pow(training, 0.6) * drift,
                1e-6);
    EXPECT_DOUBLE_EQ(reserve_strength_multiplier(4, 0), 1.75);
    EXPECT_DOUBLE_EQ(reserve_strength_multiplier(4, 3600), 6.5);
    // Past 2000 years the curve holds; the training exponent stops at 1.4.
    const double late = reserve_unit_power(w.system, sect, 24000 * 12);
    EXPECT_GT(late, 534276 * std::pow(0.85, 1.4) * 0.93);
    EXPECT_LT(late, 534276 * std::pow(1.15, 1.4) * 1.07);
    // No bucket, no power; an empty anchored bucket grows by count x unit power.
    Dict lone{{"id", "x"}, {"icon", 77}, {"group", 4}};
    EXPECT_EQ(reserve_power(w.system, lone, 0), 0);
    Dict empty = w.world().get_array("sects").get_dict(0).duplicate(true);
    initialize_reserve(w.system, empty, 0, 0);
    EXPECT_EQ(reserve_base_power(w.system, empty, 0), 0);
    w.world().get_dict("reserves").get_dict("1").set("count", 2);
    // The count was set by hand, so the realms have to be drawn again to match it; their entries
    // must add up to the count of 2.
    update_reserve_distribution(w.system, empty, 0);
    const Array realms = w.world().get_dict("reserves").get_dict("1").get_array("realms");
    int64_t sum = 0;
    for (const Value& v : realms) sum += v.as_int();
    EXPECT_EQ(sum, 2);
    EXPECT_GT(reserve_base_power(w.system, empty, 0), 0);
}

TEST(TianjiBoards, OrderTiesAndTheTopList) {
    Dict ten{{"id", "own:10"}, {"value", 5}};
    Dict nine{{"id", "own:9"}, {"value", 5}};
    // Equal values, and neither entry has progress or gain, so the ids decide, compared as text:
    // own:10 comes before own:9 because 1 sorts before 9. The ids starting with 3 and - come
    // before own for the same reason.
    EXPECT_TRUE(TianjiSystem::rank_precedes(ten, nine));
    EXPECT_TRUE(TianjiSystem::rank_precedes(Dict{{"id", "3:0:0"}, {"value", 5}}, nine));
    EXPECT_TRUE(TianjiSystem::rank_precedes(Dict{{"id", "-1:0:0"}, {"value", 5}}, nine));
    EXPECT_TRUE(
        TianjiSystem::rank_precedes(Dict{{"id", "z"}, {"value", 5}, {"progress", 0.5}}, nine));
    // Progress above, and gain here, count before the id: z would lose to own:9 by its text alone.
    EXPECT_TRUE(TianjiSystem::rank_precedes(Dict{{"id", "z"}, {"value", 5}, {"gain", 1}}, nine));
    EXPECT_FALSE(TianjiSystem::rank_precedes(Dict{{"id", "a"}, {"value", 4}}, nine));
    Array top;
    for (int v : {3, 9, 1, 9, 7, 5, 8})
        TianjiSystem::add_rank_candidate(
            top, Dict{{"id", "e" + std::to_string(v) + std::to_string(top.size())}, {"value", v}},
            4);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top.get_dict(0).get_int("value"), 9);
    EXPECT_EQ(top.get_dict(1).get_int("value"), 9);
    EXPECT_EQ(top.get_dict(2).get_int("value"), 8);
    EXPECT_EQ(top.get_dict(3).get_int("value"), 7);
    Array unsorted;
    // A limit of 0 means neither sorting nor cutting: the entries stay as they were added, the
    // smaller value first.
    TianjiSystem::add_rank_candidate(unsorted, Dict{{"value", 1}}, 0);
    TianjiSystem::add_rank_candidate(unsorted, Dict{{"value", 2}}, 0);
    EXPECT_EQ(unsorted.get_dict(1).get_int("value"), 2);
}

TEST(TianjiBoards, TheWorldBoardsAndTheInternalOnes) {
    World w;
    // The limit 0 asks for the uncut board; without it the boards stop at 30 entries.
    const Array sects = w.system.world("sect", 0);
    EXPECT_EQ(sects.size(), 50u);  // the player's sect and the 49 before the cut
    bool player = false;
    for (const Value& v : sects) player = player || v.as_dict().get_string("id") == "player";
    EXPECT_TRUE(player);
    EXPECT_EQ(w.system.world("sect").size(), 30u);
    const Array people = w.system.world("person");
    ASSERT_EQ(people.size(), 30u);
    for (size_t i = 1; i < people.size(); ++i)
        EXPECT_GE(people.get_dict(static_cast<int64_t>(i) - 1).get_int("value"),
                  people.get_dict(static_cast<int64_t>(i)).get_int("value"));
    EXPECT_EQ(people.get_dict(0).get_int("rank"), 1);
    // Free cultivators add to no sect: the totals are the reserves and the members.
    int64_t total24 = reserve_power(w.system, w.world().get_array("sects").get_dict(23), 0);
    for (const Value& v : w.world().get_array("actors"))
        if (v.as_dict().get_int("sect") == 24) total24 += v.as_dict().get_int("power");
    for (const Value& v : sects)
        if (v.as_dict().get_int("sect") == 24) {
            EXPECT_EQ(v.as_dict().get_int("value"), total24);
        }
    // The internal boards hold every own person.
    for (int b = 0; b < 5; ++b) {
        const Array own = w.system.internal(b);
        // The host's roster holds the leader alone, with registry number 1, hence one entry with
        // the id own:1.
        ASSERT_EQ(own.size(), 1u) << b;
        EXPECT_EQ(own.get_dict(0).get_string("id"), "own:1");
        EXPECT_TRUE(own.get_dict(0).get_bool("own"));
    }
    // The snapshots stay within one world month and move on with it.
    const Array snap = w.system.monthly_world("person");
    // The same object comes back, not an equal one, so the board is not built a second time within
    // the month.
    EXPECT_TRUE(w.system.monthly_world("person").same(snap));
    w.run_to(1);
    EXPECT_FALSE(w.system.monthly_world("person").same(snap));
    // Free cultivators, -1, and the player's own sect, 0, have no grade of their own and answer 0.
    EXPECT_EQ(w.system.sect_grade(-1), 0);
    EXPECT_EQ(w.system.sect_grade(0), 0);
    EXPECT_GE(w.system.sect_grade(24), 7);
}

// The own sect's powers read ahead a person at a time are what the month's internal board
// then takes, without reading any again; the next month reads them afresh.
TEST(TianjiBoards, OwnPowersWarmedAPersonAtATimeAreWhatTheMonthsBoardReads) {
    struct CountingHost : TianjiTestHost {
        int reads = 0;
        int64_t own_battle_power(const Dict& person) override {
            ++reads;
            return TianjiTestHost::own_battle_power(person);
        }
    } host;
    host.game.roster.members = Array{Value(Dict{{"registry_no", 2}, {"name", "苏青"}}),
                                     Value(Dict{{"registry_no", 3}, {"name", "林远"}}),
                                     Value(Dict{{"registry_no", 4}, {"name", "沈婉"}})};
    TianjiSystem system{&host};
    system.begin_world_creation(808, 0, 0);
    while (!system.step_world_creation(1'000'000)) {
    }
    system.publish_created_world();
    // Read straight from the host as the reference, before the counter is set back, so that its
    // own readings do not count below.
    const Array expected = system.internal(0);
    const Array own = system.own_people();
    ASSERT_EQ(own.size(), 4u);
    host.reads = 0;
    // The caller keeps the place in the list; warm_own_powers moves it on and answers true once
    // the last person is done. Three calls answer false and the fourth true, hence calls + 1.
    size_t next = 0;
    int calls = 0;
    while (!system.warm_own_powers(own, next, 0)) ++calls;
    EXPECT_EQ(calls + 1, 4);  // a spent budget still takes one person
    EXPECT_EQ(host.reads, 4);
    const Array board = system.monthly_internal(0);
    EXPECT_EQ(host.reads, 4);
    ASSERT_EQ(board.size(), expected.size());
    for (size_t i = 0; i < board.size(); ++i) {
        const auto at = static_cast<int64_t>(i);
        EXPECT_EQ(board.get_dict(at).get_string("id"), expected.get_dict(at).get_string("id"));
        EXPECT_EQ(board.get_dict(at).get_int("value"), expected.get_dict(at).get_int("value"));
    }
    host.set_month(1);
    while (system.data().get_int("month") < 1) system.step_monthly_update(2000);
    host.reads = 0;
    system.monthly_internal(0);
    EXPECT_EQ(host.reads, 4);
}

TEST(TianjiBoards, SettlementsGatherAndAClaimPaysOnceOrPutsItAllBack) {
    World w;
    // A world of beginners without reserves: the player's sect leads every board.
    for (const Value& v : w.world().get_array("actors")) {
        Dict a = v.as_dict();
        // as_dict gives a handle on the live actor, so these values land in the world itself.
        a.set("power", 1);
        a.set("step", 0);
        a.set("progress", 0);
    }
    w.world().set("reserves", Dict());
    w.world().get_dict("own_gain").set("1", 5);
    w.system.settle();
    w.world().set("month", 240);
    // The first settlement cleared the tally, so the own gain has to be given again for the
    // second.
    w.world().get_dict("own_gain").set("1", 5);
    w.system.settle();
    const Dict pending = w.world().get_dict("pending");
    EXPECT_EQ(w.world().get_int("settled"), 2);
    for (const char* board : {"sect", "person", "realm"}) {
        const Dict record = pending.get_dict(board);
        EXPECT_EQ(record.get_int("cycles"), 2) << board;
        EXPECT_EQ(record.get_int("rank"), 1) << board;
        // Both settlements add up in one record: first place pays 300 aptitude_jade on these
        // boards, so two cycles make 600.
        EXPECT_EQ(record.get_dict("rewards").get_int("aptitude_jade"), 600) << board;
    }
    // The sect board's funds of month 0 and month 240, and no name.
    EXPECT_EQ(pending.get_dict("sect").get_dict("rewards").get_int("funds"), 30000 + 54000);
    EXPECT_EQ(pending.get_dict("sect").get_string("name"), "");
    EXPECT_EQ(pending.get_dict("person").get_dict("rewards").get_int("recruit_jade"), 200);
    EXPECT_EQ(pending.get_dict("realm").get_string("name"),
              w.host.game.roster.leader.get_string("name"));
    EXPECT_TRUE(w.world().get_dict("own_gain").empty());
    for (const Value& v : w.world().get_array("actors")) EXPECT_EQ(v.as_dict().get_int("gain"), 0);
    // A deep copy, because the claims below take the live record out of pending and put it back.
    const Dict realm = pending.get_dict("realm").duplicate(true);

    // A failed save restores the counters and the pending record.
    const Dict state_before = w.host.state().duplicate(true);
    w.host.save_ok = false;
    std::vector<bool> answers;
    auto answer = [&answers](bool saved) { answers.push_back(saved); };
    // True says that the claim was taken up, not that it was saved; the outcome comes through the
    // callback. This host saves at once, so the answer is already there when claim returns.
    EXPECT_TRUE(w.system.claim("realm", answer)) << "paid in memory, then put back";
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(w.host.state().get_int("aptitude_jade"), state_before.get_int("aptitude_jade"));
    EXPECT_EQ(w.host.state().get_int("formation_stone"), state_before.get_int("formation_stone"));
    EXPECT_EQ(w.world().get_dict("pending").get_dict("realm"), realm);
    // Then it pays once.
    w.host.save_ok = true;
    const int64_t jade = w.host.state().get_int("aptitude_jade");
    EXPECT_TRUE(w.system.claim("realm", answer));
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(w.host.state().get_int("aptitude_jade"),
              jade + realm.get_dict("rewards").get_int("aptitude_jade"));
    EXPECT_FALSE(w.world().get_dict("pending").has("realm"));
    // Nothing is pending for realm any more, and tower is not a board: both are refused.
    EXPECT_FALSE(w.system.claim("realm"));
    EXPECT_FALSE(w.system.claim("tower"));
}

TEST(TianjiBoards, TheExperienceTally) {
    World w;
    Dict leader = w.host.game.roster.leader;
    w.system.record_exp(leader, 30);
    // A loss is not booked: the tally stays at 30 and does not fall to 25.
    w.system.record_exp(leader, -5);
    w.system.record_exp(Dict{{"registry_no", 8}, {"xunyuan_encounter", true}}, 99);
    // A person without a registry number is booked under -1.
    w.system.record_exp(Dict{{"name", "无号"}}, 4);
    const Dict gains = w.world().get_dict("own_gain");
    EXPECT_EQ(gains.get_int("1"), 30);
    EXPECT_FALSE(gains.has("8"));
    EXPECT_EQ(gains.get_int("-1"), 4);
    TianjiTestHost empty;
    TianjiSystem none(&empty);
    // Without a world there is nothing to book into, and the call must not leave a half-made one
    // holding only a tally.
    none.record_exp(leader, 30);
    EXPECT_TRUE(empty.state().get_dict("tianji").empty());
}

}  // namespace
}  // namespace veltmar::tianji
