// The tasks feature's screens: the feature unlocks' covers, columns and presentation.

#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "tasks/feature_unlock_view.h"

namespace veltmar::features {

const shell::GameFeature& tasks_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "tasks";
        f.install = [](shell::GameHost& game) {
            game.host().features.provide<tasks::FeatureUnlockScreens>(
                tasks::feature_unlock_presenter(game));
        };
        f.frame = [](shell::GameHost& game, double delta) {
            tasks::feature_unlock_presenter(game).tick(game, delta);
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
