// The tasks feature's screens: the task shortcut and the task dialog, and the feature
// unlocks' covers, columns and presentation.

#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "tasks/feature_unlock_view.h"
#include "tasks/task_screens.h"
#include "tasks/task_shortcut_service.h"
#include "tasks/tasks_module.h"

namespace veltmar::features {

namespace {

struct GameTaskShortcut : tasks::TaskShortcutService {
    void refresh_main_task_shortcut(shell::GameHost& game) override {
        tasks::refresh_main_task_shortcut(game);
    }
};

}  // namespace

const shell::GameFeature& tasks_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "tasks";
        f.install = [](shell::GameHost& game) {
            static GameTaskShortcut shortcut;
            game.host().features.provide<tasks::TaskShortcutService>(shortcut);
            game.host().features.provide<tasks::FeatureUnlockScreens>(
                tasks::feature_unlock_presenter(game));
            shell::GameHost* host = &game;
            tasks::tasks_fields(game.host()).tasks.shortcut_sink = [host] {
                tasks::refresh_main_task_shortcut(*host);
            };
        };
        f.add_to_hud = [](shell::GameHost& game, Control& hud) {
            tasks::build_task_shortcut(game, hud);
        };
        f.frame = [](shell::GameHost& game, double delta) {
            tasks::feature_unlock_presenter(game).tick(game, delta);
            // A view built ahead under the loading screen gets its shortcut once it shows.
            if (game.host().screen_mode == ScreenMode::MAIN)
                if (Control* c = game.main_screen_control(tasks::TASK_SHORTCUT_NODE);
                    c && c->get_child_count() == 0)
                    tasks::refresh_main_task_shortcut(game);
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::features
