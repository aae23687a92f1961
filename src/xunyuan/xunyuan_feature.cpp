#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "xunyuan/xunyuan_detail_openers.h"

namespace veltmar::features {

const shell::GameFeature& xunyuan_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xunyuan";
        // The detail of a person met in an encounter (an opponent, the person of a story) or
        // of a sect member shown from an encounter; {"person": record}.
        f.opens = {{"xunyuan_role_card_detail", [](shell::GameHost& game, const Dict& args) {
                        xunyuan::open_xunyuan_role_card_detail(game, args.get_dict("person"));
                    }}};
        f.reset_dialog_state = [](shell::GameHost& game) {
            game.host().features.fields<xunyuan::XunyuanGameFields>().opening_xunyuan_detail =
                false;
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
