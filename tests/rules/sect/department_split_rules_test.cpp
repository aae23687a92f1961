/*
 * Checks how a department that has grown large enough hands its people to child departments, when
 * special halls are announced, and what the fixed split plan contains. The split tests fill a
 * FakeSectHost, run the rules on it and read the result back from the same sect, so the calls
 * within a test build on one another. The plan tests need no host: one compares the loaded plan
 * with a hand-written table, the other damages copies of the packaged table and expects a precise
 * error for each.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_sect_host.h"
#include "platform/packaged_data.h"
#include "sect/department_split_rules.h"
#include "sect/org_chart_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

TEST(DepartmentSplit, OuterHallSplitsIntoThreeChildren) {
    FakeSectHost host;
    // The seed fixes who goes where, but the checks below look at group sizes and posts, not at
    // which person landed in which child.
    SeededRandom shuffle(7);
    host.sect.leader = Dict{{"registry_no", 1}};
    set_department_leader_member(host.sect, "外务堂", Dict{{"registry_no", 2}, {"gender", "男"}});
    for (int i = 0; i < 5; ++i) host.add_member(10 + i);
    host.sect.members.push_back(Dict{{"vacant", true}});
    EXPECT_TRUE(check_department_split_after_recruit(host, "外务堂", shuffle).empty());

    // The vacant seat brought the list to six records but only five people, so nothing split.
    // Number 20 is the sixth person and tips it.
    host.add_member(20);
    std::vector<std::string> children =
        check_department_split_after_recruit(host, "外务堂", shuffle);
    EXPECT_EQ(children, (std::vector<std::string>{"山门院", "游历堂", "会盟阁"}));
    EXPECT_TRUE(host.sect.members.empty());  // vacant seats dropped, people moved
    for (const auto& child : children) {
        Array chain = department_member_chain(host.sect, child);
        // Six people over three children gives two each.
        ASSERT_EQ(chain.size(), 2u) << child;
        EXPECT_EQ(chain.get_dict(0).get_string("member_post"), child + "弟子");
        EXPECT_TRUE(host.sect.department_leaders.has(child));
        EXPECT_TRUE(is_department_prompt_pending(host.sect, child));
    }
    EXPECT_EQ(host.state().get_int("sect_power"), 30);
    EXPECT_EQ(host.sect.external_hall_member.get_string("post"), "外务堂护法");
    // The hall has already split, so asking again yields no children and moves nobody.
    EXPECT_TRUE(check_department_split_after_recruit(host, "外务堂", shuffle).empty());

    // A child's split promotes the root's leader to its elder title.
    for (int i = 0; i < 4; ++i)
        department_member_chain(host.sect, "山门院").push_back(Dict{{"registry_no", 30 + i}});
    // 山门院 held two people after the first split; the four added above bring it to six, the size at
    // which 外务堂 split.
    std::vector<DepartmentUnlockNotice> notices = collect_department_split_dialogs(host, shuffle);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].split_parent, "山门院");
    EXPECT_EQ(host.sect.external_hall_member.get_string("post"), "外务堂长老");
}

TEST(DepartmentSplit, TeamDepartmentsAfterParentSplit) {
    FakeSectHost host;
    SeededRandom shuffle(1);
    // The chain that comes back shares its contents with the chart, so pushing to it seats the
    // person in the department.
    for (int i = 0; i < 6; ++i)
        department_member_chain(host.sect, "镇山阁").push_back(Dict{{"registry_no", 40 + i}});
    std::vector<std::string> teams = check_department_split_after_recruit(host, "镇山阁", shuffle);
    ASSERT_EQ(teams.size(), 3u);
    // A team's key and its display name differ: the key 镇山三队 is shown as 镇山阁三队, and the post title
    // is built from the shown name.
    EXPECT_EQ(department_display_name(teams[0]), "镇山阁一队");
    EXPECT_EQ(department_member_chain(host.sect, "镇山三队").get_dict(0).get_string("post"),
              "镇山阁三队弟子");
}

TEST(DepartmentSplit, HallsAnnouncedOnceNeverTheLeaderPeak) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}};
    for (int i = 0; i < 8; ++i) host.add_member(10 + i);
    // One call can announce several halls, in order. The empty answer from the second call shows
    // that what was announced is remembered in the sect.
    EXPECT_EQ(check_special_hall_unlocks(host), (std::vector<std::string>{"外务堂", "执法堂"}));
    EXPECT_TRUE(host.sect.external_hall_unlocked);
    EXPECT_TRUE(check_special_hall_unlocks(host).empty());
}

// Every row of the split plan the recruitment placement follows, and its root order.
TEST(DepartmentSplit, EveryPlanRow) {
    struct Row {
        int member_count;
        const char* department;
    } rows[] = {
        {7, "外务堂"},   {16, "山门院"},  {22, "游历堂"},  {28, "探路台"},  {34, "执法堂"},
        {41, "戒律院"},  {48, "巡山台"},  {53, "山门哨"},  {59, "传法堂"},  {66, "授道院"},
        {72, "心法阁"},  {79, "演武场"},  {85, "事务堂"},  {92, "执事院"},  {98, "任务堂"},
        {103, "悬榜台"}, {109, "内务堂"}, {116, "庶务院"}, {123, "百工坊"}, {129, "采办堂"},
        {135, "藏经阁"}, {142, "典藏楼"}, {148, "秘法阁"}, {154, "传抄院"}, {160, "长老殿"},
        {167, "议道院"}, {173, "护宗院"}, {178, "镇山阁"},
    };
    const auto& plan = fixed_department_split_plan();
    // Must stop the test on a mismatch: the loop runs over plan.size(), and a longer plan would
    // read past the end of rows.
    ASSERT_EQ(plan.size(), std::size(rows));
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].member_count, rows[i].member_count) << i;
        EXPECT_EQ(plan[i].department, rows[i].department) << i;
    }
    EXPECT_EQ(fixed_recruit_root_order(),
              (std::vector<std::string>{"外务堂", "执法堂", "传法堂", "事务堂", "内务堂", "藏经阁",
                                        "长老殿"}));
}

// A bad edit of the plan is refused whole, naming the row, rather than steering recruits
// toward a split that can never come.
TEST(DepartmentSplit, MalformedPlanIsRefused) {
    const Value packaged = platform::packaged_data_table(SPLIT_PLAN_TABLE_PATH);
    const SplitPlanTable good = read_split_plan(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.plan.size(), 28u);

    // Returns a handle into the table, so set() on it edits the table itself. Rows count from 0
    // here but from 1 in the messages: row(t, 5) is reported as row 6. That case sets 34, equal to
    // the count of the row before, so an equal count is refused like a lower one.
    const auto row = [](Dict& t, int i) { return t.get_array("split_plan").get_dict(i); };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no root order", [](Dict& t) { t.erase("recruit_root_order"); },
         "no \"recruit_root_order\" list"},
        {"a court in the root order",
         [](Dict& t) { t.get_array("recruit_root_order").push_back("山门院"); },
         "\"recruit_root_order\" names 山门院, which is not a root hall"},
        {"no plan", [](Dict& t) { t.erase("split_plan"); }, "no \"split_plan\" rows"},
        {"count not rising", [&](Dict& t) { row(t, 5).set("member_count", 34); },
         "row 6 \"member_count\" is not a whole number above the row before"},
        {"count as text", [&](Dict& t) { row(t, 0).set("member_count", "7"); },
         "row 1 \"member_count\" is not a whole number above the row before"},
        {"a leaf", [&](Dict& t) { row(t, 2).set("department", "迎客亭"); },
         "row 3 names 迎客亭, which has nothing to split into"},
        {"a split twice", [&](Dict& t) { row(t, 27).set("department", "外务堂"); },
         "row 28 splits 外务堂 a second time"},
    };
    for (const Case& c : cases) {
        // Deep copy, so that a spoilt row stays within its own case. With shared rows, the damage
        // would build up in packaged and later cases would report an earlier case's error.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const SplitPlanTable t = read_split_plan(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // Both lists must be empty even when just one was bad, so a caller cannot go on with half
        // a table.
        EXPECT_TRUE(t.plan.empty() && t.recruit_root_order.empty()) << c.what;
    }
}
