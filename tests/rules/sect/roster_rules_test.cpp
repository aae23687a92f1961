/*
 * Checks who counts as part of a sect, in what order, and which department each person belongs to.
 * get_roster walks the leader, guards, halls, department leaders, members and chains, and the
 * counts and look-ups are held to that same idea of an occupied seat. Seats can also be kept for a
 * stretch of work by a RosterCalculationScope, and these tests fix when the kept seats may be
 * reused and when a change must show. Records are shared handles, so many checks ask whether two
 * are the same record, not merely equal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

// Two calls with one number give equal but separate records, a difference the scope test depends
// on.
Dict roster_person(int64_t registry_no) {
    return Dict{{"registry_no", registry_no}, {"name", "门人" + std::to_string(registry_no)}};
}

}  // namespace

TEST(Roster, LeaderOnlySect) {
    SectRoster roster;
    roster.leader = roster_person(1);
    EXPECT_EQ(get_roster(roster).size(), 1u);
    // The leader is in the roster but is never a recruit, so the two results differ by one.
    EXPECT_EQ(recruited_member_count(roster), 0);
}

TEST(Roster, OrderAndCounts) {
    SectRoster roster;
    roster.leader = roster_person(1);
    // The empty record keeps guard seat 0 in place but stands for nobody, so the walk goes from
    // the leader straight to number 2.
    roster.leader_guards = Array{Dict(), roster_person(2)};
    roster.external_hall_unlocked = false;
    roster.external_hall_member = roster_person(3);  // locked hall: not in the roster
    roster.inner_hall_unlocked = true;
    roster.inner_hall_member = roster_person(4);
    roster.department_leaders.set("山门院", roster_person(5));
    roster.department_leaders.set("迎客亭", Dict());
    Dict dead = roster_person(6);
    // The dead keep their seat: number 6 still appears in the order and in both counts, whereas
    // the vacant entry beside it is skipped.
    dead.set("deceased", true);
    roster.members = Array{dead, Dict{{"vacant", true}}};
    department_member_chain(roster, "通传房").push_back(roster_person(7));

    std::vector<int64_t> order;
    for (const Value& p : get_roster(roster)) order.push_back(p.as_dict().get_int("registry_no"));
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 4, 5, 6, 7}));
    // Six people less the leader make 5. Regular members are those in members and the chains, here
    // numbers 6 and 7.
    EXPECT_EQ(recruited_member_count(roster), 5);
    EXPECT_EQ(regular_member_count(roster), 2);
    EXPECT_EQ(find_person_by_registry(roster, 7).get_int("registry_no"), 7);
    // The record still sits in external_hall_member, but while the hall is locked the search does
    // not find it.
    EXPECT_TRUE(find_person_by_registry(roster, 3).empty());
}

TEST(Roster, MembersBelongToFirstUnlockedDepartment) {
    SectRoster roster;
    roster.leader = roster_person(1);
    for (int i = 0; i < 3; ++i) roster.members.push_back(roster_person(10 + i));
    Dict member = roster.members.get_dict(0);
    EXPECT_EQ(assigned_department_for_person(roster, member), "外务堂");
    for (int i = 0; i < 5; ++i) roster.members.push_back(roster_person(20 + i));
    // With eight members 执法堂 is open too, and it comes before 外务堂 in the root order. The member
    // changes department although the record was not touched.
    EXPECT_EQ(assigned_department_for_person(roster, member), "执法堂");

    SectRoster none;
    none.leader = roster_person(1);
    none.members.push_back(roster_person(2));
    // One member opens no hall, and the answer is an empty string instead of a default department.
    EXPECT_EQ(assigned_department_for_person(none, none.members.get_dict(0)), "");
}

TEST(Roster, DepartmentFromPost) {
    SectRoster roster;
    struct {
        const char* post;
        const char* department;
    } cases[] = {{"掌门", "掌门峰"},
                 {"外务堂执事", "外务堂"},
                 {"外门弟子", "藏经阁"},
                 {"内门弟子", "内务堂"},
                 {"亲传弟子", "传法堂"},
                 {"山门院弟子", "山门院"},
                 {"镇山阁一队队长", "镇山一队"},
                 {"某某长老", "长老殿"},
                 {"杂役", "藏经阁"}};
    // Exact leader posts and shown team names lead back to their department. A title that only
    // ends in 长老 falls to 长老殿, and one that fits nothing falls to 藏经阁.
    for (const auto& c : cases)
        EXPECT_EQ(department_from_post(roster, c.post), c.department) << c.post;
}

TEST(Roster, MonthlyCacheAndCalculationScope) {
    SectRoster roster;
    roster.leader = roster_person(1);
    roster.members.push_back(roster_person(2));
    // Number -1 is not in the roster. The department is worked out from member_post, 内门弟子 to 内务堂,
    // and the answer must not enter the cache.
    Dict outsider{{"registry_no", -1}, {"member_post", "内门弟子"}};
    roster.monthly_department_cache_enabled = true;
    prepare_monthly_person_department_cache(roster);
    EXPECT_EQ(roster.monthly_person_department_cache.at(1), "掌门峰");
    EXPECT_EQ(roster.monthly_person_department_cache.at(2), "藏经阁");  // no seat unlocked yet
    EXPECT_EQ(person_department(roster, outsider), "内务堂");
    EXPECT_EQ(roster.monthly_person_department_cache.count(-1), 0u);

    {
        // Only the outermost scope gathers the seats. Number 3 joins after that, so it stays
        // unknown until a new outermost scope opens, even though the nested one starts later.
        RosterCalculationScope outer(roster);
        roster.members.push_back(roster_person(3));  // not rebuilt by a nested scope
        {
            RosterCalculationScope inner(roster);
            EXPECT_FALSE(roster_contains_in_scope(roster, roster.members.get_dict(1)));
            EXPECT_TRUE(roster_contains_in_scope(roster, roster.members.get_dict(0)));
            EXPECT_FALSE(
                roster_contains_in_scope(roster, roster_person(2)));  // equal, other record
        }
        // Leaving the nested scope only lowers the depth, so the outer one still has its seats.
        // They are dropped when the depth returns to zero.
        EXPECT_EQ(roster.roster_calculation_depth, 1);
        EXPECT_FALSE(roster.roster_calculation.empty());
    }
    EXPECT_TRUE(roster.roster_calculation.empty());
}

// A scope takes up the last scope's seats while the roster is unchanged; every change
// between two scopes must still show, as a fresh walk would find it.
TEST(Roster, KeptSeatsFollowEveryChange) {
    struct Case {
        const char* what;
        std::function<void(SectRoster&)> change;
    };
    // Most of these edits go through a shared handle and leave the containers' sizes as they were,
    // so a check on sizes alone would miss them.
    const std::vector<Case> cases = {
        {"a read that changes nothing", [](SectRoster& r) { (void)r.members[0]; }},
        {"a member left vacant", [](SectRoster& r) { r.members.get_dict(0).set("vacant", true); }},
        {"a vacancy filled in place",
         [](SectRoster& r) { r.members.get_dict(1).set("vacant", false); }},
        {"a new number", [](SectRoster& r) { r.members.get_dict(2).set("registry_no", 40); }},
        {"a new member",
         [](SectRoster& r) { department_member_chain(r, "迎客亭").push_back(roster_person(41)); }},
        {"a guard seat emptied", [](SectRoster& r) { r.leader_guards.get_dict(1).clear(); }},
        {"an empty guard seat filled in place",
         [](SectRoster& r) { r.leader_guards.get_dict(0).set("registry_no", 42); }},
        {"the outer hall filled in place",
         [](SectRoster& r) { r.external_hall_member.set("registry_no", 43); }},
        {"a hall leader moved to another hall",
         [](SectRoster& r) {
             // The handle keeps the record alive across the erase. The same person then sits under
             // another key, so only the department differs.
             Dict moved = r.department_leaders.get_dict("山门院");
             r.department_leaders.erase("山门院");
             r.department_leaders.set("藏经阁", moved);
         }},
        {"a chain replaced by an equal copy",
         [](SectRoster& r) {
             // The content is equal but the Array is a new one, so seats tied to the old Array no
             // longer follow the roster's chain.
             r.department_members.set("迎客亭",
                                      r.department_members.get_array("迎客亭").duplicate());
         }},
        {"a new leader", [](SectRoster& r) { r.leader = roster_person(44); }},
    };
    for (const Case& c : cases) {
        SectRoster roster;
        roster.leader = roster_person(1);
        // The starting roster has a filled and an empty place of several kinds, so that the cases
        // can both empty and fill in place: guard seats 1 and 0, members 0 and 1, and an open
        // outer hall with nobody in it.
        roster.leader_guards = Array{Dict(), roster_person(2)};
        roster.external_hall_unlocked = true;
        roster.external_hall_member = Dict();
        roster.department_leaders.set("山门院", roster_person(3));
        roster.members =
            Array{roster_person(4), Dict{{"registry_no", 5}, {"vacant", true}}, roster_person(6)};
        department_member_chain(roster, "迎客亭").push_back(roster_person(7));
        { RosterCalculationScope first(roster); }
        // A scope has already opened and closed by now, so there are earlier seats to take up.
        // Without it every case would only test a first build.
        c.change(roster);
        // This scope must stay open to the end of the loop body, because roster_calculation is
        // emptied when it closes.
        RosterCalculationScope again(roster);
        const Array walked = get_roster(roster);
        const auto& seats = roster.roster_calculation.seats;
        ASSERT_EQ(seats.size(), walked.size()) << c.what;
        for (size_t i = 0; i < seats.size(); ++i) {
            Dict record = walked.get_dict(static_cast<int64_t>(i));
            // same() asks for the very record, so a seat holding an equal but outdated copy fails.
            EXPECT_TRUE(seats[i].person.same(record)) << c.what << " seat " << i;
            EXPECT_TRUE(roster_contains_in_scope(roster, record)) << c.what << " seat " << i;
            EXPECT_EQ(seats[i].registry_no, record.get_int("registry_no")) << c.what;
            if (!seats[i].outer_member) {
                EXPECT_EQ(seats[i].department, assigned_department_for_person(roster, record))
                    << c.what << " seat " << i;
            }
        }
    }
}

TEST(Roster, LoadDefaultsDropNonRecordsAndCopy) {
    Dict leader = roster_person(1);
    Dict payload{{"leader", leader},
                 {"members", Array{roster_person(2), 5, "x"}},
                 {"department_members", 3},
                 {"inner_hall_unlocked", true}};
    SectRoster roster;
    load_roster_containers(roster, payload);
    // Entries that are not records are dropped one by one, while a department_members that is not
    // a record at all becomes an empty one.
    EXPECT_EQ(roster.members.size(), 1u);
    EXPECT_TRUE(roster.department_members.empty());
    // The payload has no such flag. It follows from inner_hall_unlocked: a hall that is already
    // open counts as having had its prompt.
    EXPECT_TRUE(roster.inner_hall_prompt_shown);
    EXPECT_FALSE(roster.external_hall_prompt_shown);
    // The roster gets its own copy of the leader, so later edits to the payload do not reach it.
    EXPECT_FALSE(roster.leader.same(leader));
    EXPECT_EQ(roster.leader, leader);
}

TEST(Roster, FacilityDescriptions) {
    struct {
        const char* department;
        const char* name;
        const char* desc;
    } cases[] = {
        {"掌门峰", "宗主大殿", "宗主大殿统御中枢。"}, {"掌门峰", "祖师祠", "祖师祠护持山门。"},
        {"内务堂", "法衣坊", "法衣坊分配丹膳。"},     {"长老殿", "太上阁", "太上阁坐镇殿堂。"},
        {"执法堂", "不在表中", "不在表中校验宗规。"}, {"山门院", "某设施", "某设施聚灵助修。"},
    };
    // The text is the facility's name followed by a phrase. Within 掌门峰 the phrase depends on the
    // name, and an unlisted name still gets a phrase, as the 执法堂 and 山门院 rows show.
    for (const auto& c : cases) EXPECT_EQ(facility_desc(c.department, c.name), c.desc) << c.name;
}
