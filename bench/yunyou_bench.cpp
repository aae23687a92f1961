// The wandering squads and the relic page beside the 16.7 ms frame (the anchor every figure
// reads against): one departure's roll (a million of them is the figure times 10^6), the
// squads' dialog with 30 squads — its longest row-building frame against the 4000 µs
// budget, and a rebuild after a status change — and 藏珍录's build and its in-place refresh.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "bench_sect.h"
#include "core/random.h"
#include "engine/render/asset_path.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"
#include "yunyou/relic_collection_dialog.h"
#include "yunyou/yunyou_dialog.h"
#include "yunyou/yunyou_module.h"
#include "yunyou/yunyou_reward_rules.h"
#include "yunyou/yunyou_rules.h"

using namespace veltmar;

namespace {

constexpr double FRAME_US = 16700;

struct World : bench::BenchSect {
    World() : bench::BenchSect("yunyou") {
        Dict& state = game().host().roster.state;
        state.set("tutorials_skipped_all", true);
        state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        session->frames(3);
    }
    shell::GameHost& game() { return session->game(); }
    Dict& state() { return game().host().roster.state; }
    // Thirty squads, every one away with the leader's copy seated, so each row carries a
    // portrait.
    void thirty_squads() {
        yunyou::ensure(state());
        Dict record = state().get_dict("yunyou");
        Array squads;
        const Dict leader = game().host().roster.leader;
        const int64_t no = leader.get_int("registry_no", 1);
        for (int i = 0; i < 30; ++i) {
            Dict squad = yunyou::new_squad();
            squad.set("slots", Array{no, -1, -1, -1, -1, -1});
            squad.set("end", platform::unix_time() + 3600 + i);
            squad.set("snapshot", Array{Dict{{"person", leader.duplicate(true)},
                                             {"tier", yunyou::realm(i)},
                                             {"multiplier", 0.5}}});
            squads.push_back(squad);
        }
        record.set("squads", squads);
    }
};

// The anchor beside every figure.
void report_anchor(benchmark::State& state) {
    state.counters["frame_us"] = FRAME_US;
}

void BM_OneDepartureRoll(benchmark::State& state) {
    Dict person{{"registry_no", 2}, {"name", "林青"}, {"jianghu_level_index", 3}};
    Array snapshot;
    for (int i = 0; i < 6; ++i)
        snapshot.push_back(Dict{{"person", person}, {"tier", 3}, {"multiplier", 0.8}});
    SeededRandom rng(7);
    for (auto _ : state) benchmark::DoNotOptimize(yunyou::roll(snapshot, rng, 3));
    report_anchor(state);
}
BENCHMARK(BM_OneDepartureRoll);

void BM_SquadListThirtyRows(benchmark::State& state) {
    World world;
    world.thirty_squads();
    double longest = 0;
    for (auto _ : state) {
        world.game().open_feature("yunyou", Dict());
        yunyou::YunyouDialog* d = yunyou::yunyou_dialog(world.game());
        if (!d) {
            state.SkipWithError("no dialog");
            return;
        }
        // Scroll through the list a window at a time: each pass builds what came into view.
        for (float at = 0; at <= 29 * yunyou::ROW_STRIDE; at += yunyou::ROW_STRIDE * 2) {
            d->list()->set_scroll_vertical(at);
            const int64_t t0 = platform::ticks_usec();
            d->build_visible_rows();
            longest = std::max(longest, static_cast<double>(platform::ticks_usec() - t0));
        }
        world.game().dialogs().close_dialog_node(d);
        world.session->frames(1);
    }
    state.counters["longest_row_frame_us"] = longest;
    state.counters["budget_us"] = yunyou::ROW_BUILD_BUDGET_USEC;
    report_anchor(state);
}
BENCHMARK(BM_SquadListThirtyRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RelicPageBuildAndRefresh(benchmark::State& state) {
    World world;
    while (!yunyou::step_warmup(world.game(), 1'000'000)) {
    }
    double build = 0, refresh = 0;
    for (auto _ : state) {
        int64_t t0 = platform::ticks_usec();
        yunyou::RelicCollectionDialog* d = yunyou::open_relic_collection_dialog(world.game());
        build = static_cast<double>(platform::ticks_usec() - t0);
        if (!d) {
            state.SkipWithError("no dialog");
            return;
        }
        t0 = platform::ticks_usec();
        d->refresh_collection();
        refresh = static_cast<double>(platform::ticks_usec() - t0);
        world.game().dialogs().close_dialog_node(d);
        world.session->frames(1);
    }
    state.counters["build_frame_share"] = build / FRAME_US;
    state.counters["refresh_frame_share"] = refresh / FRAME_US;
    report_anchor(state);
}
BENCHMARK(BM_RelicPageBuildAndRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
