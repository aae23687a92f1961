#include <gtest/gtest.h>

#include "fake_sect_host.h"
#include "sect/department_split_rules.h"
#include "sect/org_chart_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

TEST(DepartmentSplit, OuterHallSplitsIntoThreeChildren) {
    FakeSectHost host;
    SeededRandom shuffle(7);
    host.sect.leader = Dict{{"registry_no", 1}};
    set_department_leader_member(host.sect, "外务堂", Dict{{"registry_no", 2}, {"gender", "男"}});
    for (int i = 0; i < 5; ++i) host.add_member(10 + i);
    host.sect.members.push_back(Dict{{"vacant", true}});
    EXPECT_TRUE(check_department_split_after_recruit(host, "外务堂", shuffle).empty());

    host.add_member(20);
    std::vector<std::string> children =
        check_department_split_after_recruit(host, "外务堂", shuffle);
    EXPECT_EQ(children, (std::vector<std::string>{"山门院", "游历堂", "会盟阁"}));
    EXPECT_TRUE(host.sect.members.empty());  // vacant seats dropped, people moved
    for (const auto& child : children) {
        Array chain = department_member_chain(host.sect, child);
        ASSERT_EQ(chain.size(), 2u) << child;
        EXPECT_EQ(chain.get_dict(0).get_string("member_post"), child + "弟子");
        EXPECT_TRUE(host.sect.department_leaders.has(child));
        EXPECT_TRUE(is_department_prompt_pending(host.sect, child));
    }
    EXPECT_EQ(host.state().get_int("sect_power"), 30);
    EXPECT_EQ(host.sect.external_hall_member.get_string("post"), "外务堂护法");
    EXPECT_TRUE(check_department_split_after_recruit(host, "外务堂", shuffle).empty());

    // A child's split promotes the root's leader to its elder title.
    for (int i = 0; i < 4; ++i)
        department_member_chain(host.sect, "山门院").push_back(Dict{{"registry_no", 30 + i}});
    std::vector<DepartmentUnlockNotice> notices = collect_department_split_dialogs(host, shuffle);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].split_parent, "山门院");
    EXPECT_EQ(host.sect.external_hall_member.get_string("post"), "外务堂长老");
}

TEST(DepartmentSplit, TeamDepartmentsAfterParentSplit) {
    FakeSectHost host;
    SeededRandom shuffle(1);
    for (int i = 0; i < 6; ++i)
        department_member_chain(host.sect, "镇山阁").push_back(Dict{{"registry_no", 40 + i}});
    std::vector<std::string> teams = check_department_split_after_recruit(host, "镇山阁", shuffle);
    ASSERT_EQ(teams.size(), 3u);
    EXPECT_EQ(department_display_name(teams[0]), "镇山阁一队");
    EXPECT_EQ(department_member_chain(host.sect, "镇山三队").get_dict(0).get_string("post"),
              "镇山阁三队弟子");
}

TEST(DepartmentSplit, HallsAnnouncedOnceNeverTheLeaderPeak) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}};
    for (int i = 0; i < 8; ++i) host.add_member(10 + i);
    EXPECT_EQ(check_special_hall_unlocks(host), (std::vector<std::string>{"外务堂", "执法堂"}));
    EXPECT_TRUE(host.sect.external_hall_unlocked);
    EXPECT_TRUE(check_special_hall_unlocks(host).empty());
    EXPECT_EQ(fixed_department_split_plan().size(), 28u);
    EXPECT_EQ(fixed_department_split_plan().back().member_count, 178);
}
