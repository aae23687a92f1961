// The tasks feature's screens: the task shortcut and the task dialog, and the feature
// unlocks' covers, columns and presentation.

#include "engine/scene_tree.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/guide_service.h"
#include "tasks/expedition_readiness.h"
#include "tasks/feature_unlock_view.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_screens.h"
#include "tasks/tasks_module.h"
#include "tasks/xunyuan_idle_guide.h"
#include "ui/dialog_stack.h"

namespace veltmar::tasks {

namespace {

struct GameTaskShortcut : registry::TaskShortcutService {
    shell::GameHost* game = nullptr;
    void refresh_main_task_shortcut() override {
        if (game) tasks::refresh_main_task_shortcut(*game);
    }
};

struct GameTaskGuide : shell::GuideService {
    shell::GameHost* game = nullptr;
    bool blocks_time() const override {
        tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr;
        return flow && flow->blocks_time();
    }
    void stop() override {
        if (tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr)
            flow->stop();
    }
    std::string target_name() const override {
        tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr;
        Control* target = flow ? flow->target() : nullptr;
        return target && flow->usable(target) ? target->get_name() : std::string();
    }
    std::string route_pointer_path() const override {
        tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr;
        Control* pointer = flow ? flow->route_pointer() : nullptr;
        Node* xuhai = game ? game->dialogs().dialog("xuhai_dialog") : nullptr;
        return pointer && xuhai ? xuhai->get_path_to(pointer) : std::string();
    }
    bool dims_unlit() const override {
        tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr;
        return flow && flow->dims_unlit();
    }
    bool dims() const override {
        tasks::TaskGuideFlow* flow = game ? tasks::task_guide_flow(*game, false) : nullptr;
        return flow && flow->dims();
    }
};

struct GameTaskFields {
    GameTaskShortcut shortcut;
    GameTaskGuide guide;
    ConnectionId activity_hook = 0;
    int dialog_depth = 0;
    ScreenMode mode = ScreenMode::LOADING;
};

// Every press the host sees counts as activity for the idle finger.
void watch_activity(shell::GameHost& game, GameTaskFields& f) {
    if (f.activity_hook || !game.get_tree()) return;
    shell::GameHost* host = &game;
    f.activity_hook = game.get_tree()->gui().prepend_pre_gui_hook(
        [host](const InputEvent& e) {
            const bool press = e.is_press() ||
                               (e.type == InputEventType::MouseButton && e.pressed) ||
                               (e.type == InputEventType::Key && e.pressed && !e.echo);
            if (press) tasks::mark_main_user_activity(*host);
            return false;
        },
        game.life_token());
}

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "tasks";
        f.install = [](shell::GameHost& game) {
            GameTaskFields& fields = game.host().features.fields<GameTaskFields>();
            fields.guide.game = &game;
            fields.shortcut.game = &game;
            game.host().features.provide<registry::TaskShortcutService>(fields.shortcut);
            game.host().features.provide<shell::GuideService>(fields.guide);
            game.host().features.provide<shell::FeatureUnlockScreens>(
                tasks::feature_unlock_presenter(game));
            shell::GameHost* host = &game;
            tasks::tasks_fields(game.host()).tasks.shortcut_sink = [host] {
                tasks::refresh_main_task_shortcut(*host);
            };
            tasks::tasks_fields(game.host()).tasks.expedition_test = [host] {
                return tasks::expedition_can_start(*host);
            };
        };
        f.add_to_hud = [](shell::GameHost& game, Control& hud) {
            tasks::build_task_shortcut(game, hud);
        };
        f.reset_dialog_state = [](shell::GameHost& game) { tasks::reset_xunyuan_idle_guide(game); };
        // A view made ahead has no shortcut yet (see `frame`); a new sect's shows at once.
        f.founded_main_screen = [](shell::GameHost& game) {
            tasks::refresh_main_task_shortcut(game);
        };
        f.frame = [](shell::GameHost& game, double delta) {
            watch_activity(game, game.host().features.fields<GameTaskFields>());
            tasks::feature_unlock_presenter(game).tick(game, delta);
            if (game.host().screen_mode == ScreenMode::MAIN)
                tasks::update_xunyuan_idle_guide(game, delta);
            // Progress read from the state (a formation unlocked, gear equipped) counts no
            // metric of its own: the shortcut shows it once the last dialog closes.
            GameTaskFields& f = game.host().features.fields<GameTaskFields>();
            const int depth = game.dialogs().depth();
            const ScreenMode mode = game.host().screen_mode;
            if (depth == 0 && f.dialog_depth > 0 && mode == ScreenMode::MAIN)
                tasks::refresh_main_task_shortcut(game);
            // So does progress made on the sect's screen (a pill claimed in a hall): the main
            // view comes back parked, its shortcut as it was when the player left it.
            if (mode == ScreenMode::MAIN && f.mode == ScreenMode::SECT_HOME)
                tasks::refresh_main_task_shortcut(game);
            f.dialog_depth = depth;
            f.mode = mode;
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

}  // namespace veltmar::tasks
