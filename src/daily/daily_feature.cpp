// The daily rewards' screens.

#include "shell/game_feature.h"

namespace veltmar::features {

const shell::GameFeature& daily_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "daily";
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
