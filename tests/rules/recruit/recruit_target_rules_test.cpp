#include <gtest/gtest.h>

#include "recruit_fixture.h"
#include "sect/department_split_rules.h"
#include "sect/org_chart_map_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::recruit;
using veltmar::recruit::testing::RecruitSect;

namespace {

struct Seat {
    std::string chain;
    bool leader;
};

Seat seat_of(RecruitSect& s, const SignOutcome& o) {
    const std::string post = o.person.get_string("post");
    return {o.person.get_string("target_department_chain"),
            !sect::department_for_leader_post(s.roster, post).empty()};
}

}  // namespace

TEST(RecruitTarget, ANewSectGrowsByTheFixedPlan) {
    RecruitSect s;
    // seat n (1-based) -> department, leader seat?
    const std::vector<Seat> expected = {
        {"外务堂", false}, {"外务堂", false}, {"外务堂", false},  // the first split step
        {"外务堂", true},                                         // the seat opened at 3
        {"外务堂", false}, {"外务堂", false}, {"外务堂", false},  // the 7th splits it
        {"山门院", true},  {"游历堂", true},  {"会盟阁", true},   // children before halls
        {"执法堂", true},                                         // opened at 8 recruited
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SignOutcome o = s.recruit_one();
        ASSERT_TRUE(o.signed_in) << "recruit " << i + 1 << ": " << o.notice;
        Seat got = seat_of(s, o);
        EXPECT_EQ(got.chain, expected[i].chain) << "recruit " << i + 1;
        EXPECT_EQ(got.leader, expected[i].leader) << "recruit " << i + 1;
        if (i == 3) {
            EXPECT_EQ(o.person.get_string("post"), "外务堂执事");
        }
        if (i == 6) {
            EXPECT_FALSE(o.split_children.empty()) << "the sixth member splits 外务堂";
        }
    }
    EXPECT_TRUE(sect::department_has_split(s.roster, "外务堂"));
    // Then the fewest members win: 执法堂 (none) before the children (two each).
    EXPECT_EQ(next_xunyuan_recruit_target(s.roster).get_string("target_department_chain"),
              "执法堂");
}

TEST(RecruitTarget, EqualCountsGoDeeperThenToTheEmptierHallThenInOrder) {
    RecruitSect s;
    int64_t next_no = 100;
    auto someone = [&] {
        Dict person = s.roster.leader.duplicate(true);
        person.set("registry_no", next_no++);
        return person;
    };
    // 外务堂 and 执法堂 have split; each child holds a leader and no members.
    s.roster.state.set("department_splits", Dict{{"外务堂", true}, {"执法堂", true}});
    for (const char* d :
         {"外务堂", "执法堂", "山门院", "游历堂", "会盟阁", "戒律院", "巡山台", "问罪堂"})
        sect::set_department_leader_member(s.roster, d, someone());
    // Two in the outer-hall list make 外务堂's hall the fuller one (6 to 4).
    s.roster.members.push_back(someone());
    s.roster.members.push_back(someone());
    ASSERT_EQ(next_empty_fixed_leader_department(s.roster), "");
    auto target = [&] {
        return next_xunyuan_recruit_target(s.roster).get_string("target_department_chain");
    };
    // All at depth 2 with no members: the emptier hall beats the earlier place in order.
    EXPECT_EQ(target(), "戒律院");

    // With 执法堂 unsplit it competes at depth 1 and loses to the deeper children; among
    // those, equal in hall and depth, the first in order wins.
    s.roster.state.set("department_splits", Dict{{"外务堂", true}});
    ASSERT_EQ(next_empty_fixed_leader_department(s.roster), "");
    EXPECT_EQ(target(), "山门院");
}

TEST(RecruitTarget, CapacityAndExpelledSlots) {
    // Stage 0 holds five people: the leader and four.
    RecruitSect s(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    // Three members, no leader seat taken: member capacity 5 - 1 - 1 (外务堂's seat) = 3.
    EXPECT_FALSE(can_recruit_more_members(s.roster));
    EXPECT_TRUE(has_empty_unlocked_department_leader(s.roster));
    EXPECT_TRUE(can_xunyuan_recruit_more_members(s.roster));
    EXPECT_EQ(next_xunyuan_recruit_target(s.roster).get_string("target_post"), "外务堂执事");

    // An expelled slot comes before the open leader seat.
    Dict slot{{"kind", "member"},
              {"index", int64_t{1}},
              {"target_post", "外务堂弟子"},
              {"target_member_index", int64_t{1}},
              {"target_department_chain", ""}};
    s.roster.state.set("expelled_slots", Array{slot});
    EXPECT_EQ(next_xunyuan_recruit_target(s.roster), slot);
    EXPECT_FALSE(same(Value(next_xunyuan_recruit_target(s.roster)), Value(slot))) << "a copy";

    // At the stage's total, nothing goes, slots or not.
    s.roster.state.erase("expelled_slots");
    ASSERT_TRUE(s.recruit_one().signed_in);
    EXPECT_EQ(sect::get_roster(s.roster).size(), 5u);
    s.roster.state.set("expelled_slots", Array{slot});
    EXPECT_FALSE(can_xunyuan_recruit_more_members(s.roster));
}

TEST(RecruitTarget, DeadMembersCountTowardCapacity) {
    RecruitSect s(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.recruit_one().signed_in);
    s.roster.members.get_dict(0).set("deceased", true);
    EXPECT_EQ(sect::regular_member_count(s.roster), 3);
    EXPECT_FALSE(can_recruit_more_members(s.roster));
}

TEST(RecruitTarget, AStaleGuardSlotIsPassedOver) {
    RecruitSect s;
    // Guard seat 7 does not exist and seat 0 is locked below 20 recruited members.
    Array slots;
    for (int64_t seat : {7, 0})
        slots.push_back(Dict{{"kind", "guard"},
                             {"index", seat},
                             {"target_post", "宗门亲传"},
                             {"target_member_index", GUARD_TARGET_BASE - seat},
                             {"target_department_chain", ""}});
    s.roster.state.set("expelled_slots", slots);
    Dict target = next_xunyuan_recruit_target(s.roster);
    EXPECT_NE(target.get_string("kind"), "guard");
    SignOutcome o = s.recruit_one();
    EXPECT_TRUE(o.signed_in) << "a stale vacancy never stops a recruit";
}

TEST(RecruitTarget, WhenEverySplitIsDoneTheOuterHallGrows) {
    RecruitSect s;
    Dict splits;
    for (const auto& step : sect::fixed_department_split_plan()) splits.set(step.department, true);
    s.roster.state.set("department_splits", splits);
    Dict target = next_xunyuan_recruit_target(s.roster);
    // No leader seat is filled, so nothing is eligible and the plan is done.
    if (next_empty_fixed_leader_department(s.roster).empty()) {
        EXPECT_EQ(target.get_string("target_department_chain"), "");
        EXPECT_EQ(target.get_string("target_post"), sect::next_member_post(s.roster));
    }
    EXPECT_TRUE(next_fixed_split_plan(s.roster).empty());
}

TEST(RecruitTarget, CacheKeys) {
    EXPECT_EQ(recruit_cache_key("外门弟子", -1, ""), "外门弟子|-1|");
    EXPECT_EQ(recruit_cache_key("X", GUARD_TARGET_BASE - 2, ""), "X|-1002|");
    EXPECT_EQ(recruit_cache_key("山门院弟子", 3, "山门院"), "山门院弟子|3|山门院");
    EXPECT_EQ(guard_seat_for_target("宗门亲传", -1002), 2);
    EXPECT_EQ(guard_seat_for_target("宗门亲传", -1), -1);
    EXPECT_EQ(guard_seat_for_target("外门弟子", -1002), -1);
}

TEST(RecruitTarget, FixedOrderSkipsTheLeaderPeakAndListsEachOnce) {
    const auto& order = fixed_recruit_department_order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "外务堂");
    std::set<std::string> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), order.size());
    EXPECT_EQ(seen.count("掌门峰"), 0u);
    // Each department comes before its children.
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& child : sect::department_children(order[i]))
            for (size_t j = 0; j < order.size(); ++j)
                if (order[j] == child) {
                    EXPECT_GT(j, i);
                }
}
