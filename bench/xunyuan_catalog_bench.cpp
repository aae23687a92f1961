// The encounter catalogue: the whole build (made once per run, before the loading screen's
// first frame) with each step's share, and the loading screen's walk over the finished
// catalogue, one frame's step at a time. Both beside the 16.7 ms frame; the build beside the
// ten frames it may take, the walk's steps beside their 6000 us budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_loading.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"

using namespace veltmar;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double FRAME_MS = 16.7;
constexpr double BUILD_BUDGET_MS = 10 * FRAME_MS;
constexpr double WALK_STEP_BUDGET_US = 6000;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_CatalogBuild(benchmark::State& state) {
    // The story revision layers join the build when their module is linked in, as in the game.
    if (!xunyuan_revisions::catalog_layers_registered())
        return state.SkipWithError("story revision layers not registered");
    std::map<std::string, double> step_ms;
    double total_ms = 0;
    int64_t templates = 0;
    const xunyuan_catalog::StepRunner runner = [&step_ms](std::string_view name,
                                                          const std::function<void()>& run) {
        const Clock::time_point start = Clock::now();
        run();
        step_ms[std::string(name)] += ms_since(start);
    };
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Array built = xunyuan_catalog::build_templates({}, runner);
        total_ms += ms_since(start);
        templates = static_cast<int64_t>(built.size());
        benchmark::DoNotOptimize(built);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = total_ms / n;
    state.counters["frame_ms"] = FRAME_MS;
    state.counters["budget_ms"] = BUILD_BUDGET_MS;
    state.counters["of_budget"] = total_ms / n / BUILD_BUDGET_MS;
    state.counters["templates"] = static_cast<double>(templates);
    // Each step's share, in build order (a step run on each template summed over all).
    std::printf("\n%-36s %10s %8s   (build %.3f ms over %lld templates; frame %.1f ms)\n", "step",
                "ms", "share", total_ms / n, static_cast<long long>(templates), FRAME_MS);
    for (const std::string& name : xunyuan_catalog::build_step_names()) {
        const double ms = step_ms.count(name) ? step_ms[name] / n : 0.0;
        std::printf("%-36s %10.3f %7.1f%%\n", name.c_str(), ms,
                    total_ms > 0 ? 100.0 * ms / (total_ms / n) : 0.0);
    }
}

// The loading walk over the finished catalogue, with the warmers the game adds (the roll's
// type and automatic-use caches, which keep their answers for the run).
struct Walk {
    double longest_step_us = 0;
    int64_t steps = 0;
};

int64_t now_usec() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

Walk walk_catalogue(const std::vector<xunyuan_catalog::CatalogWarmer>& warmers) {
    const xunyuan_catalog::TemplateCatalog& catalog = xunyuan_catalog::enabled_templates();
    xunyuan_catalog::CatalogWalk walk;
    Walk out;
    bool done = false;
    while (!done) {
        const int64_t start = now_usec();
        platform::FrameBudget budget(static_cast<int64_t>(WALK_STEP_BUDGET_US));
        done = xunyuan_catalog::step_catalog_walk(catalog, walk, warmers, budget);
        out.longest_step_us =
            std::max(out.longest_step_us, static_cast<double>(now_usec() - start));
        ++out.steps;
    }
    return out;
}

void BM_CatalogLoadingWalk(benchmark::State& state) {
    const std::vector<xunyuan_catalog::CatalogWarmer> warmers = {{[](const Dict& tpl) {
        xunyuan::template_type_id(tpl);
        xunyuan::template_auto_allowed(tpl);
    }}};
    // The run's one real walk: the caches start empty.
    static const Walk first = walk_catalogue(warmers);
    Walk later;
    for (auto _ : state) {
        const Walk w = walk_catalogue(warmers);
        later.longest_step_us = std::max(later.longest_step_us, w.longest_step_us);
        later.steps += w.steps;
    }
    state.counters["first_walk_longest_step_us"] = first.longest_step_us;
    state.counters["first_walk_steps"] = static_cast<double>(first.steps);
    state.counters["warm_longest_step_us"] = later.longest_step_us;
    state.counters["step_budget_us"] = WALK_STEP_BUDGET_US;
    state.counters["frame_ms"] = FRAME_MS;
    state.counters["units"] =
        static_cast<double>(xunyuan_catalog::enabled_templates().loading_units());
}

}  // namespace

BENCHMARK(BM_CatalogBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CatalogLoadingWalk)->Unit(benchmark::kMillisecond);
