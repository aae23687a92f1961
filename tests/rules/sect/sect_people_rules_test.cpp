#include <gtest/gtest.h>

#include <set>

#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "sect/monthly_advance_rules.h"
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
