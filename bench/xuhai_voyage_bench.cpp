// The voyage's rules beside the 16.7 ms frame: one rival turn on guixu (thirteen groups) as a
// ship move gives it, a seeded voyage on guixu from the spawn to its last point (moves,
// searches, rival turns and encounters by the rules, no screens), and the saved copy of a
// run holding thirty loot boxes, encoded as the save writes it, beside the encoding of the
// same state without the run (the save's own anchor).

#include <benchmark/benchmark.h>

#include "core/random.h"
#include "core/record_io.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai/xuhai_voyage_host.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai;

namespace {

constexpr double FRAME_MS = 16.7;

struct BenchHost : VoyageHost {
    Dict live;
    SeededRandom random{11};
    Dict& state() override { return live; }
    SeededRandom& rng() override { return random; }
    void calibrate_enemy(Dict) override {}
    std::string current_tutorial_task() override { return ""; }
};

Dict guixu_run(BenchHost& host) {
    Dict route = route_by_id("guixu");
    std::string start = random_spawn_id(route, host.random);
    Dict run{{"route", route},
             {"current", start},
             {"time_max", 60},
             {"time_remaining", 60},
             {"loot_boxes", Dict()},
             {"shield_max_value", 1000},
             {"shield_current_value", 1000},
             {"route_exploration_index", 3}};
    run.set("enemy_groups", rivals::spawn_enemy_groups(host, route, start, 3, false));
    run.set("node_loot_actions", roll_node_loot_actions(route, host.random));
    return run;
}

void BM_RivalTurnOnGuixu(benchmark::State& state) {
    BenchHost host;
    Dict run = guixu_run(host);
    for (auto _ : state) {
        rivals::advance_enemy_turns(host, run, true);
        benchmark::DoNotOptimize(run);
    }
    state.counters["groups"] = static_cast<double>(run.get_array("enemy_groups").size());
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_RivalTurnOnGuixu)->Unit(benchmark::kMicrosecond);

void BM_SeededVoyageOnGuixu(benchmark::State& state) {
    int64_t steps = 0;
    for (auto _ : state) {
        BenchHost host;
        Dict run = guixu_run(host);
        steps = 0;
        while (!voyage::time_exhausted(run) && steps < 200) {
            ++steps;
            if (!run.get_dict("pending_enemy").empty()) {
                voyage::bypass_encounter(run);
                continue;
            }
            Dict here = route_node(run.get_dict("route"), run.get_string("current"));
            Array actions = voyage::available_treasure_actions(run, here);
            if (!actions.empty() && host.random.randf() < 0.4) {
                voyage::try_search(host, run, here, actions.get_string(0), {});
                continue;
            }
            Array n = here.get_array("n");
            if (n.empty()) break;
            std::string to =
                n.get_string(host.random.randi_range(0, static_cast<int64_t>(n.size()) - 1));
            voyage::Arrival a = voyage::complete_node_arrival(host, run, to);
            if (a.time_failure) break;
            voyage::arrival_encounter(host, run, a);
        }
        benchmark::DoNotOptimize(run);
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_SeededVoyageOnGuixu)->Unit(benchmark::kMillisecond);

Dict run_with_boxes(BenchHost& host, int boxes) {
    Dict run = guixu_run(host);
    int made = 0;
    for (const Value& v : run.get_dict("route").get_array("nodes")) {
        if (made >= boxes) break;
        Dict node = v.as_dict();
        for (const Value& s : voyage::treasure_actions(node, run)) {
            if (made >= boxes) break;
            std::string key = xuhai_gear::loot_box_key(node, s.as_string());
            xuhai_gear::ensure_loot_box(run, node, key, s.as_string(), host.random);
            ++made;
        }
    }
    return run;
}

void BM_SavedRunWithThirtyBoxes(benchmark::State& state) {
    BenchHost host;
    Dict run = run_with_boxes(host, 30);
    size_t bytes = 0;
    for (auto _ : state) {
        Dict snapshot = active_run_snapshot(run).duplicate(true);
        std::string encoded = encode_cbor(Value(Dict{{"xuhai_saved_run", snapshot}}));
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["boxes"] = static_cast<double>(run.get_dict("loot_boxes").size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_SavedRunWithThirtyBoxes)->Unit(benchmark::kMicrosecond);

// The anchor: the same encoder over a record of the run's size without the run's shape (the
// boxes' items alone, as plain arrays), so the snapshot's share reads as a ratio.
void BM_EncodeAnchorSameItems(benchmark::State& state) {
    BenchHost host;
    Dict run = run_with_boxes(host, 30);
    Array items;
    for (const auto& e : run.get_dict("loot_boxes"))
        items.push_back(e.second.as_dict().get("items"));
    for (auto _ : state) {
        std::string encoded = encode_cbor(Value(items));
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_EncodeAnchorSameItems)->Unit(benchmark::kMicrosecond);

}  // namespace
