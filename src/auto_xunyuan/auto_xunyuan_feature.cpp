/*
 * Plugs the automatic encounters into the game as one static feature record, built on first use
 * and shared by every later call. Its install hook provides the panel factory on the host and then
 * fills three callbacks in the feature's fields, through which the rules ask whether the screen
 * holds the step and have the main screen refreshed. Control therefore runs from the shell into
 * install once per call, and later back out through those callbacks.
 */
#include "auto_xunyuan/auto_xunyuan_exclusion_dialog.h"
#include "auto_xunyuan/auto_xunyuan_module.h"
#include "auto_xunyuan/auto_xunyuan_panel.h"
#include "main_screen/main_screen.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "xunyuan/xunyuan_auto_panel_service.h"

namespace veltmar::auto_xunyuan {
namespace {

// The panel the settings dialog's "自主寻缘" tab hosts.
struct PanelFactory : xunyuan::AutoEncounterPanelFactory {
    std::unique_ptr<Control> make_auto_encounter_panel(shell::GameHost& game) override {
        auto panel = std::make_unique<AutoXunyuanPanel>();
        panel->set_host(&game);
        return panel;
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "auto_xunyuan";
        f.preload_scenes = {{"不参与名单", auto_xunyuan::EXCLUSION_DIALOG_SCENE}};
        f.install = [](shell::GameHost& game) {
            auto_xunyuan::AutoXunyuanExclusionDialog::register_layout_type();
            Host& host = game.host();
            host.features.provide<xunyuan::AutoEncounterPanelFactory>(
                host.features.fields<auto_xunyuan::PanelFactory>());
            auto_xunyuan::AutoXunyuanFields& fields = auto_xunyuan::auto_xunyuan_fields(host);
            // The three callbacks below copy this pointer and run long after install has returned,
            // so the GameHost must outlive their last call.
            shell::GameHost* g = &game;
            // Any dialog holds its pause and the step with it, so the figures a panel shows
            // stand still under the player's eyes.
            fields.screen_holds_step = [g] {
                return g->dialogs().depth() > 0 || g->xunyuan_animation_running();
            };
            fields.refresh_after_encounter = [g](const Dict& person) {
                g->main_screen().refresh_auto_xunyuan_hud();
                g->main_screen().refresh_role_card(person, false);
            };
            fields.refresh_after_claim = [g] { g->main_screen().refresh_resource_hud(false); };
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::auto_xunyuan
