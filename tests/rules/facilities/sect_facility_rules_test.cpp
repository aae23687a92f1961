/*
 * Drives the facility record inside a game state through chosen times and checks what is paid,
 * started, finished and claimed. Most tests call ensure first, which creates the record, then
 * start work, advance it with tick and read the result from the same state. Dict and Array values
 * act as handles on shared data, so a record fetched once shows later changes and can be edited in
 * place. Refusals come back as a message and success as an empty string. The tests set levels,
 * queues and clocks directly where playing up to them would take many steps.
 */
#include <gtest/gtest.h>

#include "core/record_io.h"
#include "facilities/sect_facility_rules.h"
#include "facility_test_support.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

namespace {

// Returns a handle, so calling set on the result changes the cave inside the state. The record
// must already exist, hence ensure has to run before this.
Dict facility_cave(Dict& state, int i) {
    return state.get_dict("sect_facilities").get_array("caves").get_dict(i);
}

}  // namespace

TEST(FacilityState, EnsureCreatesAndRepairsTheRecord) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    EXPECT_EQ(f.get_int("clock"), FACILITY_T0);
    EXPECT_EQ(f.get_array("caves").size(), 8u);
    EXPECT_EQ(facility_cave(s, 0).get_int("level"), 1);
    // Only the first cave starts open; the other seven wait at level 0.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(facility_cave(s, i).get_int("level"), 0);
    EXPECT_EQ(f.get_array("alchemy_queue").size(), 5u);
    EXPECT_EQ(f.get_int("smith"), 1);

    // An older save lists its forges one by one. The best of them, tier 3 here, becomes the smith
    // level, while the alchemy furnace still starts at 1.
    Dict old = fresh_state();
    old.set("refining_furnaces", Array{Dict{{"tier", 3}}, Dict{{"tier", 2}}});
    EXPECT_EQ(ensure(old, FACILITY_T0).get_int("smith"), 3);
    EXPECT_EQ(ensure(old, FACILITY_T0).get_int("furnace"), 1);
}

TEST(FacilityState, RealmsOpenCavesAndTidySeats) {
    Dict s = fresh_state(0);
    Dict f = ensure(s, FACILITY_T0);
    // A build job for cave 1 is planted by hand, so that the roster can open that cave while the
    // job is still running.
    f.get_array("jobs").push_back(
        Dict{{"id", 1}, {"cave", 1}, {"target", 1}, {"end", FACILITY_T0 + 99}});
    Dict a = person(2, 2), b = person(3), c = person(4), dead = person(5);
    dead.set("deceased", true);
    Array roster{a, b, c, dead};
    EXPECT_TRUE(sync_roster(s, roster, FACILITY_T0));
    // Person 2 has level index 2, and the record counts realms from 1, so the highest realm is 3.
    // That opens caves 0 to 2 and leaves cave 3 shut.
    EXPECT_EQ(f.get_int("highest_realm"), 3);
    EXPECT_EQ(facility_cave(s, 1).get_int("level"), 1);
    EXPECT_EQ(facility_cave(s, 2).get_int("level"), 1);
    EXPECT_EQ(facility_cave(s, 3).get_int("level"), 0);
    EXPECT_TRUE(f.get_array("jobs").empty());
    // Funds start at 0, so the 12000 is just the build price of cave 1 coming back.
    EXPECT_EQ(s.get_int("funds"), 12000) << "the older build job is refunded";
    EXPECT_EQ(a.get_int("facility_highest_realm"), 3);

    // A deceased, a repeat of an earlier cave and a departed person become empty seats;
    // trailing empty seats go, and a list longer than the level is cut.
    facility_cave(s, 0).set("level", 5);
    facility_cave(s, 0).set("residents", Array{"3", "5", "4", "99", ""});
    facility_cave(s, 1).set("level", 2);
    facility_cave(s, 1).set("residents", Array{"2", "3", "4"});
    sync_roster(s, roster, FACILITY_T0);
    // Person 5 is dead and 99 is not in the roster, so the list becomes 3, empty, 4, empty, empty,
    // and the tail is dropped. The gap before 4 stays, because closing it would move a resident to
    // another seat.
    EXPECT_EQ(facility_cave(s, 0).get_array("residents"), (Array{"3", "", "4"}));
    // Level 2 allows two seats, so 4 is cut. Person 3 already sits in cave 0 and leaves an empty
    // last seat here, which goes as well.
    EXPECT_EQ(facility_cave(s, 1).get_array("residents"), (Array{"2"}));
    EXPECT_FALSE(sync_roster(s, roster, FACILITY_T0)) << "nothing left to change";
    // Realms never fall.
    a.set("jianghu_level_index", 0);
    sync_roster(s, roster, FACILITY_T0);
    // Person 2 now has level index 0, yet the stored maximum is kept, so opened caves stay open.
    EXPECT_EQ(f.get_int("highest_realm"), 3);
}

TEST(FacilityState, MaterialsAndStonesAreNeverTakenInPart) {
    Dict s = fresh_state(500);
    give(s, "crystal", 2, 3);
    // One record with quantity 150 tests stacked goods, whereas give would add separate pieces.
    // The count must therefore sum quantities, not records.
    items::add_xuhai_loot(s, [] {
        Dict d = material("sand", 1);
        d.set("quantity", 150);
        return d;
    }());
    EXPECT_EQ(material_count(s, "crystal", 2), 3);
    EXPECT_EQ(material_count(s, "sand", 1), 150);
    // Asking for 4 of 3 takes none, which the unchanged count on the next line proves.
    EXPECT_FALSE(take_material(s, "crystal", 2, 4));
    EXPECT_EQ(material_count(s, "crystal", 2), 3);
    EXPECT_TRUE(take_material(s, "crystal", 2, 2));
    EXPECT_EQ(material_count(s, "crystal", 2), 1);
    // Taking 149 of 150 shrinks the stack to 1 and does not remove the whole record.
    EXPECT_TRUE(take_material(s, "sand", 1, 149));
    EXPECT_EQ(material_count(s, "sand", 1), 1);
    EXPECT_FALSE(spend(s, 501));
    EXPECT_EQ(s.get_int("funds"), 500);
    EXPECT_TRUE(spend(s, 500));
    EXPECT_EQ(s.get_int("funds"), 0);
}

TEST(FacilityState, CaveJobsPayQueueAndComplete) {
    Dict s = fresh_state(600000);
    Dict f = ensure(s, FACILITY_T0);
    // Realm 3 reaches caves 0 to 2, so cave 3 is the first one refused as locked.
    f.set("highest_realm", 3);
    ensure(s, FACILITY_T0);
    facility_cave(s, 2).set("level", 3);
    give(s, "crystal", 2, 1);
    EXPECT_EQ(cave_start_reason(s, 3, FACILITY_T0), "洞天尚未解锁");
    // Going from level 3 to 4 costs 600000 and one tier 2 crystal. With one coin too few the start
    // is refused before anything is taken, so the crystal is still there and no job exists.
    s.set("funds", 599999);
    EXPECT_EQ(start_cave(s, 2, FACILITY_T0), "灵石不足");
    EXPECT_EQ(material_count(s, "crystal", 2), 1);
    EXPECT_TRUE(f.get_array("jobs").empty());
    s.set("funds", 600000);
    take_material(s, "crystal", 2, 1);
    EXPECT_EQ(start_cave(s, 2, FACILITY_T0), "界晶不足");
    give(s, "crystal", 2, 1);
    // The stored clock runs 100 seconds ahead of the time passed in. The end is counted from the
    // later of the two, which gives 100 + 14400 = 14500 seconds after FACILITY_T0.
    f.set("clock", FACILITY_T0 + 100);
    ASSERT_EQ(start_cave(s, 2, FACILITY_T0), "");
    EXPECT_EQ(s.get_int("funds"), 0);
    EXPECT_EQ(material_count(s, "crystal", 2), 0);
    Dict job = f.get_array("jobs").get_dict(0);
    EXPECT_EQ(job.get_int("end"), FACILITY_T0 + 100 + 14400) << "from max(now, clock)";
    EXPECT_EQ(start_cave(s, 2, FACILITY_T0), "正在开辟或升级");
    facility_cave(s, 0).set("level", 8);
    EXPECT_EQ(cave_start_reason(s, 0, FACILITY_T0), "洞天已满级");

    // One second early is not yet due; the exact end second is.
    EXPECT_FALSE(cave_completion_due(s, FACILITY_T0 + 14499));
    // The return value of tick may be true for some other change, so the level is tested along
    // with it.
    EXPECT_FALSE(tick(s, FACILITY_T0 + 14499) && facility_cave(s, 2).get_int("level") == 4);
    EXPECT_EQ(facility_cave(s, 2).get_int("level"), 3);
    EXPECT_TRUE(cave_completion_due(s, FACILITY_T0 + 14500));
    EXPECT_TRUE(tick(s, FACILITY_T0 + 14500));
    EXPECT_EQ(facility_cave(s, 2).get_int("level"), 4);
    EXPECT_TRUE(f.get_array("jobs").empty());
}

// A small step back is tolerated: the clock and the running job stay as they were, and work
// resumes once time passes the stored end.
TEST(FacilityClock, SettingTheClockBackUndoesNothing) {
    Dict s = fresh_state(16000);
    Dict f = ensure(s, FACILITY_T0);
    // No crystal is given and the start still succeeds, so this step costs gold alone, unlike the
    // step to level 4 in the test above.
    ASSERT_EQ(start_cave(s, 0, FACILITY_T0), "");  // level 2: 1800 s
    f.set("clock", FACILITY_T0 + 300);             // something ran at FACILITY_T0 + 300
    // Back by five minutes: the stored clock stands, the job keeps its end.
    EXPECT_FALSE(tick(s, FACILITY_T0 + 10));
    EXPECT_EQ(f.get_int("clock"), FACILITY_T0 + 300);
    EXPECT_EQ(f.get_array("jobs").get_dict(0).get_int("end"), FACILITY_T0 + 1800);
    tick(s, FACILITY_T0 + 1800);
    EXPECT_EQ(facility_cave(s, 0).get_int("level"), 2);
    tick(s, FACILITY_T0 + 1000);
    EXPECT_EQ(facility_cave(s, 0).get_int("level"), 2) << "a finished job stays finished";
}

TEST(FacilityClock, AClockSetTo2099AndBackDoesNotFreezeLaterJobs) {
    const int64_t y2099 = 4'070'908'800;
    // The funds cover exactly two upgrades, 16000 for level 2 and 100000 for level 3.
    Dict s = fresh_state(16000 + 100000);
    Dict f = ensure(s, FACILITY_T0);
    ASSERT_EQ(start_cave(s, 0, FACILITY_T0), "");
    EXPECT_TRUE(tick(s, y2099));
    EXPECT_EQ(facility_cave(s, 0).get_int("level"), 2) << "the forward jump completes the job";
    EXPECT_EQ(f.get_int("clock"), y2099);
    // Back to the real time: the next job runs on real time, not from 2099.
    ASSERT_EQ(start_cave(s, 0, FACILITY_T0 + 60), "");
    EXPECT_EQ(f.get_int("clock"), FACILITY_T0 + 60);
    EXPECT_EQ(f.get_array("jobs").get_dict(0).get_int("end"), FACILITY_T0 + 60 + 7200);
    tick(s, FACILITY_T0 + 60 + 7200);
    EXPECT_EQ(facility_cave(s, 0).get_int("level"), 3);

    // A job already running when the clock comes back keeps its remaining time.
    Dict t = fresh_state(16000);
    Dict g = ensure(t, y2099);
    ASSERT_EQ(start_cave(t, 0, y2099), "");
    // The job has 1800 seconds left at the old clock. Rebasing moves clock and end by the same
    // amount, so 1800 seconds are still left from FACILITY_T0.
    EXPECT_TRUE(tick(t, FACILITY_T0));
    EXPECT_EQ(g.get_int("clock"), FACILITY_T0);
    EXPECT_EQ(g.get_array("jobs").get_dict(0).get_int("end"), FACILITY_T0 + 1800);
    // Within the allowed lead nothing is moved.
    g.set("clock", FACILITY_T0 + CLOCK_MAX_LEAD);
    EXPECT_FALSE(rebase_clock(g, FACILITY_T0));
}

TEST(FacilityClock, OneTickHandlesAtMost128EventTimes) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    // The array is a handle on the record's own jobs, so the pushes below reach the state. They
    // bypass start_cave, which refuses a second job for a busy cave.
    Array jobs = f.get_array("jobs");
    // An older record with more pending jobs than one call may handle.
    for (int i = 0; i < 200; ++i)
        jobs.push_back(
            Dict{{"id", i + 1}, {"cave", 0}, {"target", 2}, {"end", FACILITY_T0 + 1 + i}});
    EXPECT_TRUE(tick(s, FACILITY_T0 + 1000));
    // The 200 jobs have 200 different end times. The first call stops after 128 of them and leaves
    // 72, and a second call with the same time clears the rest.
    EXPECT_EQ(jobs.size(), 200u - TICK_EVENT_LIMIT);
    EXPECT_TRUE(tick(s, FACILITY_T0 + 1000));
    EXPECT_TRUE(jobs.empty());
}

TEST(FacilityState, PendingMaterialsAreClaimedAllOrNothing) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    // Having nothing to claim counts as success, so an empty message does not prove that something
    // was moved.
    EXPECT_EQ(claim_pending(s, FACILITY_T0), "");
    f.get_array("pending_materials").push_back(material("crystal", 1));
    f.get_array("pending_materials").push_back(material("crystal", 2));
    ASSERT_EQ(claim_pending(s, FACILITY_T0), "");
    EXPECT_EQ(material_count(s, "crystal", 1) + material_count(s, "crystal", 2), 2);
    EXPECT_TRUE(f.get_array("pending_materials").empty());
}

// ---------------------------------------------------------------- alchemy

namespace {

// The furnace is set after ensure because ensure creates the record with its own starting level.
Dict alchemy_state(int furnace, int64_t funds) {
    Dict s = fresh_state(funds);
    ensure(s, FACILITY_T0).set("furnace", furnace);
    return s;
}

Array queue(Dict& s) {
    return s.get_dict("sect_facilities").get_array("alchemy_queue");
}

}  // namespace

TEST(Alchemy, RefusalsInTheirOrder) {
    Dict s = alchemy_state(3, 100000);
    give(s, "herb", 4, 1);
    // The tier 4 herb is in stock, so this refusal comes from the furnace level of 3 and not from
    // missing herbs.
    EXPECT_EQ(alchemy_reason(s, 0, 4), "丹炉炼制上限不足");
    EXPECT_EQ(alchemy_reason(s, 8, 1), "丹药无效");
    // A tier 3 pill of kind 7 needs two herbs and 50000 * 2 = 100000 gold. The funds match
    // exactly, so herbs are the one thing lacking.
    EXPECT_EQ(alchemy_reason(s, 7, 3), "药材不足");
    give(s, "herb", 3, 2);
    EXPECT_EQ(alchemy_reason(s, 7, 3), "");
    s.set("funds", 99999);
    // A refused order leaves the herbs untouched; payment and herbs go together.
    EXPECT_EQ(enqueue_pill(s, 7, 3, FACILITY_T0), "灵石不足");
    EXPECT_EQ(material_count(s, "herb", 3), 2);
    s.set("funds", 100000);
    EXPECT_EQ(enqueue_pill(s, 7, 3, FACILITY_T0), "");
    EXPECT_EQ(s.get_int("funds"), 0);
    EXPECT_EQ(material_count(s, "herb", 3), 0);
    // The 2 is the number of pills, and the call accepts one at a time.
    EXPECT_EQ(queue_pills(s, 0, 0, 1, 2, FACILITY_T0), "每次炼制一枚丹药");
}

// The time is the tier's seconds * 100 / (100 + furnace speed), rounded up. Tier 1 takes 300
// seconds, so furnace 1 with speed 20 gives 250, and furnace 2 with speed 35 turns 222.2 into 223.
// Furnace 0 adds no speed and leaves 300.
TEST(Alchemy, BrewTimesByFurnace) {
    struct Row {
        int furnace, tier;
        int64_t seconds;
    } rows[] = {{1, 1, 250}, {2, 1, 223}, {8, 1, 100}, {1, 8, 6000}, {8, 8, 2400}, {0, 1, 300}};
    for (const Row& r : rows) {
        Dict s = alchemy_state(1, 0);
        s.get_dict("sect_facilities").set("furnace", r.furnace);
        EXPECT_EQ(brew_seconds(s, r.tier), r.seconds) << r.furnace << "/" << r.tier;
    }
}

TEST(Alchemy, TheQueueBrewsBackToBackWhileClosedAndSurvivesAReload) {
    Dict s = alchemy_state(1, 100000);
    // Six herbs cover three orders now, two after the reload and one after the claim. The order
    // refused for a full queue must not use one up, or the last would fail.
    give(s, "herb", 1, 6);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(enqueue_pill(s, 0, 1, FACILITY_T0), "");
    EXPECT_EQ(queue(s).get_dict(0).get_int("end"), FACILITY_T0 + 250);
    // Save and reload as the save file does.
    RecordResult back = decode_cbor(encode_cbor(Value(s)));
    ASSERT_TRUE(back.ok);
    Dict r = back.value.as_dict();
    // A single late tick has to replay the missed time. Each waiting pill starts at the end of the
    // one before and not at the moment of the tick, which gives ends of 250, 500 and 750.
    EXPECT_TRUE(tick(r, FACILITY_T0 + 800));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(queue(r).get_dict(i).get_string("status"), "ready");
    // The third ended at FACILITY_T0 + 750: each started when the one before ended.
    EXPECT_EQ(queue(r).get_dict(2).get_int("end"), FACILITY_T0 + 750);
    EXPECT_EQ(queue(r).get_dict(1).get_int("end"), FACILITY_T0 + 500);

    for (int i = 0; i < 2; ++i) ASSERT_EQ(enqueue_pill(r, 0, 1, FACILITY_T0 + 800), "");
    EXPECT_EQ(enqueue_pill(r, 0, 1, FACILITY_T0 + 800), "队列已满")
        << "ready pills keep their slots";
    // A claim names both slot and id, so a stale request cannot take a different pill that has
    // since moved into the slot.
    const int64_t id = queue(r).get_dict(0).get_int("id");
    EXPECT_EQ(claim_pill(r, 0, id + 1, FACILITY_T0 + 800), "丹药尚未完成或已领取");
    EXPECT_EQ(claim_pill(r, 5, id, FACILITY_T0 + 800), "队列不存在");
    ASSERT_EQ(claim_pill(r, 0, id, FACILITY_T0 + 800), "");
    // The first claim empties the slot, so repeating it gives no second pill.
    EXPECT_EQ(claim_pill(r, 0, id, FACILITY_T0 + 800), "丹药尚未完成或已领取");
    EXPECT_EQ(pill_count(r, 0, 1), 1);
    EXPECT_EQ(r.get_dict("sect_facilities").get_int("claimed_pills"), 1);
    EXPECT_EQ(enqueue_pill(r, 0, 1, FACILITY_T0 + 800), "");
}

TEST(Alchemy, RoundRobinFromTheSlotAfterTheLastFinished) {
    Dict s = alchemy_state(1, 0);
    Dict f = s.get_dict("sect_facilities");
    Array q = queue(s);
    // Slot 0 waits with the lowest id, slot 2 is just finishing and slot 3 waits. The search goes
    // on from slot 3, so neither the lowest slot nor the oldest id decides.
    q.set(0, Dict{{"id", 1}, {"kind", 0}, {"tier", 1}, {"status", "waiting"}, {"end", 0}});
    q.set(2,
          Dict{{"id", 2}, {"kind", 0}, {"tier", 1}, {"status", "brewing"}, {"end", FACILITY_T0}});
    q.set(3, Dict{{"id", 3}, {"kind", 0}, {"tier", 1}, {"status", "waiting"}, {"end", 0}});
    tick(s, FACILITY_T0);
    EXPECT_EQ(queue(s).get_dict(3).get_string("status"), "brewing");
    EXPECT_EQ(queue(s).get_dict(0).get_string("status"), "waiting");
    EXPECT_EQ(f.get_int("alchemy_cursor"), 3);
    // At most five completions in one call.
    Dict t = alchemy_state(1, 1'000'000);
    give(t, "herb", 1, 5);
    for (int i = 0; i < 5; ++i) enqueue_pill(t, 0, 1, FACILITY_T0);
    // Five pills need 5 * 250 = 1250 seconds, far less than the time passed, so one call finishes
    // the whole queue.
    tick(t, FACILITY_T0 + 100000);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queue(t).get_dict(i).get_string("status"), "ready");
}

TEST(Alchemy, LegacySlotsFinishWhatOlderSavesStarted) {
    Dict s = alchemy_state(1, 10000);
    give(s, "herb", 1, 3);
    Dict f = s.get_dict("sect_facilities");
    // An older slot holds a count of pills still to make instead of a single pill. With end 0
    // nothing is brewing yet, so the next tick pays for and starts the first one.
    f.get_array("brews").set(0, Dict{{"kind", 0}, {"tier", 1}, {"remaining", 3}, {"end", 0}});
    tick(s, FACILITY_T0);
    EXPECT_EQ(s.get_int("funds"), 8000) << "each pill is paid when it starts";
    tick(s, FACILITY_T0 + 60);
    // Finished pills of these slots go into a count keyed by kind and tier, without a claim.
    EXPECT_EQ(f.get_dict("pills").get_int("0:1"), 1);
    // Cancelling drops the pills not yet started. The second was already paid for and brewing, so
    // it still arrives.
    EXPECT_EQ(cancel_pills(s, 0, FACILITY_T0 + 70), "");
    tick(s, FACILITY_T0 + 120);
    EXPECT_EQ(f.get_dict("pills").get_int("0:1"), 2);
    tick(s, FACILITY_T0 + 500);
    EXPECT_EQ(f.get_dict("pills").get_int("0:1"), 2) << "the third was cancelled";
    EXPECT_TRUE(f.get_array("brews").get_dict(0).empty());
    // Slot 0 exists but is idle, while slot 3 is out of range, so the two messages differ.
    EXPECT_EQ(cancel_pills(s, 0, FACILITY_T0), "炉位空闲");
    EXPECT_EQ(cancel_pills(s, 3, FACILITY_T0), "炉位不存在");
    // The older stock counts with the treasury's pills.
    ASSERT_TRUE(grant_pills(s, Dict{{"0:1", 3}}));
    EXPECT_EQ(pill_count(s, 0, 1), 5);
}

TEST(Alchemy, GrantsAreAllOrNothing) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    EXPECT_TRUE(grant_pills(s, Dict()));
    const size_t before = s.get_array("inventory_items").size();
    // The first entry is valid and the second names kind 9, which does not exist. Keys are checked
    // before anything is added, so the three good pills are not granted either.
    EXPECT_FALSE(grant_pills(s, Dict{{"1:2", 3}, {"9:1", 1}}));
    EXPECT_FALSE(grant_pills(s, Dict{{"1:2:3", 1}}));
    EXPECT_FALSE(grant_pills(s, Dict{{"1:x", 1}}));
    EXPECT_EQ(s.get_array("inventory_items").size(), before);
    EXPECT_TRUE(grant_pills(s, Dict{{"1:2", 3}}));
    EXPECT_EQ(pill_count(s, 1, 2), 3);
}

TEST(Alchemy, HerbRepositoryMovesIntoTheTreasury) {
    Dict s = fresh_state();
    // Keys are herb tiers and values are counts. The negative entry stands beside a good one to
    // show that it does not block the move.
    s.set("herb_repository", Dict{{"1", 2}, {"3", -4}});
    ensure(s, FACILITY_T0);
    EXPECT_FALSE(s.has("herb_repository"));
    EXPECT_EQ(material_count(s, "herb", 1), 2);
}

TEST(Alchemy, AFullTreasuryKeepsThePillReadyAndTheOlderHerbsInTheCargo) {
    Dict s = alchemy_state(1, 100000);
    give(s, "herb", 1, 1);
    ASSERT_EQ(enqueue_pill(s, 0, 1, FACILITY_T0), "");
    tick(s, FACILITY_T0 + 250);
    const int64_t id = queue(s).get_dict(0).get_int("id");
    // Fills the treasury until an add fails. The bound stops the test if adding never does.
    int placed = 0;
    while (items::add_xuhai_loot(s, pill_item(1, 1))) ASSERT_LT(++placed, 10000);
    EXPECT_EQ(claim_pill(s, 0, id, FACILITY_T0 + 250), "宝库容量已满，请清理宝库后再试");
    EXPECT_EQ(queue(s).get_dict(0).get_string("status"), "ready");
    // The counter has not even been created, so a failed claim leaves no trace in the record.
    EXPECT_FALSE(s.get_dict("sect_facilities").has("claimed_pills"));

    // An older herb store with room for one herb: the other waits in the returned cargo.
    Dict t = fresh_state();
    int herbs = 0;
    while (items::add_xuhai_loot(t, material("herb", 2))) ASSERT_LT(++herbs, 10000);
    Array inv = t.get_array("inventory_items");
    // Herbs do not stack and share one size, so removing the last one frees room for exactly one
    // other herb.
    inv.erase_at(inv.size() - 1);
    t.set("herb_repository", Dict{{"1", 2}});
    ensure(t, FACILITY_T0);
    EXPECT_FALSE(t.has("herb_repository"));
    EXPECT_EQ(material_count(t, "herb", 1), 1);
    const Array cargo = t.get_array("xuhai_return_cargo_items");
    ASSERT_EQ(cargo.size(), 1u);
    EXPECT_EQ(cargo.get_dict(0).get_string("instance_id"), "migrated_herb_1_1");
    EXPECT_EQ(cargo.get_dict(0).get_string("id"), "facility_herb_1");
}

TEST(Alchemy, FurnacesInstallOnlyUpwards) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    f.set("smith", 2);
    ASSERT_TRUE(items::add_item(s, "refining_furnace_02"));
    ASSERT_TRUE(items::add_item(s, "refining_furnace_03"));
    Array inv = s.get_array("inventory_items");
    // Both furnaces were just added in order, so they are the last two entries of the inventory.
    const std::string two =
        items::instance_id_text(inv.get_dict(inv.size() - 2).get("instance_id"));
    const std::string three =
        items::instance_id_text(inv.get_dict(inv.size() - 1).get("instance_id"));
    // The smith is already at 2, so a furnace of equal tier is refused too; only a higher one
    // counts.
    EXPECT_EQ(use_furnace(s, two, FACILITY_T0), "已有更高级的锻造炉，无法使用");
    EXPECT_EQ(use_furnace(s, three, FACILITY_T0), "");
    EXPECT_EQ(f.get_int("smith"), 3);
    // Installing uses the item up, so its id is no longer found.
    EXPECT_EQ(use_furnace(s, three, FACILITY_T0), "物品已不存在");
}
