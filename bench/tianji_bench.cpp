// The ranking world's long work beside the 16.7 ms frame and one person build (the anchor
// every figure reads against): the whole creation of a world and its longest step under
// the 2000 and 6000 µs budgets (at most one person build over the budget), one world
// month (its CPU and its frames at 2000 µs), one world board, and the loading screen's
// build of a loaded game's missing world. The monthly update runs within the frame's
// budget, so its frames, not its CPU, are what a player waits for. Steps are timed in the
// thread's CPU, so other work on the machine does not lengthen them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_system_rules.h"

using namespace veltmar;

namespace {

constexpr double FRAME_MS = 16.7;

// The module's own adapter over a fresh game host; saves always succeed.
struct BenchHost : tianji::HostTianji {
    BenchHost() {
        host = &game;
        game.roster.state = shell::fresh_host_state(game);
        game.rng.seed(11);
        shell::roll_host_leader(game);
        game.roster.state.set("sect_name", "青云宗");
    }
    bool save_game() override { return true; }
    void set_month(int64_t m) {
        state().set("year", m / 12);
        state().set("month", m % 12 + 1);
    }
    Host game;
};

void make_world(tianji::TianjiSystem& system, int64_t seed) {
    system.begin_world_creation(seed, 0, 0);
    while (!system.step_world_creation(1'000'000)) {
    }
    system.publish_created_world();
}

// The 98th percentile of step times: the longest but for the rare steps in which the
// system maps fresh pages for the records' heap.
double p98(std::vector<double> times) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, times.size() * 98 / 100)];
}

// A world made, run for two years and dropped before a benchmark measures: the records'
// heap then hands out memory already touched, so a step's figure is its work, not the
// system's first mapping of fresh pages (tens of ms on this machine).
void warm_memory() {
    BenchHost host;
    tianji::TianjiSystem system(&host);
    make_world(system, 77);
    host.set_month(24);
    while (host.state().get_dict("tianji").get_int("month") < 24)
        system.step_monthly_update(1'000'000);
}

// The anchor: one person built afresh (a gear change is a new cache key), in µs.
double one_person_us(BenchHost& host, tianji::TianjiSystem& system) {
    Array actors = host.state().get_dict("tianji").get_array("actors");
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        Dict actor = actors.get_dict(100 + i * 30);
        actor.set("gear", actor.get_int("gear") + 1000);
        const int64_t t0 = platform::thread_cpu_usec();
        system.person_for(actor, false);
        times.push_back(static_cast<double>(platform::thread_cpu_usec() - t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_PersonBuild(benchmark::State& state) {
    BenchHost host;
    tianji::TianjiSystem system(&host);
    make_world(system, 901);
    Array actors = host.state().get_dict("tianji").get_array("actors");
    size_t i = 0;
    for (auto _ : state) {
        Dict actor = actors.get_dict(static_cast<int64_t>(i++ % actors.size()));
        actor.set("gear", actor.get_int("gear") + 1);
        benchmark::DoNotOptimize(system.person_for(actor, false));
    }
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_PersonBuild)->Unit(benchmark::kMicrosecond);

// The whole creation under a budget: its total, its calls and its longest step.
void BM_WorldCreation(benchmark::State& state) {
    warm_memory();
    const int64_t budget = state.range(0);
    double longest = 0, calls = 0, person = 0;
    std::vector<double> steps;
    int64_t seed = 1000;
    for (auto _ : state) {
        BenchHost host;
        tianji::TianjiSystem system(&host);
        system.begin_world_creation(++seed, 0, 0);
        int n = 0;
        for (bool done = false; !done; ++n) {
            const int64_t t0 = platform::thread_cpu_usec();
            done = system.step_world_creation(budget);
            steps.push_back(static_cast<double>(platform::thread_cpu_usec() - t0));
            longest = std::max(longest, steps.back());
        }
        calls = n;
        state.PauseTiming();
        system.publish_created_world();
        person = one_person_us(host, system);
        state.ResumeTiming();
    }
    state.counters["budget_us"] = static_cast<double>(budget);
    state.counters["longest_step_us"] = longest;
    state.counters["p98_step_us"] = p98(steps);
    state.counters["steps"] = calls;
    state.counters["one_person_us"] = person;
    // The goal: at most one person build past the budget.
    state.counters["over_budget_builds"] =
        person > 0 ? std::max(0.0, longest - static_cast<double>(budget)) / person : 0;
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_WorldCreation)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond);

// One world month: the CPU of all its steps, and the frames it takes at 2000 µs.
void BM_WorldMonth(benchmark::State& state) {
    warm_memory();
    BenchHost host;
    tianji::TianjiSystem system(&host);
    make_world(system, 902);
    int64_t month = 0;
    double frames = 0, longest = 0;
    std::vector<double> steps;
    for (auto _ : state) {
        host.set_month(++month);
        int n = 0;
        while (host.state().get_dict("tianji").get_int("month") < month) {
            const int64_t t0 = platform::thread_cpu_usec();
            system.step_monthly_update(2000);
            steps.push_back(static_cast<double>(platform::thread_cpu_usec() - t0));
            longest = std::max(longest, steps.back());
            ++n;
        }
        frames = n;
    }
    state.counters["frames_at_2000us"] = frames;
    state.counters["longest_frame_us"] = longest;
    state.counters["p98_frame_us"] = p98(steps);
    state.counters["one_person_us"] = one_person_us(host, system);
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_WorldMonth)->Unit(benchmark::kMillisecond);

// A world board built afresh (the dialog reads it once a world month).
void BM_WorldBoard(benchmark::State& state) {
    BenchHost host;
    tianji::TianjiSystem system(&host);
    make_world(system, 903);
    for (auto _ : state) benchmark::DoNotOptimize(system.world("person"));
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_WorldBoard)->Unit(benchmark::kMicrosecond);

// A loaded game without a world: made behind the loading screen at 6000 µs a frame.
void BM_LoadingBuildOfMissingWorld(benchmark::State& state) {
    warm_memory();
    double frames = 0, longest = 0;
    std::vector<double> steps;
    for (auto _ : state) {
        BenchHost host;
        host.set_month(240);
        tianji::TianjiSystem system(&host);
        system.begin_staged_ensure();
        int n = 0;
        for (bool done = false; !done; ++n) {
            const int64_t t0 = platform::thread_cpu_usec();
            done = system.step_staged_ensure(6000);
            steps.push_back(static_cast<double>(platform::thread_cpu_usec() - t0));
            longest = std::max(longest, steps.back());
        }
        frames = n;
    }
    state.counters["frames_at_6000us"] = frames;
    state.counters["longest_frame_us"] = longest;
    state.counters["p98_frame_us"] = p98(steps);
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_LoadingBuildOfMissingWorld)->Unit(benchmark::kMillisecond);

}  // namespace
