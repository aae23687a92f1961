/*
 * Stands in for the shell so that MainScreen can run in tests without a window. MainScreenFixture
 * builds the engine driver, the layout and backdrop services, the fake host and the screen, in
 * that order, then routes input and frame ticks from the scene tree to the screen. The screen
 * calls back into FakeMainHost, which mounts real root layers and a real dialog stack but answers
 * game questions from plain public fields. Tests steer it by setting those fields, and read what
 * the screen asked for from its recording vectors and counter.
 */
#pragma once

// A headless engine with the interface services and a small main-screen host over the sect
// rules' fake host.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/scene_tree.h"
#include "main_screen/main_screen.h"
#include "platform/folders.h"
#include "rules/sect/fake_sect_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/modal_backdrop_service.h"
#include "ui/settlement_launcher.h"
#include "ui/ui_effects.h"
#include "ui/ui_host.h"
#include "ui/window_layout_service.h"

namespace veltmar::main_screen::testing {

// Holds the pause flag given to the dialog stack. It is separate from FakeMainHost::time_paused,
// which toggle_time_pause flips.
struct FakeUiHost : ui::UiHost {
    bool paused = false;
    bool user_time_paused() const override { return paused; }
    void set_user_time_paused(bool p) override { paused = p; }
};

class FakeMainHost : public MainScreenHost {
  public:
    FakeMainHost(SceneTree& tree, ui::WindowLayoutService* layout)
        : tree_(tree), layout_(layout), stack_(ui_host_) {
        // The tree owns this node; host_node_ is only a borrowed pointer to it.
        auto host = std::make_unique<Node>("Host");
        host_node_ = tree.root()->add_child(std::move(host));
    }

    sect::SectHost& sect_host() override { return sect; }
    ui::DialogStack* dialog_stack() override { return &stack_; }
    Control* clear_root() override {
        // A root marked parked_main_root stays mounted and alive; any other old root is destroyed
        // here, so pointers into it are dead afterwards.
        if (Control* old = root_.get(); old && !old->has_meta("parked_main_root")) {
            Node* mount = old->get_parent();
            if (mount) mount->remove_child(old).reset();
            // The mount goes only once it has no children left, so anything else sharing it
            // survives.
            if (mount && mount->get_child_count() == 0 && mount->get_parent())
                mount->get_parent()->remove_child(mount).reset();
        }
        auto fresh = std::make_unique<Control>("RootLayer");
        fresh->set_size({750, 1334});
        fresh->mouse_filter = MouseFilter::Ignore;
        Control* raw = fresh.get();
        layout_->mount_design_root(tree_.root(), std::move(fresh));
        root_ = raw->weak_ref<Control>();
        stack_.reset_dialog_runtime_state();
        stack_.set_root_layer(raw);
        ++root_clears;
        return raw;
    }
    // Staged as the shell does: hidden on a canvas of its own until shown.
    bool stage_root(ScreenAhead& ahead) override {
        // Staging leaves root_, the dialog stack and root_clears alone; the current root stays in
        // use until show_staged_root.
        auto fresh = std::make_unique<Control>("RootLayer");
        fresh->set_size({750, 1334});
        fresh->mouse_filter = MouseFilter::Ignore;
        Control* raw = fresh.get();
        CanvasLayer* canvas = layout_->mount_design_root(tree_.root(), std::move(fresh));
        canvas->visible = false;
        ahead.hold(canvas, raw);
        return true;
    }
    Control* show_staged_root(Control* raw) override {
        // A null root changes nothing: the old root stays and no clear is counted.
        if (!raw) return nullptr;
        // raw must not be the current root, since an unparked current root is destroyed before raw
        // is shown.
        if (Control* old = root_.get(); old && !old->has_meta("parked_main_root")) {
            Node* mount = old->get_parent();
            if (mount) mount->remove_child(old).reset();
            if (mount && mount->get_child_count() == 0 && mount->get_parent())
                mount->get_parent()->remove_child(mount).reset();
        }
        // Relies on raw still sitting directly under the canvas that stage_root hid.
        raw->get_parent()->as_canvas_layer()->visible = true;
        root_ = raw->weak_ref<Control>();
        stack_.reset_dialog_runtime_state();
        stack_.adopt_root_layer(raw);
        ++root_clears;
        return raw;
    }
    Node* host_node() override { return host_node_; }
    MainView view() override { return view_; }
    void set_view(MainView v) override { view_ = v; }
    bool is_time_paused() override { return time_paused; }
    void toggle_time_pause() override { time_paused = !time_paused; }
    bool feature_entry_allowed(const std::string& id) override {
        // Recorded before the answer, so refused asks are listed too. With locked_feature true and
        // locked set to "market", "market" is refused and other ids pass.
        gate_asks.push_back(id);
        return !locked_feature || id != locked;
    }
    // A person without a "power" entry counts as 100.
    int64_t sect_battle_power(const Dict& p) override { return p.get_int("power", 100); }
    void open_feature(const std::string& id) override { opened.push_back(id); }
    void open_character_dialog(const Dict& p) override {
        character_opened.push_back(p.get_int("registry_no"));
    }
    Dict sect_leader() override { return sect.sect.leader; }
    Control* role_card_for(int64_t no) override { return screen ? screen->role_card(no) : nullptr; }
    // Borrowed from the fixture; while it is null, role_card_for finds no card.
    MainScreen* screen = nullptr;
    ui::WindowLayoutService* window_layout() override { return layout_; }
    bool notice_condition(const std::string& path) override {
        return notices_on && path == "WelfareButton";
    }
    bool notices_on = false;
    // Registry numbers of the people who should report a breakthrough as ready.
    std::vector<int64_t> ready;
    bool breakthrough_ready(const Dict& p) override {
        return std::find(ready.begin(), ready.end(), p.get_int("registry_no")) != ready.end();
    }

    void open_reward_settlement(const Dict& rewards, std::function<void()> on_dismiss) override {
        settlements.push_back(rewards);
        // Built on first use and kept, so later settlements go through the same launcher.
        if (!launcher) launcher = std::make_unique<ui::SettlementLauncher>(*this);
        launcher->open_reward_settlement(rewards, std::move(on_dismiss));
    }
    std::unique_ptr<ui::SettlementLauncher> launcher;
    std::vector<Dict> settlements;

    sect::FakeSectHost sect;
    bool time_paused = false;
    bool locked_feature = false;
    std::string locked;
    // Counts root replacements by clear_root and show_staged_root alike.
    int root_clears = 0;
    std::vector<std::string> gate_asks;
    std::vector<std::string> opened;
    std::vector<int64_t> character_opened;

  private:
    SceneTree& tree_;
    ui::WindowLayoutService* layout_;
    // Must stay declared before stack_, which is constructed from it and has to be destroyed
    // first.
    FakeUiHost ui_host_;
    ui::DialogStack stack_;
    Node* host_node_ = nullptr;
    // Weak, so a root destroyed elsewhere reads as null instead of dangling.
    WeakRef<Control> root_;
    MainView view_ = MainView::OTHER;
};

class MainScreenFixture : public ::testing::Test {
  protected:
    explicit MainScreenFixture(RendererKind kind = RendererKind::Null)
        : driver(HeadlessOptions{kind}) {
        // This override outlives a single test, so the destructor clears it again.
        ui::set_ui_effects_override(false);
        set_asset_root(platform::packaged_dir());
        SceneTree& tree = driver.tree();
        layout = ui::WindowLayoutService::install(tree);
        ui::ModalBackdropService::install(tree);
        host = std::make_unique<FakeMainHost>(tree, layout);
        screen = std::make_unique<MainScreen>(*host);
        host->screen = screen.get();
        tree.gui().add_pre_gui_hook(
            [this](const InputEvent& e) { return screen->handle_input(e); });
        // Each frame applies the pending map drag before the screen advances, and refreshes the
        // time display last.
        tree.process_frame.connect([this](double dt) {
            screen->flush_pending_map_drag();
            screen->advance_frame(dt);
            screen->update_continuous_time_ui(dt);
        });
        // The state and leader are filled in before the first frame, so that frame already runs
        // with them.
        Dict& state = host->sect.sect.state;
        state.set("sect_name", "青云宗");
        state.set("funds", 1200);
        state.set("sect_stage", 0);
        host->sect.sect.leader = person(1, "掌门", "云中客");
        driver.frame();
    }
    ~MainScreenFixture() override { ui::set_ui_effects_override(std::nullopt); }

    // Figures follow the number, which makes people easy to tell apart: person(3) has income 33
    // and power 300.
    static Dict person(int64_t no, const char* post = "外门弟子", const char* name = "门人") {
        return Dict{{"registry_no", no}, {"name", name},      {"member_post", post},
                    {"gender", "男"},    {"income", 30 + no}, {"age_months", 240},
                    {"power", 100 * no}};
    }
    // Numbers run up from first: add_members(3) gives 10, 11 and 12, clear of the leader's 1. A
    // second call needs another first, or the numbers repeat.
    void add_members(int n, int64_t first = 10) {
        for (int i = 0; i < n; ++i) host->sect.sect.members.push_back(person(first + i));
    }
    std::string path_of(const Node* n) { return driver.tree().root()->get_path_to(n); }

    // Members are destroyed in reverse order: the screen before the host it refers to, and the
    // driver with its tree last.
    HeadlessDriver driver;
    ui::WindowLayoutService* layout = nullptr;
    std::unique_ptr<FakeMainHost> host;
    std::unique_ptr<MainScreen> screen;
};

}  // namespace veltmar::main_screen::testing
