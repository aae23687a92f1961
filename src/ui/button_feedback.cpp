/*
 * Gives buttons a press animation and a short mute after each press, both done by helper nodes
 * that live as children of the button. The free functions add and configure these children, and
 * meta flags on the button keep repeated calls from doing the work twice. Actions are connected
 * beside them: the limiter's own connection carries a tag, so replacing a button's action leaves
 * it in place. A hook on the scene tree prepares buttons that are added later.
 */
#include "ui/button_feedback.h"

#include <memory>

#include "engine/scene_tree.h"
#include "engine/timer.h"
#include "ui/node_util.h"
#include "ui/ui_effects.h"

namespace veltmar::ui {

// ---------------------------------------------------------------- impact

ButtonImpactEffect::ButtonImpactEffect() {
    set_name("ButtonImpactEffect");
}

// Looked up from the parent on each call, so it is null while the effect sits under no button.
BaseButton* ButtonImpactEffect::button() const {
    return dynamic_cast<BaseButton*>(get_parent());
}

void ButtonImpactEffect::capture_base() {
    if (BaseButton* b = button()) {
        base_scale_ = b->get_scale();
        base_tint_ = b->modulate;
        base_captured_ = true;
    }
}

// Can be called again: the pivot is centred each time, while the signals are connected once. The
// connections are bound to this effect's life because their lambdas hold a bare `this`.
void ButtonImpactEffect::ensure_impact_ready() {
    BaseButton* b = button();
    if (!b) return;
    if (!base_captured_) capture_base();
    b->set_pivot_offset(b->get_size() * 0.5f);
    if (connected_) return;
    connected_ = true;
    std::shared_ptr<LifeToken> life = life_token();
    b->button_down.connect_bound(life, [this] {
        if (auto_play_on_button_down) play_impact();
    });
    // The pivot is an offset in pixels, so without this a resized button would scale about a point
    // off its centre.
    b->resized.connect_bound(life, [this] {
        if (BaseButton* btn = button()) btn->set_pivot_offset(btn->get_size() * 0.5f);
    });
}

// `then` runs once when the animation ends. During a running animation it joins that one's end
// instead of restarting it, and without a button it runs at once.
void ButtonImpactEffect::play_impact(std::function<void()> then) {
    if (playing_) {
        if (then) impact_finished.connect_once(std::move(then));
        return;
    }
    BaseButton* b = button();
    if (!b) {
        if (then) then();
        return;
    }
    if (tween_) tween_->kill();
    // Read anew for each play, so a scale or tint set since the last one is what the animation
    // returns to.
    capture_base();
    b->set_scale(base_scale_);
    b->modulate = base_tint_;
    b->set_pivot_offset(b->get_size() * 0.5f);
    if (then) impact_finished.connect_once(std::move(then));
    playing_ = true;
    tween_ = create_tween(b);
    // `then` is already connected here, so the emit still runs it when no tween can be made.
    if (!tween_) {
        playing_ = false;
        impact_finished.emit();
        return;
    }
    // Three steps in a row, scale and tint moving together in the first and last. With the values
    // from prepare_wuxia_impact_button, a button at scale 1 goes to 0.985 in 0.055 s, to 1.045 in
    // 0.11 s and back to 1 in 0.18 s, 0.345 s in all. The factors multiply the resting scale, so a
    // button at 2 peaks at 2.09.
    tween_->tween_property(b, "scale", base_scale_ * charge_scale, charge_duration)
        .set_trans(Transition::Quad)
        .set_ease(Ease::Out);
    tween_->parallel()
        .tween_property(b, "modulate", flash_color, charge_duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    tween_->tween_property(b, "scale", base_scale_ * impact_scale, release_duration)
        .set_trans(Transition::Cubic)
        .set_ease(Ease::Out);
    tween_->tween_property(b, "scale", base_scale_, recover_duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    tween_->parallel()
        .tween_property(b, "modulate", base_tint_, recover_duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    std::shared_ptr<LifeToken> life = life_token();
    tween_->finished.connect([this, life] {
        if (!life->alive()) return;
        playing_ = false;
        impact_finished.emit();
    });
}

// Cuts the animation short and puts the resting look back. Callbacks waiting for the end still
// run, and the playing flag is cleared before them so that one of them can start a new play.
void ButtonImpactEffect::reset_impact_transform() {
    if (tween_) tween_->kill();
    tween_.reset();
    bool was_playing = playing_;
    playing_ = false;
    if (BaseButton* b = button(); b && base_captured_) {
        b->set_scale(base_scale_);
        b->modulate = base_tint_;
    }
    if (was_playing) impact_finished.emit();
}

void ButtonImpactEffect::on_exit_tree() {
    if (tween_) tween_->kill();
    tween_.reset();
    playing_ = false;
}

// ---------------------------------------------------------------- rate limit

ButtonClickRateLimiter::ButtonClickRateLimiter() {
    set_name("ButtonClickRateLimiter");
    set_process_mode(ProcessMode::Always);
}

// A second call for the same button only changes the interval, which is kept at 0.001 s or more.
// Another button, or null, first drops the connection to the old one.
void ButtonClickRateLimiter::setup(BaseButton* button, double interval) {
    interval_ = std::max(0.001, interval);
    if (button_.get() == button && connection_) return;
    if (BaseButton* old = button_.get()) old->pressed.disconnect(connection_);
    button_ = button ? button->weak_ref<BaseButton>() : WeakRef<BaseButton>();
    if (!button) return;
    // The tag is what connect_pressed_once spares when it clears the other handlers.
    connection_ = button->pressed.connect([this] { on_button_pressed(); },
                                          ConnectOptions{false, BUTTON_FEEDBACK_TAG, life_token()});
}

void ButtonClickRateLimiter::on_button_pressed() {
    BaseButton* b = button_.get();
    if (!b || !is_inside_tree()) return;
    // Muting every signal of the button swallows presses, button-downs and the click sound.
    b->set_block_signals(true);
    TimerRef timer = create_timer(this, interval_, TimerOptions{true, true, true, true});
    // With no timer nothing would lift the mute later, so it is lifted here.
    if (!timer) {
        b->set_block_signals(false);
        return;
    }
    // The callback holds the button weakly and not the limiter, so the mute ends even if the
    // limiter is gone by then.
    WeakRef<BaseButton> weak = button_;
    timer->timeout.connect_once([weak] {
        if (BaseButton* btn = weak.get()) btn->set_block_signals(false);
    });
}

// ---------------------------------------------------------------- host operations

ButtonImpactEffect* button_impact(const Node* button) {
    if (!button) return nullptr;
    for (const auto& c : button->children())
        if (auto* e = dynamic_cast<ButtonImpactEffect*>(c.get())) return e;
    return nullptr;
}

ButtonClickRateLimiter* button_rate_limiter(const Node* button) {
    if (!button) return nullptr;
    for (const auto& c : button->children())
        if (auto* l = dynamic_cast<ButtonClickRateLimiter*>(c.get())) return l;
    return nullptr;
}

// The flag is set on the first call and makes later ones return early. A limiter already among the
// children is reused, and a new one is owned by the button.
void prepare_button_click_rate_limit(BaseButton* button) {
    if (!button || meta_flag(button, "click_rate_limit_prepared") ||
        meta_flag(button, SKIP_CLICK_RATE_LIMIT))
        return;
    set_meta_flag(button, "click_rate_limit_prepared");
    ButtonClickRateLimiter* limiter = button_rate_limiter(button);
    if (!limiter) limiter = button->add_child(std::make_unique<ButtonClickRateLimiter>());
    limiter->setup(button, DEFAULT_INTERVAL_SECONDS);
}

void prepare_wuxia_impact_button(BaseButton* button) {
    if (!button) return;
    prepare_button_click_rate_limit(button);
    if (meta_flag(button, "wuxia_impact_prepared")) return;
    ButtonImpactEffect* impact = button_impact(button);
    if (!impact) impact = button->add_child(std::make_unique<ButtonImpactEffect>());
    // Read only when the button is first prepared; the flag checked above keeps later calls from
    // refreshing it.
    impact->auto_play_on_button_down = ui_effects_enabled();
    impact->charge_scale = {0.985f, 0.985f};
    impact->impact_scale = {1.045f, 1.045f};
    impact->charge_duration = 0.055;
    impact->release_duration = 0.11;
    impact->recover_duration = 0.18;
    impact->flash_color = {1.0f, 0.94f, 0.66f, 1.0f};
    impact->ensure_impact_ready();
    set_meta_flag(button, "wuxia_impact_prepared");
}

void prepare_buttons_in_tree(Node* root) {
    walk_tree(root, [](Node* n) {
        auto* b = dynamic_cast<BaseButton*>(n);
        if (!b) return;
        prepare_button_click_rate_limit(b);
        if (!meta_flag(b, "skip_wuxia_impact")) prepare_wuxia_impact_button(b);
    });
}

// Replaces the button's action: after two calls only the second action runs, and an empty one
// leaves the button without any.
void connect_pressed_once(BaseButton* button, std::function<void()> action) {
    if (!button) return;
    if (meta_flag(button, "skip_wuxia_impact")) {
        // Such a button animates its own scale; the bounce would end it at the scale it had
        // when pressed.
        prepare_button_click_rate_limit(button);
        if (ButtonImpactEffect* impact = button_impact(button)) {
            // Resetting before the removal brings the button back to its resting scale and tint,
            // since the tween would otherwise be left midway.
            if (impact->is_impact_playing()) impact->reset_impact_transform();
            (void)button->remove_child(impact);
            // Cleared so that a later preparation can add the effect again.
            set_meta_flag(button, "wuxia_impact_prepared", false);
        }
    } else {
        prepare_wuxia_impact_button(button);
    }
    button->pressed.disconnect_all_except(BUTTON_FEEDBACK_TAG);
    if (action) button->pressed.connect(std::move(action));
}

// The action runs right away, while the animation has only begun. The pending flag stops the
// action from setting itself off again through the same button.
void play_button_impact_then(BaseButton* button, const std::function<void()>& action) {
    if (!button || meta_flag(button, "impact_action_pending")) return;
    set_meta_flag(button, "impact_action_pending");
    WeakRef<BaseButton> weak = button->weak_ref<BaseButton>();
    // An animation already started by the button-down is left to run on.
    if (ui_effects_enabled())
        if (ButtonImpactEffect* impact = button_impact(button);
            impact && !impact->is_impact_playing())
            impact->play_impact();
    if (action) action();
    // The action may have deleted the button, hence the weak reference.
    if (BaseButton* b = weak.get()) b->remove_meta("impact_action_pending");
}

// The first action stays: later calls return at the flag, and their action is dropped, unlike in
// connect_pressed_once.
void connect_impact_pressed_once(BaseButton* button, std::function<void()> action) {
    if (!button) return;
    prepare_wuxia_impact_button(button);
    if (meta_flag(button, "impact_pressed_connected")) return;
    set_meta_flag(button, "impact_pressed_connected");
    WeakRef<BaseButton> weak = button->weak_ref<BaseButton>();
    button->pressed.connect([weak, action = std::move(action)] {
        if (BaseButton* b = weak.get()) play_button_impact_then(b, action);
    });
}

void make_button_surface_empty(BaseButton* button) {
    if (!button) return;
    button->focus_mode = FocusMode::None;
    if (auto* b = dynamic_cast<Button*>(button)) {
        b->flat = true;
        b->set_text("");
    }
    for (const char* state : {"normal", "hover", "pressed"})
        button->add_theme_stylebox_override(state, StyleBox::make_empty());
}

// The flag on the root keeps a second call from connecting the hook twice.
void install_button_tree_hook(SceneTree* tree) {
    if (!tree) return;
    Node* root = tree->root();
    if (meta_flag(root, "ui_button_hook_installed")) return;
    set_meta_flag(root, "ui_button_hook_installed");
    tree->node_added.connect_bound(root->life_token(), [tree](Node* n) {
        if (!dynamic_cast<BaseButton*>(n)) return;
        // The deferred call keeps the id and not the pointer, as the node may be deleted before it
        // runs. The delay also lets the code that adds a button set its skip flags first.
        ObjectId id = n->get_instance_id();
        tree->call_deferred([id] {
            auto* b = dynamic_cast<BaseButton*>(Node::from_instance_id(id));
            // A button taken out of the tree meanwhile is passed over.
            if (!b || !b->is_inside_tree()) return;
            prepare_button_click_rate_limit(b);
            if (!meta_flag(b, "skip_wuxia_impact")) prepare_wuxia_impact_button(b);
        });
    });
}

}  // namespace veltmar::ui
