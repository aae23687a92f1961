/*
 * Checks how an expulsion empties a seat, leaves a slot to refill, counts against the year and is
 * undone when the save fails. Most tests sign four people through recruit_one, then expel through
 * Expeller, whose world works on the same host and deck as the fixture. What an expulsion writes
 * into the roster state, such as expelled_slots, steers the next recruit_one, so the order of
 * expulsions and signings matters.
 */
#include <gtest/gtest.h>

#include "recruit/expulsion_rules.h"
#include "recruit_fixture.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::recruit;
using veltmar::recruit::testing::RecruitSect;

namespace {

struct Expeller {
    RecruitSect& s;
    bool save_ok = true;
    // This initializer reads s, so s has to be declared first. The lambda holds this object's
    // address and reads save_ok at each call: a test may flip the flag later, but a copied
    // Expeller would still ask the original.
    ExpelWorld world{s.host, s.deck, [this] { return save_ok; }};
    ExpelResult expel(const Dict& p) { return confirm_expel_character(world, p); }
};

}  // namespace

TEST(RecruitExpulsion, SeatsOfPeople) {
    RecruitSect s;
    // The first three signings fill members 0 to 2 and the fourth takes the hall-leader seat, held
    // in external_hall_member.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    EXPECT_TRUE(character_slot(s.roster, s.roster.leader).empty()) << "the leader has no seat";
    EXPECT_TRUE(character_slot(s.roster, Dict()).empty());
    Dict hall_leader = s.roster.external_hall_member;
    Dict leader_slot = character_slot(s.roster, hall_leader);
    EXPECT_EQ(leader_slot.get_string("kind"), "leader");
    EXPECT_EQ(leader_slot.get_string("target_post"), "外务堂执事");
    Dict member_slot = character_slot(s.roster, s.roster.members.get_dict(2));
    EXPECT_EQ(member_slot.get_string("kind"), "member");
    EXPECT_EQ(member_slot.get_int("target_member_index"), 2);
    EXPECT_EQ(member_slot.get_string("target_post"), "外务堂弟子");
}

TEST(RecruitExpulsion, TheVacancyIsRefilledFirstAndInPlace) {
    RecruitSect s;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    Expeller e{s};
    const int recruited = sect::recruited_member_count(s.roster);
    Dict second = s.roster.members.get_dict(1);
    ASSERT_EQ(e.expel(second), ExpelResult::EXPELLED);
    // The entry stays in the list as a marked placeholder, so the people after it keep their
    // indexes.
    Dict vacancy = s.roster.members.get_dict(1);
    EXPECT_TRUE(vacancy.get_bool("vacant"));
    EXPECT_TRUE(vacancy.get_bool("expelled_vacancy"));
    EXPECT_EQ(vacancy.get_string("post"), "外务堂弟子");
    EXPECT_EQ(sect::recruited_member_count(s.roster), recruited) << "unlocks never go back";
    EXPECT_EQ(s.roster.state.get_int("disciples"), 3);

    // Expelling the hall leader too: its seat is refilled first of all (oldest slot first).
    ASSERT_EQ(e.expel(s.roster.external_hall_member), ExpelResult::EXPELLED);
    EXPECT_TRUE(s.roster.external_hall_member.empty());
    // The member's slot was recorded before the hall leader's, so this signing lands at index 1
    // and the next one gets the leader post.
    SignOutcome refill = s.recruit_one();
    ASSERT_TRUE(refill.signed_in);
    EXPECT_TRUE(same(Value(s.roster.members.get_dict(1)), Value(refill.person)));
    SignOutcome leader = s.recruit_one();
    EXPECT_EQ(leader.person.get_string("post"), "外务堂执事");
    EXPECT_TRUE(s.roster.state.get_array("expelled_slots").empty());
}

TEST(RecruitExpulsion, TwoAYearAndNeverBelowZero) {
    RecruitSect s;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    // With the count forced to 0 while four people are seated, a plain decrement would give -1.
    s.roster.state.set("disciples", int64_t{0});
    Expeller e{s};
    EXPECT_EQ(e.expel(s.roster.members.get_dict(0)), ExpelResult::EXPELLED);
    EXPECT_EQ(s.roster.state.get_int("disciples"), 0);
    EXPECT_EQ(e.expel(s.roster.members.get_dict(1)), ExpelResult::EXPELLED);
    EXPECT_TRUE(expulsion_limit_reached(s.roster.state));
    EXPECT_EQ(e.expel(s.roster.members.get_dict(2)), ExpelResult::LIMIT_REACHED);
    s.roster.state.set("year", s.roster.state.get_int("year") + 1);
    EXPECT_EQ(e.expel(s.roster.members.get_dict(2)), ExpelResult::EXPELLED);
    // The new year restarts the count: 1 here, not 3.
    EXPECT_EQ(s.roster.state.get_int("expulsions_this_year"), 1);
    EXPECT_EQ(e.expel(s.roster.leader), ExpelResult::NO_SEAT);
}

TEST(RecruitExpulsion, AFailedSavePutsEverythingBack) {
    RecruitSect s;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    Expeller e{s};
    e.save_ok = false;
    Value selections = Array{int64_t{3}};
    // The deep copy keeps the snapshot apart from later edits to selections.
    e.world.snapshot_selections = [&] { return selections.duplicate(true); };
    e.world.restore_selections = [&](const Value& v) { selections = v; };
    const Dict state_before = s.roster.state.duplicate(true);
    Dict hall_leader = s.roster.external_hall_member;
    Dict member = s.roster.members.get_dict(0);
    EXPECT_EQ(e.expel(hall_leader), ExpelResult::SAVE_FAILED);
    EXPECT_EQ(e.expel(member), ExpelResult::SAVE_FAILED);
    EXPECT_EQ(s.roster.state, state_before);
    // same() tests identity, not equal content: the rollback must put back the very object that
    // sat there.
    EXPECT_TRUE(same(Value(s.roster.external_hall_member), Value(hall_leader)));
    EXPECT_TRUE(same(Value(s.roster.members.get_dict(0)), Value(member)));
    EXPECT_EQ(selections, Value(Array{int64_t{3}}));
}

TEST(RecruitExpulsion, FixedSlotLookup) {
    RecruitSect s;
    s.roster.state.set("expelled_slots", Array{Dict{{"kind", "guard"}, {"index", int64_t{2}}},
                                               Dict{{"kind", "leader"}, {"department", "执法堂"}}});
    EXPECT_FALSE(expelled_fixed_slot(s.roster, "guard", "", 2).empty());
    // A guard slot is matched by its index, so seat 1 misses the slot stored for seat 2; a leader
    // slot is matched by department.
    EXPECT_TRUE(expelled_fixed_slot(s.roster, "guard", "", 1).empty());
    EXPECT_FALSE(expelled_fixed_slot(s.roster, "leader", "执法堂").empty());
}
