/*
 * Builds once, on the first call, the shell's feature record, whose single opener ignores its
 * arguments and brings up the settings dialog.
 */
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::shell {

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "shell";
        f.opens = {{"settings_dialog",
                    [](shell::GameHost& game, const Dict&) { game.open_settings_dialog(); }}};
        return f;
    }();
    return feature;
}

}  // namespace veltmar::shell
