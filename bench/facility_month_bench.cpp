// A month of facility ticks (ten one-second steps: roster sync, cave credit, real-time
// jobs) for a sect of 279 people with every facility built, beside the monthly advance of
// the same sect as its anchor.
#include <benchmark/benchmark.h>

#include "facilities/facility_module.h"
#include "facilities/facility_rules.h"
#include "facilities/sect_facility_rules.h"
#include "items/spirit_product_rules.h"
#include "people/recruit_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

using namespace veltmar;

namespace {

constexpr int64_t NOW = 1'800'000'000;

// The clock callback set in the constructor captures this, so a BuiltSect has to stay at the
// address where it was built; a copy or move would leave the callback reading the old object's
// clock.
struct BuiltSect {
    Host host;
    int64_t clock = NOW;

    BuiltSect() {
        // Seeding comes before the leader and the recruits are rolled, so both benchmarks begin
        // with the same people.
        host.seed_generator(279);
        facilities::facility_fields(host).now_unix = [this] { return clock; };
        shell::roll_host_leader(host);
        shell::found_sect(host, "百工宗", NOW);
        for (int i = 0; i < 278; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            p.set("registry_no", i + 2);
            p.set("lifespan", 100000);
            // Cycles the levels 0 to 7 over the recruits: of 278, levels 0 to 5 get 35 people each
            // and levels 6 and 7 get 34.
            p.set("jianghu_level_index", i % 8);
            host.roster.members.push_back(p);
        }
        Dict& s = host.roster.state;
        for (const Dict& f : facilities::facility_definitions())
            s.get_dict("facilities").set(f.get_string("id"), 60);
        for (const char* t : items::SPIRIT_PRODUCT_TYPES) s.get_dict("spirit_products").set(t, 30);
        // The shift is done in 64 bits because 1 << 40 does not fit an int.
        s.set("funds", int64_t{1} << 40);
        facilities::sync_facility_roster(host);
        Array caves = s.get_dict("sect_facilities").get_array("caves");
        for (int i = 0; i < facilities::CAVE_COUNT; ++i) caves.get_dict(i).set("level", 7);
        for (int i = 0; i < 8; ++i) facilities::start_cave(s, i, clock);
        // The plan is an argument, so it is worked out in full from the state as it stands here
        // before apply_plan changes anything.
        facilities::apply_plan(
            s, sect::get_roster(host.roster), 0.0,
            facilities::auto_plan(s, sect::get_roster(host.roster), &host.people_host, clock),
            &host.people_host, clock);
        s.get_dict("sect_facilities").set("furnace", 8);
        for (int i = 0; i < 5; ++i)
            s.get_dict("sect_facilities")
                .get_array("alchemy_queue")
                .set(i, Dict{{"id", i + 1},
                             {"kind", 0},
                             {"tier", 1},
                             {"status", "waiting"},
                             {"end", 0}});
    }
};

void BM_FacilityMonthTicks(benchmark::State& st) {
    // Built once, outside the timed loop, and carried from one iteration to the next: after n
    // iterations the clock reads NOW + 10n.
    BuiltSect b;
    for (auto _ : st) {
        for (int s = 0; s < 10; ++s) {
            b.clock += 1;
            b.host.month_timer = s;
            facilities::sync_facility_roster(b.host);
            if (facilities::cave_completion_due(b.host.roster.state, b.clock))
                facilities::facility_checkpoint(b.host);
            facilities::facility_tick(b.host);
        }
        // The steps leave month_timer at 9, so the month's end is passed in explicitly as 10.0.
        facilities::facility_checkpoint(b.host, 10.0);
    }
}

void BM_AdvanceMonthAnchor(benchmark::State& st) {
    BuiltSect b;
    for (auto _ : st) {
        // Puts the month number back so every timed advance starts from month 1; the rest of the
        // sect's state carries over.
        b.host.roster.state.set("month", 1);
        sect::advance_month(b.host.sect_host);
    }
}

}  // namespace

BENCHMARK(BM_FacilityMonthTicks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvanceMonthAnchor)->Unit(benchmark::kMillisecond);
