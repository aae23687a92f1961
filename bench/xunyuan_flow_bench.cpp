// The encounter flow in a headless game with 500 people: the roster picker's population
// (every person's battle power once, the sort, a card each; goal 8 ms), one window pass of
// its filled cards after a scroll (goal 1 ms), and a tap's upkeep and roll (the actor, the
// pity counters, the roll over the whole catalogue; goal 2 ms), each beside the 16.7 ms frame.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_sect.h"
#include "engine/render/asset_path.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"
#include "xunyuan/xunyuan_character_select_dialog.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_pity_rules.h"
#include "xunyuan/xunyuan_roster_picker_service.h"

using namespace veltmar;

namespace {

constexpr double FRAME_MS = 16.7;
constexpr int PEOPLE = 500;

// One game for every benchmark of the run, founded once with its members.
struct World : bench::BenchSect {
    xunyuan::XunyuanFlow* flow = nullptr;

    World() : bench::BenchSect("xunyuan-flow", 7) {
        Host& host = session->game().host();
        for (int i = 0; i < PEOPLE - 1; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host, "外门弟子");
            p.set("registry_no", static_cast<int64_t>(2 + i));
            p.set("member_post", "外门弟子");
            host.roster.members.push_back(p);
        }
        flow =
            static_cast<xunyuan::XunyuanFlow*>(host.features.service<battle::XunyuanFlowService>());
    }
    xunyuan::XunyuanCharacterSelectDialog* picker() {
        static WeakRef<Control> shown;
        if (!shown.get()) {
            xunyuan::RosterPickerRequest request;
            Control* c = flow->open_roster_picker(request);
            session->frames(2);
            shown = c ? c->weak_ref<Control>() : WeakRef<Control>();
        }
        return dynamic_cast<xunyuan::XunyuanCharacterSelectDialog*>(shown.get());
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, double goal_ms) {
    state.counters["people"] = PEOPLE;
    state.counters["goal_ms"] = goal_ms;
    state.counters["frame_ms"] = FRAME_MS;
}

void BM_PickerPopulation(benchmark::State& state) {
    World& w = world();
    auto* picker = w.picker();
    if (!picker) {
        state.SkipWithError("the picker did not open");
        return;
    }
    for (auto _ : state) {
        picker->configure(&w.session->game());
        benchmark::DoNotOptimize(picker->people().size());
    }
    report(state, 8.0);
}
BENCHMARK(BM_PickerPopulation)->Unit(benchmark::kMillisecond);

void BM_PickerWindowPass(benchmark::State& state) {
    World& w = world();
    auto* picker = w.picker();
    if (!picker) {
        state.SkipWithError("the picker did not open");
        return;
    }
    // Each pass scrolls half a view: the rows that leave are emptied, the ones that come are
    // filled with their portraits and labels.
    float at = 0;
    for (auto _ : state) {
        at += 450;
        if (at > picker->max_scroll()) at = 0;
        picker->scroll_to(at);
        benchmark::DoNotOptimize(picker->rendered().second);
    }
    report(state, 1.0);
}
BENCHMARK(BM_PickerWindowPass)->Unit(benchmark::kMillisecond);

void BM_TapUpkeepAndRoll(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        Dict actor = w.flow->xunyuan_target_person();
        xunyuan::remember_xunyuan_actor(w.session->game().host().roster.state, actor);
        benchmark::DoNotOptimize(w.flow->roll_xunyuan_template(actor));
    }
    report(state, 2.0);
}
BENCHMARK(BM_TapUpkeepAndRoll)->Unit(benchmark::kMillisecond);

}  // namespace
