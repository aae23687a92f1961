// One monthly advance of a sect of N persons with the real people rules.
#include <benchmark/benchmark.h>

#include "core/random.h"
#include "people/recruit_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/sect_people_rules.h"

using namespace veltmar;

namespace {

// Times months of a freshly rolled sect after `months_before` months untimed.
void advance_months(benchmark::State& st, int months_before) {
    sect::SectRoster roster;
    SeededRandom rng(7);
    people::PeopleCaches caches;
    Array gains;
    Dict shortfall;
    sect::SectPeopleHost people(roster, &rng, caches);
    sect::PeopleSectHost host(roster, people, gains, shortfall);
    roster.state = Dict{{"year", 0}, {"month", 1}, {"funds", 100000}};
    roster.leader = people::roll_leader(&people);
    roster.leader.set("registry_no", 1);
    // Spread people over chains so the department lookups do real work.
    // Candidates are rolled before anyone is seated: a roll looks at the whole roster.
    std::vector<Dict> recruits;
    for (int64_t i = 0; i < st.range(0); ++i) {
        Dict person = people::generate_recruit_candidate(&people);
        person.set("registry_no", i + 2);
        person.set("lifespan", 100000);  // nobody dies: every advance costs the same
        recruits.push_back(person);
    }
    const auto& departments = sect::all_org_departments();
    for (size_t i = 0; i < recruits.size(); ++i)
        sect::department_member_chain(roster, departments[i % departments.size()])
            .push_back(recruits[i]);
    for (int m = 0; m < months_before; ++m) {
        roster.state.set("month", 1);
        sect::advance_month(host);
    }
    for (auto _ : st) {
        roster.state.set("month", 1);  // no year turn inside the loop
        sect::advance_month(host);
    }
    // Per person, against the goal of a microsecond each.
    st.counters["per_person"] =
        benchmark::Counter(static_cast<double>(st.iterations() * st.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A sect seen for the first time: the first timed month reads every person afresh and
// moves every recruit's cultivation to the banked form, which later months never do again.
void BM_AdvanceMonth(benchmark::State& st) {
    advance_months(st, 0);
}

// The months a running game pays: the same sect after a year of months.
void BM_AdvanceMonthSteady(benchmark::State& st) {
    advance_months(st, 12);
}

}  // namespace

// Each size's two cases run before the next size's, the first months first: a case inherits
// the heap of the smaller sects before it, not that of a 10,000-person sect (in the game, one
// sect lives in a process).
BENCHMARK(BM_AdvanceMonth)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonthSteady)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonth)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonthSteady)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonth)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonthSteady)->Arg(10000)->Unit(benchmark::kMillisecond);
