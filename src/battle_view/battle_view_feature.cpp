/*
 * Connects the battle rules to the game's screens. Installing the feature creates one hook object,
 * stores it in the host's feature fields and offers it, together with the battle camera surface,
 * as a service. The battle rules then call the hooks, which pass the work on to the dialogs, the
 * main screen or the end of a stage.
 */
#include <memory>

#include "battle/battle_module.h"
#include "battle_view/battle_dialog.h"
#include "battle_view/battle_view_module.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/touch_camera.h"

namespace veltmar {

namespace battle_view {

namespace {

// The battle rules' screen hooks over the game's host.
class GameBattleScreens : public battle::BattleScreenHooks {
  public:
    // Holds the game by reference, so the game has to outlive this object.
    explicit GameBattleScreens(shell::GameHost& game) : game_(game) {}

    void open_team_battle_dialog(Dict run) override {
        // The namespace is needed here: the bare name would find this member, which hides the free
        // function.
        battle_view::open_team_battle_dialog(game_, run);
    }
    void close_dialog(std::string_view slot) override {
        // The slot is looked up first, so closing one with no open dialog does nothing.
        if (Node* open = game_.dialogs().dialog(slot)) game_.dialogs().close_dialog_node(open);
    }
    void clear_battle_view_state() override { battle_view::clear_battle_view_state(game_); }
    void show_main_screen() override {
        // Does nothing when the main screen is already the current mode.
        if (game_.host().screen_mode != ScreenMode::MAIN) game_.show_main_screen();
    }
    void refresh_resource_hud() override { game_.refresh_resource_hud(); }
    void open_reward_settlement(const Dict& rewards) override {
        game_.open_reward_settlement(rewards, {});
    }
    // A refusal stays until the player has read it: a tip under the formation's dialog
    // faded before it could be read.
    bool show_notice(const std::string& text) override {
        // True means that the dialog did open, so the caller can tell when the text was not shown.
        return ui::open_notice_dialog(game_.dialogs(), text) != nullptr;
    }
    void sect_battle_finish_stage(bool success) override {
        Host& host = game_.host();
        auto* flow = host.features.service<battle::SectBattleStageFlow>();
        // The flow service may be absent or may decline by returning false, and both cases fall
        // through to the single-battle ending. Returning here on success keeps one stage from
        // being finished twice.
        if (flow && flow->finish_stage(success)) return;
        finish_single_battle_stage(battle::battle_fields(host).battle_host(), success);
    }

  private:
    shell::GameHost& game_;
};

// Owns the hook object for as long as the host keeps its feature fields; the service refers to
// this same object.
struct BattleScreenFields {
    std::unique_ptr<GameBattleScreens> screens;
};

}  // namespace

const shell::GameFeature& game_feature() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "battle_view";
        f.install = [](shell::GameHost& game) {
            auto& fields = game.host().features.fields<battle_view::BattleScreenFields>();
            // The object must be stored before the next line, which dereferences the pointer to
            // provide it.
            fields.screens = std::make_unique<battle_view::GameBattleScreens>(game);
            game.host().features.provide<battle::BattleScreenHooks>(*fields.screens);
            game.host().features.provide<ui::CameraSurfaceService>(
                battle_view::battle_camera_surface(game));
        };
        return f;
    }();
    return feature;
}

}  // namespace battle_view

}  // namespace veltmar
