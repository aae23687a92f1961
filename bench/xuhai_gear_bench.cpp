// The expedition's loot and cards beside the 16.7 ms frame: a full sealed vault rolled on
// the guixu route (the largest box), the 36 natural floor rows (worked out once and kept),
// one icon cleaning of a 4x4 loot cell, and 60 item cards built for a storage refresh, whose
// goal is a quarter of a frame (4 ms).

#include <benchmark/benchmark.h>

#include "core/random.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "platform/folders.h"
#include "ui/ui_textures.h"
#include "xuhai_gear/xuhai_expedition_dialog.h"
#include "xuhai_gear/xuhai_item_icons.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;

namespace {

constexpr double FRAME_MS = 16.7;

// Both figures are only counters printed beside the measured time; a run over its goal still
// succeeds. The goal is in ms even where the benchmark reports µs.
void report(benchmark::State& state, double goal_ms) {
    state.counters["goal_ms"] = goal_ms;
    state.counters["frame_ms"] = FRAME_MS;
}

void BM_SealedVaultRollOnGuixu(benchmark::State& state) {
    // Seeded once outside the loop, so each pass continues the random stream, and the items
    // counter shows the last box rolled, not an average.
    SeededRandom rng(2027);
    Dict node{{"id", "vault"}, {"t", "locked"}, {"rare_loot", true}};
    int64_t items = 0;
    for (auto _ : state) {
        // The run starts with empty loot_boxes on each pass, so no box from an earlier pass is
        // already held under this key. Building it is part of the time.
        Dict run{{"route", Dict{{"id", "guixu"}, {"quality", "rainbow"}}}, {"loot_boxes", Dict()}};
        Dict box = ensure_loot_box(run, node, "vault::封印宝库", "封印宝库", rng);
        items = static_cast<int64_t>(box.get_array("items").size());
        benchmark::DoNotOptimize(box);
    }
    state.counters["items"] = static_cast<double>(items);
    report(state, 4.0);
}
BENCHMARK(BM_SealedVaultRollOnGuixu)->Unit(benchmark::kMillisecond);

void BM_FloorRows(benchmark::State& state) {
    const char* q[] = {"green", "blue", "purple", "orange", "red", "rainbow"};
    // One pass is all 36 pairs, so the 0.1 ms goal covers the 36 calls together.
    for (auto _ : state)
        for (const char* r : q)
            for (const char* n : q) benchmark::DoNotOptimize(natural_probability_floors(r, n));
    report(state, 0.1);
}
BENCHMARK(BM_FloorRows)->Unit(benchmark::kMicrosecond);

void BM_OneIconCleaning(benchmark::State& state) {
    set_asset_root(platform::packaged_dir());
    TextureRef sheet = load_texture("美术素材/UI控件/搜刮页/搜刮物资/4x4.png");
    if (!sheet) {
        state.SkipWithError("no loot sheet");
        return;
    }
    // The top left cell of a sheet four cells wide and two high. Loading stays outside the loop,
    // so only the cleaning is timed.
    Rect2i cell{0, 0, sheet->width() / 4, sheet->height() / 2};
    for (auto _ : state) benchmark::DoNotOptimize(clean_loot_icon_cell(sheet->image(), cell, true));
    report(state, 4.0);
}
BENCHMARK(BM_OneIconCleaning)->Unit(benchmark::kMillisecond);

void BM_SixtyCardsRefresh(benchmark::State& state) {
    XuhaiExpeditionDialog dialog;
    Array loot;
    const char* q[] = {"green", "blue", "purple", "orange", "red", "rainbow"};
    // Quality and number repeat together after 30 cards, so each id appears twice while
    // instance_id stays unique: i = 17 gives loot_rainbow_8. Every third card, from i = 0, is
    // unsearched, 20 in all.
    for (int i = 0; i < 60; ++i)
        loot.push_back(
            Dict{{"instance_id", "i" + std::to_string(i)},
                 {"id", std::string("loot_") + q[i % 6] + "_" + std::to_string(1 + i % 10)},
                 {"quality", q[i % 6]},
                 {"w", 1},
                 {"h", 1},
                 {"searched", i % 3 != 0}});
    for (auto _ : state) {
        // A fresh page takes the cards on each pass and is destroyed within it, so the time
        // includes freeing the widgets; the dialog is shared by all passes.
        auto page = std::make_unique<Control>();
        // Ten cards a row, six rows, at a 67 step for 68 wide cards, so neighbours overlap by one:
        // i = 23 lands at (201, 134).
        for (int i = 0; i < 60; ++i)
            dialog.loot_card(
                page.get(), loot.get_dict(i), i % 2 ? "cargo" : "loot",
                {static_cast<float>(i % 10) * 67, static_cast<float>(i / 10) * 67, 68, 68},
                "LootItem_" + std::to_string(i));
        benchmark::DoNotOptimize(page);
    }
    report(state, 4.0);
}
BENCHMARK(BM_SixtyCardsRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
