/*
 * Animates the parts of a screen into view one after another, and rolls a label's number from one
 * value to another. The reveal records each element's resting look, gives it a growth and a fade
 * tween, and signals when the last tween is done; a generation counter makes callbacks of a
 * stopped run do nothing. The roll hides its source label and moves two copies of it in a clipped
 * box, then writes the target back, shows the label and frees itself. Its order of calls is
 * configure, start, then advance with each time step.
 */
#include "ui/settlement_reveal_sequence.h"

#include <algorithm>

#include "engine/layout.h"
#include "engine/render/font.h"
#include "ui/node_util.h"
#include "ui/small_widgets.h"

namespace veltmar::ui {

SettlementRevealSequence::SettlementRevealSequence() : Node("RevealSequence") {
    // Keeps the reveal running while the game is paused, since the screen opens under a dialog
    // pause.
    set_process_mode(ProcessMode::Always);
}

// Copies only the settings; the clone starts without recorded states, tweens or a running
// sequence.
std::unique_ptr<Node> SettlementRevealSequence::clone_self() const {
    auto copy = std::make_unique<SettlementRevealSequence>();
    copy->settings = settings;
    return copy;
}

void SettlementRevealSequence::register_layout_type() {
    veltmar::register_layout_type("SettlementRevealSequence",
                                  [] { return std::make_unique<SettlementRevealSequence>(); });
}

double SettlementRevealSequence::total_duration(int element_count, double duration_scale) const {
    return reveal_total_duration(settings.clamped(), element_count, duration_scale);
}

// Stopping first puts half-animated elements back, so that the looks recorded below are resting
// ones. Hidden elements are skipped without using an index: if the second of three is hidden, the
// third waits one step, not two, and title_index counts shown elements only.
void SettlementRevealSequence::play(const std::vector<Control*>& elements, double duration_scale,
                                    double title_lead, int title_index) {
    stop_and_restore();
    running_ = true;
    int generation = generation_;
    double scale = reveal_duration_scale(duration_scale);
    RevealSettings s = settings.clamped();
    int index = 0;
    for (Control* element : elements) {
        if (!is_live(element) || !element->is_visible()) continue;
        ElementState state;
        state.element = element->weak_ref<Control>();
        state.scale = element->get_scale();
        state.color = element->modulate;
        state.visible = element->is_visible();
        state.pivot = element->pivot_offset;
        states_.push_back(state);
        element->pivot_offset = element->get_size() / 2.0f;
        double delay = reveal_element_delay(s, index, scale, title_lead, title_index);
        start_element(element, state, delay, scale, s);
        ++index;
    }
    // With nothing to reveal, the finished signal fires before play returns, so listeners must be
    // connected beforehand. A changed generation means another run or a stop took over during the
    // loop, and its state is left alone.
    if (index == 0 || generation != generation_) {
        if (generation == generation_) {
            running_ = false;
            states_.clear();
            sequence_finished.emit();
        }
    }
}

// The factors multiply the resting scale. By default an element resting at 0.5 opens at 1.5 and
// passes 0.3, 0.58, 0.46 and 0.53 before it returns to 0.5.
void SettlementRevealSequence::start_element(Control* element, const ElementState& state,
                                             double delay, double scale, const RevealSettings& s) {
    Vector2 target = state.scale;
    element->hide();
    element->set_scale(target * static_cast<float>(s.opening_scale));
    element->modulate = state.color.with_alpha(state.color.a * static_cast<float>(s.opening_alpha));
    int generation = generation_;
    WeakRef<Control> weak = element->weak_ref<Control>();

    TweenRef grow = create_tween(this);
    TweenRef fade = create_tween(this);
    if (!grow || !fade) return;
    for (const TweenRef& t : {grow, fade}) {
        t->set_pause_mode(TweenPauseMode::Process);
        t->set_speed_scale(speed_);
    }
    grow->tween_interval(delay);
    grow->tween_callback([weak] {
        if (Control* c = weak.get()) c->show();
    });
    auto step = [&](float factor, double duration, Transition tr, Ease ease) {
        grow->tween_property(element, "scale", target * factor, duration * scale)
            .set_trans(tr)
            .set_ease(ease);
    };
    // These branches must match the sums in reveal_element_duration and reveal_total_duration, or
    // the predicted length drifts from the tweens.
    if (s.rebound_count >= 2) {
        step(static_cast<float>(s.squash_scale), s.squash_duration, Transition::Expo, Ease::Out);
        step(static_cast<float>(s.first_rebound_scale), s.first_rebound_duration, Transition::Back,
             Ease::Out);
        step(static_cast<float>(s.first_settle_scale), s.first_settle_duration, Transition::Sine,
             Ease::InOut);
        step(static_cast<float>(s.second_rebound_scale), s.second_rebound_duration,
             Transition::Sine, Ease::Out);
    } else {
        step(static_cast<float>(s.first_rebound_scale), s.first_rebound_duration, Transition::Back,
             Ease::Out);
    }
    step(1.0f, s.final_settle_duration, Transition::Sine, Ease::InOut);
    Vector2 pivot = state.pivot;
    // A shared reference captured here would make the tween own itself through its own signal.
    std::weak_ptr<Tween> grow_weak = grow;
    grow->finished.connect([this, weak, target, pivot, generation, grow_weak] {
        if (generation != generation_) return;
        if (Control* c = weak.get()) {
            c->set_scale(target);
            // The pivot goes back only now, because the growth scales the element about its
            // centre.
            c->pivot_offset = pivot;
        }
        tween_done(grow_weak.lock(), generation);
    });

    // Runs beside the growth after the same delay. A fade that outlasts the growth holds back the
    // finished signal, which total_duration does not count.
    fade->tween_interval(delay);
    fade->tween_property(element, "modulate", state.color, s.fade_duration * scale)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    std::weak_ptr<Tween> fade_weak = fade;
    fade->finished.connect([this, generation, fade_weak] {
        if (generation != generation_) return;
        tween_done(fade_weak.lock(), generation);
    });
    tweens_.push_back(grow);
    tweens_.push_back(fade);
}

// State is cleared before the signal, so a listener may call play again without the new run's stop
// undoing this one.
void SettlementRevealSequence::tween_done(const TweenRef& tween, int generation) {
    tweens_.erase(std::remove(tweens_.begin(), tweens_.end(), tween), tweens_.end());
    if (generation == generation_ && running_ && tweens_.empty()) {
        running_ = false;
        states_.clear();
        sequence_finished.emit();
    }
}

// Raising the generation first turns late callbacks of the killed tweens into no-ops. No finished
// signal is sent. After a completed run states_ is empty, so later changes to the elements are not
// reverted.
void SettlementRevealSequence::stop_and_restore() {
    ++generation_;
    running_ = false;
    speed_ = 1.0;
    std::vector<TweenRef> tweens = std::move(tweens_);
    tweens_.clear();
    for (const TweenRef& t : tweens)
        if (t) t->kill();
    for (const ElementState& s : states_) {
        Control* c = s.element.get();
        if (!c) continue;
        c->set_scale(s.scale);
        c->modulate = s.color;
        c->set_visible(s.visible);
        c->pivot_offset = s.pivot;
    }
    states_.clear();
}

// Never slows a run: after 3, a call with 2 changes nothing, and values below 1 count as 1. The
// next play starts again at 1.
void SettlementRevealSequence::speed_up(double multiplier) {
    speed_ = std::max(speed_, std::max(1.0, multiplier));
    for (const TweenRef& t : tweens_)
        if (t) t->set_speed_scale(speed_);
}

// ---------------------------------------------------------------- number roll

SettlementNumberRoll::SettlementNumberRoll() {
    set_name("AmountRoll");
    mouse_filter = MouseFilter::Ignore;
    clip_contents = true;
    set_process_mode(ProcessMode::Always);
}

void SettlementNumberRoll::register_layout_type() {
    veltmar::register_layout_type("SettlementNumberRoll",
                                  [] { return std::make_unique<SettlementNumberRoll>(); });
}

// The type is registered before the layout that may name it is instanced. A failed load or a root
// of another type gives a bare roll instead of null.
std::unique_ptr<SettlementNumberRoll> SettlementNumberRoll::create() {
    register_layout_type();
    LayoutResult made = instance_layout(NUMBER_ROLL_SCENE_PATH);
    if (made.ok && made.root && dynamic_cast<SettlementNumberRoll*>(made.root.get())) {
        return std::unique_ptr<SettlementNumberRoll>(
            static_cast<SettlementNumberRoll*>(made.root.release()));
    }
    return std::make_unique<SettlementNumberRoll>();
}

// Digits can differ in width, so the text that configure fits the label to is built from the
// widest one. Ties keep the smaller digit, and a null label gives '0'.
char widest_digit(const Label* label) {
    if (!label) return '0';
    TextStyle style = label->text_style();
    char best = '0';
    float best_width = text_width("0", style);
    for (char d = '1'; d <= '9'; ++d) {
        float w = text_width(std::string(1, d), style);
        if (w > best_width) {
            best = d;
            best_width = w;
        }
    }
    return best;
}

// Without a label only the plan is kept, and start() then finishes at once. The label is fitted
// before its geometry is copied, so the roll and both copies share the fitted size.
void SettlementNumberRoll::configure(Label* label, int64_t from_value, int64_t to_value,
                                     double duration) {
    plan_ = number_roll_plan(from_value, to_value, duration);
    roll_duration = plan_.duration;
    elapsed = 0.0;
    source_ = label ? label->weak_ref<Label>() : WeakRef<Label>();
    if (!label) return;
    std::string sizing = number_roll_sizing_text(from_value, to_value, widest_digit(label));
    fit_label(label, label->text_style().size, sizing);
    set_position(label->get_position());
    set_size(label->get_size());
    mouse_filter = MouseFilter::Ignore;
    clip_contents = true;
    set_z_index(label->get_z_index() + 1);
    for (const char* name : {"OutgoingValue", "IncomingValue"}) {
        if (Node* old = get_node(name)) detach_and_free_deferred(old);
        auto copy_node = label->duplicate();
        auto* copy = dynamic_cast<Label*>(copy_node.get());
        if (!copy) continue;
        copy->set_name(name);
        copy->set_visible(true);
        copy->set_anchors_preset(LayoutPreset::TopLeft);
        copy->set_position({0, 0});
        copy->set_size(get_size());
        Label* added = static_cast<Label*>(add_child(std::move(copy_node)));
        (std::string(name) == "OutgoingValue" ? outgoing_ : incoming_) = added->weak_ref<Label>();
    }
    // The copies are already taken, so hiding the source does not hide them.
    label->set_text(std::to_string(from_value));
    label->hide();
    apply_frame(number_roll_frame(plan_, 0.0, get_size().y));
}

void SettlementNumberRoll::apply_frame(const NumberRollFrame& frame) {
    if (Label* out = outgoing_.get()) {
        out->set_text(std::to_string(frame.shown));
        out->set_position({0, frame.outgoing_y});
    }
    if (Label* in = incoming_.get()) {
        in->set_text(std::to_string(frame.next));
        in->set_position({0, frame.incoming_y});
    }
}

// Finishing here emits roll_finished inside start(), so listeners must be connected first.
void SettlementNumberRoll::start() {
    if (!source_.valid() || plan_.step_count <= 0) {
        finish();
        return;
    }
    elapsed = 0.0;
    running_ = true;
    set_process(true);
}

void SettlementNumberRoll::advance(double delta) {
    if (!running_) return;
    elapsed += delta;
    // roll_duration is read again on each step, so changing it mid-roll changes the pace; the
    // floor keeps the duration above zero.
    plan_.duration = std::max(0.0001, roll_duration);
    NumberRollFrame frame = number_roll_frame(plan_, elapsed, get_size().y);
    if (frame.finished) {
        finish();
        return;
    }
    apply_frame(frame);
}

void SettlementNumberRoll::finish_immediately() {
    finish();
}

// finished_ is set before the signal, so a listener that calls finish_immediately cannot cause a
// second one. The label already shows the target when listeners run. The roll then queues its own
// deletion, so callers must not keep a plain pointer to it.
void SettlementNumberRoll::finish() {
    if (finished_) return;
    finished_ = true;
    running_ = false;
    set_process(false);
    if (Label* label = source_.get()) {
        label->set_text(std::to_string(plan_.target));
        label->show();
    }
    roll_finished.emit();
    queue_free();
}

}  // namespace veltmar::ui
