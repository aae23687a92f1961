#include "auto_xunyuan/auto_xunyuan_module.h"
#include "main_screen/main_screen.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::features {

const shell::GameFeature& auto_xunyuan_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "auto_xunyuan";
        f.install = [](shell::GameHost& game) {
            auto_xunyuan::AutoXunyuanFields& fields =
                auto_xunyuan::auto_xunyuan_fields(game.host());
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

}  // namespace veltmar::features
