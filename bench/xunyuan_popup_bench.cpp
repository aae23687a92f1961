// The encounter popup: building and fitting a choice page of a 300-character story with three
// choices, one frame of a rarity-6 reveal (the glow following the frame, 150 motes, the
// tweens and tasks of the stages) and the bake of the tallest settlement frame's glow. The
// anchor printed beside them is the 16.7 ms frame: a page build happens once per tap, the
// reveal frame must stay under a quarter of a frame, the bake runs once a page stands still.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_longest.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "platform/folders.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

using namespace veltmar;
using namespace veltmar::xunyuan_popup;

namespace {

// Drives the encounter popup in a headless scene tree with the null renderer, so the figures cover
// the work on the processor and no drawing by a graphics device. Each benchmark builds its own
// PopupWorld, fills the popup with a choice page or a settlement, fits it to the 750 by 1334
// screen and then times one thing: the page build, a reveal frame or the glow bake. The effects
// switch is global; PopupWorld sets it on entry and clears it on exit, so only one such world may
// live at a time.
constexpr double FRAME_MS = 16.7;

Dict person() {
    return Dict{{"name", "林青"},        {"gender", "女"},   {"jianghu_level", "筑基初期"},
                {"member_post", "掌门"}, {"registry_no", 1}, {"martial_exp", 100}};
}

Dict long_template(int rarity) {
    std::string entry = "{actor}";
    // The size is counted in bytes, and these characters take three each in UTF-8, hence 300 * 3.
    // The sentence is 28 characters or 84 bytes; after the 7 bytes of {actor}, eleven copies bring
    // the entry to 931 bytes, or 308 characters besides the placeholder.
    const char* sentence = "行至山口，雨声渐密，远处有人撑伞而来，伞面绘着半枝寒梅。";
    while (entry.size() < 300 * 3) entry += sentence;
    Array choices;
    for (const char* text : {"避雨", "冒雨赶路", "请那人同行"})
        choices.push_back(Value(Dict{{"text", text}, {"cost", "none"}, {"effects", Dict()}}));
    return Dict{{"id", "bench_rain"},
                {"name", "山口遇雨"},
                {"rarity", rarity},
                {"entry", entry},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}};
}

// Six stat rows together with an item, a resource and an experience change make the settlement
// tall.
Dict tall_result() {
    Array stats;
    for (const char* label : {"悟性", "体魄", "身法", "攻击", "防御", "寿元（年）"})
        stats.push_back(
            Value(Dict{{"label", label}, {"before", 10}, {"after", 20}, {"delta", 10}}));
    return Dict{
        {"summary", "雨停了，山路上多了一道虹。"},
        {"item_changes", Array{Value(Dict{{"after", Dict{{"name", "寒梅伞"}}}})}},
        {"resource_changes", Array{Value(Dict{{"resource", "funds"}, {"delta", 500}})}},
        {"stat_changes", stats},
        {"exp_changes", Array{Value(Dict{{"delta", 300}, {"before_step", 1}, {"after_step", 2}})}}};
}

struct PopupWorld {
    HeadlessDriver driver{HeadlessOptions{RendererKind::Null}};
    XunyuanTemplateDialog* popup = nullptr;

    explicit PopupWorld(bool effects) {
        set_asset_root(platform::packaged_dir());
        // Set before the popup is created, so that it is built under the chosen setting.
        ui::set_ui_effects_override(effects);
        auto root = std::make_unique<Control>("Screen");
        root->set_size({750, 1334});
        // Taken before the move, because root is empty once the tree owns the screen.
        Control* raw = root.get();
        driver.tree().change_scene(std::move(root));
        std::unique_ptr<XunyuanTemplateDialog> made = XunyuanTemplateDialog::create(nullptr);
        // When create gives no dialog, a plainly constructed one takes its place, so popup is
        // never null in the benchmarks.
        if (!made) made = std::make_unique<XunyuanTemplateDialog>();
        made->prepare_runtime_layout();
        // The screen owns the dialog from here on; popup is a bare pointer, valid only as long as
        // the driver's tree keeps the scene.
        popup = raw->add_child(std::move(made));
        driver.frame();
    }
    ~PopupWorld() { ui::set_ui_effects_override(std::nullopt); }
};

void BM_SetupChoiceAndFit300Characters(benchmark::State& state) {
    PopupWorld world(false);
    Dict tpl = long_template(6);
    Dict who = person();
    bench::LongestIteration longest;
    for (auto _ : state) {
        // Setup and fit are timed as one step, and the same popup is refilled each time, so
        // creating the dialog is not part of the figure.
        longest.time([&] {
            world.popup->setup_choice(nullptr, who, tpl, "start", Dict());
            world.popup->fit_to_design_screen({750, 1334});
        });
    }
    longest.report(state);
    state.counters["frame_ms"] = FRAME_MS;
}

void BM_RevealFrameRarity6(benchmark::State& state) {
    PopupWorld world(true);
    Dict tpl = long_template(6);
    Dict who = person();
    auto start = [&] {
        world.popup->setup_choice(nullptr, who, tpl, "start", Dict());
        world.popup->fit_to_design_screen({750, 1334});
        // Two frames pass untimed after the page is set up, so the first timed frame is the third
        // of the reveal.
        world.driver.frame(2);
    };
    start();
    bench::LongestIteration longest;
    for (auto _ : state) {
        // A reveal ends after some frames while the loop goes on. It is then started afresh with
        // the timer stopped, which keeps still frames and page builds out of the figure.
        if (!world.popup->reveal_in_progress()) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        longest.time([&] { world.driver.frame(); });
    }
    longest.report_frame(state);
    // A quarter of the frame: 16.7 / 4 = 4.175 ms.
    state.counters["goal_ms"] = FRAME_MS / 4;
}

void BM_BakeTallestFrame(benchmark::State& state) {
    PopupWorld world(false);
    world.popup->setup_result(nullptr, person(), Dict{{"name", "寻缘所得"}, {"rarity", 6}}, Dict(),
                              tall_result());
    world.popup->fit_to_design_screen({750, 1334});
    // The page is set up, fitted and run for three frames before the loop, so the iterations
    // repeat only the bake on an unchanged page.
    world.driver.frame(3);
    bench::LongestIteration longest;
    for (auto _ : state) longest.time([&] { world.popup->render_contour_glow(true); });
    longest.report(state);
    // Printed because the bake's time is only comparable between runs whose frames are equally
    // tall.
    state.counters["frame_height"] = world.popup->get_size().y;
    state.counters["frame_ms"] = FRAME_MS;
}

}  // namespace

BENCHMARK(BM_SetupChoiceAndFit300Characters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealFrameRarity6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BakeTallestFrame)->Unit(benchmark::kMillisecond);
