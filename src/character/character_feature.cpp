#include "character/character_detail_dialog.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::features {

const shell::GameFeature& character_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "character";
        f.opens = {{"character", [](shell::GameHost& game, const Dict& args) {
                        character::open_character_dialog_scene(
                            game, args.get_dict("person"), args.get_string("tab", "属性"),
                            args.get_bool("animate", true), args.get_bool("readonly", false));
                    }}};
        f.install = [](shell::GameHost&) {
            character::CharacterDetailDialog::register_layout_type();
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
