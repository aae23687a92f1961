// The player's yunyou actions: seats, the fill, the departure's refusals in order, the
// expansion, the all-or-nothing claim, failed commits and the notice dot; and a property
// over random action sequences with deaths.

#include "yunyou/yunyou_action_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "yunyou/yunyou_reward_rules.h"
#include "yunyou/yunyou_rules.h"
#include "yunyou_fake_host.h"

namespace veltmar::yunyou {
namespace {

using testing::FakeYunyouHost;
using testing::person;
using testing::SAVE_FAILED;

std::string reason(const Dict& r) {
    return r.get_string("reason");
}

// A host with `n` squads and the people given.
FakeYunyouHost host_with(int squads, std::initializer_list<Dict> people_list) {
    // ensure leaves the first squad in place, so the loop starts at 1 and adds the remaining n -
    // 1.
    FakeYunyouHost host;
    ensure(host.live);
    for (int i = 1; i < squads; ++i) host.squads().push_back(new_squad());
    for (const Dict& p : people_list) host.add(p);
    return host;
}

Dict loot_item(const std::string& id) {
    return items::loot_by_id(id);
}

// Arguments to assign are squad, seat and registry number, with squads and seats counted from 0
// and -1 standing for nobody.
TEST(YunyouSeats, AssignAndClear) {
    FakeYunyouHost host = host_with(2, {person(1, 0), person(2, 0), person(3, 0)});
    EXPECT_TRUE(assign(host, 0, 0, 1));
    EXPECT_FALSE(assign(host, 0, 1, 1)) << "already in another seat of the same squad";
    EXPECT_FALSE(assign(host, 1, 0, 1)) << "already in another squad";
    EXPECT_TRUE(assign(host, 0, 0, 1)) << "the same seat again";
    // A squad has seats 0 to 5, and two squads have indexes 0 and 1, so this call and the next are
    // each one past the end.
    EXPECT_FALSE(assign(host, 0, 6, 2));
    EXPECT_FALSE(assign(host, 2, 0, 2));
    EXPECT_FALSE(assign(host, 0, 1, 99)) << "nobody";
    // Index 2 is the third person added, registry number 3.
    host.people.get_dict(2).set("deceased", true);
    EXPECT_FALSE(assign(host, 0, 1, 3));
    EXPECT_TRUE(assign(host, 0, 1, 2));
    EXPECT_TRUE(assign(host, 0, 0, -1)) << "-1 empties the seat";
    EXPECT_EQ(host.squad(0).get_array("slots"), (Array{-1, 2, -1, -1, -1, -1}));
    EXPECT_TRUE(assign(host, 0, 0, 1));
    EXPECT_TRUE(clear_assignment(host, 0, 1));
    EXPECT_EQ(host.squad(0).get_array("slots"), (Array{1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(assign(host, 0, 3, 2));
    // Without a seat the whole squad is cleared; with one, as above, only that seat.
    EXPECT_TRUE(clear_assignment(host, 0));
    EXPECT_EQ(host.squad(0).get_array("slots"), (Array{-1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(clear_assignment(host, 0, 6));
    EXPECT_FALSE(clear_assignment(host, 0, -2));
    // A squad away takes no seat changes.
    host.squad(1).set("end", host.clock + 10);
    EXPECT_FALSE(assign(host, 1, 0, 3));
    EXPECT_FALSE(clear_assignment(host, 1));
    // A failed commit changes nothing.
    host.fail_commit = true;
    // A deep copy, so the comparison does not look at the same record twice.
    Dict before = host.live.duplicate(true);
    EXPECT_FALSE(assign(host, 0, 0, 1));
    EXPECT_EQ(host.live, before);
}

// People are given as registry number, level and a third number that ranks them within a level.
// Squad 2 asks for level 1 or higher.
TEST(YunyouSeats, AutofillTakesTheBestFreeInOrder) {
    FakeYunyouHost host = host_with(3, {person(1, 1, 40), person(2, 1, 75), person(3, 3, 300),
                                        person(4, 0, 300), person(5, 1, 75)});
    ASSERT_TRUE(assign(host, 2, 1, 5));
    Dict r = autofill(host, 2);
    ASSERT_TRUE(r.get_bool("ok"));
    // Number 5 keeps the seat it already had. The empty seats are then filled from the lowest
    // qualified level up, best first within it: 2 with 75, 1 with 40, then 3 from level 3. Number
    // 4 stays out in spite of its 300, being below the tier.
    EXPECT_EQ(host.squad(2).get_array("slots"), (Array{2, 5, 1, 3, -1, -1}));
    const int before = host.commits;
    EXPECT_TRUE(autofill(host, 2).get_bool("ok"));
    EXPECT_EQ(host.commits, before + 1) << "a full or unchanged squad still saves";
    // There are three squads, so index 3 does not exist.
    EXPECT_EQ(reason(autofill(host, 3)), CANNOT_DEPART);
    host.fail_commit = true;
    EXPECT_EQ(reason(autofill(host, 0)), SAVE_FAILED);
}

TEST(YunyouDispatch, RefusalsInOrder) {
    FakeYunyouHost host = host_with(3, {person(1, 0, 50)});
    // Every seat empty: fill first while someone of the tier is free.
    EXPECT_EQ(reason(dispatch(host, 0)), FILL_FIRST);
    EXPECT_EQ(reason(dispatch(host, 5)), CANNOT_DEPART);
    // Nobody free, nobody seated.
    EXPECT_EQ(reason(dispatch(host, 2)), SEAT_FIRST);
    // Only people below the tier seated.
    ASSERT_TRUE(assign(host, 2, 0, 1));
    EXPECT_EQ(reason(dispatch(host, 2)), NEED_QUALIFIED);
    // Squad 0 with one seated and nobody else free leaves with five empty seats...
    ASSERT_TRUE(assign(host, 2, 0, -1));
    ASSERT_TRUE(assign(host, 0, 0, 1));
    EXPECT_EQ(host.live.get_dict("task_metrics").get_int(DISPATCH_METRIC, 0), 0);
    Dict r = dispatch(host, 0, 5000);
    ASSERT_TRUE(r.get_bool("ok")) << reason(r);
    Dict squad = host.squad(0);
    EXPECT_EQ(squad.get_int("start"), 5000);
    // The trip of squad 0 takes 7200 seconds, counted from the time passed in and not from the
    // host's clock.
    EXPECT_EQ(squad.get_int("end"), 5000 + 7200);
    EXPECT_EQ(squad.get_int("rules"), 9);
    // Empty seats leave no trace in the snapshot, which holds just the one person who left.
    EXPECT_EQ(squad.get_array("snapshot").size(), 1u);
    ASSERT_EQ(squad.get_array("rewards").size(), 3u);
    // The funds are fixed at departure from the snapshot, so later changes to the people do not
    // alter what this trip pays.
    EXPECT_EQ(squad.get_array("rewards").get_dict(0),
              (Dict{{"resource", "funds"}, {"amount", expected(squad.get_array("snapshot"))}}));
    EXPECT_EQ(squad.get_dict("reward_context").get_int("market_level"), 1);
    EXPECT_EQ(host.live.get_dict("task_metrics").get_int(DISPATCH_METRIC), 1);
    // ...and is then away.
    EXPECT_EQ(reason(dispatch(host, 0)), CANNOT_DEPART);
    // A refused departure must not count towards the task.
    EXPECT_EQ(host.live.get_dict("task_metrics").get_int(DISPATCH_METRIC), 1);
}

TEST(YunyouDispatch, AFailedCommitLeavesTheStateEqual) {
    FakeYunyouHost host = host_with(1, {person(1, 0, 50)});
    ASSERT_TRUE(assign(host, 0, 0, 1));
    // Run before the copy is taken, so anything it updates is already in the baseline and cannot
    // show up as a change made by the failed departure.
    sync(host);
    Dict before = host.live.duplicate(true);
    host.fail_commit = true;
    EXPECT_EQ(reason(dispatch(host, 0)), SAVE_FAILED);
    EXPECT_EQ(host.live, before);
    EXPECT_EQ(host.live.get_dict("task_metrics").get_int(DISPATCH_METRIC, 0), 0);
}

TEST(YunyouExpand, RefusalsAndThePrice) {
    FakeYunyouHost host = host_with(2, {person(1, 0)});
    host.live.set("funds", 999'999);
    // Funds are ample here, so the realm is what refuses the third squad, and the message names
    // the realm needed.
    EXPECT_EQ(reason(expand(host)), std::string(NEED_REALM) + "筑基");
    host.people.get_dict(0).set("jianghu_level_index", 1);
    host.live.set("funds", 29'999);
    EXPECT_EQ(reason(expand(host)), FUNDS_SHORT);
    // Exactly the price is enough and leaves nothing over; one less was refused above.
    host.live.set("funds", 30'000);
    ASSERT_TRUE(expand(host).get_bool("ok"));
    EXPECT_EQ(host.live.get_int("funds"), 0);
    EXPECT_EQ(host.squads().size(), 3u);
    EXPECT_EQ(host.squad(2), new_squad());
    while (host.squads().size() < 30) host.squads().push_back(new_squad());
    // Thirty squads are the limit. The list is filled directly, since going through expand would
    // need the realm and funds for every step.
    EXPECT_EQ(reason(expand(host)), SQUADS_FULL);
    // Back to 29, with a high realm and plenty of funds, so that the failed save is the only
    // obstacle left.
    host.squads().erase_at(29);
    host.people.get_dict(0).set("jianghu_level_index", 7);
    host.live.set("funds", 500'000'000);
    host.fail_commit = true;
    EXPECT_EQ(reason(expand(host)), SAVE_FAILED);
    EXPECT_EQ(host.live.get_int("funds"), 500'000'000);
    EXPECT_EQ(host.squads().size(), 29u);
}

TEST(YunyouClaim, ReadyOnlyAndAllOrNothing) {
    FakeYunyouHost host = host_with(3, {});
    items::ensure_state(host.live);
    // The live record is replaced by every commit: each change reads it afresh.
    auto ready = [&](int i, Array rewards, int64_t end) {
        // The handle points into the live record, so the settings below take effect without a
        // commit. It must not be kept across a claim.
        Dict s = host.squad(i);
        s.set("end", end);
        s.set("rewards", rewards);
        s.set("snapshot", Array{Dict{{"tier", 0}}});
        // Gives each squad its own person, so the check after the claim can see that the seat was
        // kept.
        s.set("slots", Array{i + 1, -1, -1, -1, -1, -1});
    };
    ready(0, Array{Dict{{"resource", "funds"}, {"amount", 500}}}, host.clock - 1);
    // Still 100 seconds away, so it must be refused by index and passed over when everything is
    // claimed.
    ready(1, Array{Dict{{"resource", "recruit_jade"}, {"amount", 2}}}, host.clock + 100);
    EXPECT_EQ(reason(claim(host, 1)), NOTHING_READY);
    Dict r = claim(host);
    ASSERT_TRUE(r.get_bool("ok")) << reason(r);
    // Without an index every ready squad is claimed, and here that is just squad 0.
    EXPECT_EQ(r.get_int("count"), 1);
    EXPECT_EQ(host.live.get_int("funds"), 500);
    // An end of 0 is the idle state. The snapshot goes with it, so the same trip cannot pay twice.
    EXPECT_EQ(host.squad(0).get_int("end"), 0);
    EXPECT_FALSE(host.squad(0).has("snapshot"));
    EXPECT_EQ(host.squad(0).get_array("slots").get_int(0), 1) << "seats stay filled";
    EXPECT_EQ(host.squad(1).get_int("end"), host.clock + 100);
    EXPECT_EQ(reason(claim(host)), NOTHING_READY);

    // Three loot pieces are three items; three market materials one call of quantity 3.
    Dict material;
    // Takes the first material the catalogue offers, so the test does not depend on a particular
    // id.
    for (const Dict& d : items::all_items())
        if (d.get_string("category") == "inventory_material") {
            material = d;
            break;
        }
    ASSERT_FALSE(material.empty());
    ready(2,
          Array{Dict{{"kind", "loot"}, {"item", loot_item("loot_green_1")}, {"amount", 3}},
                Dict{{"kind", "loot"}, {"item", material}, {"amount", 3}}},
          host.clock);
    const size_t items_before = host.live.get_array("inventory_items").size();
    ASSERT_TRUE(claim(host, 2).get_bool("ok"));
    int green = 0;
    for (const Value& v : host.live.get_array("inventory_items"))
        if (v.as_dict().get_string("definition_id") == "loot_green_1") ++green;
    EXPECT_EQ(green, 3);
    EXPECT_EQ(items::inventory_quantity(host.live, material.get_string("definition_id")), 3);
    // Three separate loot pieces and at least one entry for the material make 4. The material may
    // be spread over more entries, hence the lower bound.
    EXPECT_GE(host.live.get_array("inventory_items").size(), items_before + 4);
}

TEST(YunyouClaim, ASecondSquadWithoutRoomGrantsNothing) {
    FakeYunyouHost host = host_with(2, {});
    items::ensure_state(host.live);
    // Fill the treasury with small pieces.
    Dict small = loot_item("loot_green_1");
    // The treasury is full once an item is refused. The limit of 2000 keeps the loop from running
    // on if that never happens, and the check after it makes sure it did.
    for (int i = 0; i < 2000 && items::add_xuhai_loot(host.live, small); ++i) {
    }
    ASSERT_FALSE(items::add_xuhai_loot(host.live, small));
    host.live.set("funds", 10);
    // Squad 0 could be paid in full and squad 1 has no room for its loot, so a claim that granted
    // squad by squad would leave the funds behind.
    Array squads = host.squads();
    squads.get_dict(0).set("end", 1);
    squads.get_dict(0).set("rewards", Array{Dict{{"resource", "funds"}, {"amount", 500}}});
    squads.get_dict(1).set("end", 1);
    squads.get_dict(1).set("rewards",
                           Array{Dict{{"kind", "loot"}, {"item", small}, {"amount", 1}}});
    Dict before = host.live.duplicate(true);
    const int commits = host.commits;
    EXPECT_EQ(reason(claim(host)), NO_ROOM);
    EXPECT_EQ(host.live, before) << "not even the first squad's funds";
    // The refusal comes before any commit is tried, so nothing has to be undone.
    EXPECT_EQ(host.commits, commits);
    EXPECT_EQ(status(host.squad(0), host.clock), STATUS_READY);
    EXPECT_EQ(status(host.squad(1), host.clock), STATUS_READY);
    // A failed save on a claim that fits changes nothing either.
    squads.get_dict(1).set("rewards", Array{Dict{{"resource", "aptitude_jade"}, {"amount", 5}}});
    before = host.live.duplicate(true);
    host.fail_commit = true;
    EXPECT_EQ(reason(claim(host)), SAVE_FAILED);
    EXPECT_EQ(host.live, before);
}

// The notice shows if any of three things is possible. The steps take them away one at a time to
// see each on its own.
TEST(YunyouNotice, ClaimDepartureOrFillableSeat) {
    FakeYunyouHost host = host_with(3, {person(1, 0), person(2, 0)});
    // Idle squads holding only people below their tier, nobody qualified free: no dot.
    Array squads = host.squads();
    // Both people sit in a squad that is away, and the second squad is away too, so the third with
    // its empty seats is the only idle one.
    squads.get_dict(0).set("slots", Array{1, 2, -1, -1, -1, -1});
    squads.get_dict(0).set("end", host.clock + 50);
    squads.get_dict(1).set("end", host.clock + 50);
    EXPECT_FALSE(has_notice(host));
    // A free qualified person for the empty seats of squad 3 (tier 1).
    host.add(person(3, 1));
    EXPECT_TRUE(has_notice(host));
    // The same person seated there: still a squad that can leave.
    squads.get_dict(2).set("slots", Array{3, -1, -1, -1, -1, -1});
    EXPECT_TRUE(has_notice(host));
    // With every seat taken there is nothing left to fill, which leaves the departure as the only
    // possible cause.
    squads.get_dict(2).set("slots", Array{1, 2, 3, 4, 5, 6});  // 1, 2 away elsewhere
    // Person 3 was the one qualified for the tier; at level 0 the squad can no longer leave.
    host.people.get_dict(2).set("jianghu_level_index", 0);
    EXPECT_FALSE(has_notice(host));
    // The end equals the clock, so the trip is over.
    squads.get_dict(1).set("end", host.clock);
    EXPECT_TRUE(has_notice(host)) << "something to claim";
}

// Property: whatever players and deaths do, no registry number ever sits in two seats.
TEST(YunyouProperty, RandomActionsWithDeathsNeverSeatOneNumberTwice) {
    // A fixed seed, so a failing step can be reproduced.
    SeededRandom rng(77);
    FakeYunyouHost host = host_with(1, {});
    items::ensure_state(host.live);
    for (int i = 1; i <= 14; ++i)
        host.add(person(i, rng.randi_range(0, 4), rng.randi_range(20, 200)));
    host.live.set("funds", 1'000'000'000);
    for (int step = 0; step < 3000; ++step) {
        const int64_t squads = static_cast<int64_t>(host.squads().size());
        // The range includes its upper end, so the index is sometimes one past the last squad, and
        // the actions must refuse it.
        const int64_t index = rng.randi_range(0, squads);
        switch (rng.randi_range(0, 8)) {
            case 0:
                // Seats -1 and 6 lie outside the squad, and numbers up to 16 go beyond the 14
                // people at the start, so invalid calls are mixed in with valid ones.
                assign(host, index, rng.randi_range(-1, 6), rng.randi_range(-1, 16));
                break;
            case 1:
                clear_assignment(host, index, rng.randi_range(-1, 5));
                break;
            case 2:
                autofill(host, index);
                break;
            case 3:
                dispatch(host, index);
                break;
            case 4:
                expand(host);
                break;
            case 5:
                claim(host, rng.randi_range(-1, squads));
                break;
            case 6:
                // Up to 40000 seconds is longer than the first squad's trip of 7200, so squads
                // come home and can be claimed in between.
                host.clock += rng.randi_range(0, 40000);
                break;
            case 7: {
                // A death or a recruit.
                Dict p = host.people.get_dict(
                    rng.randi_range(0, static_cast<int64_t>(host.people.size()) - 1));
                // Deaths and recruits are equally likely. The dead stay in the list, so its size
                // never shrinks.
                if (rng.randf() < 0.5) {
                    p.set("deceased", true);
                    for (const Value& s : host.squads()) {
                        Dict squad = s.as_dict();
                        // A squad that is away or waiting to be claimed keeps its dead in their
                        // seats. The idle ones are emptied here by the test itself.
                        if (squad.get_int("end") > 0) continue;
                        Array slots = squad.get_array("slots");
                        for (size_t k = 0; k < slots.size(); ++k)
                            if (slots[k].as_int() == p.get_int("registry_no")) slots[k] = Value(-1);
                    }
                } else {
                    // Since nobody is removed from the list, its size plus one is a number not
                    // used before.
                    host.add(person(static_cast<int64_t>(host.people.size()) + 1,
                                    rng.randi_range(0, 7), rng.randi_range(20, 300)));
                }
                break;
            }
            default:
                // Switches commits between failing and working, so long stretches of actions run
                // under each and a half-applied change would show up.
                host.fail_commit = !host.fail_commit;
                break;
        }
        // Built afresh after every step and filled across all squads, so a number seated in two
        // different squads is caught as well as one seated twice in the same squad.
        std::set<int64_t> seen;
        for (const Value& s : host.squads())
            for (const Value& v : s.as_dict().get_array("slots")) {
                // Empty seats hold -1 and may repeat, so they are skipped.
                const int64_t r = v.as_int(-1);
                if (r < 0) continue;
                ASSERT_TRUE(seen.insert(r).second) << "step " << step << " seats " << r << " twice";
            }
    }
}

}  // namespace
}  // namespace veltmar::yunyou
