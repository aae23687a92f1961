// Main-screen rebuilds with 200 role cards: nothing changed, one person changed, every
// person a new record (all cards made again), and one frame of the main screen.

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/rules/sect/fake_sect_host.h"
#include "bench_longest.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "main_screen/main_screen.h"
#include "platform/folders.h"
#include "ui/dialog_stack.h"
#include "ui/ui_effects.h"
#include "ui/ui_host.h"
#include "ui/window_layout_service.h"

using namespace veltmar;
using namespace veltmar::main_screen;

namespace {

// Overrides nothing of UiHost; it is there because the dialog stack must be built on a host.
struct BenchUiHost : ui::UiHost {};

// The main screen's host cut down to what a rebuild needs: a roster in memory, one root layer and
// a dialog stack. The tree and the layout service are borrowed and must outlive it. `ui_` is
// declared before `stack_` because the stack is constructed from it.
class BenchHost : public MainScreenHost {
  public:
    BenchHost(SceneTree& tree, ui::WindowLayoutService* layout)
        : tree_(tree), layout_(layout), stack_(ui_) {
        host_node_ = tree.root()->add_child(std::make_unique<Node>("Host"));
    }
    sect::SectHost& sect_host() override { return sect; }
    ui::DialogStack* dialog_stack() override { return &stack_; }
    // Gives each rebuild an empty root layer. A previous root marked `parked_main_root` is left
    // where it is; any other is taken off its mount and destroyed, and the mount goes too once it
    // has no children, so that rebuilds don't pile up empty mounts.
    Control* clear_root() override {
        if (Control* old = root_.get(); old && !old->has_meta("parked_main_root")) {
            Node* mount = old->get_parent();
            mount->remove_child(old).reset();
            if (mount->get_child_count() == 0 && mount->get_parent())
                mount->get_parent()->remove_child(mount).reset();
        }
        auto fresh = std::make_unique<Control>("RootLayer");
        fresh->set_size({750, 1334});
        // Taken before the move below, which leaves `fresh` empty; the tree owns the layer from
        // then on.
        Control* raw = fresh.get();
        layout_->mount_design_root(tree_.root(), std::move(fresh));
        root_ = raw->weak_ref<Control>();
        stack_.reset_dialog_runtime_state();
        stack_.set_root_layer(raw);
        return raw;
    }
    Node* host_node() override { return host_node_; }
    MainView view() override { return view_; }
    void set_view(MainView v) override { view_ = v; }
    // A fixed multiple of the number, 10 for the leader's 1, so that no real power count enters
    // the times.
    int64_t sect_battle_power(const Dict& p) override { return p.get_int("registry_no") * 10; }
    Dict sect_leader() override { return sect.sect.leader; }

    sect::FakeSectHost sect;

  private:
    SceneTree& tree_;
    ui::WindowLayoutService* layout_;
    BenchUiHost ui_;
    ui::DialogStack stack_;
    Node* host_node_ = nullptr;
    // Weak, since the tree owns the layer: it reads as null before the first build or once the
    // layer is destroyed.
    WeakRef<Control> root_;
    MainView view_ = MainView::OTHER;
};

// Members are destroyed in reverse order: the screen before the host it refers to, and both before
// the driver whose tree they use.
struct World {
    HeadlessDriver driver{HeadlessOptions{RendererKind::Null}};
    ui::WindowLayoutService* layout = nullptr;
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<MainScreen> screen;

    World() {
        ui::set_ui_effects_override(false);
        set_asset_root(platform::packaged_dir());
        layout = ui::WindowLayoutService::install(driver.tree());
        host = std::make_unique<BenchHost>(driver.tree(), layout);
        screen = std::make_unique<MainScreen>(*host);
        // Connected before the first frame below. The callback holds `this`, so a World has to
        // stay where it was built.
        driver.tree().process_frame.connect([this](double dt) {
            screen->flush_pending_map_drag();
            screen->advance_frame(dt);
            screen->update_continuous_time_ui(dt);
        });
        host->sect.sect.state.set("sect_name", "青云宗");
        host->sect.sect.leader =
            Dict{{"registry_no", 1}, {"name", "掌门"}, {"member_post", "掌门"}};
        // 199 members and the leader make the 200 persons; numbers 10 to 208 stay clear of the
        // leader's 1.
        for (int i = 0; i < 199; ++i)
            host->sect.add_member(10 + i, Dict{{"member_post", "外门弟子"}, {"income", 40}});
        // The first build and its frame are done here, outside the benchmarks' loops, so those
        // time a screen that already has its cards.
        screen->show_main_screen();
        driver.frame();
    }
};

void BM_MainScreenRebuild(benchmark::State& state) {
    World world;
    bench::LongestIteration longest;
    for (auto _ : state) {
        longest.time([&] {
            world.screen->show_main_screen();
            // Inside the timed call, so that what a rebuild leaves for the end of the frame counts
            // towards it and not towards the next.
            world.driver.tree().flush_end_of_frame();
        });
    }
    longest.report(state);
    state.counters["cards"] = static_cast<double>(world.screen->role_card_count());
    // One frame at 60 a second (1000 / 60), printed for comparison only; nothing fails above it.
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_MainScreenRebuild)->Unit(benchmark::kMillisecond);

// One person renamed between rebuilds: that card alone is made again.
void BM_MainScreenRebuildOneChanged(benchmark::State& state) {
    World world;
    int64_t round = 0;
    Array& members = world.host->sect.sect.members;
    bench::LongestIteration longest;
    for (auto _ : state) {
        Dict p =
            members.get_dict(static_cast<size_t>(round % static_cast<int64_t>(members.size())));
        // The counter never repeats, so a person's name is new on every pass: with 199 members,
        // round 0 names the first 门人1, and round 199 comes back to the same person with 门人200.
        p.set("name", "门人" + std::to_string(++round));
        longest.time([&] {
            world.screen->show_main_screen();
            world.driver.tree().flush_end_of_frame();
        });
    }
    longest.report(state);
    state.counters["cards"] = static_cast<double>(world.screen->role_card_count());
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_MainScreenRebuildOneChanged)->Unit(benchmark::kMillisecond);

// Every person a new record: no card can be kept (the cost of a first build).
void BM_MainScreenRebuildAllNew(benchmark::State& state) {
    World world;
    bench::LongestIteration longest;
    Array& members = world.host->sect.sect.members;
    for (auto _ : state) {
        // The deep copies are the benchmark's own preparation, so the clock stands still for them.
        state.PauseTiming();
        for (size_t i = 0; i < members.size(); ++i)
            members.set(i, Value(members.get_dict(i).duplicate(true)));
        state.ResumeTiming();
        longest.time([&] {
            world.screen->show_main_screen();
            world.driver.tree().flush_end_of_frame();
        });
    }
    longest.report(state);
    state.counters["cards"] = static_cast<double>(world.screen->role_card_count());
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_MainScreenRebuildAllNew)->Unit(benchmark::kMillisecond);

void BM_MainScreenFrame(benchmark::State& state) {
    World world;
    bench::LongestIteration longest;
    for (auto _ : state) longest.time([&] { world.driver.frame(); });
    longest.report_frame(state);
    state.counters["cards"] = static_cast<double>(world.screen->role_card_count());
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMillisecond);

// One frame of the after-month pass over 200 cards.
void BM_MainScreenMonthFrame(benchmark::State& state) {
    World world;
    bench::LongestIteration longest;
    for (auto _ : state) {
        longest.time([&] {
            // Marked again before every frame; otherwise only the first iterations would carry the
            // month's work and the rest would be plain frames.
            world.screen->mark_month_passed();
            world.driver.frame();
        });
    }
    longest.report_frame(state);
}
BENCHMARK(BM_MainScreenMonthFrame)->Unit(benchmark::kMillisecond);

}  // namespace
