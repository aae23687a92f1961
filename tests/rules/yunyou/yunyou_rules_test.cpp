// The wandering squads' record: tiers, the repair and refund of older records, who may sit,
// contributions, status, display order, the free candidates and the snapshot.

#include "yunyou/yunyou_rules.h"

#include <gtest/gtest.h>

#include "core/value_marks.h"
#include "yunyou_fake_host.h"

namespace veltmar::yunyou {
namespace {

using testing::FakeYunyouHost;
using testing::person;

// The record has no layout_revision, so sync still runs its one-time seat check on it when it is
// idle. An end of 0 means the squad is at home.
Dict squad_record(Array slots, int64_t end = 0) {
    return Dict{{"slots", slots}, {"end", end}, {"rewards", Array()}};
}

// Indices outside the table are held at its ends: -1 counts as the first tier, and 30 or 99 as the
// last.
TEST(YunyouTiers, TiersAndHoursBySquadIndex) {
    const struct {
        int64_t index;
        int tier;
        int64_t seconds;
    } cases[] = {{0, 0, 7200},   {1, 0, 7200},   {2, 1, 14400},  {6, 2, 21600},
                 {29, 7, 86400}, {30, 7, 86400}, {99, 7, 86400}, {-1, 0, 7200}};
    for (const auto& c : cases) {
        EXPECT_EQ(realm(c.index), c.tier) << c.index;
        EXPECT_EQ(duration_seconds(c.index), c.seconds) << c.index;
    }
    EXPECT_EQ(realm_name(1), "筑基");
    // A tier past the last one gets the last name.
    EXPECT_EQ(realm_name(9), "大乘");
}

TEST(YunyouEnsure, CreatesRepairsAndRefundsOnce) {
    Dict empty;
    Dict y = ensure(empty);
    EXPECT_EQ(y.get_int("version"), 4);
    EXPECT_EQ(y.get_array("squads").size(), 1u);
    EXPECT_EQ(y.get_array("squads").get_dict(0), new_squad());
    EXPECT_EQ(y.get_int("highest_realm"), 0);
    // The state passed in is written to, so a refund of a new record would have shown up as a
    // funds key.
    EXPECT_FALSE(empty.has("funds")) << "a new record refunds nothing";

    // Refunds by the older price tables: the squads present, each price cut, never a charge.
    const struct {
        Value version;
        int squads;
        int64_t refund;
    } cases[] = {{2, 5, 3'230'000},       {3, 16, 0}, {3, 20, 37'000'000},
                 {Value(), 2, 1'490'000}, {1, 1, 0},  {4, 5, 0}};
    for (const auto& c : cases) {
        Array squads;
        for (int i = 0; i < c.squads; ++i) squads.push_back(new_squad());
        Dict record{{"squads", squads}};
        // A null version in the table stands for a record that has no version key at all, which is
        // treated as an old one and refunded.
        if (!c.version.is_null()) record.set("version", c.version);
        Dict state{{"funds", 100}, {"yunyou", record}};
        ensure(state);
        SCOPED_TRACE(c.squads);
        EXPECT_EQ(state.get_int("funds"), 100 + c.refund);
        EXPECT_EQ(state.get_dict("yunyou").get_int("version"), 4);
        // The upgrade notes its refund even when it is 0; a record already at version 4 is not
        // upgraded, so the field is not expected there.
        if (c.version.is_null() || c.version.as_int() < 4) {
            EXPECT_EQ(state.get_dict("yunyou").get_int("rebalance_refund"), c.refund);
        }
        // The first call has set the version to 4, and that is what keeps the second from paying
        // again.
        ensure(state);
        EXPECT_EQ(state.get_int("funds"), 100 + c.refund) << "refunded once only";
    }

    // Seats: six each, the first seat of a person wins across squads, bad values emptied.
    Dict state{
        {"yunyou", Dict{{"version", 4},
                        {"highest_realm", 12},
                        {"squads", Array{squad_record(Array{5, 5, -3, "x"}), Value(7),
                                         squad_record(Array{9, 5, 8, 1, 2, 3, 4, 6}, -50)}}}},
        {"jianghu_cities", Array{Dict{{"name", "青州"}}}}};
    Dict repaired = ensure(state);
    Array squads = repaired.get_array("squads");
    // Of the two 5s the first stays; the repeat, the negative number and the text become -1, and
    // the short list is filled up to six seats.
    EXPECT_EQ(squads.get_dict(0).get_array("slots"), (Array{5, -1, -1, -1, -1, -1}));
    EXPECT_EQ(squads.get_dict(1), new_squad()) << "a squad that is not a record starts anew";
    // Person 5 already sits in the first squad, so that seat is emptied in place and the others do
    // not move up. The seats after the sixth, with 4 and 6, are cut off.
    EXPECT_EQ(squads.get_dict(2).get_array("slots"), (Array{9, -1, 8, 1, 2, 3}));
    // A negative end becomes 0, which makes the squad idle instead of ready.
    EXPECT_EQ(squads.get_dict(2).get_int("end"), 0);
    EXPECT_EQ(repaired.get_int("highest_realm"), 7);
    // The old city list is moved into the record, not copied, so the state's own key must be gone.
    EXPECT_FALSE(state.has("jianghu_cities"));
    EXPECT_EQ(repaired.get_array("legacy_cities").get_dict(0).get_string("name"), "青州");

    Dict not_a_record{{"yunyou", 3}};
    EXPECT_EQ(ensure(not_a_record).get_array("squads").size(), 1u);
    Dict no_squads{{"yunyou", Dict{{"version", 4}, {"squads", Array()}}}};
    EXPECT_EQ(ensure(no_squads).get_array("squads").size(), 1u);
}

// A Dict's version number changes when it is written, so equal numbers before and after show that
// a second ensure writes nothing, neither to the record nor to its squad.
TEST(YunyouEnsure, ARecordInShapeIsNotWritten) {
    Dict state;
    ensure(state);
    // This handle refers to the record inside the state, so it sees whatever the next ensure would
    // do to it.
    Dict y = state.get_dict("yunyou");
    const uint64_t before = y.version();
    const uint64_t squad_before = y.get_array("squads").get_dict(0).version();
    ensure(state);
    EXPECT_EQ(y.version(), before);
    EXPECT_EQ(y.get_array("squads").get_dict(0).version(), squad_before);
}

// The share is the sum of the six attributes over the sum the tier asks for, at most 1, and 0 for
// anyone below the tier. Tier 0 asks for 300: 6 * 25 = 150 gives 0.5, and six attributes counted
// as 1 give 6 / 300 = 0.02.
TEST(YunyouPeople, ContributionAndItsText) {
    FakeYunyouHost host;
    const struct {
        int64_t realm, each, tier;
        double share;
        const char* text;
    } cases[] = {
        {0, 25, 0, 0.5, "50%"},     // a sum of 150 at tier 0
        {0, 100, 0, 1.0, "100%"},   // a sum of 600
        {0, 0, 0, 0.02, "2%"},      // an attribute of 0 counts as 1
        {7, 5000, 7, 1.0, "100%"},  // above 2000 counts as 2000
        {2, 500, 3, 0.0, "0%"},     // realm 2 in a tier 3 squad
        {3, 65, 3, 0.5, "50%"},     // 390 against 780
    };
    for (const auto& c : cases) {
        Dict p = person(1, c.realm, c.each);
        EXPECT_NEAR(bonus(host, p, c.tier), c.share, 1e-9) << c.realm << "/" << c.each;
        EXPECT_EQ(bonus_text(host, p, c.tier), c.text);
    }
    // 525 against 600 at tier 2.
    Dict p = person(1, 2, 87);
    // Five attributes of 87 and one of 90 make 525, and 525 / 600 = 0.875, which the text shows
    // with its decimal.
    p.set("attack", 90);
    EXPECT_EQ(bonus_text(host, p, 2), "87.5%");
    EXPECT_EQ(percent_text(0.0), "0%");
    // A negative tier is the person's own realm.
    EXPECT_DOUBLE_EQ(bonus(host, person(1, 2, 100), -1), 1.0);
    EXPECT_DOUBLE_EQ(contribution(host, person(1, 2, 100), 3), 0.0);
}

TEST(YunyouPeople, PlaceableAreTheLivingOnceEach) {
    FakeYunyouHost host;
    host.add(person(1, 0));
    host.add(person(2, 0));
    host.add(person(1, 3));  // the same number again
    Dict dead = host.add(person(3, 0));
    // The roster holds the same record that add returned, so marking it here reaches the host's
    // list.
    dead.set("deceased", true);
    Dict vacant = host.add(person(4, 0));
    vacant.set("vacant", true);
    host.add(person(-1, 0));
    host.add(Dict{{"name", "无号"}});
    ValueMarks marks;
    // The marks are taken before the call and compared after it, so a write to the roster or a
    // record in it would show.
    marks.record(Value(host.roster()), 1024);
    std::vector<Dict> list = people(host);
    EXPECT_TRUE(marks.hold_for(Value(host.roster()))) << "the roster is only read";
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get_int("registry_no"), 1);
    EXPECT_EQ(list[0].get_int("jianghu_level_index"), 0) << "the first entry wins";
    EXPECT_EQ(list[1].get_int("registry_no"), 2);
}

TEST(YunyouStatus, ByTheWallClockOnly) {
    EXPECT_EQ(status(Dict{{"end", 0}}, 5), STATUS_IDLE);
    // An end of 0 is tested before the clock: at time 0 the end would otherwise count as reached
    // and the squad as ready.
    EXPECT_EQ(status(Dict{{"end", 0}}, 0), STATUS_IDLE);
    EXPECT_EQ(status(Dict{{"end", 100}}, 99), STATUS_RUNNING);
    // The end itself already counts as ready, not only the second after it.
    EXPECT_EQ(status(Dict{{"end", 100}}, 100), STATUS_READY);
    EXPECT_EQ(status(Dict{{"end", 100}}, 101), STATUS_READY);
}

TEST(YunyouStatus, DisplayOrderReadyFirstThenHigherTier) {
    // Indices 0 (炼气), 1 (炼气, ready), 7 (元婴), 8 (元婴, away with a 筑基 snapshot).
    Array squads;
    for (int i = 0; i < 10; ++i) squads.push_back(new_squad());
    squads.get_dict(1).set("end", 50);
    squads.get_dict(8).set("end", 500);
    squads.get_dict(8).set("snapshot", Array{Dict{{"tier", 1}}});
    std::vector<int64_t> order = display_order(squads, 100);
    // Squad 1 is ready and leads despite its low tier. Then come tier 3 (7, 9), tier 2 (4, 5, 6),
    // tier 1 (2, 3, 8) and tier 0 (0), by index within a tier. Squad 8 would be tier 3 by its
    // index but is placed by the tier it left with.
    EXPECT_EQ(order, (std::vector<int64_t>{1, 7, 9, 4, 5, 6, 2, 3, 8, 0}));
    EXPECT_EQ(display_realm(8, squads.get_dict(8)), 1);
    EXPECT_EQ(display_realm(7, squads.get_dict(7)), 3);
}

// Idle squads lose people who are dead, unknown or seated twice, and a squad without a
// layout_revision also loses those below its tier, once. A squad away is left as it is.
TEST(YunyouSync, ClearsIdleSeatsAndRaisesTheHighestRealm) {
    FakeYunyouHost host;
    host.add(person(1, 0));
    Dict leaver = host.add(person(2, 0));
    host.add(person(3, 1));
    host.add(person(4, 4));
    // This is lower than person 4's realm, so the highest realm must come from the larger of the
    // two, 4.
    host.live.set("xuhai_highest_realm_reached", 2);
    host.live.set("yunyou",
                  Dict{{"version", 4},
                       {"squads", Array{squad_record(Array{1, 2, 9, -1, -1, -1}),
                                        squad_record(Array{5, -1, -1, -1, -1, -1}, 999'999'999),
                                        squad_record(Array{1, 3, -1, -1, -1, -1})}}});
    // Squad 3 (tier 1) holds a 炼气 person in a seat from an older record.
    host.live.get_dict("yunyou").get_array("squads").get_dict(2).get_array("slots")[0] = Value(11);
    // Person 11 is alive and on the roster, so only the tier check can empty the seat.
    host.add(person(11, 0));
    leaver.set("deceased", true);
    Dict y = sync(host);
    EXPECT_EQ(y.get_int("highest_realm"), 4);
    // Person 2 has died and 9 is on no roster, so only 1 is left.
    EXPECT_EQ(host.squad(0).get_array("slots"), (Array{1, -1, -1, -1, -1, -1}));
    // Person 5 is not on the roster either, but the end is far beyond the host's clock of 1000000.
    EXPECT_EQ(host.squad(1).get_array("slots"), (Array{5, -1, -1, -1, -1, -1}))
        << "a squad away keeps its people";
    EXPECT_EQ(host.squad(2).get_array("slots"), (Array{-1, 3, -1, -1, -1, -1}));
    // The revision marks the tier check as done, so later syncs skip it.
    EXPECT_EQ(host.squad(2).get_int("layout_revision"), 1);
    EXPECT_FALSE(host.squad(1).has("layout_revision"));
    // After the one-time check a hand-seated 炼气 person stays.
    host.squad(2).get_array("slots")[0] = Value(11);
    sync(host);
    EXPECT_EQ(host.squad(2).get_array("slots").get_int(0), 11);
    // The highest realm never falls.
    host.people = Array();
    // With the roster empty only the stored value can still give 4.
    EXPECT_EQ(sync(host).get_int("highest_realm"), 4);
    EXPECT_EQ(host.commits, 0) << "sync does not save";
}

TEST(YunyouAvailable, AtTheTierFirstThenShareThenNumber) {
    FakeYunyouHost host;
    host.add(person(1, 3, 200));
    host.add(person(2, 1, 40));
    host.add(person(3, 2, 200));
    host.add(person(4, 1, 75));
    host.add(person(5, 1, 75));
    host.add(person(6, 0, 200));  // below the tier
    host.add(person(7, 1, 200));  // seated
    host.live.set("yunyou", Dict{{"version", 4},
                                 {"squads", Array{squad_record(Array{7, -1, -1, -1, -1, -1}),
                                                  Value(new_squad()), Value(new_squad())}}});
    std::vector<int64_t> numbers;
    for (const Dict& p : available(host, 2)) numbers.push_back(p.get_int("registry_no"));
    // Squad 2 is tier 1, where a sum of 450 is a full share. 4 and 5 reach it and go by number,
    // then 2 with 240 / 450. Those above the tier follow, the nearer realm first, so 3 comes
    // before 1 although both have the same attributes.
    EXPECT_EQ(numbers, (std::vector<int64_t>{4, 5, 2, 3, 1}));
    EXPECT_EQ(excluded(host.live), (std::vector<std::string>{"7"}));
    // Person 7 sits in squad 0, seat 0; naming that place leaves it out of the count, so its
    // holder is not excluded.
    EXPECT_TRUE(excluded(host.live, 0, 0).empty());
}

TEST(YunyouSnapshot, SeatedLivingPeopleAtTheSquadsTier) {
    FakeYunyouHost host;
    Dict a = host.add(person(1, 1, 75));
    Dict dead = host.add(person(2, 1, 75));
    dead.set("deceased", true);
    host.add(person(3, 0, 75));
    // The six seats give two rows: the empty seats, the dead person 2 and the unknown 99 add none,
    // while person 3, below the tier, still gets a row with multiplier 0.
    Array rows = snapshot(host, 2, Array{1, -1, 2, 3, 99, -1});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.get_dict(0).get_int("tier"), 1);
    EXPECT_DOUBLE_EQ(rows.get_dict(0).get_float("multiplier"), 1.0);
    EXPECT_DOUBLE_EQ(rows.get_dict(1).get_float("multiplier"), 0.0) << "below the tier adds 0";
    EXPECT_EQ(rows.get_dict(0).get_dict("person"), a);
    // Equal content in a separate record: later changes to the person do not reach a squad that
    // has already left.
    EXPECT_FALSE(rows.get_dict(0).get_dict("person").same(a)) << "a deep copy";
}

}  // namespace
}  // namespace veltmar::yunyou
