// The task guide's look-up of one frame on its heaviest screens: the top surface and the
// target over a full treasury page and over a formation configuration with 200 roster
// cards, beside the 16.7 ms frame (the goal is 1 ms a frame); and the availability test of
// the expedition rows over that full treasury.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bench_sect.h"
#include "engine/render/asset_path.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_catalog.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_screens.h"
#include "tasks/tasks_module.h"
#include "tasks/tutorial_task_availability_rules.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

using namespace veltmar;

namespace {

struct World : bench::BenchSect {
    World() : bench::BenchSect("task-guide") {
        Dict& state = game().host().roster.state;
        state.set("tutorials_skipped_all", true);
        state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        game().refresh_feature_unlocks(-1);
        session->frames(3);
    }
    shell::GameHost& game() { return session->game(); }
    Dict& state() { return game().host().roster.state; }
    // The chain's row `index` guided as the task shortcut guides it.
    tasks::TaskGuideFlow* guide(int64_t index) {
        state().set("tutorial_task_index", index);
        state().set("tutorial_task", Dict());
        Dict task = tasks::active_main_task(tasks::host_tasks(game()));
        tasks::TaskGuideFlow* flow = tasks::task_guide_flow(game(), true);
        flow->begin_manual(game(), task);
        session->frames(2);
        return flow;
    }
};

// One frame's look-up of the guide, timed: the top surface, then the target on it.
void measure_look_up(benchmark::State& state, tasks::TaskGuideFlow* flow) {
    Control* target = nullptr;
    for (auto _ : state) {
        Control* surface = flow->top_surface();
        target = flow->resolve(surface);
        benchmark::DoNotOptimize(target);
    }
    state.counters["found"] = target ? 1 : 0;
    state.counters["goal_ms"] = 1.0;
    state.counters["frame_budget_ms"] = 16.7;
}

void BM_GuideOverAFullTreasury(benchmark::State& state) {
    World world;
    while (
        items::add_item(world.state(), "inventory_material_02_01", 1, &world.game().host().rng)) {
    }
    // The chart the formation task looks for takes the first place of the page shown (found
    // at once) or its last, out of the grid's view (every card looked at, none usable).
    Array inv = world.state().get_array("inventory_items");
    int64_t chosen = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(inv.size()); ++i)
        if (inv.get_dict(i).get_int("inventory_page", 0) == 0) {
            chosen = i;
            if (state.range(0) == 0) break;
        }
    if (chosen >= 0) inv.get_dict(chosen).set("definition_id", "formation_01_complete");
    world.game().open_feature("warehouse", Dict());
    world.session->frames(10);
    measure_look_up(state, world.guide(1));
    state.counters["items"] = static_cast<double>(inv.size());
}
BENCHMARK(BM_GuideOverAFullTreasury)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GuideOverTwoHundredRosterCards(benchmark::State& state) {
    World world;
    for (int64_t no = 2; no <= 201; ++no)
        world.game().host().roster.members.push_back(Dict{{"registry_no", no},
                                                          {"name", "门人" + std::to_string(no)},
                                                          {"member_post", "外门弟子"},
                                                          {"gender", no % 2 ? "男" : "女"},
                                                          {"age_months", 240}});
    items::unlock_formation(world.state(), "formation_01");
    world.game().open_feature("formation", Dict());
    world.session->frames(10);
    std::string why;
    world.session->tap_path("FormationCard01/ConfigButton", why);
    world.session->frames(20);
    measure_look_up(state, world.guide(3));
}
BENCHMARK(BM_GuideOverTwoHundredRosterCards)->Unit(benchmark::kMicrosecond);

void BM_ExpeditionRowsAvailability(benchmark::State& state) {
    World world;
    while (
        items::add_item(world.state(), "inventory_material_02_01", 1, &world.game().host().rng)) {
    }
    tasks::HostTasks& host = tasks::host_tasks(world.game());
    Dict rows[] = {tasks::resolve_task_for_progress(host, tasks::tutorial(5), 5),
                   tasks::resolve_task_for_progress(host, tasks::tutorial(6), 6),
                   tasks::resolve_task_for_progress(host, tasks::tutorial(7), 7)};
    for (auto _ : state)
        for (const Dict& row : rows) benchmark::DoNotOptimize(tasks::can_complete(host, row));
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_ExpeditionRowsAvailability)->Unit(benchmark::kMicrosecond);

}  // namespace
