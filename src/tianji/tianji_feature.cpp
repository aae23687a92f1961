/*
 * Describes the ranking to the shell: how its dialog opens, the portrait effect set up at install,
 * and the work done when the main screen is built. The description is made once, on the first
 * call, and shared afterwards.
 */
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "tianji/tianji_dialog.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_portrait.h"

namespace veltmar::tianji {

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "tianji";
        f.opens = {{"tianji",
                    [](shell::GameHost& game, const Dict&) { tianji::open_tianji_dialog(game); }}};
        f.install = [](shell::GameHost&) { tianji::register_portrait_effect(); };
        // Every build of the main screen makes the world current and warms the ranking's
        // pictures at the end of the frame.
        f.add_to_hud = [](shell::GameHost& game, Control&) {
            tianji::TianjiFields& fields = tianji::tianji_fields(game.host());
            // Returning before the ensure call also avoids creating a live system while there is
            // no leader.
            if (game.host().roster.leader.empty()) return;
            fields.ensure_tianji_system();
            // The deferred call may run after the host is gone, so it holds a weak reference and
            // checks it.
            WeakRef<shell::GameHost> ref = game.weak_ref<shell::GameHost>();
            game.call_deferred([ref] {
                shell::GameHost* g = ref.get();
                if (!g) return;
                if (auto* service = g->host().features.service<tianji::TianjiService>())
                    tianji::warm_visuals(*g, service->live_system());
            });
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::tianji
