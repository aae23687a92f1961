// A screen of 500 controls with text (a grid of buttons): one frame of the tree's step,
// the draw list and the backend, null and offscreen.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/containers.h"
#include "engine/headless_driver.h"
#include "engine/widgets.h"

namespace {

using namespace veltmar;

void build_screen(HeadlessDriver& driver) {
    auto root = std::make_unique<Control>("Screen");
    root->set_full_rect();
    auto* grid = root->create_named<GridContainer>("Grid");
    grid->set_columns(10);
    grid->set_position({5, 5});
    grid->add_theme_constant_override("h_separation", 2);
    grid->add_theme_constant_override("v_separation", 2);
    StyleBoxRef look = StyleBox::make_flat(Color(0.3f, 0.27f, 0.24f, 1), 4);
    for (float& m : look->content_margin) m = 2;
    // 500 buttons, each a style box and a line of text.
    for (int i = 0; i < 500; ++i) {
        auto* b =
            grid->create_named<Button>("Cell" + std::to_string(i), "弟子" + std::to_string(i));
        b->add_theme_font_size_override("font_size", 14);
        b->add_theme_stylebox_override("normal", look);
        b->set_custom_minimum_size({72, 24});
    }
    driver.tree().change_scene(std::move(root));
    driver.frame();
}

void draw_frames(benchmark::State& state, RendererKind kind) {
    HeadlessOptions options;
    options.renderer = kind;
    HeadlessDriver driver(options);
    build_screen(driver);
    for (auto _ : state) driver.frame();
    state.counters["controls"] = 500;
}

void BM_Draw500ControlsNull(benchmark::State& state) {
    draw_frames(state, RendererKind::Null);
}
void BM_Draw500ControlsOffscreen(benchmark::State& state) {
    draw_frames(state, RendererKind::Offscreen);
}

BENCHMARK(BM_Draw500ControlsNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw500ControlsOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
