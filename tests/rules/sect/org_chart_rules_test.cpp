#include <gtest/gtest.h>

#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

Dict chart_person(int64_t registry_no, const char* name = "弟子") {
    return Dict{{"registry_no", registry_no}, {"name", name}};
}

SectRoster roster_with_members(int count) {
    SectRoster roster;
    roster.leader = chart_person(1, "掌门");
    for (int i = 0; i < count; ++i) roster.members.push_back(chart_person(100 + i));
    return roster;
}

}  // namespace

TEST(OrgChart, TreeWalkAndDepth) {
    const auto& all = all_org_departments();
    EXPECT_EQ(all.front(), "掌门峰");
    EXPECT_EQ(all[1], "问道院");
    EXPECT_EQ(all[2], "密诏室");
    EXPECT_EQ(std::count(all.begin(), all.end(), "镇山一队"), 1);
    EXPECT_EQ(department_depth("长老殿"), 1);
    EXPECT_EQ(department_depth("护宗院"), 2);
    EXPECT_EQ(department_depth("镇山阁"), 3);
    EXPECT_EQ(department_depth("镇山一队"), 4);
    EXPECT_EQ(department_depth("不存在"), 1);
    EXPECT_EQ(department_parent("山门院"), "外务堂");
    EXPECT_EQ(department_parent("外务堂"), "");
    EXPECT_EQ(facility_root_department("巡山一队"), "执法堂");
    EXPECT_EQ(facility_root_department("不存在"), "不存在");
    EXPECT_EQ(sorted_facility_departments(),
              (std::vector<std::string>{"掌门峰", "外务堂", "执法堂", "传法堂", "事务堂", "内务堂",
                                        "藏经阁", "长老殿"}));
}

TEST(OrgChart, DisplayNamesAndTitles) {
    SectRoster roster;
    struct Case {
        const char* department;
        const char* display;
        const char* leader_post;
    } cases[] = {
        {"镇山一队", "镇山阁一队", "镇山阁一队队长"}, {"巡山二队", "山门哨二队", "山门哨二队队长"},
        {"悬榜三队", "悬榜台三队", "悬榜台三队队长"}, {"游历一队", "探路台一队", "探路台一队队长"},
        {"山门院", "山门院", "山门院执事"},           {"迎客亭", "迎客亭", "迎客亭队长"},
        {"镇山阁", "镇山阁", "镇山阁执事"},           {"外务堂", "外务堂", "外务堂执事"},
        {"掌门峰", "掌门峰", "掌门峰护法"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(department_display_name(c.department), c.display) << c.department;
        EXPECT_EQ(department_leader_post(roster, c.department), c.leader_post) << c.department;
    }
    EXPECT_EQ(department_disciple_post(roster, "镇山一队"), "镇山阁一队弟子");
}

TEST(OrgChart, LeaderPostFollowsSplitsWithoutStaleCache) {
    SectRoster roster;
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂执事");
    mark_department_split(roster, "外务堂");
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂护法");
    mark_department_split(roster, "山门院");
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂长老");
    EXPECT_EQ(department_for_leader_post(roster, "外务堂长老"), "外务堂");
    EXPECT_EQ(department_for_leader_post(roster, "宗门亲传"), "");
    EXPECT_EQ(department_for_leader_post(roster, "掌门护法"), "");
}

TEST(OrgChart, PostRanksAndNextMemberPost) {
    SectRoster roster;
    EXPECT_EQ(post_rank(roster, "掌门"), 0);
    EXPECT_EQ(post_rank(roster, "外务堂执事"), 1);
    EXPECT_EQ(post_rank(roster, "宗门亲传"), 2);
    EXPECT_EQ(post_rank(roster, "外门弟子"), 3);
    EXPECT_EQ(post_rank(roster, "太上长老"), 10);
    EXPECT_EQ(post_rank(roster, "路人"), 2);
    struct {
        int seats;
        const char* post;
    } cases[] = {{0, "外门弟子"},  {7, "外门弟子"},  {8, "内门弟子"},
                 {15, "内门弟子"}, {16, "亲传弟子"}, {40, "亲传弟子"}};
    for (const auto& c : cases) {
        SectRoster r = roster_with_members(c.seats);
        EXPECT_EQ(next_member_post(r), c.post) << c.seats;
    }
}

TEST(OrgChart, LeaderSeatsUnlockByCountAndSplit) {
    SectRoster roster = roster_with_members(2);
    EXPECT_FALSE(department_leader_unlocked(roster, "外务堂"));
    roster.members.push_back(chart_person(200));
    EXPECT_TRUE(department_leader_unlocked(roster, "外务堂"));
    EXPECT_FALSE(department_leader_unlocked(roster, "掌门峰"));
    EXPECT_FALSE(department_leader_unlocked(roster, "执法堂"));
    EXPECT_EQ(first_unlocked_leader_department(roster), "外务堂");

    SectRoster big = roster_with_members(200);
    EXPECT_FALSE(department_leader_unlocked(big, "掌门峰"));
    EXPECT_TRUE(department_leader_unlocked(big, "长老殿"));

    EXPECT_FALSE(department_leader_unlocked(roster, "山门院"));
    mark_department_split(roster, "外务堂");
    EXPECT_TRUE(department_leader_unlocked(roster, "山门院"));

    // An expelled seat still counts towards unlocks.
    SectRoster expelled = roster_with_members(2);
    expelled.state.set("expelled_slots", Array{Dict{{"department", "外务堂"}}});
    EXPECT_TRUE(department_leader_unlocked(expelled, "外务堂"));
}

TEST(OrgChart, ChainsAndCapacity) {
    SectRoster roster;
    Array chain = department_member_chain(roster, "山门院");
    EXPECT_TRUE(roster.department_members.has("山门院"));
    EXPECT_TRUE(department_member_chain(roster, "外务堂").same(roster.members));
    chain.push_back(chart_person(5));
    chain.push_back(Dict{{"vacant", true}});
    EXPECT_EQ(filled_department_member_count(roster, "山门院"), 1);
    EXPECT_EQ(department_recruit_capacity(roster, "山门院"), 6);
    EXPECT_EQ(department_recruit_capacity(roster, "迎客亭"), 6);
    mark_department_split(roster, "山门院");
    EXPECT_EQ(department_recruit_capacity(roster, "山门院"), 0);
    EXPECT_FALSE(department_chain_full(roster, "山门院"));
    // A non-record splits value is replaced, not crashed on.
    SectRoster odd;
    odd.state.set("department_splits", 7);
    mark_department_split(odd, "外务堂");
    EXPECT_TRUE(department_has_split(odd, "外务堂"));
}

TEST(OrgChart, PromptFlagsMirrorHalls) {
    SectRoster roster;
    mark_department_prompt_pending(roster, "外务堂");
    EXPECT_TRUE(roster.state.get_bool("department_prompt_outer_pending"));
    EXPECT_TRUE(roster.external_hall_prompt_pending);
    set_department_leader_member(roster, "外务堂", chart_person(9));
    EXPECT_TRUE(roster.external_hall_unlocked);
    EXPECT_FALSE(is_department_prompt_pending(roster, "外务堂"));
    EXPECT_TRUE(is_department_prompt_shown(roster, "外务堂"));
    EXPECT_TRUE(roster.external_hall_prompt_shown);
    EXPECT_EQ(department_prompt_key("山门院"), "department_prompt_facility");
    // Marking a prompt shown leaves its pending flag as it was; the inner hall mirrors too.
    SectRoster inner;
    mark_department_prompt_pending(inner, "内务堂");
    mark_department_prompt_shown(inner, "内务堂");
    EXPECT_TRUE(is_department_prompt_shown(inner, "内务堂"));
    EXPECT_TRUE(is_department_prompt_pending(inner, "内务堂"));
    EXPECT_TRUE(inner.inner_hall_prompt_shown);
    EXPECT_TRUE(inner.inner_hall_prompt_pending);
    EXPECT_FALSE(inner.external_hall_prompt_shown) << "the other hall's mirror untouched";
    mark_department_prompt_shown(inner, "山门院");
    EXPECT_TRUE(inner.state.get_bool("department_prompt_facility_shown"));
    EXPECT_FALSE(is_department_prompt_pending(inner, "山门院"));
}
