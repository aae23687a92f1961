/*
 * Carries a single breakthrough from the press of the confirm button to its settled outcome: the
 * dialog dims, a picture of the button stays bright above it, a charge sound and a burst play, and
 * the result follows. The roll is drawn and stored on the host before the first timer starts, so
 * the animation only delays an outcome that already stands. Progress is kept as metadata on the
 * dialog and the button, and delayed steps hold weak references because the dialog can close under
 * them. If no result page opens and the dialog stays, the dimming and locks are undone.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "breakthrough/breakthrough_screens.h"
#include "engine/effects/canvas_effects.h"
#include "engine/render/texture.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "people/breakthrough_rules.h"
#include "shell/game_host.h"
#include "ui/dialog_stack.h"
#include "ui/ui_effects.h"
#include "ui/window_layout_service.h"

namespace veltmar::breakthrough {

namespace {

constexpr Vector2 CLICK_EFFECT_SIZE{668, 501};
constexpr Vector2 CLICK_EFFECT_FOCUS{322, 304};
constexpr Vector2 CONFIRM_BUTTON_SIZE{326, 74};

// The design canvas of the layout service comes first; a plain layer is made only when there is no
// service or it returns null. The plain layer takes the requested name, so the next call finds it
// instead of adding another.
CanvasLayer* ensure_canvas(Control* dialog, const char* name, int layer) {
    if (auto* found = dynamic_cast<CanvasLayer*>(dialog->get_node(name))) return found;
    if (ui::WindowLayoutService* service = ui::WindowLayoutService::of(dialog->get_tree()))
        if (CanvasLayer* made = service->create_design_canvas(dialog, name, layer)) return made;
    auto made = std::make_unique<CanvasLayer>(layer);
    made->set_name(name);
    return dialog->add_child(std::move(made));
}

}  // namespace

// Loads on first use and keeps the pictures in frames_. A picture that fails to load is skipped,
// so the list can be shorter than CLICK_EFFECT_FRAME_COUNT; if none loads, the cache stays empty
// and the next call tries the disk again.
std::vector<TextureRef> BreakthroughScreens::click_effect_frames() {
    if (!frames_.empty()) return frames_;
    for (int i = 1; i <= CLICK_EFFECT_FRAME_COUNT; ++i) {
        char path[256];
        std::snprintf(path, sizeof path, "%s/点击特效2_%02d.png", CLICK_EFFECT_ROOT, i);
        if (TextureRef t = load_texture(path)) frames_.push_back(t);
    }
    return frames_;
}

// Finds or builds the burst node and returns it hidden; the caller shows it. While the button has
// a foreground proxy the burst hangs on the proxy, because on the button itself it would lie under
// the dimming layer.
Control* BreakthroughScreens::ensure_click_effect(BaseButton* button) {
    if (!button) return nullptr;
    Control* parent = button;
    // The metadata holds an instance id, looked up again on each call. If it does not resolve to a
    // Control, the button itself remains the parent.
    Value proxy_id = button->get_meta("breakthrough_foreground_proxy");
    if (proxy_id.is_number())
        if (auto* proxy = dynamic_cast<Control*>(
                Node::from_instance_id(static_cast<ObjectId>(proxy_id.as_int()))))
            parent = proxy;
    auto* effect = dynamic_cast<TextureRect*>(parent->get_node("BreakthroughClickEffect"));
    if (!effect) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("BreakthroughClickEffect");
        effect = parent->add_child(std::move(made));
    }
    parent->move_child(effect, parent->get_child_count() - 1);
    Vector2 size = parent->get_size();
    // A parent that has no size yet would put the centre at its corner, so the usual button size
    // stands in.
    if (size.x <= 0 || size.y <= 0) size = CONFIRM_BUTTON_SIZE;
    // Puts the focus point of the picture, not its middle, on the centre of the parent. For a 326
    // x 74 button the centre is (163, 37), so the picture starts at (163 - 322, 37 - 304) = (-159,
    // -267).
    effect->set_rect(Rect2(size * 0.5f - CLICK_EFFECT_FOCUS, CLICK_EFFECT_SIZE));
    effect->ignore_texture_size = true;
    effect->stretch_mode = StretchMode::KeepAspectCentered;
    effect->set_z_index(2);
    effect->set_pivot_offset(CLICK_EFFECT_SIZE * 0.5f);
    effect->mouse_filter = MouseFilter::Ignore;
    // The burst brightens what lies under it.
    if (const CanvasEffects* fx = canvas_effects(effect); !fx || fx->blend != BlendMode::Additive) {
        // Starting from the effects already set changes the blend alone and keeps the other
        // settings.
        CanvasEffects add = fx ? *fx : CanvasEffects();
        add.blend = BlendMode::Additive;
        set_canvas_effects(effect, add);
    }
    effect->hide();
    return effect;
}

// Every early return still runs `done`, since callers hang the next step on it. `forced` overrides
// only the effects setting; without frames or a button nothing plays even when forced.
void BreakthroughScreens::play_click_effect(BaseButton* button, bool forced,
                                            std::function<void()> done) {
    std::vector<TextureRef> frames = click_effect_frames();
    if ((!ui::ui_effects_enabled() && !forced) || frames.empty() || !button) {
        if (done) done();
        return;
    }
    Control* effect = ensure_click_effect(button);
    auto* rect = dynamic_cast<TextureRect*>(effect);
    rect->modulate = Color(1, 1, 1, 1);
    rect->show();
    // The length follows the frames that loaded, so missing pictures shorten the burst rather than
    // leaving gaps in it.
    double duration = frames.size() * CLICK_EFFECT_FRAME_SECONDS;
    auto elapsed = std::make_shared<double>(0.0);
    WeakRef<TextureRect> weak = rect->weak_ref<TextureRect>();
    TweenRef tween = create_tween(rect);
    if (!tween) {
        if (done) done();
        return;
    }
    // Frames follow the elapsed time, so a slow frame drops pictures instead of stretching.
    tween->tween_method(
        [weak, frames, elapsed](float t) {
            TextureRect* r = weak.get();
            if (!r) return;
            // At the end t equals the whole duration and the division gives one past the last
            // index: with 10 frames it can reach 10, which the minimum brings back to 9.
            size_t index =
                std::min(frames.size() - 1, static_cast<size_t>(t / CLICK_EFFECT_FRAME_SECONDS));
            r->set_texture(frames[index]);
            *elapsed = t;
        },
        0.0f, static_cast<float>(duration), duration);
    // Runs after the frame tween. The picture may be gone by then, but `done` is called either
    // way, so the sequence waiting on it goes on.
    tween->tween_callback([weak, done] {
        if (TextureRect* r = weak.get()) r->hide();
        if (done) done();
    });
}

// Locks or unlocks the close button, the confirm button and the grade cards together. The roll is
// stored with one grade, so the selection must not change while it waits. The
// breakthrough_resolving flag is separate and is set by the callers.
void BreakthroughScreens::set_breakthrough_dialog_resolving(bool disabled) {
    Control* dialog = breakthrough_dialog();
    if (!dialog) return;
    if (auto* close = dynamic_cast<BaseButton*>(dialog->get_node("CloseButton")))
        close->set_disabled(disabled);
    if (BaseButton* confirm = confirm_button_of(dialog)) confirm->set_disabled(disabled);
    for (const char* id : {"common", "spirit", "immortal"})
        if (BaseButton* card = breakthrough_grade_button(id)) card->set_disabled(disabled);
}

// Prepares the dimming on layer 99 and, given a button, its picture on layer 100, so the button
// looks lit while the rest darkens. Existing nodes are reused, which makes repeated calls
// harmless. The overlay comes back fully transparent; the caller fades it in.
Control* BreakthroughScreens::ensure_overlay(Control* dialog, BaseButton* confirm) {
    if (!dialog) return nullptr;
    CanvasLayer* dim = ensure_canvas(dialog, "ResolutionDimmingLayer", 99);
    auto* overlay = dynamic_cast<ColorRect*>(dim->get_node("ResolutionDimmingOverlay"));
    if (!overlay) {
        for (const char* old :
             {"SceneContent/ResolutionDimmingOverlay", "ResolutionDimmingOverlay"})
            if (auto* found = dynamic_cast<ColorRect*>(dialog->get_node(old))) {
                // An overlay found elsewhere in the dialog is moved, not copied. `found` stays
                // valid because ownership passes straight from its old parent to the new layer.
                std::unique_ptr<Node> moved = found->get_parent()->remove_child(found);
                dim->add_child_node(std::move(moved));
                overlay = found;
                break;
            }
    }
    if (!overlay) {
        auto made = std::make_unique<ColorRect>();
        made->set_name("ResolutionDimmingOverlay");
        overlay = dim->add_child(std::move(made));
    }
    overlay->set_rect(Rect2(0, 0, 750, 1334));
    overlay->color = Color(0, 0, 0, 0);
    overlay->set_z_index(0);
    overlay->z_as_relative = false;
    overlay->mouse_filter = MouseFilter::Stop;
    overlay->add_to_group("modal_backdrops");
    overlay->show();
    if (confirm) {
        // The original order is recorded once. A second call before clear_resolution_focus would
        // otherwise save the raised value 72 as the original.
        if (!confirm->has_meta("breakthrough_original_z_index")) {
            confirm->set_meta("breakthrough_original_z_index",
                              static_cast<int64_t>(confirm->get_z_index()));
            confirm->set_meta("breakthrough_original_z_as_relative", confirm->z_as_relative);
        }
        CanvasLayer* front = ensure_canvas(dialog, "ResolutionForegroundLayer", 100);
        auto* proxy = dynamic_cast<TextureRect*>(front->get_node("ConfirmBreakthroughButtonProxy"));
        if (!proxy) {
            auto made = std::make_unique<TextureRect>();
            made->set_name("ConfirmBreakthroughButtonProxy");
            proxy = front->add_child(std::move(made));
        }
        // A picture of the button above the dimming, where the button is on screen.
        Transform2D t = confirm->get_global_transform();
        // The proxy hangs under a different parent, so it takes position, rotation and scale from
        // the button's global transform; the button's local position would not fit there.
        proxy->set_position(t.origin);
        proxy->set_rotation(t.get_rotation());
        proxy->set_scale(t.get_scale());
        proxy->set_size(confirm->get_size());
        proxy->ignore_texture_size = true;
        // The picture lies exactly over the button's own drawing.
        auto* textured = dynamic_cast<TextureButton*>(confirm);
        proxy->stretch_mode = textured ? textured->stretch_mode : StretchMode::Scale;
        proxy->set_z_index(1);
        proxy->mouse_filter = MouseFilter::Ignore;
        if (auto* tb = dynamic_cast<TextureButton*>(confirm))
            proxy->set_texture(tb->texture_normal);
        // The second test keeps a reused proxy from collecting another copy of the button.
        if (!proxy->texture && !proxy->get_node("ArtFallback")) {
            // Without the art the proxy copies the drawn button.
            std::unique_ptr<Node> copy = confirm->duplicate();
            if (copy) {
                copy->set_name("ArtFallback");
                if (Control* cc = copy->as_control()) {
                    // The proxy already carries the button's position and scale; keeping them on
                    // the copy would apply them twice.
                    cc->set_position({0, 0});
                    cc->set_scale({1, 1});
                    cc->mouse_filter = MouseFilter::Ignore;
                }
                // A copied burst is dropped, because ensure_click_effect puts its own on the
                // proxy. The returned owner is discarded here, which destroys the node.
                if (Node* fx = copy->get_node("BreakthroughClickEffect")) copy->remove_child(fx);
                proxy->add_child_node(std::move(copy));
            }
        }
        proxy->show();
        // From here on ensure_click_effect and finish_resolution reach the proxy through this id.
        confirm->set_meta("breakthrough_foreground_proxy",
                          static_cast<int64_t>(proxy->get_instance_id()));
        confirm->set_z_index(72);
        confirm->z_as_relative = true;
    }
    return overlay;
}

// Reverses ensure_overlay: the overlay is hidden and kept for reuse, while the proxy is freed. The
// button is restored only if its original order was saved, and that record is then removed, so a
// second call leaves the button alone.
void BreakthroughScreens::clear_resolution_focus(Control* dialog, BaseButton* confirm) {
    if (!dialog) return;
    Control* overlay =
        to_control(dialog->get_node("ResolutionDimmingLayer/ResolutionDimmingOverlay"));
    if (!overlay) overlay = to_control(dialog->get_node("SceneContent/ResolutionDimmingOverlay"));
    if (auto* rect = dynamic_cast<ColorRect*>(overlay)) {
        rect->hide();
        rect->color = Color(0, 0, 0, 0);
    }
    if (confirm && confirm->has_meta("breakthrough_original_z_index")) {
        if (Node* proxy =
                dialog->get_node("ResolutionForegroundLayer/ConfirmBreakthroughButtonProxy"))
            proxy->queue_free();
        confirm->set_z_index(
            static_cast<int>(confirm->get_meta("breakthrough_original_z_index").as_int()));
        confirm->z_as_relative =
            confirm->get_meta("breakthrough_original_z_as_relative", true).as_bool();
        confirm->remove_meta("breakthrough_original_z_index");
        confirm->remove_meta("breakthrough_original_z_as_relative");
        confirm->remove_meta("breakthrough_foreground_proxy");
        // finish_resolution hides the button before settling, so it has to be shown again for
        // another try.
        confirm->show();
    }
}

// ---------------------------------------------------------------- confirming

void BreakthroughScreens::confirm_breakthrough_with_effect(const Dict& person) {
    Control* dialog = breakthrough_dialog();
    // A press while a sequence is running is dropped, so one sequence has one roll.
    if (!dialog || dialog->get_meta("breakthrough_resolving", false).as_bool()) return;
    Host& host = game_.host();
    std::string grade = dialog->get_meta("selected_grade_id", std::string("common")).str();
    people::BreakthroughPreview preview =
        people::breakthrough_preview(person, grade, &host.people_host);
    if (!preview.valid || !people::is_person_breakthrough_ready(person) ||
        host.roster.state.get_int("funds", 0) < preview.cost) {
        // The rule refuses with its own feedback; nothing is drawn or played.
        people::apply_person_breakthrough(person, grade, &host.people_host, true);
        return;
    }
    dialog->set_meta("breakthrough_resolving", true);
    // Drawn and stored before the lock and the animation, so a dialog closed halfway still has a
    // roll to settle.
    int roll = draw_pending_breakthrough(host, person, grade);
    // A roll succeeds when it is not above the rate: at 65, a roll of 65 passes and 66 fails. A
    // rate of 120 counts as 100 and passes every roll from 1 to 100. In this sequence the flag
    // only decides whether the success sound starts early; the outcome comes from settling.
    dialog->set_meta("planned_success", roll <= std::clamp(preview.success_rate, 0, 100));
    // Zero means the sound has not started; play_result_reveal tests for a value above it.
    dialog->set_meta("success_audio_started", int64_t{0});
    set_breakthrough_dialog_resolving(true);
    play_resolution_sequence(dialog, confirm_button_of(dialog));
}

// The timeline is half a fade, then the charge sound, then the burst, then finish_resolution.
// Without a burst the other half of the fade takes its place.
void BreakthroughScreens::play_resolution_sequence(Control* dialog, BaseButton* confirm) {
    auto* overlay = dynamic_cast<ColorRect*>(ensure_overlay(dialog, confirm));
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    if (overlay) {
        // The overlay's colour is no tweenable property of its own: the fade drives its alpha.
        WeakRef<ColorRect> weak_overlay = overlay->weak_ref<ColorRect>();
        if (TweenRef fade = create_tween(overlay))
            fade->tween_method(
                [weak_overlay](float a) {
                    if (ColorRect* o = weak_overlay.get()) o->color = Color(0, 0, 0, a);
                },
                0.0f, static_cast<float>(RESOLVE_OVERLAY_ALPHA), RESOLVE_OVERLAY_FADE_SECONDS);
        else
            overlay->color = Color(0, 0, 0, static_cast<float>(RESOLVE_OVERLAY_ALPHA));
    }
    WeakRef<BaseButton> weak_confirm =
        confirm ? confirm->weak_ref<BaseButton>() : WeakRef<BaseButton>();
    // Half the fade, then the charge and the burst; a planned success starts its sound during
    // the burst, so the result page opens on its impact.
    TimerRef half = create_timer(dialog, RESOLVE_OVERLAY_FADE_SECONDS * 0.5);
    // Without a timer nothing would ever unlock the dialog, so the roll is settled at once.
    if (!half) {
        finish_resolution(weak);
        return;
    }
    half->timeout.connect([this, weak, weak_confirm] {
        if (!weak.get()) return;
        play_sound("breakthrough_charge");
        if (weak.get()->get_meta("planned_success", false).as_bool())
            schedule_success_audio(weak.get(), SINGLE_SUCCESS_SOUND_LEAD);
        std::vector<TextureRef> frames = click_effect_frames();
        // Checked when the burst is due, not at the press: the setting may have changed or the
        // button may be gone. The call below is unforced, in line with this test.
        bool burst = ui::ui_effects_enabled() && !frames.empty() && weak_confirm.get();
        if (!burst) {
            TimerRef rest = create_timer(weak.get(), RESOLVE_OVERLAY_FADE_SECONDS * 0.5);
            rest->timeout.connect([this, weak] { finish_resolution(weak); });
            timers_.push_back(rest);
            return;
        }
        play_click_effect(weak_confirm.get(), false, [this, weak] { finish_resolution(weak); });
    });
    // The list holds on to the timers; finish_resolution removes the stopped ones.
    timers_.push_back(half);
}

// Starts the success sound `lead` seconds before the full burst ends. If the burst lasted 1.2 s
// and the lead were 0.5 s, the sound would begin 0.7 s in; a lead longer than the burst starts it
// without delay.
void BreakthroughScreens::schedule_success_audio(Control* dialog, double lead) {
    if (!dialog) return;
    // Timed against the full burst, however many of its frames loaded.
    const double delay =
        std::max(0.0, CLICK_EFFECT_FRAME_COUNT * CLICK_EFFECT_FRAME_SECONDS - lead);
    TimerRef t = create_timer(dialog, delay);
    if (!t) return;
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    t->timeout.connect([this, weak] {
        Control* d = weak.get();
        // Without the burst the result page is already up and plays the sound itself.
        if (!d || !d->is_inside_tree() || result_dialog()) return;
        const double now = d->get_tree()->elapsed_time();
        // Stored in whole milliseconds: 12.3456 s becomes 12346. The minimum of 1 keeps a start at
        // time zero distinct from the 0 that means not started.
        d->set_meta("success_audio_started", std::max<int64_t>(1, std::llround(now * 1000.0)));
        play_sound("breakthrough_success");
    });
    timers_.push_back(t);
}

void BreakthroughScreens::finish_resolution(WeakRef<Control> weak) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const TimerRef& t) { return !t || t->is_stopped(); }),
                  timers_.end());
    Control* dialog = weak.get();
    // Stops if the dialog has closed or another has taken its place; the pending roll is then left
    // to on_breakthrough_dialog_exit.
    if (!dialog || dialog != breakthrough_dialog()) return;
    BaseButton* confirm = confirm_button_of(dialog);
    if (confirm) {
        confirm->hide();
        Value proxy_id = confirm->get_meta("breakthrough_foreground_proxy");
        if (proxy_id.is_number())
            if (auto* proxy = dynamic_cast<Control*>(
                    Node::from_instance_id(static_cast<ObjectId>(proxy_id.as_int()))))
                proxy->hide();
    }
    bool succeeded = false;
    // Read before settling, which resets the pending record; the refreshed dialog below needs this
    // person.
    Dict person = breakthrough_fields(game_.host()).pending.person;
    settle_pending_breakthrough(game_.host(), true, &succeeded);
    if (result_dialog()) return;  // it closes this dialog when it closes
    // Settling runs the rules and may open or close screens, so the dialog is looked up again
    // before use.
    dialog = weak.get();
    if (!dialog) return;
    if (succeeded) {
        game_.dialogs().close_dialog_node(dialog);
        return;
    }
    // No result page opened and the dialog is still here: bring the button back, unlock the
    // controls and fill the dialog anew for another try.
    clear_resolution_focus(dialog, confirm);
    dialog->set_meta("breakthrough_resolving", false);
    set_breakthrough_dialog_resolving(false);
    populate_breakthrough_dialog(person);
}

// After a normal finish nothing is pending and the call does nothing. Otherwise the roll is
// applied without a result page, with a tip and a save if the attempt took place.
void BreakthroughScreens::on_breakthrough_dialog_exit() {
    // Closed during the effect: the roll drawn at the press still counts.
    settle_pending_breakthrough(game_.host(), false);
}

}  // namespace veltmar::breakthrough
