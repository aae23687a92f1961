/*
 * Plays the recruit dialog's staged reveal and, after signing, flies the new disciple's card to
 * its seat on the main screen. The reveal controller is a child of the dialog: it hides the
 * dialog's parts, then shows them group by group on one clock, with number rolls and flashes
 * beside them, and drops the evaluation stamp last. A tap speeds the run up. The flight runs as a
 * separate node on the host, because the dialog closes halfway through it. Both look their targets
 * up again or hold them weakly, since the interface can be rebuilt underneath them.
 */
#include "recruit/recruit_reveal_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/easing.h"
#include "engine/effects/canvas_effects.h"
#include "engine/effects/effect_library.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "main_screen/map_zoom_rules.h"
#include "platform/folders.h"
#include "recruit/recruit_dialog.h"
#include "recruit/recruit_dialog_rules.h"
#include "recruit/recruit_module.h"
#include "shell/game_host.h"
#include "ui/dialog_stack.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_scene.h"
#include "ui/settlement_reveal_sequence.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::recruit {

namespace {

constexpr const char* FLASH_PREFIX = "RecruitQualityEffect";

// The reveal's groups, in order.
const std::vector<std::vector<std::string>>& group_paths() {
    // Positions in this list carry meaning: build_groups() takes 2 to 5 as the talent slots, and
    // start_group() takes 7 as the radar, 8 as the spirit root and 9 as the lifespan. Moving an
    // entry means changing those numbers too.
    static const std::vector<std::vector<std::string>> groups = {
        {"TitleLabel"},
        {"RecruitRoleTemplate"},
        {"TalentPanel/TalentFrame0", "TalentPanel/TalentLabel0"},
        {"TalentPanel/TalentFrame1", "TalentPanel/TalentLabel1"},
        {"TalentPanel/TalentFrame2", "TalentPanel/TalentLabel2"},
        {"TalentPanel/TalentFrame3", "TalentPanel/TalentLabel3"},
        {"InnateTitle"},
        {"RadarPanel"},
        {"RootInfo/SpiritRootLabel", "RootInfo/SpiritRootValue"},
        {"RootInfo/LifespanLabel", "RootInfo/LifespanValue"},
        {"Buttons/SpecialRerollButton"},
    };
    return groups;
}

double stamp_drop_seconds() {
    return EVALUATION_SHRINK_DURATION + EVALUATION_SETTLE_DURATION;
}

bool flash_art_packaged() {
    // The first picture stands for the whole set; without it start_flash() draws nothing and the
    // reveal goes on.
    return platform::packaged_exists(std::string(QUALITY_EFFECT_ROOT) + "/1.png");
}

// A frame of the burst (1-based) with its dark ground keyed out by its brightest channel,
// so that drawn additively only the glow shows.
TextureRef flash_frame(int frame) {
    TextureRef art =
        ui::load_ui_image(std::string(QUALITY_EFFECT_ROOT) + "/" + std::to_string(frame) + ".png");
    return apply_effect(art, "channel_key_alpha",
                        {{"low", QUALITY_EFFECT_KEY_LOW}, {"high", QUALITY_EFFECT_KEY_HIGH}});
}

}  // namespace

// ---------------------------------------------------------------- the reveal

RecruitRevealController::RecruitRevealController() {
    // recruit_reveal_controller() finds the controller by this name, which lets a second reveal
    // reuse it.
    set_name(REVEAL_CONTROLLER_NAME);
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

// May be called again on the same controller: dialog and game are replaced, while the pool and the
// tap hook are made once. The controller has to be in the tree first, or no hook is installed.
void RecruitRevealController::setup(Control* dialog, shell::GameHost* game) {
    dialog_ = dialog ? dialog->weak_ref<Control>() : WeakRef<Control>();
    game_ = game;
    if (pool_.empty()) {
        // start_group() takes the sequences in turn. With three of them one is used again at the
        // third group after its own, 0.54 s later at normal speed, so neighbouring groups can move
        // at the same time.
        for (int i = 0; i < REVEAL_SEQUENCE_POOL_SIZE; ++i) {
            auto seq = std::make_unique<ui::SettlementRevealSequence>();
            seq->set_name(i == 0 ? "RecruitElementRevealSequence"
                                 : "RecruitElementRevealSequence" + std::to_string(i + 1));
            seq->settings = ui::RevealSettings::recruit();
            pool_.push_back(add_child(std::move(seq))->weak_ref<ui::SettlementRevealSequence>());
        }
    }
    if (!tap_hook_)
        if (SceneTree* tree = get_tree())
            tap_hook_ = tree->gui().prepend_pre_gui_hook(
                [this](const InputEvent& e) { return accepts_tap(e); }, life_token());
}

// Null when the dialog is gone, the path does not exist or the node is no Control. Callers read
// null as a part this layout does not have.
Control* RecruitRevealController::find(const std::string& path) const {
    return dialog_.valid() ? dynamic_cast<Control*>(dialog_->get_node(path)) : nullptr;
}

// The kind is recorded even without a game to play it; play() empties the record.
void RecruitRevealController::sound(const std::string& kind) {
    sounds_.push_back(kind);
    if (game_) game_->play_ui_sound(kind);
}

void RecruitRevealController::build_groups() {
    groups_.clear();
    int index = 0;
    for (const auto& paths : group_paths()) {
        Group g;
        g.index = index;
        if (index >= 2 && index <= 5) g.talent_slot = index - 2;
        for (const auto& p : paths)
            if (Control* c = find(p)) g.nodes.push_back(c->weak_ref<Control>());
        // A group with no node present is dropped and costs no cadence, but the index still
        // advances. Without TitleLabel the radar is groups_[6] and keeps index 7, so the special
        // cases in start_group() still match.
        if (!g.nodes.empty()) groups_.push_back(std::move(g));
        ++index;
    }
}

void RecruitRevealController::hide_all() {
    for (const Group& g : groups_)
        for (const auto& n : g.nodes)
            if (n.valid()) n->hide();
    // The stamp belongs to no group, so hiding and showing treat it separately.
    if (Control* stamp = find("EvaluationTitle")) stamp->hide();
}

void RecruitRevealController::show_all() {
    for (const Group& g : groups_)
        for (const auto& n : g.nodes)
            if (n.valid()) n->show();
    if (Control* stamp = find("EvaluationTitle")) stamp->show();
}

void RecruitRevealController::stop_motion() {
    for (auto& seq : pool_)
        if (seq.valid()) seq->stop_and_restore();
    // The recorded values are valid only between start_stamp() and the end of the run; without the
    // flag, unrelated values would be written to the stamp.
    if (stamp_recorded_) {
        if (Control* stamp = find("EvaluationTitle")) {
            stamp->set_position(stamp_position_);
            stamp->set_scale(stamp_scale_);
            stamp->set_pivot_offset(stamp_pivot_);
            stamp->modulate = stamp_color_;
        }
        stamp_recorded_ = false;
    }
    // Rolls are finished before a new run reads the labels: start_roll() takes its target from the
    // label's text, and a half-counted number would become the new target.
    for (auto& roll : rolls_)
        if (roll.valid()) roll->finish_immediately();
    rolls_.clear();
    // Flashes are found by name, so one missing from flash_list_ goes too. They are hidden at once
    // because queue_free() removes them only later.
    if (Control* dialog = dialog_.get())
        for (const auto& child : dialog->children())
            if (child->get_name().rfind(FLASH_PREFIX, 0) == 0) {
                if (auto* c = child->as_control()) c->hide();
                child->queue_free();
            }
    flash_list_.clear();
    pending_flashes_.clear();
}

// Starts from the beginning, also in the middle of a run. The old motion is stopped before the
// groups are rebuilt and hidden, so positions, scales and numbers are back at their layout values
// when the new run records them.
void RecruitRevealController::play() {
    if (!dialog_.valid()) return;
    // A new generation tells an on_process() loop still on the stack that its run is over.
    ++generation_;
    stop_motion();
    playing_ = true;
    accelerated_ = false;
    cursor_ = 0;
    sounds_.clear();
    flashes_ = 0;
    build_groups();
    hide_all();
    phase_ = 0;  // the first frame passes before the first group
    next_group_ = 0;
    elapsed_ = 0;
    next_at_ = 0;
}

void RecruitRevealController::start_group(const Group& group) {
    Dict candidate = game_ ? recruit_fields(game_->host()).candidate : Dict();
    int64_t tier = 0;
    if (group.talent_slot >= 0) {
        // Read from the host's candidate when the group starts; a talent without a tier counts as
        // 0 and does not flash.
        tier = candidate.get_array("traits").get_dict(group.talent_slot).get_int("tier", 0);
        if (talent_tier_flashes(tier)) sound("reward");
    }
    if (group.index == 7)
        for (const char* name : RADAR_VALUE_NODES)
            start_roll((std::string("RadarPanel/") + name).c_str(), RADAR_ROLL_SECONDS);
    if (group.index == 9) start_roll("RootInfo/LifespanValue", LIFESPAN_ROLL_SECONDS);

    std::vector<Control*> nodes;
    for (const auto& n : group.nodes)
        if (n.valid()) {
            n->show();
            nodes.push_back(n.get());
        }
    // Round robin over the pool. accelerate() reaches the sequences at the moment of the tap; one
    // played after it gets its speed here.
    if (!pool_.empty())
        if (auto& seq = pool_[cursor_++ % pool_.size()]; seq.valid()) {
            seq->play(nodes, REVEAL_ELEMENT_DURATION_SCALE);
            if (accelerated_) seq->speed_up(REVEAL_ACCELERATED_SPEED);
        }
    // Flashes start one cadence later and run beside the next groups.
    Control* flash_target = nullptr;
    if (group.talent_slot >= 0 && talent_tier_flashes(tier))
        flash_target = find("TalentPanel/TalentFrame" + std::to_string(group.talent_slot));
    // The spirit root's tier is the candidate's mentorship_index, and the burst goes over the
    // value, not its caption.
    if (group.index == 8 && spirit_root_tier_flashes(candidate.get_int("mentorship_index", 0)))
        flash_target = find("RootInfo/SpiritRootValue");
    // The due time is on the reveal's clock, so acceleration brings it forward as well: a group
    // started at 0.36 has its flash due at 0.54.
    if (flash_target)
        pending_flashes_.push_back(
            {elapsed_ + REVEAL_ELEMENT_CADENCE, flash_target->weak_ref<Control>()});
}

void RecruitRevealController::start_roll(const char* path, double seconds) {
    auto* label = dynamic_cast<Label*>(find(path));
    int64_t value = 0;
    // The label already shows the final number, which becomes the target of a count from 0. A
    // label with other text keeps it and gets no roll.
    if (!label || !rollable_label_number(label->get_text(), value)) return;
    Node* parent = label->get_parent();
    if (!parent) return;
    auto roll = ui::SettlementNumberRoll::create();
    if (!roll) return;
    ui::SettlementNumberRoll* raw = parent->add_child(std::move(roll));
    raw->set_process_mode(ProcessMode::Always);
    // A roll started after a tap is shortened from the outset: the radar's 0.48 s becomes 0.12 s.
    // Rolls already running are shortened by accelerate().
    raw->configure(label, 0, value, accelerated_ ? seconds / REVEAL_ACCELERATED_SPEED : seconds);
    raw->start();
    rolls_.push_back(raw->weak_ref<ui::SettlementNumberRoll>());
}

// Puts the burst on the dialog itself, centred on the target. The target's middle is carried into
// dialog coordinates first: a middle at (100, 200) gives a 190 square whose corner is at (5, 105).
void RecruitRevealController::start_flash(Control* target) {
    Control* dialog = dialog_.get();
    if (!dialog || !target || !flash_art_packaged()) return;
    ++flashes_;
    auto rect = std::make_unique<TextureRect>();
    // stop_motion() removes flashes by this prefix; the number keeps the names within a run apart.
    rect->set_name(std::string(FLASH_PREFIX) + std::to_string(flashes_));
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::KeepAspectCentered;
    // The burst covers more than its target and must not take presses meant for what lies below.
    rect->mouse_filter = MouseFilter::Ignore;
    rect->set_z_index(40);
    const Vector2 size{QUALITY_EFFECT_SIZE, QUALITY_EFFECT_SIZE};
    const Vector2 centre = target->get_transform_to(dialog).xform(target->get_size() * 0.5f);
    rect->set_rect(Rect2(centre - size * 0.5f, size));
    rect->set_texture(flash_frame(1));
    TextureRect* raw = dialog->add_child(std::move(rect));
    CanvasEffects additive;
    additive.blend = BlendMode::Additive;
    set_canvas_effects(raw, additive);
    flash_list_.push_back({raw->weak_ref<Control>(), 0.0});
}

void RecruitRevealController::start_stamp() {
    Control* stamp = find("EvaluationTitle");
    if (!stamp) return;
    // Recorded before anything is changed, because the drop animates all of these and finish_run()
    // or stop_motion() puts them back.
    stamp_position_ = stamp->get_position();
    stamp_scale_ = stamp->get_scale();
    stamp_pivot_ = stamp->pivot_offset;
    stamp_color_ = stamp->modulate;
    stamp_recorded_ = true;
    stamp->show();
    if (game_) {
        const std::string kind = recruit_evaluation_sound(
            recruit_fields(game_->host()).candidate.get_int("evaluation_index", 0));
        if (!kind.empty()) sound(kind);
    }
    // With the pivot in the middle the stamp shrinks in place instead of towards its corner.
    stamp->set_pivot_offset(stamp->get_size() * 0.5f);
    // Scales multiply the layout's own: a stamp laid out at 0.9 opens at 2.7 and ends at 0.9
    // again.
    stamp->set_scale(stamp_scale_ * static_cast<float>(EVALUATION_OPENING_SCALE));
    Color c = stamp_color_;
    c.a = 0.05f;
    stamp->modulate = c;
}

// Common end of a run. The stamp gets its exact layout values back, and playing_ is cleared before
// the signal, so a listener that calls play() starts a run that stays alive.
void RecruitRevealController::finish_run() {
    if (stamp_recorded_)
        if (Control* stamp = find("EvaluationTitle")) {
            stamp->set_position(stamp_position_);
            stamp->set_scale(stamp_scale_);
            stamp->set_pivot_offset(stamp_pivot_);
            stamp->modulate = stamp_color_;
        }
    stamp_recorded_ = false;
    playing_ = false;
    reveal_finished.emit();
}

// Flashes and rolls are tended first and outlive the run; the rest advances the reveal through its
// phases: 0 lets a frame pass, 1 starts groups, 2 is the pause, 3 drops the stamp.
void RecruitRevealController::on_process(double delta) {
    // Flash frames run on their own, a quarter as long while accelerated.
    const double frame_time =
        QUALITY_EFFECT_FRAME_SECONDS / (accelerated_ ? REVEAL_ACCELERATED_SPEED : 1.0);
    for (auto& f : flash_list_) {
        if (!f.rect.valid()) continue;
        f.elapsed += delta;
        // Counts from 0 while the pictures count from 1: at 0.12 s frame 2 shows picture 3. After
        // nine frames, 0.495 s at normal speed, the burst is removed.
        const int frame = static_cast<int>(f.elapsed / frame_time);
        if (frame >= QUALITY_EFFECT_FRAME_COUNT) {
            f.rect->hide();
            f.rect->queue_free();
            continue;
        }
        if (auto* t = dynamic_cast<TextureRect*>(f.rect.get()))
            t->set_texture(flash_frame(frame + 1));
    }
    std::erase_if(flash_list_, [](const Flash& f) {
        return !f.rect.valid() || f.rect->is_queued_for_deletion();
    });
    std::erase_if(rolls_, [](const auto& r) { return !r.valid(); });

    if (!playing_) return;
    // The dialog went away during the run: it ends without reveal_finished.
    if (!dialog_.valid()) {
        playing_ = false;
        return;
    }
    if (phase_ == 0) {  // the first frame shows nothing
        phase_ = 1;
        return;
    }
    // The one clock for groups, pending flashes and stamp. Scaling it here speeds all three up
    // without touching their due times.
    elapsed_ += delta * (accelerated_ ? REVEAL_ACCELERATED_SPEED : 1.0);
    for (auto it = pending_flashes_.begin(); it != pending_flashes_.end();) {
        // The small tolerance keeps a sum of frame times that falls a rounding error short from
        // costing a whole extra frame.
        if (it->first <= elapsed_ + 1e-9) {
            if (it->second.valid()) start_flash(it->second.get());
            it = pending_flashes_.erase(it);
        } else {
            ++it;
        }
    }
    const int64_t run = generation_;
    // A long frame catches up: at 0.4 s the groups due at 0, 0.18 and 0.36 start together.
    // next_at_ grows by the cadence and not from the current time, so delays do not add up.
    while (phase_ == 1 && elapsed_ + 1e-9 >= next_at_) {
        // With eleven groups this is reached at 1.98 s and the pause ends at 2.05 s.
        if (next_group_ >= groups_.size()) {
            phase_ = 2;
            next_at_ += REVEAL_STAMP_PAUSE;
            break;
        }
        start_group(groups_[next_group_++]);
        // If starting the group led to a new play() or to finish_immediately(), the counters now
        // belong to that run and must not be advanced here.
        if (run != generation_) return;
        next_at_ += REVEAL_ELEMENT_CADENCE;
    }
    if (phase_ == 2 && elapsed_ + 1e-9 >= next_at_) {
        // A layout without the stamp ends here, after the pause.
        if (!find("EvaluationTitle")) {
            finish_run();
            return;
        }
        start_stamp();
        phase_ = 3;
        // next_at_ now marks the end of the drop, 2.59 s with all eleven groups, and the time into
        // the drop is worked out back from it. The first step follows in this same frame.
        next_at_ += stamp_drop_seconds();
    }
    if (phase_ == 3) {
        Control* stamp = find("EvaluationTitle");
        if (!stamp) {
            finish_run();
            return;
        }
        const double t =
            std::clamp(elapsed_ - (next_at_ - stamp_drop_seconds()), 0.0, stamp_drop_seconds());
        Color c = stamp_color_;
        // The fade-in takes 0.18 s, half of the shrink, so the stamp has its full alpha well
        // before it reaches its smallest size.
        const float fade =
            ease_value(Transition::Sine, Ease::Out,
                       static_cast<float>(std::min(1.0, t / EVALUATION_SETTLE_DURATION)));
        c.a = 0.05f + (stamp_color_.a - 0.05f) * fade;
        stamp->modulate = c;
        float s;
        // The scale falls from 3 to 0.6 in 0.36 s, then rises from 0.6 to 1 in 0.18 s. Both parts
        // meet at 0.6, so there is no jump.
        if (t < EVALUATION_SHRINK_DURATION) {
            const float k = ease_value(Transition::Quart, Ease::Out,
                                       static_cast<float>(t / EVALUATION_SHRINK_DURATION));
            s = static_cast<float>(EVALUATION_OPENING_SCALE +
                                   (EVALUATION_OVERSHOOT_SCALE - EVALUATION_OPENING_SCALE) * k);
        } else {
            const float k = ease_value(
                Transition::Quart, Ease::Out,
                static_cast<float>((t - EVALUATION_SHRINK_DURATION) / EVALUATION_SETTLE_DURATION));
            s = static_cast<float>(EVALUATION_OVERSHOOT_SCALE +
                                   (1.0 - EVALUATION_OVERSHOOT_SCALE) * k);
        }
        stamp->set_scale(stamp_scale_ * s);
        if (elapsed_ + 1e-9 >= next_at_) finish_run();
    }
}

// Further taps do not raise the clock's speed, but they cut the running rolls again.
void RecruitRevealController::accelerate() {
    if (!playing_) return;
    accelerated_ = true;
    for (auto& seq : pool_)
        if (seq.valid()) seq->speed_up(REVEAL_ACCELERATED_SPEED);
    for (auto& roll : rolls_) {
        if (!roll.valid()) continue;
        const double remaining = std::max(0.0, roll->roll_duration - roll->elapsed);
        // A 0.48 s roll tapped at 0.08 has 0.4 left, which becomes 0.1, so its new duration is
        // 0.18.
        roll->roll_duration = roll->elapsed + accelerated_roll_remaining(remaining);
    }
}

// Jumps to the end state: motion is undone first, then everything is shown and the finish
// reported. Does nothing when no run is playing, so the signal is not sent a second time.
void RecruitRevealController::finish_immediately() {
    if (!playing_) return;
    ++generation_;
    stop_motion();
    show_all();
    finish_run();
}

bool RecruitRevealController::accepts_tap(const InputEvent& event) {
    if (!playing_ || !event.is_press() || !dialog_.valid() || !dialog_->is_visible_in_tree() ||
        !game_)
        return false;
    // The dialog must be the one taking input; a press meant for something opened over it does not
    // speed up the reveal.
    if (!game_->dialogs().dialog_accepts_global_input(dialog_.get())) return false;
    // A press on the close button is left to the button, so the dialog can be closed during the
    // reveal. has_point() gets the press in the button's own coordinates.
    if (Control* close = find("CloseButton");
        close && close->is_visible_in_tree() && close->has_point(close->to_local(event.position)))
        return false;
    accelerate();
    return true;
}

void RecruitRevealController::on_exit_tree() {
    // The hook is removed before the base class runs, and the zeroed id lets a later setup()
    // install it again.
    if (tap_hook_)
        if (SceneTree* tree = get_tree()) tree->gui().remove_pre_gui_hook(tap_hook_);
    tap_hook_ = 0;
    Node::on_exit_tree();
}

RecruitRevealController* recruit_reveal_controller(Control* dialog) {
    return dialog ? dynamic_cast<RecruitRevealController*>(dialog->get_node(REVEAL_CONTROLLER_NAME))
                  : nullptr;
}

void start_recruit_reveal_sequence(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return;
    RecruitRevealController* controller = recruit_reveal_controller(dialog);
    if (!controller) controller = dialog->add_child(std::make_unique<RecruitRevealController>());
    controller->setup(dialog, &game);
    // The count lives on the dialog and marks the newest request. Two calls in a row get 1 and 2;
    // when the first callback runs it sees 2 and leaves the start to the second.
    const int64_t request =
        dialog->get_meta("recruit_reveal_requests", Value(int64_t{0})).as_int() + 1;
    dialog->set_meta("recruit_reveal_requests", request);
    // Without effects the run is started and ended in one go: no group is started, so no sound or
    // flash, yet the layout is complete and reveal_finished is still sent.
    if (!ui::ui_effects_enabled()) {
        controller->play();
        controller->finish_immediately();
        return;
    }
    // After the current work and one more frame, so the layout has settled.
    shell::GameHost* g = &game;
    auto weak_dialog = dialog->weak_ref<Control>();
    auto weak = controller->weak_ref<RecruitRevealController>();
    dialog->call_deferred([g, weak_dialog, weak, request] {
        if (!weak_dialog.valid() || !weak.valid()) return;
        weak_dialog->call_deferred([g, weak_dialog, weak, request] {
            // The dialog may have been closed or replaced during the two deferrals, so it is
            // compared with the one now open.
            if (!weak_dialog.valid() || !weak.valid() || recruit_dialog(*g) != weak_dialog.get())
                return;
            if (weak_dialog->get_meta("recruit_reveal_requests", Value(int64_t{0})).as_int() !=
                request)
                return;
            // A run already playing is not thrown back to its start.
            if (!weak->is_playing()) weak->play();
        });
    });
}

// ---------------------------------------------------------------- the sign transition

namespace {

// Visible rectangle of a card in the host's (design canvas) coordinates.
Rect2 card_visible_rect(const Control* card) {
    // Measured on what the card visibly draws, not on its control size, so two cards with
    // different margins can be matched. Nothing visible gives an empty rectangle, which callers
    // treat as no place to fly from or to.
    const Rect2 bounds = ui::role_template_visible_bounds(card);
    if (bounds.size.x <= 0 || bounds.size.y <= 0) return Rect2();
    const Transform2D t = card->get_global_transform();
    Vector2 a = t.xform(bounds.position), b = t.xform(bounds.end());
    return Rect2(Vector2(std::min(a.x, b.x), std::min(a.y, b.y)),
                 Vector2(std::abs(b.x - a.x), std::abs(b.y - a.y)));
}

// Scales and moves the card so that its visible part fills rect, given in canvas coordinates. An
// empty rectangle leaves the card as it is.
void place_card_on_rect(Control* card, Rect2 rect, Transform2D canvas_to_local) {
    const Rect2 bounds = ui::role_template_visible_bounds(card);
    if (rect.size.x <= 0 || rect.size.y <= 0 || bounds.size.x <= 0 || bounds.size.y <= 0) return;
    Vector2 a = canvas_to_local.xform(rect.position), b = canvas_to_local.xform(rect.end());
    Rect2 local(a, b - a);
    // The position below assumes scaling from the top left corner. Bounds at (10, 20) of 100 x 200
    // going onto a local (300, 400) of 50 x 100 give scale 0.5 and position (295, 390).
    card->set_pivot_offset({0, 0});
    const Vector2 scale{local.size.x / bounds.size.x, local.size.y / bounds.size.y};
    card->set_scale(scale);
    card->set_position(local.position -
                       Vector2(bounds.position.x * scale.x, bounds.position.y * scale.y));
}

// Canvas coordinates into the card's parent's.
Transform2D canvas_to_parent(const Control* card) {
    // A Control parent comes first, as its transform is nearer to the card than the layer's; with
    // neither, coordinates pass unchanged.
    if (Node* p = card->get_parent(); p && p->as_control())
        return p->as_control()->get_global_transform().affine_inverse();
    if (CanvasLayer* layer = card->canvas_layer()) return layer->transform.affine_inverse();
    return Transform2D();
}

Rect2 lerp_rect(Rect2 a, Rect2 b, float w) {
    return Rect2(a.position.lerp(b.position, w), a.size.lerp(b.size, w));
}

Rect2 scaled_rect(Rect2 r, float s) {
    const Vector2 centre = r.position + r.size * 0.5f;
    return Rect2(centre - r.size * s * 0.5f, r.size * s);
}

// Runs the flight frame by frame on the host, so it survives the root being rebuilt.
class SignTransition : public Node {
  public:
    SignTransition(shell::GameHost& game, Dict person, std::function<void()> done)
        : game_(game), person_(std::move(person)), done_(std::move(done)) {
        set_name("RecruitSignTransition");
        set_meta(PERSISTENT_CANVAS_META, true);
        set_meta(shell::HIDES_MAIN_TIME_UI_META, true);
        set_process_mode(ProcessMode::Always);
        set_process(true);
    }
    const char* class_name() const override { return "RecruitSignTransition"; }
    WeakRef<Control> dialog, card;
    Rect2 start_rect;
    main_screen::MapView start, target;
    // One clock for the whole flight: fade to 0.2, wait to 0.44, travel to 1.06, squeeze to 1.18,
    // spring back to 1.35.
    double elapsed = 0;
    int phase = 0;  // 0 fade, 1 wait, 2 travel, 3 settle

  protected:
    std::unique_ptr<Node> clone_self() const override { return nullptr; }
    void on_process(double delta) override {
        elapsed += delta;
        if (phase == 0) {
            if (dialog.valid()) {
                Color c = dialog->modulate;
                c.a = 1.0f -
                      ease_value(Transition::Sine, Ease::Out, static_cast<float>(elapsed / 0.2));
                dialog->modulate = c;
            }
            if (elapsed >= 0.2) phase = 1;
            return;
        }
        if (phase == 1) {
            if (elapsed < 0.44) return;
            // The order matters: the dialog closes, the main screen comes back, and only then is
            // the seat's card looked up, since a card found before the return might not survive
            // it.
            if (dialog.valid()) game_.dialogs().close_dialog_node(dialog.get());
            game_.return_to_main_screen_after_signing();
            destination_ = WeakRef<Control>();
            if (Control* dest = game_.main_screen().role_card(person_.get_int("registry_no", -1)))
                destination_ = dest->weak_ref<Control>();
            // No card for this person on the main screen: there is nowhere to fly to, so the
            // flight ends at once and still reports.
            if (!destination_.valid()) return end();
            // Hidden while the flying card stands in for it, or the disciple would be seen twice.
            destination_->hide();
            start = {game_.main_screen().map_zoom(), game_.main_screen().map_offset()};
            target = game_.main_screen().open_view_focus(destination_.get());
            phase = 2;
            // Set back to the start of the travel, so time that ran past 0.44 does not shorten the
            // visible flight.
            elapsed = 0.44;
            return;
        }
        // Either card may vanish during the flight; the overlay is then cleared and done is still
        // called.
        if (!destination_.valid() || !card.valid()) return end();
        const Transform2D to_local = canvas_to_parent(card.get());
        if (phase == 2) {
            const float p = ease_value(Transition::Sine, Ease::InOut,
                                       static_cast<float>(std::min(1.0, (elapsed - 0.44) / 0.62)));
            // A second ease on top of the first, for a softer start and stop: p of 0.25 gives
            // 0.125 and 0.5 stays 0.5.
            const float e = p < 0.5f ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
            main_screen::MainScreen& screen = game_.main_screen();
            if (start.zoom != target.zoom)
                screen.set_map_zoom(start.zoom + (target.zoom - start.zoom) * e);
            screen.set_map_offset(start.offset.lerp(target.offset, e));
            // The seat's rectangle is read again after the map has moved in this frame, so the
            // card homes in on where the seat is now.
            place_card_on_rect(card.get(),
                               lerp_rect(start_rect, card_visible_rect(destination_.get()), e),
                               to_local);
            if (elapsed >= 1.06) phase = 3;
            return;
        }
        const Rect2 final_rect = card_visible_rect(destination_.get());
        const double t = elapsed - 1.06;
        if (t < 0.12) {
            const float k = ease_value(Transition::Quad, Ease::Out, static_cast<float>(t / 0.12));
            // On arrival the card shrinks to three quarters about its centre.
            place_card_on_rect(card.get(), scaled_rect(final_rect, 1.0f - 0.25f * k), to_local);
            return;
        }
        if (t < 0.29) {
            // Back easing runs past its end and returns, so the card grows slightly over full size
            // before it settles.
            const float k =
                ease_value(Transition::Back, Ease::Out, static_cast<float>((t - 0.12) / 0.17));
            place_card_on_rect(card.get(), scaled_rect(final_rect, 0.75f + 0.25f * k), to_local);
            return;
        }
        // The real card appears before the flying one is cleared, so the seat is not seen empty.
        destination_->show();
        end();
    }

  private:
    void end() {
        // done must run once, whichever branch ends the flight.
        if (ended_) return;
        ended_ = true;
        clear_recruit_transition_overlay(game_);
        // Gone before it reports: while it stands, the main screen's gains stay hidden,
        // and the "+10" it hands over would never show.
        set_name("EndedRecruitSignTransition");
        queue_free();
        if (done_) done_();
    }
    shell::GameHost& game_;
    Dict person_;
    std::function<void()> done_;
    WeakRef<Control> destination_;
    bool ended_ = false;
};

}  // namespace

// Removes the flying card and the blocker and lifts transition_running, which lets back requests
// through again. The canvas itself stays for the next flight.
void clear_recruit_transition_overlay(shell::GameHost& game) {
    for (const char* name : {ARRIVAL_CARD_NAME, ARRIVAL_BLOCKER_NAME})
        if (Node* canvas = game.get_node(TRANSITION_CANVAS_NAME))
            if (Node* n = canvas->get_node(name)) {
                // A queued node can still be found for a while; the new name keeps a later lookup
                // from taking it for a current card or blocker.
                n->set_name(std::string("Cleared") + name);
                if (auto* c = n->as_control()) c->hide();
                n->queue_free();
            }
    recruit_fields(game.host()).transition_running = false;
}

void play_recruit_sign_transition(shell::GameHost& game, const Dict& signed_person,
                                  std::function<void()> done) {
    Control* dialog = recruit_dialog(game);
    Control* source = nullptr;
    if (dialog)
        if (Node* slot = dialog->get_node("RecruitRoleTemplate"))
            source = slot->find_child_as<Control>("RoleCardPreview");
    // A layout without the role card slot flies from the plain portrait instead.
    if (!source && dialog) source = dialog->find_child_as<Control>("Portrait");
    const Rect2 start = source ? card_visible_rect(source) : Rect2();

    // The result of signing without the flight: dialog closed, main screen back, overlay cleared,
    // done called. It reads done by reference, so done may be moved away only after the last
    // fallback.
    auto fallback = [&] {
        if (dialog) game.dialogs().close_dialog_node(dialog);
        game.return_to_main_screen_after_signing();
        clear_recruit_transition_overlay(game);
        if (done) done();
    };
    // Also covers a missing dialog, which leaves source null; from here on dialog is valid.
    if (!source || start.size.x <= 0 || start.size.y <= 0) return fallback();

    // The overlay: a persistent design canvas that outlives the root rebuild.
    Node* canvas = game.get_node(TRANSITION_CANVAS_NAME);
    if (!canvas) {
        if (ui::WindowLayoutService* service = game.dialogs().layout_service())
            canvas = service->create_design_canvas(&game, TRANSITION_CANVAS_NAME, 1);
        else
            canvas = game.add_child(std::make_unique<CanvasLayer>());
        if (!canvas) return fallback();
        canvas->set_name(TRANSITION_CANVAS_NAME);
        canvas->set_meta(PERSISTENT_CANVAS_META, true);
    }
    // Invisible but stopping the mouse, it covers the design canvas one step below the card, so
    // nothing under the flight can be pressed.
    auto blocker = std::make_unique<ColorRect>(Color(0, 0, 0, 0));
    blocker->set_name(ARRIVAL_BLOCKER_NAME);
    blocker->set_rect(Rect2(0, 0, 750, 1334));
    blocker->mouse_filter = MouseFilter::Stop;
    blocker->set_z_index(ui::DIALOG_LAYER + 4 * ui::DIALOG_LAYER_STEP - 1);
    blocker->set_meta(PERSISTENT_CANVAS_META, true);
    ColorRect* blocker_raw = canvas->add_child(std::move(blocker));
    if (ui::WindowLayoutService* service = game.dialogs().layout_service())
        service->register_fullscreen(blocker_raw);

    auto card = ui::make_node_card(game, signed_person.get_string("name"),
                                   signed_person.get_string("member_post"), "", true, signed_person,
                                   true, false);
    card->set_name(ARRIVAL_CARD_NAME);
    card->mouse_filter = MouseFilter::Ignore;
    card->set_meta(PERSISTENT_CANVAS_META, true);
    card->set_z_index(ui::DIALOG_LAYER + 4 * ui::DIALOG_LAYER_STEP);
    Control* card_raw = canvas->add_child(std::move(card));
    ui::normalize_static_role_template_card(card_raw);
    // Placed last: the scale needs the card's visible bounds and the position needs its parent. It
    // starts exactly over the dialog's own card.
    place_card_on_rect(card_raw, start, canvas_to_parent(card_raw));

    recruit_fields(game.host()).transition_running = true;
    auto transition = std::make_unique<SignTransition>(game, signed_person, std::move(done));
    transition->dialog = dialog->weak_ref<Control>();
    transition->card = card_raw->weak_ref<Control>();
    transition->start_rect = start;
    game.add_child(std::move(transition));
}

}  // namespace veltmar::recruit
