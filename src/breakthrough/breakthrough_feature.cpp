/*
 * Describes the breakthrough feature to the game shell: how its screens are created, opened,
 * updated each frame and reset. The install step puts the screens into a slot on the host, and the
 * other hooks fetch them from there, doing nothing while the slot is missing or empty.
 */
#include "breakthrough/breakthrough_module.h"
#include "breakthrough/breakthrough_screens.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar {

namespace breakthrough {

// Null has two causes, no slot yet or a slot without screens, so callers test the result.
BreakthroughScreens* breakthrough_screens(shell::GameHost& game) {
    auto* slot = game.host().features.find_fields<BreakthroughScreensSlot>();
    return slot ? slot->screens.get() : nullptr;
}

// The descriptor is built on the first call, and later calls return the same object.
const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "breakthrough";
        f.opens = {{"breakthrough",
                    [](shell::GameHost& game, const Dict& args) {
                        if (auto* s = breakthrough::breakthrough_screens(game))
                            s->open_breakthrough_dialog(args.get_dict("person"));
                    }},
                   {"batch", [](shell::GameHost& game, const Dict&) {
                        if (auto* s = breakthrough::breakthrough_screens(game))
                            s->open_batch_breakthrough_dialog();
                    }}};
        f.preload_scenes = {{"突破页面", breakthrough::BREAKTHROUGH_DIALOG_SCENE_PATH},
                            {"突破列表", breakthrough::BATCH_BREAKTHROUGH_DIALOG_SCENE_PATH}};
        f.install = [](shell::GameHost& game) {
            auto& slot = game.host().features.fields<breakthrough::BreakthroughScreensSlot>();
            slot.screens = std::make_unique<breakthrough::BreakthroughScreens>(game);
            // Both services are given the object the slot owns, so the slot must be filled first.
            game.host().features.provide<breakthrough::BreakthroughFeedback>(*slot.screens);
            game.host().features.provide<people::BreakthroughResults>(*slot.screens);
        };
        f.frame = [](shell::GameHost& game, double) {
            if (auto* s = breakthrough::breakthrough_screens(game)) s->place_batch_scroll_handle();
        };
        // A rebuilt screen forgets the batch grades.
        f.reset_dialog_state = [](shell::GameHost& game) {
            // Clears only the grade choices; a pending roll or batch stays.
            breakthrough::breakthrough_fields(game.host()).batch_selections.clear();
        };
        return f;
    }();
    return feature;
}

}  // namespace breakthrough

}  // namespace veltmar
