/*
 * Checks what signing a candidate changes, and that a refusal changes nothing. The seat is chosen
 * from the roster at the moment of signing, not from the target keys the candidate carries. A
 * successful signing places the person, moves the counters and drops the candidate from the cache,
 * while a refill of an expelled seat also removes its slot. Several tests write slots or vacancies
 * by hand to reach those cases without an expulsion.
 */
#include <gtest/gtest.h>

#include "recruit_fixture.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::recruit;
using veltmar::recruit::testing::RecruitSect;

TEST(RecruitSign, TheSeatIsFixedAtSigningAndCountersMove) {
    RecruitSect s;
    // Opened for an outer-hall seat, signed where the plan points now.
    Dict candidate = cached_recruit_candidate(s.candidates, "亲传弟子", -1, "", true);
    candidate.set("target_post", "亲传弟子");
    // A number unlike the default shows that the person takes the current value, 42, and that the
    // counter then moves to 43.
    s.roster.state.set("next_registry_no", int64_t{42});
    SignOutcome o = sign_recruit_candidate(s.signing, candidate);
    ASSERT_TRUE(o.signed_in);
    // The candidate asked for another post; in a new sect the plan's first seat is an outer-hall
    // member, and that wins.
    EXPECT_EQ(o.person.get_string("post"), "外务堂弟子");
    EXPECT_EQ(o.person.get_string("member_post"), "外务堂弟子");
    EXPECT_EQ(o.registry_no, 42);
    EXPECT_EQ(o.person.get_int("registry_no"), 42);
    const Dict& st = s.roster.state;
    EXPECT_EQ(st.get_int("next_registry_no"), 43);
    for (const char* key : {"disciples", "recruits_this_month", "recruits_this_year"})
        EXPECT_EQ(st.get_int(key), 1) << key;
    EXPECT_EQ(st.get_int("sect_power"), RECRUIT_SECT_POWER_GAIN);
    EXPECT_EQ(st.get_dict("task_metrics").get_int("recruits"), 1);
    EXPECT_FALSE(s.cache.has(candidate.get_string("recruit_cache_key")));
    Array story = o.person.get_array("experiences");
    ASSERT_FALSE(story.empty());
    // Built from the fixture's year 3, month 2 and sect name.
    EXPECT_EQ(story.get_dict(story.size() - 1).get_string("desc"), "3年2月加入云岫宗门");
    EXPECT_EQ(story.get_dict(story.size() - 1).get_string("color"), JOIN_EXPERIENCE_COLOR);
    // The roster and the outcome share one object, so a later edit through either shows in both.
    EXPECT_TRUE(same(Value(s.roster.members.get_dict(0)), Value(o.person)));
    EXPECT_TRUE(st.has("leader_guard_unlocked_0"));
    // has() above shows that signing wrote the flag; its value is false because one recruit is far
    // from the first unlock.
    EXPECT_FALSE(st.get_bool("leader_guard_unlocked_0"));
}

TEST(RecruitSign, ARefillTakesExactlyTheExpelledSeat) {
    RecruitSect s;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    const int64_t power = s.roster.state.get_int("sect_power");
    Dict vacancy{{"vacant", true}, {"expelled_vacancy", true}, {"post", "外务堂弟子"}};
    // Only the list entry is swapped, so disciples stays at 3 and the refill below brings it to 4.
    s.roster.members.set(1, vacancy);
    Dict slot{{"kind", "member"},
              {"index", int64_t{1}},
              {"target_post", "外务堂弟子"},
              {"target_member_index", int64_t{1}},
              {"target_department_chain", ""}};
    // A deep copy, so moving other to index 7 leaves slot at index 1.
    Dict other = slot.duplicate(true);
    other.set("index", int64_t{7});
    other.set("target_member_index", int64_t{7});
    s.roster.state.set("expelled_slots", Array{slot, other});

    SignOutcome o = s.recruit_one();
    ASSERT_TRUE(o.signed_in);
    EXPECT_TRUE(o.refilled);
    EXPECT_TRUE(same(Value(s.roster.members.get_dict(1)), Value(o.person)));
    EXPECT_EQ(s.roster.state.get_int("sect_power"), power) << "no second +10";
    ASSERT_EQ(s.roster.state.get_array("expelled_slots").size(), 1u);
    // Only the slot that was filled is removed; the other waits for the next signing.
    EXPECT_EQ(s.roster.state.get_array("expelled_slots").get_dict(0).get_int("index"), 7);
    EXPECT_EQ(s.roster.state.get_int("disciples"), 4);

    // A place past the end of the list appends.
    SignOutcome next = s.recruit_one();
    // The list has three entries, so index 7 does not exist and the person goes to the end.
    ASSERT_TRUE(next.signed_in);
    EXPECT_TRUE(
        same(Value(s.roster.members.get_dict(s.roster.members.size() - 1)), Value(next.person)));
}

TEST(RecruitSign, RefusalsChangeNothingAndRefund) {
    RecruitSect s(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    // Fill the open leader seat with someone so nothing is left.
    ASSERT_TRUE(s.recruit_one().signed_in);
    // One over: three members fill the member room and no seat is open.
    Dict target = next_xunyuan_recruit_target(s.roster);
    Dict candidate = cached_recruit_candidate(s.candidates, target.get_string("target_post"), -1,
                                              target.get_string("target_department_chain"), true);
    // Taken after the candidate is made, because a reroll adds its portrait to the recent list in
    // this same state.
    const Dict before = s.roster.state.duplicate(true);
    const size_t members = s.roster.members.size();
    SignOutcome o = sign_recruit_candidate(s.signing, candidate);
    EXPECT_FALSE(o.signed_in);
    EXPECT_EQ(o.refusal, SignRefusal::MEMBER_CAPACITY);
    EXPECT_NE(o.notice.find("已返还"), std::string::npos) << o.notice;
    EXPECT_EQ(s.roster.members.size(), members);
    EXPECT_EQ(s.roster.state, before);
    // Unlike after a signing, the candidate stays cached.
    EXPECT_TRUE(s.cache.has(candidate.get_string("recruit_cache_key")));
    Dict charged{{"aptitude_jade", int64_t{30}}, {"funds", int64_t{5}}};
    Dict state{{"aptitude_jade", int64_t{1}}};
    refund_recruit_offer(state, charged);
    // The refund adds to what is there, 1 + 30 = 31, and a missing key counts as 0, so funds
    // becomes 5.
    EXPECT_EQ(state.get_int("aptitude_jade"), 31);
    EXPECT_EQ(state.get_int("funds"), 5);
}

TEST(RecruitSign, AGuardTargetOnALockedSeatIsRefusedNotStuck) {
    RecruitSect s;
    // A candidate whose stale keys name a locked guard seat still signs where the plan points.
    Dict candidate = cached_recruit_candidate(s.candidates, "宗门亲传", -1003, "", true);
    // Guard targets count down from -1000, so -1003 names seat 3, which is locked while nobody has
    // been recruited.
    SignOutcome o = sign_recruit_candidate(s.signing, candidate);
    EXPECT_TRUE(o.signed_in);
    EXPECT_EQ(o.person.get_string("post"), "外务堂弟子");
}

TEST(RecruitSign, GuardUnlockFlags) {
    RecruitSect s;
    for (int i = 0; i < 19; ++i)
        s.roster.members.push_back(Dict{{"registry_no", int64_t{100 + i}}});
    // The rolled leader does not count: 19 members are one short, and the twentieth unlocks seat
    // 0.
    EXPECT_TRUE(check_leader_guard_unlocks(s.roster).empty());
    s.roster.members.push_back(Dict{{"registry_no", int64_t{200}}});
    EXPECT_EQ(check_leader_guard_unlocks(s.roster), std::vector<int>{0});
    EXPECT_TRUE(check_leader_guard_unlocks(s.roster).empty()) << "marked once";
    // The default is true, so getting false shows that the flag for the locked seat was really
    // written.
    EXPECT_FALSE(s.roster.state.get_bool("leader_guard_unlocked_5", true));
}
