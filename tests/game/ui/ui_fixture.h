#pragma once

// A headless engine with the interface services, a mounted root layer and a fake host.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "platform/folders.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/modal_backdrop_service.h"
#include "ui/ui_effects.h"
#include "ui/ui_host.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui::testing {

struct FakeHost : UiHost {
    bool user_paused = false;
    bool reward_flight = false;
    bool time_paused = false;
    int second_refreshes = 0;
    int feature_resets = 0;
    int settlement_dismissals = 0;
    bool user_time_paused() const override { return user_paused; }
    void set_user_time_paused(bool p) override { user_paused = p; }
    bool reward_flight_active() const override { return reward_flight; }
    void set_time_paused(bool p) override { time_paused = p; }
    void request_second_refresh() override { ++second_refreshes; }
    void reset_feature_dialog_state() override { ++feature_resets; }
    void request_settlement_dismiss(Node*) override { ++settlement_dismissals; }
};

class UiFixture : public ::testing::Test {
  protected:
    explicit UiFixture(RendererKind kind = RendererKind::Null)
        : driver(HeadlessOptions{kind}), stack(host) {
        set_ui_effects_override(false);
        // A game test before this one in the process leaves the pictures decoding on workers;
        // here a picture is in when its screen is drawn, however busy the machine.
        set_pictures_decode_later(false);
        set_asset_root(platform::packaged_dir());
        SceneTree& tree = driver.tree();
        layout = WindowLayoutService::install(tree);
        ModalBackdropService::install(tree);
        auto root_control = std::make_unique<Control>("Root");
        root = root_control.get();
        layout->mount_design_root(tree.root(), std::move(root_control));
        stack.set_root_layer(root);
        driver.frame();
    }
    ~UiFixture() override {
        set_ui_effects_override(std::nullopt);
        // Pictures asked for under the null renderer are kept as missing; a game test after
        // this one in the process must load its own.
        reset_ui_texture_state();
    }

    // A plain registered dialog, opened through the stack.
    Control* open(const std::string& field, Vector2 size = {600, 800}) {
        auto d = std::make_unique<Control>(field);
        d->set_size(size);
        return stack.open_dialog(field, std::move(d));
    }
    std::string path_of(const Node* n) { return driver.tree().root()->get_path_to(n); }

    HeadlessDriver driver;
    FakeHost host;
    DialogStack stack;
    WindowLayoutService* layout = nullptr;
    Control* root = nullptr;
};

}  // namespace veltmar::ui::testing
