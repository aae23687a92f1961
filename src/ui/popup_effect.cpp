/*
 * Plays the opening and closing of popups. An opening takes the first way that fits: a scroll
 * controller found below the dialog, a frame with top and bottom pieces that unrolls, or a plain
 * grow and fade. PopupRevealEffect sits as a child of the dialog it animates and remembers that
 * dialog's resting scale and colour, which each reveal starts from and returns to. The unrolling
 * moves the bottom piece and clips the content below it, and the clip lines have to be lifted
 * again afterwards. Closing prefers rolling up and otherwise shrinks the dialog, with the caller's
 * callback run at the end.
 */
#include "ui/popup_effect.h"

#include <algorithm>

#include "engine/effects/canvas_effects.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "ui/node_util.h"
#include "ui/ui_effects.h"

namespace veltmar::ui {

namespace {
// Once this many controls are clipped the walk stops, and the remaining ones are drawn in full
// during the roll.
constexpr size_t MAX_CLIPPED = 512;

// Changes only the clip line and keeps the control's other effects. An entry left neutral is
// removed altogether, which matters because prepare_manual passes over controls that still have
// one.
void set_clip_line(Control* c, std::optional<float> y) {
    if (!c) return;
    CanvasEffects fx;
    if (const CanvasEffects* old = canvas_effects(c)) fx = *old;
    fx.clip_below_y = y;
    if (fx.is_neutral())
        clear_canvas_effects(c);
    else
        set_canvas_effects(c, fx);
}

}  // namespace

// ---------------------------------------------------------------- PopupRevealEffect

PopupRevealEffect::PopupRevealEffect() {
    set_name("PopupRevealEffect");
}

Control* PopupRevealEffect::target() const {
    return dynamic_cast<Control*>(get_parent());
}

void PopupRevealEffect::remember_base() {
    // Taken once only: a second reading in the middle of a reveal would store the shrunken, faded
    // state as the resting one.
    if (base_known_) return;
    if (Control* t = target()) {
        base_scale_ = t->get_scale();
        base_modulate_ = t->modulate;
        base_known_ = true;
    }
}

void PopupRevealEffect::centre_pivot() {
    if (Control* t = target()) t->set_pivot_offset(t->get_size() * 0.5f);
}

void PopupRevealEffect::on_enter_tree() {
    Control* t = target();
    if (!t) return;
    remember_base();
    centre_pivot();
    // Entering the tree again must not add a second connection. The pivot has to follow the size,
    // or the dialog would grow from a point off its centre.
    if (!resized_connection_) {
        std::shared_ptr<LifeToken> life = life_token();
        resized_connection_ =
            t->resized.connect_bound(life, [this] { call_deferred([this] { centre_pivot(); }); });
    }
    if (auto_play_on_ready) call_deferred([this] { play_reveal(); });
}

void PopupRevealEffect::on_exit_tree() {
    // Taken away mid-reveal (a dialog that rebuilds its children retires it too), the dialog
    // is left as it rests, not at the reveal's first frame: small and see-through.
    if (tween_ && tween_->is_valid()) reset_reveal_transform();
    if (tween_) tween_->kill();
    // A roll cut short is first put at its end, so the bottom piece is back in place, and only
    // then are the clip lines removed.
    if (scroll_tween_ && scroll_tween_->is_valid()) apply_manual(1);
    if (scroll_tween_) scroll_tween_->kill();
    restore_manual();
}

void PopupRevealEffect::set_reveal_timing(Vector2 start, Vector2 overshoot, double emerge,
                                          double settle, float alpha) {
    start_scale = start;
    overshoot_scale = overshoot;
    emerge_duration = emerge;
    settle_duration = settle;
    start_alpha = alpha;
}

void PopupRevealEffect::play_reveal() {
    Control* t = target();
    if (!t) return;
    // A scroll controller has its own reveal, so neither the frame nor the scale is touched here.
    if (ScrollRevealController* scroll = find_popup_scroll_controller(t)) {
        scroll->play_scroll_reveal();
        return;
    }
    Control *top = nullptr, *paper = nullptr, *bottom = nullptr;
    if (manual_frame(top, paper, bottom)) {
        prepare_manual();
        apply_manual(0);
        // The bottom piece already rests against the top one, so there is nothing to unroll and
        // the final state is shown at once.
        if (bottom_start_.distance_to(bottom_end_) < 0.5f) {
            apply_manual(1);
            restore_manual();
            return;
        }
        if (scroll_tween_) scroll_tween_->kill();
        scroll_tween_ = create_tween(t);
        if (!scroll_tween_) return;
        scroll_tween_->tween_method([this](float p) { apply_manual(p); }, 0.0f, 1.0f, 0.42)
            .set_trans(Transition::Quart)
            .set_ease(Ease::Out);
        scroll_tween_->tween_callback([this] { restore_manual(); });
        return;
    }
    // The resting state must be known before the first frame is written over it below.
    remember_base();
    if (tween_) tween_->kill();
    centre_pivot();
    // Either flag leaves the colour alone, so such a dialog only grows and does not fade in.
    bool preserve = meta_flag(t, "preserve_shader_colors_during_transition") ||
                    meta_flag(t, "preserve_shader_colors_on_close");
    t->set_scale(base_scale_ * start_scale);
    Color m = base_modulate_;
    if (!preserve) m.a *= start_alpha;
    t->modulate = m;
    tween_ = create_tween(t);
    if (!tween_) {
        reset_reveal_transform();
        return;
    }
    // With the popup timing and a resting scale of 1, the scale runs from 0.18 to 1.035 in 0.18 s
    // and then settles at 1 in 0.12 s; the fade runs beside the first part.
    tween_->tween_property(t, "scale", base_scale_ * overshoot_scale, emerge_duration)
        .set_trans(Transition::Cubic)
        .set_ease(Ease::Out);
    if (!preserve)
        tween_->parallel()
            .tween_property(t, "modulate", base_modulate_, emerge_duration)
            .set_trans(Transition::Sine)
            .set_ease(Ease::Out);
    tween_->tween_property(t, "scale", base_scale_, settle_duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
}

void PopupRevealEffect::reset_reveal_transform() {
    // The tween is stopped first, or its next step would overwrite the restored values.
    if (tween_) tween_->kill();
    tween_.reset();
    if (Control* t = target(); t && base_known_) {
        t->set_scale(base_scale_);
        t->modulate = base_modulate_;
    }
}

// Replaces the remembered resting state and applies it immediately, dropping a running reveal.
void PopupRevealEffect::set_reveal_base_state(Vector2 scale, Color modulate) {
    if (tween_) tween_->kill();
    tween_.reset();
    base_scale_ = scale;
    base_modulate_ = modulate;
    base_known_ = true;
    if (Control* t = target()) {
        t->set_scale(scale);
        t->modulate = modulate;
    }
}

// Knows two sets of node names and uses one or the other as a whole. In the first, the paper is
// the container that also holds both rolls. On false the three pointers may be partly null.
bool PopupRevealEffect::manual_frame(Control*& top, Control*& paper, Control*& bottom) const {
    Control* t = target();
    if (!t) return false;
    top = t->get_node_as<Control>("FramePieces/TopPiece");
    paper = t->get_node_as<Control>("FramePieces");
    bottom = t->get_node_as<Control>("FramePieces/BottomPiece");
    if (!top || !bottom) {
        top = t->get_node_as<Control>("PopupTop");
        paper = t->get_node_as<Control>("PopupMiddle");
        bottom = t->get_node_as<Control>("PopupBottom");
    }
    return top && paper && bottom;
}

void PopupRevealEffect::prepare_manual() {
    // Old clip lines have to go first, otherwise the controls carrying them would count as having
    // effects and be left out of the new list.
    restore_manual();
    Control *top, *paper, *bottom;
    if (!manual_frame(top, paper, bottom)) return;
    paper_root_ = paper->weak_ref<Control>();
    bottom_slice_ = bottom->weak_ref<Control>();
    // The bottom piece's position at this moment counts as its resting place. The rolled-up place
    // is right under the top piece: with a top at y 0 and 60 tall, the bottom starts at y 60 and
    // keeps its x.
    bottom_end_ = bottom->get_position();
    bottom_start_ = {bottom_end_.x, top->get_position().y + top->get_size().y};
    std::vector<Node*> stack{target()};
    // Content in child order; the frame's own rolls and titles are never clipped.
    std::function<void(Node*)> walk = [&](Node* n) {
        for (int i = 0; i < n->get_child_count() && clipped_.size() < MAX_CLIPPED; ++i) {
            Node* c = n->get_child(i);
            if (c == top || c == bottom) continue;
            const std::string& name = c->get_name();
            // Skipping one of these names skips everything below it too.
            if (name == "Background" || name == "BackEffects" || name == "PopupTitle" ||
                name == "TitleLabel")
                continue;
            auto* ctl = dynamic_cast<Control*>(c);
            // A control with canvas effects of its own is left unclipped. A hidden one is not
            // listed either, but its children are still walked.
            if (ctl && ctl->is_visible() && is_drawable_control(c) && !canvas_effects(ctl)) {
                clipped_.push_back(ctl->weak_ref<Control>());
                // Only a placeholder line; apply_manual sets the real one, so it has to follow
                // before the next drawing.
                set_clip_line(ctl, -1.0f);
            }
            walk(c);
        }
    };
    walk(target());
}

// Progress 0 is rolled up and 1 is fully open: between y 60 and y 800, a progress of 0.5 puts the
// bottom piece at y 430.
void PopupRevealEffect::apply_manual(float progress) {
    Control* bottom = bottom_slice_.get();
    if (!bottom) return;
    float p = std::clamp(progress, 0.0f, 1.0f);
    bottom->set_position(bottom_start_ + (bottom_end_ - bottom_start_) * p);
    // Read after the move, since both lines follow the bottom piece. They are global heights, so a
    // scaled or shifted dialog is clipped at the right place.
    float content_line = bottom->get_global_transform().xform({0, 0}).y;
    float paper_line = bottom->get_global_transform().xform({0, MANUAL_PAPER_OVERLAP}).y;
    Control* paper = paper_root_.get();
    for (auto& w : clipped_) {
        Control* c = w.get();
        if (!c) continue;
        // The paper and what lies inside it use the line shifted by MANUAL_PAPER_OVERLAP; other
        // content ends at the piece's upper edge.
        bool in_paper = paper && (c == paper || paper->is_ancestor_of(c));
        set_clip_line(c, in_paper ? paper_line : content_line);
    }
}

// Controls freed in the meantime are passed over, and a repeated call finds an empty list.
void PopupRevealEffect::restore_manual() {
    for (auto& w : clipped_)
        if (Control* c = w.get()) set_clip_line(c, std::nullopt);
    clipped_.clear();
}

// Null means there is no frame to roll up or no tween to do it with, and play_popup_close then
// shrinks the dialog instead. The clip lines stay on when the tween ends, so the content does not
// reappear; leaving the tree or the next preparation lifts them.
TweenRef PopupRevealEffect::create_scroll_close_tween() {
    Control *top, *paper, *bottom;
    if (!manual_frame(top, paper, bottom)) return nullptr;
    prepare_manual();
    if (scroll_tween_) scroll_tween_->kill();
    apply_manual(1);
    scroll_tween_ = create_tween(target());
    if (!scroll_tween_) return nullptr;
    scroll_tween_->tween_method([this](float p) { apply_manual(p); }, 1.0f, 0.0f, 0.34)
        .set_trans(Transition::Quart)
        .set_ease(Ease::In);
    return scroll_tween_;
}

// ---------------------------------------------------------------- host operations

// A child on its way out (retired by its dialog's rebuild) reveals nothing any more.
RevealBehaviour* find_reveal_behaviour(Node* dialog) {
    if (!dialog) return nullptr;
    // The dialog's own behaviour wins over a child's, and only direct children are searched.
    if (auto* own = dynamic_cast<RevealBehaviour*>(dialog)) return own;
    for (const auto& c : dialog->children())
        if (auto* e = dynamic_cast<PopupRevealEffect*>(c.get()); e && !e->is_queued_for_deletion())
            return e;
    return nullptr;
}

// Searches depth first below the root, without testing the root itself. A node queued for deletion
// is skipped with its whole subtree.
ScrollRevealController* find_popup_scroll_controller(Node* root) {
    if (!root) return nullptr;
    for (const auto& c : root->children()) {
        if (c->is_queued_for_deletion()) continue;
        if (auto* s = dynamic_cast<ScrollRevealController*>(c.get())) return s;
        if (auto* s = find_popup_scroll_controller(c.get())) return s;
    }
    return nullptr;
}

// Either flag alone stops play_popup_reveal; play_popup_close reads neither.
void disable_popup_effects(Node* dialog) {
    set_meta_flag(dialog, "disable_popup_effects");
    set_meta_flag(dialog, "suppress_popup_reveal");
}

namespace {
// The dialog's reveal behaviour with the popup timing; a control without one gets one.
RevealBehaviour* popup_reveal_behaviour(Node* dialog) {
    RevealBehaviour* behaviour = find_reveal_behaviour(dialog);
    if (!behaviour && dynamic_cast<Control*>(dialog))
        behaviour = dialog->add_child(std::make_unique<PopupRevealEffect>());
    // Behaviours that offer no play_reveal keep whatever timing they have.
    if (behaviour && behaviour->offers_play_reveal())
        behaviour->set_reveal_timing({0.18f, 0.18f}, {1.035f, 1.035f}, 0.18, 0.12, 0.0f);
    return behaviour;
}
}  // namespace

void play_popup_reveal(Node* dialog) {
    if (!dialog || meta_flag(dialog, "disable_popup_effects") ||
        meta_flag(dialog, "suppress_popup_reveal") || meta_flag(dialog, "popup_reveal_started"))
        return;
    if (find_popup_scroll_controller(dialog)) {
        // Set even with effects switched off, so a dialog gets one reveal decision and later calls
        // return early.
        set_meta_flag(dialog, "popup_reveal_started");
        if (ui_effects_enabled()) {
            WeakRef<Node> weak = dialog->weak_ref();
            dialog->call_deferred([weak] {
                if (Node* d = weak.get())
                    if (auto* s = find_popup_scroll_controller(d)) s->play_scroll_reveal();
            });
        }
        return;
    }
    auto* control = dynamic_cast<Control*>(dialog);
    RevealBehaviour* behaviour = popup_reveal_behaviour(dialog);
    if (!behaviour || !behaviour->offers_play_reveal()) return;
    set_meta_flag(dialog, "popup_reveal_started");
    if (!ui_effects_enabled()) {
        // Without effects the dialog's present scale and colour become its resting state, and
        // nothing moves.
        if (control) behaviour->set_reveal_base_state(control->get_scale(), control->modulate);
        return;
    }
    // The dialog may rebuild its children before the end of the frame, the behaviour with
    // them: the reveal plays on the one it has then.
    WeakRef<Node> weak = dialog->weak_ref();
    dialog->call_deferred([weak] {
        if (Node* d = weak.get())
            if (RevealBehaviour* r = popup_reveal_behaviour(d); r && r->offers_play_reveal())
                r->play_reveal();
    });
}

// Returns the tween that will run done when it finishes. A null return means done has already run,
// so a caller must not run it again.
TweenRef play_popup_close(Control* dialog, Control* backdrop, std::function<void()> done,
                          PopupCloseOptions options) {
    // Holds done by reference, so it may only be called on the paths before done is moved into a
    // finished handler.
    auto finish = [&done] {
        if (done) done();
    };
    if (!is_live(dialog)) {
        finish();
        return nullptr;
    }
    // Another dimmed level below shows as soon as this one goes: keep this backdrop.
    if (backdrop && dialog->get_tree()) {
        for (Node* n : dialog->get_tree()->get_nodes_in_group("modal_backdrops")) {
            auto* other = dynamic_cast<ColorRect*>(n);
            // Backdrops inside the closing dialog go away with it and so do not count as another
            // dimmed level.
            if (!other || other == backdrop || dialog->is_ancestor_of(other)) continue;
            if (other->is_visible_in_tree() && is_live(other) && other->color.a > 0.01f) {
                backdrop = nullptr;
                break;
            }
        }
    }
    if (!ui_effects_enabled()) {
        finish();
        return nullptr;
    }
    // Three sources are asked in turn for a roll-up: the dialog itself, a scroll controller below
    // it, then its reveal effect. When one answers, the backdrop is not faded here.
    TweenRef scroll;
    if (auto* own = dynamic_cast<RevealBehaviour*>(dialog))
        scroll = own->create_scroll_close_tween();
    if (!scroll)
        if (ScrollRevealController* s = find_popup_scroll_controller(dialog))
            scroll = s->create_scroll_close_tween();
    if (!scroll)
        if (auto* e = dynamic_cast<PopupRevealEffect*>(find_reveal_behaviour(dialog)))
            scroll = e->create_scroll_close_tween();
    if (scroll) {
        scroll->finished.connect_once([done = std::move(done)] {
            if (done) done();
        });
        return scroll;
    }
    dialog->set_pivot_offset(dialog->get_size() * 0.5f);
    // Relative to the present scale, so a dialog resting at another size than 1 shrinks in
    // proportion.
    Vector2 target = dialog->get_scale() * options.end_scale;
    TweenRef tween = create_tween(dialog);
    if (!tween) {
        finish();
        return nullptr;
    }
    if (backdrop) {
        // The backdrop is not owned here and may vanish before the fade ends.
        WeakRef<Control> weak_backdrop = backdrop->weak_ref<Control>();
        float from = std::min(0.98f, backdrop->modulate.a);
        tween
            ->tween_method(
                [weak_backdrop](float a) {
                    if (Control* b = weak_backdrop.get()) b->modulate.a = a;
                },
                from, 0.0f, options.backdrop_duration)
            .set_trans(Transition::Sine)
            .set_ease(Ease::Out);
    } else {
        // Waits as long as the fade would have taken, so the shrink starts at the same moment with
        // or without a backdrop.
        tween->tween_interval(options.backdrop_duration);
    }
    tween->tween_property(dialog, "scale", target, options.shrink_duration)
        .set_trans(Transition::Cubic)
        .set_ease(Ease::Out);
    // The fade starts after 30% of the shrink and lasts the other 70%, so both end together: for a
    // shrink of 0.2 s it runs from 0.06 s to 0.2 s.
    if (!meta_flag(dialog, "preserve_shader_colors_on_close"))
        tween->parallel()
            .tween_property(dialog, "modulate:a", 0.0f, options.shrink_duration * 0.7)
            .set_delay(options.shrink_duration * 0.3)
            .set_trans(Transition::Sine)
            .set_ease(Ease::In);
    tween->finished.connect_once([done = std::move(done)] {
        if (done) done();
    });
    return tween;
}

}  // namespace veltmar::ui
