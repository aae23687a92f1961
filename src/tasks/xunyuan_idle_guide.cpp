/*
 * Runs the main screen's two nudges, the opening lesson and the finger. The per-frame update lets
 * the lesson go first; otherwise it adds to a timer that an open dialog, a running animation or a
 * busy guide flow sets back to zero. Once the finger has been shown, a flag stops the timer until
 * a press or a reset clears it. Timer and flag live in the host's feature fields, while the finger
 * is found by its node name.
 */
#include "tasks/xunyuan_idle_guide.h"

#include "engine/tween.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "tasks/guide_rules.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_rules.h"
#include "ui/covered_text.h"
#include "ui/ui_textures.h"

namespace veltmar::tasks {

namespace {

struct IdleGuideFields {
    double elapsed = 0;
    bool shown = false;
};

IdleGuideFields& idle(shell::GameHost& game) {
    return game.host().features.fields<IdleGuideFields>();
}

// Falls back to the root layer while there is no main screen. The result may still be null, so the
// callers check it.
Control* main_view(shell::GameHost& game) {
    main_screen::MainScreen& screen = game.main_screen();
    return screen.main_screen() ? screen.main_screen() : screen.root_layer();
}

}  // namespace

double xunyuan_idle_elapsed(shell::GameHost& game) {
    return idle(game).elapsed;
}

void reset_xunyuan_idle_guide(shell::GameHost& game) {
    idle(game) = IdleGuideFields();
}

void remove_xunyuan_idle_finger(shell::GameHost& game) {
    if (Control* view = main_view(game))
        if (Node* finger = view->get_node(XUNYUAN_IDLE_FINGER_NODE)) {
            // queue_free removes the node later, so it is renamed first; under its old name it
            // would still be found and would block a new finger.
            finger->set_name(std::string("Gone") + XUNYUAN_IDLE_FINGER_NODE);
            finger->queue_free();
        }
}

void mark_main_user_activity(shell::GameHost& game) {
    if (game.host().screen_mode != ScreenMode::MAIN) return;
    IdleGuideFields& f = idle(game);
    f.elapsed = 0;
    f.shown = false;
    remove_xunyuan_idle_finger(game);
}

bool ensure_startup_xunyuan_guide(shell::GameHost& game) {
    Dict& state = game.host().roster.state;
    if (state.get_bool("tutorials_skipped_all")) return false;
    // Only a stored 0 counts as a first draw; a state without the key reads as -1 and gets no
    // opening lesson.
    const bool first_draw = state.get_int("xunyuan_intro_draw_count", -1) == 0;
    TaskGuideFlow* flow = task_guide_flow(game, false);
    if (!flow && (first_draw || state.get_bool("tutorial_spotlight_v1")))
        flow = task_guide_flow(game, true);
    if (!first_draw || state.get_bool("startup_guide_skipped") || !flow) return false;
    const Dict startup = startup_lesson_record();
    // A lesson already seen is not begun again, but a flow that is busy still holds the screen and
    // the answer is true.
    if (flow->idle() && flow->lesson_seen(startup)) return false;
    if (flow->idle()) flow->begin(game, startup);
    return true;
}

void show_xunyuan_idle_guide(shell::GameHost& game) {
    if (active_main_task_is_cycle(game.host().roster.state)) return;
    Control* view = main_view(game);
    Control* button = game.main_screen_control("BottomTabs/XunyuanButton");
    if (!view || !button || !button->is_visible_in_tree()) return;
    if (view->get_node(XUNYUAN_IDLE_FINGER_NODE)) return;
    const Vector2 centre = TaskGuideFlow::screen_rect(button).center();
    // The button's centre is in screen points, while the finger is placed in its parent's
    // coordinates, hence the inverse transform.
    const Vector2 local = view->get_global_transform().affine_inverse().xform(centre);
    auto finger = std::make_unique<TextureRect>();
    finger->set_name(XUNYUAN_IDLE_FINGER_NODE);
    finger->set_texture(ui::ui_texture("main_task_finger"));
    finger->ignore_texture_size = true;
    finger->stretch_mode = StretchMode::KeepAspectCentered;
    finger->set_size(GUIDE_FINGER_SIZE);
    // Presses must pass through the finger to the button below it.
    finger->mouse_filter = MouseFilter::Ignore;
    finger->set_z_index(FLOATING_UI_LAYER);
    finger->z_as_relative = false;
    ui::mark_over_page(finger.get());
    const Vector2 rest = local - GUIDE_FINGER_TIP;
    finger->set_position(rest);
    TextureRect* raw = view->add_child(std::move(finger));
    // Set only once the finger is there. If the button was hidden, the timer stays past the delay
    // and the next frame tries again.
    idle(game).shown = true;
    TweenRef bounce = create_tween(raw);
    bounce->set_trans(Transition::Sine).set_ease(Ease::InOut);
    // Two bounces of 0.48 s out and 0.48 s back take 1.92 s in all, then the callback removes the
    // finger.
    for (int i = 0; i < 2; ++i) {
        bounce->tween_property(raw, "position", rest + Vector2{18, 18}, 0.48);
        bounce->tween_property(raw, "position", rest, 0.48);
    }
    // A press can remove the finger before the tween ends, so the callback holds it weakly.
    WeakRef<TextureRect> weak = raw->weak_ref<TextureRect>();
    bounce->tween_callback([weak] {
        if (TextureRect* f = weak.get()) f->queue_free();
    });
}

void update_xunyuan_idle_guide(shell::GameHost& game, double delta) {
    Host& h = game.host();
    if (h.screen_mode != ScreenMode::MAIN) return;
    Dict& state = h.roster.state;
    if (active_main_task_is_cycle(state)) {
        mark_main_user_activity(game);
        return;
    }
    if (state.get_bool("tutorials_skipped_all")) return;
    if (ensure_startup_xunyuan_guide(game)) return;
    IdleGuideFields& f = idle(game);
    if (!main_view(game) || game.dialogs().depth() > 0 || game.xunyuan_animation_running()) {
        f.elapsed = 0;
        return;
    }
    if (f.shown) return;
    if (TaskGuideFlow* flow = task_guide_flow(game, false); flow && !flow->idle()) {
        f.elapsed = 0;
        return;
    }
    // A negative delta counts as zero, so the timer never runs backwards.
    f.elapsed += std::max(0.0, delta);
    if (f.elapsed >= XUNYUAN_IDLE_GUIDE_DELAY) show_xunyuan_idle_guide(game);
}

}  // namespace veltmar::tasks
