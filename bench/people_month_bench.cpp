// One game month for a large roster: every person's income and experience computed and the
// experience applied, as the monthly advance does. The ladder lookups are table reads and a
// short binary search, so the cost should grow linearly with the roster.

#include <benchmark/benchmark.h>

#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/people_host.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {

// Answers the rules' calls from plain members, so a pass runs with no game behind it. fill_roster
// sets the leader and the people; the state record stays empty.
class BenchHost : public PeopleHost {
  public:
    SeededRandom generator{7};
    PeopleCaches store;
    Dict state_record;
    Dict leader_record;
    Array people;

    Dict state() override { return state_record; }
    SeededRandom* rng() override { return &generator; }
    PeopleCaches& caches() override { return store; }
    Dict leader() override { return leader_record; }
    const Dict* kept_leader() override { return &leader_record; }  // as the sect's host
    Array roster() override { return people; }
    bool immortal_blessing_active() override { return true; }
};

// The fixed seed gives the same draws on every run. Person 0 takes the leader's post and is also
// kept as the leader record; with a count of 0 that record stays empty.
void fill_roster(BenchHost& host, int count) {
    SeededRandom rng(11);
    for (int i = 0; i < count; ++i) {
        int step = static_cast<int>(rng.randi_range(0, 200));
        Dict p{{"registry_no", i + 1},
               {"member_post", i == 0 ? "掌门" : "外门弟子"},
               {"initiative", rng.randi_range(10, 300)},
               {"comprehension", rng.randi_range(10, 300)},
               {"mentorship_index", rng.randi_range(0, 7)},
               {"martial_exp", random_martial_exp_inside_step(step, &rng)}};
        if (i == 0) host.leader_record = p;
        host.people.push_back(p);
    }
}

void BM_MonthlyPass(benchmark::State& state) {
    BenchHost host;
    fill_roster(host, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Clearing before each pass makes every iteration pay for filling the monthly cache again,
        // instead of reading what the last one left.
        host.store.monthly_department_cache_enabled = true;
        host.store.clear_monthly();
        int64_t funds = 0;
        for (const Value& entry : host.people) {
            Dict person = entry.as_dict();
            const MonthlyPay pay = monthly_pay(person, &host);
            funds += pay.points;
            // Pay comes first because its `exp` is what gets applied here.
            apply_monthly_cultivation(person, pay.exp, &host);
        }
        host.store.clear_monthly();
        host.store.monthly_department_cache_enabled = false;
        benchmark::DoNotOptimize(funds);
    }
    state.SetComplexityN(state.range(0));
    // Rate and invert together give seconds per person: 10 passes over 1,000 people in 0.02 s show
    // 2 microseconds. A flat figure across the three sizes means linear cost.
    state.counters["per_person"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonthlyPass)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_StepForExperience(benchmark::State& state) {
    int64_t exp = 0;
    for (auto _ : state) {
        // 7919 shares no factor with the modulus, so the walk reaches every value below it before
        // repeating. After 543378023 the next value wraps to 3742.
        exp = (exp + 7919) % 543382200;
        benchmark::DoNotOptimize(cultivation_step_for_exp(exp));
    }
}
BENCHMARK(BM_StepForExperience);

}  // namespace
