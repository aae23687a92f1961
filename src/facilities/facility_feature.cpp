#include "facilities/facility_module.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::features {

const shell::GameFeature& facilities_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "facilities";
        // The sect home's buildings.
        auto page = [](const char* name) {
            return [name](shell::GameHost& game, const Dict&) {
                facilities::record_sect_facility_view(game.host(), name);
            };
        };
        f.opens = {{"CaveWorld", page("caves")},
                   {"ForgePavilion", page("refine")},
                   {"AlchemyPavilion", page("alchemy")}};
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
