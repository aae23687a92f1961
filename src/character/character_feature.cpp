/*
 * Connects the character detail to the game through a named opener and one object that answers two
 * service interfaces. Installation registers the dialog's layout type, stores the game pointer in
 * that object and then provides it under both interfaces, so tooltip and refresh requests share
 * one game pointer.
 */
#include "character/character_detail_dialog.h"
#include "character/character_detail_rules.h"
#include "character/character_detail_service.h"
#include "registry/character_tooltip_service.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "ui/node_util.h"

namespace veltmar::character {
namespace {

struct CharacterGameFields : registry::EquipmentTooltipService, CharacterDetailService {
    shell::GameHost* game = nullptr;
    Control* show_equipment_tooltip(Control* parent, Vector2 at, const std::string& kind,
                                    const Dict& item) override {
        if (!parent) return nullptr;
        // An earlier tooltip under this parent is found by name and removed before the next is
        // built.
        if (Node* old = parent->get_node(EQUIPMENT_TOOLTIP_NAME)) ui::detach_and_free_deferred(old);
        return show_equipment_tooltip_beside(game, Dict(), parent, at, false, kind, item);
    }
    bool refresh(Dict person, const std::string& tab) override {
        // The pointer is null until installation, and a call before then reports false, as with no
        // dialog open.
        return game && refresh_character_detail_tab(*game, person, tab);
    }
    std::string active_tab() override {
        CharacterDetailDialog* open = game ? character_dialog(*game) : nullptr;
        return open ? open->active_tab() : std::string();
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "character";
        // Missing keys fall back to defaults: the attribute tab, animated and not read-only.
        f.opens = {{"character", [](shell::GameHost& game, const Dict& args) {
                        character::open_character_dialog_scene(
                            game, args.get_dict("person"), args.get_string("tab", "属性"),
                            args.get_bool("animate", true), args.get_bool("readonly", false));
                    }}};
        f.install = [](shell::GameHost& game) {
            character::CharacterDetailDialog::register_layout_type();
            // Both services refer to this one object, held by the host's features.
            auto& fields = game.host().features.fields<character::CharacterGameFields>();
            fields.game = &game;
            game.host().features.provide<registry::EquipmentTooltipService>(fields);
            game.host().features.provide<character::CharacterDetailService>(fields);
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::character
