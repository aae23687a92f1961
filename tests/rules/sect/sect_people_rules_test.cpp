#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_people_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

struct RealSect {
    SectRoster roster;
    SeededRandom rng{20261231};
    people::PeopleCaches caches;
    Array gains;
    Dict shortfall;
    SectPeopleHost people{roster, &rng, caches};
    PeopleSectHost host{roster, people, gains, shortfall};

    explicit RealSect(int members) {
        roster.state =
            Dict{{"year", 0}, {"month", 1}, {"day", 1}, {"funds", 100000}, {"next_registry_no", 2}};
        roster.leader = people::roll_leader(&people);
        roster.leader.set("registry_no", 1);
        for (int i = 0; i < members; ++i) {
            Dict candidate = people::generate_recruit_candidate(&people);
            int64_t registry_no = roster.state.get_int("next_registry_no");
            candidate.set("registry_no", registry_no);
            roster.state.set("next_registry_no", registry_no + 1);
            roster.members.push_back(candidate);
        }
    }
};

}  // namespace

TEST(SectWithPeople, CenturyOfMonthsKeepsInvariants) {
    RealSect sect(40);
    std::map<int64_t, int> steps;
    for (int month = 0; month < 1200; ++month) {
        std::set<int64_t> dead_before;
        for (const Value& p : get_roster(sect.roster)) {
            Dict person = p.as_dict();
            if (person.get_bool("deceased")) dead_before.insert(person.get_int("registry_no"));
            int step = people::current_small_level(person);
            int64_t r = person.get_int("registry_no");
            if (!person.get_bool("deceased")) {
                ASSERT_GE(step, steps[r]) << "a step was lost by " << r;
            }
            steps[r] = step;
        }
        ASSERT_TRUE(advance_month(sect.host).advanced);
        ASSERT_GE(sect.roster.state.get_int("funds"), 0);
        for (const Value& g : sect.gains) {
            Dict gain = g.as_dict();
            if (gain.has("registry_no") && dead_before.count(gain.get_int("registry_no"))) {
                ASSERT_EQ(gain.get_int("amount"), 0);
            }
        }
    }
    std::set<int64_t> seen;
    for (const Value& p : get_roster(sect.roster))
        EXPECT_TRUE(seen.insert(p.as_dict().get_int("registry_no")).second);
    EXPECT_EQ(seen.size(), 41u);
    EXPECT_EQ(sect.roster.state.get_int("year"), 100);
    EXPECT_FALSE(sect.roster.leader.get_bool("deceased"));
    EXPECT_GT(people::current_small_level(sect.roster.leader), 0);
}

// The month's shortcuts (the kept seats and the departments they carry, the people's kept
// views, the views' ages and markers for the deaths) against a month that reads every
// record afresh: a host that touches each record before the pay, and checks lifespans on
// the records. Halls with leaders, chains and deaths, over three years.
TEST(SectWithPeople, MonthsWithKeptSeatsMatchFreshReads) {
    struct FreshHost : PeopleSectHost {
        using PeopleSectHost::PeopleSectHost;
        void run_advance_point(registry::AdvancePoint point, registry::MonthlyAdvance&) override {
            if (point != registry::AdvancePoint::MONTH_START) return;
            // A non-const lookup moves a record's change count without changing it.
            for (const Value& p : get_roster(roster_)) p.as_dict().find("registry_no");
        }
        bool person_lifespan_expired(const Dict& person) override {
            return SectHost::person_lifespan_expired(person);
        }
        bool person_seat_known(const Dict&, int64_t) override { return false; }
    };
    // One sect rolled once, played twice from copies.
    RealSect rolled(0);
    const std::vector<std::string> halls = {"传法堂", "授道院", "启蒙斋", "执法堂", "戒律院"};
    std::vector<Dict> persons;
    for (int i = 0; i < 60; ++i) {
        Dict person = people::generate_recruit_candidate(&rolled.people);
        person.set("registry_no", i + 2);
        if (i % 9 == 4) {  // a few near the end of their years
            person.set("lifespan", 40);
            person.set("age_months", 40 * 12 - 3 - i % 20);
        }
        if (i < static_cast<int>(halls.size()))
            person.set("member_post", department_leader_post(rolled.roster, halls[i]));
        persons.push_back(person);
    }
    auto run = [&](bool fresh) {
        RealSect sect(0);
        sect.rng = rolled.rng;
        sect.roster.state = rolled.roster.state.duplicate(true);
        sect.roster.leader = rolled.roster.leader.duplicate(true);
        for (size_t i = 0; i < persons.size(); ++i) {
            const std::string& hall = halls[i % halls.size()];
            if (i < halls.size())
                sect.roster.department_leaders.set(hall, persons[i].duplicate(true));
            else
                department_member_chain(sect.roster, hall).push_back(persons[i].duplicate(true));
        }
        FreshHost fresh_host{sect.roster, sect.people, sect.gains, sect.shortfall};
        SectHost& host = fresh ? static_cast<SectHost&>(fresh_host) : sect.host;
        std::vector<Array> gains;
        for (int month = 0; month < 36; ++month) {
            advance_month(host);
            gains.push_back(sect.gains.duplicate(true));
        }
        return std::make_tuple(get_roster(sect.roster).duplicate(true),
                               sect.roster.state.duplicate(true), gains, sect.rng.next_u64());
    };
    auto [kept_roster, kept_state, kept_gains, kept_draw] = run(false);
    auto [fresh_roster, fresh_state, fresh_gains, fresh_draw] = run(true);
    EXPECT_GT(kept_state.get_array("pending_lifespan_notices").size(), 0u);
    EXPECT_EQ(kept_state, fresh_state);
    EXPECT_EQ(kept_state.keys(), fresh_state.keys());
    EXPECT_EQ(kept_gains, fresh_gains);
    EXPECT_EQ(kept_draw, fresh_draw);
    ASSERT_EQ(kept_roster.size(), fresh_roster.size());
    for (size_t i = 0; i < kept_roster.size(); ++i) {
        EXPECT_EQ(kept_roster[i], fresh_roster[i]) << i;
        EXPECT_EQ(kept_roster[i].as_dict().keys(), fresh_roster[i].as_dict().keys()) << i;
    }
}

// With the people rules the month ages each paid person at the pay, reading the years from
// the person's monthly view: a step after the pay that unseats persons leaves them as they
// were, and a record whose years disagree with its months ages after the steps, once.
TEST(SectWithPeople, PersonsUnseatedAfterThePayKeepTheirAge) {
    struct UnseatingHost : PeopleSectHost {
        using PeopleSectHost::PeopleSectHost;
        std::vector<size_t> unseat;
        void run_advance_point(registry::AdvancePoint point, registry::MonthlyAdvance&) override {
            if (point != registry::AdvancePoint::AFTER_PAY) return;
            for (size_t i : unseat) roster_.members.get_dict(i).set("vacant", true);
        }
    };
    RealSect sect(12);
    UnseatingHost host{sect.roster, sect.people, sect.gains, sect.shortfall};
    for (int month = 0; month < 3; ++month) advance_month(host);
    // Months and years that disagree (and a year about to turn) before the next month.
    sect.roster.members.get_dict(5).set("age", 3);
    sect.roster.members.get_dict(6).set("age_months", 12 * 30 + 11);
    sect.roster.members.get_dict(6).set("age", 30);
    sect.roster.members.get_dict(7).set("age_months", 12 * 30 + 11);
    sect.roster.members.get_dict(7).set("age", 30);
    // Months held as a real number: aged after the steps, when still seated.
    sect.roster.members.get_dict(8).set("age_months", 12.0 * 30);
    sect.roster.members.get_dict(8).set("age", 30);
    sect.roster.members.get_dict(9).set("age_months", 12.0 * 30);
    sect.roster.members.get_dict(9).set("age", 30);
    std::vector<std::pair<Value, Value>> before;
    for (const Value& p : sect.roster.members)
        before.emplace_back(*p.as_dict().find("age_months"), *p.as_dict().find("age"));
    host.unseat = {2, 5, 7, 8};
    advance_month(host);
    for (size_t i = 0; i < before.size(); ++i) {
        Dict member = sect.roster.members.get_dict(i);
        const bool unseated = i == 2 || i == 5 || i == 7 || i == 8;
        if (unseated) {
            EXPECT_EQ(*member.find("age_months"), before[i].first) << i;
            EXPECT_EQ(*member.find("age"), before[i].second) << i;
            continue;
        }
        const int64_t months = before[i].first.as_int() + 1;
        EXPECT_EQ(*member.find("age_months"), Value(months)) << i;
        EXPECT_EQ(*member.find("age"), Value(months / 12)) << i;
    }
    EXPECT_EQ(sect.roster.members.get_dict(6).get_int("age"), 31);
}

// After the pay's people services, a seat is known without a read only while the record is
// as the people rules left it: any other write, another record or no month running, and it
// must be read again.
TEST(SectWithPeople, APaidSeatIsKnownOnlyWhileTheRecordIsAsThePayLeftIt) {
    struct Case {
        const char* name;
        bool monthly;
        std::function<void(RealSect&, Dict&)> after_pay;
        int64_t asked_offset;  // added to the person's own number
        bool known;
    };
    const std::vector<Case> cases = {
        {"as paid", true, [](RealSect&, Dict&) {}, 0, true},
        {"asked for another number", true, [](RealSect&, Dict&) {}, 1, false},
        {"vacated", true, [](RealSect&, Dict& p) { p.set("vacant", true); }, 0, false},
        {"renumbered", true, [](RealSect&, Dict& p) { p.set("registry_no", 99); }, 0, false},
        {"read through a non-const lookup", true, [](RealSect&, Dict& p) { p.find("vacant"); }, 0,
         false},
        {"another person paid since", true,
         [](RealSect& s, Dict&) { s.host.effective_martial_points(s.roster.leader, true); }, 0,
         false},
        {"no month running", false, [](RealSect&, Dict&) {}, 0, false},
        {"vacant before the pay", true, [](RealSect&, Dict&) {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealSect sect(2);
        Dict person = sect.roster.members.get_dict(1);
        const int64_t registry_no = person.get_int("registry_no");
        if (std::string_view(c.name) == "vacant before the pay") person.set("vacant", true);
        sect.host.set_monthly_people_caches_enabled(c.monthly);
        // Twice: the first pay moves a new recruit's cultivation to the banked form.
        for (int month = 0; month < 2; ++month) {
            sect.host.effective_martial_points(person, true);
            sect.host.apply_monthly_cultivation(person, sect.host.settled_facility_exp(person));
        }
        c.after_pay(sect, person);
        EXPECT_EQ(sect.host.person_seat_known(person, registry_no + c.asked_offset), c.known);
        sect.host.set_monthly_people_caches_enabled(false);
    }
}

// The host keeps its last answer for a department's leader seat, and the seat it read in place:
// after each kind of change to the seats, every answer is the seat the roster itself gives.
TEST(SectWithPeople, KeptDepartmentLeaderAnswersFollowTheSeats) {
    RealSect sect(0);
    SectRoster& r = sect.roster;
    auto person = [](int64_t no) { return Dict{{"registry_no", no}}; };
    r.department_leaders.set("传法堂", person(2));
    r.department_leaders.set("执法堂", person(3));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"seat replaced", [&] { r.department_leaders.set("传法堂", person(4)); }},
        {"seat emptied", [&] { r.department_leaders.set("传法堂", Dict()); }},
        {"seat removed", [&] { r.department_leaders.erase("传法堂"); }},
        {"seat written through a lookup",
         [&] { *r.department_leaders.find("执法堂") = Value(person(5)); }},
        {"table replaced",
         [&] {
             r.department_leaders = Dict{{"传法堂", person(6)}, {"执法堂", person(7)}};
         }},
        {"table cleared", [&] { r.department_leaders.clear(); }},
        {"hall seat replaced", [&] { r.external_hall_member = person(8); }},
        {"seat refilled", [&] { r.department_leaders.set("传法堂", person(9)); }},
        // The entries move as the table grows: a seat read in place is found again.
        {"table grown",
         [&] {
             for (int64_t no = 10; no < 60; ++no)
                 r.department_leaders.set("堂" + std::to_string(no), person(no));
         }},
        {"seat replaced after growing", [&] { r.department_leaders.set("执法堂", person(60)); }},
    };
    const std::vector<std::string> asked = {"传法堂", "传法堂", "执法堂", "外务堂",
                                            "内务堂", "戒律院", "传法堂"};
    for (const auto& [name, change] : changes) {
        change();
        for (const std::string& department : asked) {
            const Dict kept = sect.people.department_leader_member(department);
            const Dict fresh = department_leader_member(r, department);
            EXPECT_EQ(kept.empty(), fresh.empty()) << name << " " << department;
            if (!fresh.empty()) {
                EXPECT_TRUE(kept.same(fresh)) << name << " " << department;
            }
            // The seat read in place is the roster's own record.
            std::optional<Dict> held;
            const Dict* seat = sect.people.department_leader_seat(department, held);
            EXPECT_FALSE(held) << name << " " << department;
            EXPECT_TRUE(seat ? seat->same(fresh) : fresh.empty()) << name << " " << department;
        }
    }
}

// The people host's yes-or-no answer for a post agrees with the department it names, for the
// post asked last (answered in place) and for one asked after another, with the splits changed.
TEST(SectWithPeople, LeaderPostAnswersAgreeWithTheDepartmentTheyName) {
    RealSect sect(0);
    std::vector<std::string> posts = {"外门弟子", "宗门亲传弟子", "掌门", ""};
    for (const auto& department : all_org_departments())
        posts.push_back(department_leader_post(sect.roster, department));
    for (int round = 0; round < 2; ++round) {
        for (const std::string& post : posts) {
            // Asked first after another post, then again as the post asked last.
            const bool first = sect.people.is_department_leader_post(post);
            const bool again = sect.people.is_department_leader_post(post);
            const bool named = !sect.people.department_for_leader_post(post).empty();
            EXPECT_EQ(first, named) << post;
            EXPECT_EQ(again, named) << post;
        }
        // A split renames the leader posts: the kept answers are dropped with the posts.
        for (const auto& department : all_org_departments())
            if (can_department_split(sect.roster, department))
                mark_department_split(sect.roster, department);
        invalidate_department_post_cache(sect.roster);
        for (const auto& department : all_org_departments())
            posts.push_back(department_leader_post(sect.roster, department));
    }
}
