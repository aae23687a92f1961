/*
 * Checks the department tree and the rules for seats, posts, member chains and prompts that rest
 * on it. The tree comes from a packaged table that read_org_table either accepts or refuses with
 * an error naming the trouble, and the look-ups for parent, children, depth and root answer from
 * the tree. The seat and post rules combine it with a SectRoster: member counts and splits decide
 * which leader seats are open and what their posts are called. Several functions write to the
 * roster as they go, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/packaged_data.h"
#include "sect/org_chart_catalog.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

// No post is set, so the posts these tests expect come from the rules and not from the record.
Dict chart_person(int64_t registry_no, const char* name = "弟子") {
    return Dict{{"registry_no", registry_no}, {"name", name}};
}

// count leaves out the leader, who has number 1. Members are numbered from 100, so a test can add
// number 200 without a clash.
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
    // The walk goes down before it goes across: 问道院 is the first child of 掌门峰, and 密诏室 the first
    // child of 问道院. A level-by-level walk would have 长老殿 second.
    EXPECT_EQ(all[1], "问道院");
    EXPECT_EQ(all[2], "密诏室");
    EXPECT_EQ(std::count(all.begin(), all.end(), "镇山一队"), 1);
    EXPECT_EQ(department_depth("长老殿"), 1);
    EXPECT_EQ(department_depth("护宗院"), 2);
    EXPECT_EQ(department_depth("镇山阁"), 3);
    EXPECT_EQ(department_depth("镇山一队"), 4);
    // An unknown name gets depth 1, the same as a root, so the depth cannot tell whether a
    // department exists.
    EXPECT_EQ(department_depth("不存在"), 1);
    EXPECT_EQ(department_parent("山门院"), "外务堂");
    EXPECT_EQ(department_parent("外务堂"), "");
    // The climb passes 山门哨 and 巡山台 before it reaches 执法堂. A name outside the tree comes back as
    // its own root.
    EXPECT_EQ(facility_root_department("巡山一队"), "执法堂");
    EXPECT_EQ(facility_root_department("不存在"), "不存在");
    // The same eight roots as org_root_departments() but in another order, with 外务堂 second and 长老殿
    // last, so the two lists cannot stand in for each other.
    EXPECT_EQ(sorted_facility_departments(),
              (std::vector<std::string>{"掌门峰", "外务堂", "执法堂", "传法堂", "事务堂", "内务堂",
                                        "藏经阁", "长老殿"}));
}

// Every row of the department tree as the sect is organised, walked through the look-ups.
TEST(OrgChart, EveryTreeRow) {
    EXPECT_EQ(org_root_departments(),
              (std::vector<std::string>{"掌门峰", "长老殿", "执法堂", "传法堂", "事务堂", "外务堂",
                                        "内务堂", "藏经阁"}));
    struct Row {
        const char* parent;
        std::vector<std::string> children;
    } rows[] = {
        {"掌门峰", {"问道院", "掌令阁", "亲传院"}},
        {"问道院", {"密诏室", "玉案台"}},
        {"掌令阁", {"真传堂", "授印室"}},
        {"长老殿", {"议道院", "护宗院", "供奉院"}},
        {"议道院", {"长老席", "宗策室"}},
        {"护宗院", {"镇山阁", "守阵台"}},
        {"镇山阁", {"镇山一队", "镇山二队", "镇山三队"}},
        {"执法堂", {"戒律院", "巡山台", "问罪堂"}},
        {"戒律院", {"宗规房", "戒册室"}},
        {"巡山台", {"山门哨", "夜巡亭"}},
        {"山门哨", {"巡山一队", "巡山二队", "巡山三队"}},
        {"传法堂", {"授道院", "心法阁", "演武场"}},
        {"授道院", {"启蒙斋", "讲法台"}},
        {"心法阁", {"吐纳室", "悟道台"}},
        {"演武场", {"试剑坪", "斗法台"}},
        {"事务堂", {"执事院", "任务堂", "功德阁"}},
        {"执事院", {"差遣房", "名册室"}},
        {"任务堂", {"悬榜台", "复命房"}},
        {"悬榜台", {"悬榜一队", "悬榜二队", "悬榜三队"}},
        {"外务堂", {"山门院", "游历堂", "会盟阁"}},
        {"山门院", {"迎客亭", "通传房"}},
        {"游历堂", {"探路台", "归程驿"}},
        {"探路台", {"游历一队", "游历二队", "游历三队"}},
        {"内务堂", {"庶务院", "百工坊", "采办堂"}},
        {"庶务院", {"膳食房", "宿舍楼"}},
        {"百工坊", {"炼器室", "阵纹台"}},
        {"采办堂", {"灵材铺", "药草库"}},
        {"藏经阁", {"典藏楼", "秘法阁", "传抄院"}},
        {"典藏楼", {"经卷室", "借阅台"}},
        {"秘法阁", {"禁卷室", "封印台"}},
        {"传抄院", {"抄经房", "校书室"}},
    };
    // The count starts with the 8 roots and gains 74 children from the 31 rows, 82 names in all. A
    // department added to the table but not to rows makes the sizes differ.
    size_t named = org_root_departments().size();
    for (const Row& r : rows) {
        EXPECT_EQ(department_children(r.parent), r.children) << r.parent;
        for (const std::string& child : r.children) {
            EXPECT_EQ(department_parent(child), r.parent) << child;
            EXPECT_EQ(department_depth(child), department_depth(r.parent) + 1) << child;
        }
        named += r.children.size();
    }
    // Every other department is a leaf, and the walk meets each name once.
    EXPECT_EQ(all_org_departments().size(), named);
    EXPECT_TRUE(department_children("亲传院").empty());
}

// A bad edit of the tree is refused whole, naming the row, rather than leaving a branch
// nobody can reach or a department under two parents.
TEST(OrgChart, MalformedTreeIsRefused) {
    const Value packaged = platform::packaged_data_table(ORG_CHART_TABLE_PATH);
    const OrgTable good = read_org_table(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.children.size(), 31u);

    // The Dict returned shares its storage with the table, so a set or push through it changes t
    // itself. i counts from 0 while the error messages count from 1: row(t, 1) is reported as "row
    // 2".
    const auto row = [](Dict& t, int i) { return t.get_array("children").get_dict(i); };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no roots", [](Dict& t) { t.erase("roots"); }, "\"roots\" is not a list of names"},
        {"a root twice", [](Dict& t) { t.get_array("roots").push_back("长老殿"); },
         "长老殿 is a root twice"},
        {"no rows", [](Dict& t) { t.erase("children"); }, "no \"children\" list"},
        {"parent not yet placed", [&](Dict& t) { row(t, 1).set("parent", "镇山阁"); },
         "row 2: 镇山阁 is not yet in the tree"},
        {"second row for a parent", [&](Dict& t) { row(t, 2).set("parent", "问道院"); },
         "row 3: 问道院 has a second row"},
        {"child under two parents",
         [&](Dict& t) { row(t, 30).get_array("children").push_back("借阅台"); },
         "row 31: 借阅台 already stands in the tree"},
        {"a number for a name", [&](Dict& t) { row(t, 4).get_array("children").push_back(7); },
         "row 5 holds something other than a name"},
    };
    for (const Case& c : cases) {
        // The copy has to be deep. With shared rows, the parent changed in one case would still be
        // wrong in the next, and the reader would stop at row 2 before reaching the row under
        // test.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const OrgTable t = read_org_table(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // Nothing read before the bad row is kept: even when only row 31 is wrong, roots and
        // children both come back empty.
        EXPECT_TRUE(t.roots.empty() && t.children.empty()) << c.what;
    }
    // A team under a team would be a fifth level.
    Dict deep = packaged.as_dict().duplicate(true);
    // 镇山一队 already stands at depth 4, under 长老殿, 护宗院 and 镇山阁, so its child would be at depth 5.
    // The new row follows the 31 good ones and is reported as row 32.
    deep.get_array("children").push_back(Dict{{"parent", "镇山一队"}, {"children", Array{"小队"}}});
    EXPECT_EQ(read_org_table(deep).error, "row 32: 镇山一队 would grow the tree past four levels");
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
        // A numbered team is shown under its parent's full name, 镇山阁 + 一队. The leader post is
        // built on that shown name. 迎客亭 and 镇山阁 are both at depth 3, yet the childless one gets 队长
        // and the one with teams gets 执事.
        EXPECT_EQ(department_display_name(c.department), c.display) << c.department;
        EXPECT_EQ(department_leader_post(roster, c.department), c.leader_post) << c.department;
    }
    EXPECT_EQ(department_disciple_post(roster, "镇山一队"), "镇山阁一队弟子");
}

TEST(OrgChart, LeaderPostFollowsSplitsWithoutStaleCache) {
    SectRoster roster;
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂执事");
    // The same roster is asked before and after each mark, so a title remembered from an earlier
    // call would fail here. The hall's own split raises 执事 to 护法, and the split of its child 山门院
    // raises that to 长老.
    mark_department_split(roster, "外务堂");
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂护法");
    mark_department_split(roster, "山门院");
    EXPECT_EQ(department_leader_post(roster, "外务堂"), "外务堂长老");
    // The reverse look-up goes by the titles of the moment: "外务堂长老" is found because both splits
    // are marked. Posts that lead no department give an empty string.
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
    // An unknown post ranks 2, level with 宗门亲传 and ahead of 外门弟子 at 3.
    EXPECT_EQ(post_rank(roster, "路人"), 2);
    struct {
        int seats;
        const char* post;
    } cases[] = {{0, "外门弟子"},  {7, "外门弟子"},  {8, "内门弟子"},
                 {15, "内门弟子"}, {16, "亲传弟子"}, {40, "亲传弟子"}};
    for (const auto& c : cases) {
        // The steps lie at 8 and 16 members. The leader is not counted: seven members and a leader
        // make eight people, and the next post is still 外门弟子.
        SectRoster r = roster_with_members(c.seats);
        EXPECT_EQ(next_member_post(r), c.post) << c.seats;
    }
}

TEST(OrgChart, LeaderSeatsUnlockByCountAndSplit) {
    SectRoster roster = roster_with_members(2);
    EXPECT_FALSE(department_leader_unlocked(roster, "外务堂"));
    // The third member opens 外务堂, while 执法堂 stays closed at this count.
    roster.members.push_back(chart_person(200));
    EXPECT_TRUE(department_leader_unlocked(roster, "外务堂"));
    EXPECT_FALSE(department_leader_unlocked(roster, "掌门峰"));
    EXPECT_FALSE(department_leader_unlocked(roster, "执法堂"));
    EXPECT_EQ(first_unlocked_leader_department(roster), "外务堂");

    SectRoster big = roster_with_members(200);
    // Member count does not open 掌门峰: it is still closed at 200, where 长老殿 is open.
    EXPECT_FALSE(department_leader_unlocked(big, "掌门峰"));
    EXPECT_TRUE(department_leader_unlocked(big, "长老殿"));

    EXPECT_FALSE(department_leader_unlocked(roster, "山门院"));
    // A department below a hall opens by its parent's split. The roster still has three members,
    // and only this mark changes the answer for 山门院.
    mark_department_split(roster, "外务堂");
    EXPECT_TRUE(department_leader_unlocked(roster, "山门院"));

    // An expelled seat still counts towards unlocks.
    SectRoster expelled = roster_with_members(2);
    // Two members and one expelled slot reach the three that 外务堂 needs.
    expelled.state.set("expelled_slots", Array{Dict{{"department", "外务堂"}}});
    EXPECT_TRUE(department_leader_unlocked(expelled, "外务堂"));
}

TEST(OrgChart, ChainsAndCapacity) {
    SectRoster roster;
    // Asking for a chain creates it in the roster when it is absent and returns a handle to it, so
    // the pushes below land in the roster. For 外务堂 the handle is roster.members itself.
    Array chain = department_member_chain(roster, "山门院");
    EXPECT_TRUE(roster.department_members.has("山门院"));
    EXPECT_TRUE(department_member_chain(roster, "外务堂").same(roster.members));
    chain.push_back(chart_person(5));
    chain.push_back(Dict{{"vacant", true}});
    EXPECT_EQ(filled_department_member_count(roster, "山门院"), 1);
    // Capacity is the full size and not the room left: it stays 6 with one place filled.
    EXPECT_EQ(department_recruit_capacity(roster, "山门院"), 6);
    EXPECT_EQ(department_recruit_capacity(roster, "迎客亭"), 6);
    mark_department_split(roster, "山门院");
    EXPECT_EQ(department_recruit_capacity(roster, "山门院"), 0);
    // After the split the capacity is 0 and one member remains, yet the chain does not count as
    // full. Comparing the filled count with the capacity would give the opposite answer.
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
    // Seating a leader also unlocks the hall, clears the pending flag and marks the prompt as
    // shown, both in state and in the roster's own fields.
    set_department_leader_member(roster, "外务堂", chart_person(9));
    EXPECT_TRUE(roster.external_hall_unlocked);
    EXPECT_FALSE(is_department_prompt_pending(roster, "外务堂"));
    EXPECT_TRUE(is_department_prompt_shown(roster, "外务堂"));
    EXPECT_TRUE(roster.external_hall_prompt_shown);
    // The key for 山门院 does not carry its name. The pending and shown flags are stored in state
    // under this key plus "_pending" or "_shown".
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
