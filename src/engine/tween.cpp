/*
 * Animates values over time by running steps of parallel tweeners, carrying the time one step
 * leaves unused into the next within the same frame. Property names are resolved to getter and
 * setter pairs, first from a per-node registry and then from the built-in Control names. Building
 * calls only queue tweeners; start values are read when a step begins, and each tweener reports
 * through its delta argument how much time it did not need. TweenList steps the tweens of a tree
 * once per process() call and then drops those that are finished, killed or orphaned.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/control.h"
#include "engine/coroutine.h"
#include "engine/scene_tree.h"

namespace veltmar {

namespace {

// A value of another type reads as 0, so a float setter given a Vector2 or Color writes 0 rather
// than skipping the write.
float as_float(const TweenValue& v) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    return 0.0f;
}

struct FloatProperty {
    std::function<float()> get;
    std::function<void(float)> set;
};

// Registered properties by node id; an entry goes when its node is freed.
std::unordered_map<ObjectId, std::map<std::string, FloatProperty, std::less<>>>& tween_registry() {
    static std::unordered_map<ObjectId, std::map<std::string, FloatProperty, std::less<>>> r;
    return r;
}

template <class G, class S>
PropertyTarget make_target(Node* node, G get, S set) {
    // The closures passed in hold a raw node pointer. The life token is what lets
    // PropertyTarget::valid() stop their use once the node is gone, so check valid() before
    // calling get or set.
    return PropertyTarget{std::move(get), std::move(set), node->life_token()};
}

PropertyTarget control_target(Control* c, std::string_view name) {
    // The three helpers differ in how they treat a value of the wrong type: vec and col ignore it,
    // while flt goes through as_float.
    auto vec = [&](auto get, auto set) {
        return make_target(
            c, [c, get] { return TweenValue(get(c)); },
            [c, set](const TweenValue& v) {
                if (auto* p = std::get_if<Vector2>(&v)) set(c, *p);
            });
    };
    auto flt = [&](auto get, auto set) {
        return make_target(
            c, [c, get] { return TweenValue(get(c)); },
            [c, set](const TweenValue& v) { set(c, as_float(v)); });
    };
    auto col = [&](auto get, auto set) {
        return make_target(
            c, [c, get] { return TweenValue(get(c)); },
            [c, set](const TweenValue& v) {
                if (auto* p = std::get_if<Color>(&v)) set(c, *p);
            });
    };
    if (name == "position")
        return vec([](Control* n) { return n->get_position(); },
                   [](Control* n, Vector2 v) { n->set_position(v); });
    if (name == "position:x")
        return flt([](Control* n) { return n->get_position().x; },
                   [](Control* n, float v) {
                       // The other axis is read afresh on each write, so tweens of position:x and
                       // position:y can run side by side without undoing each other. The size and
                       // scale components work the same way.
                       n->set_position({v, n->get_position().y});
                   });
    if (name == "position:y")
        return flt([](Control* n) { return n->get_position().y; },
                   [](Control* n, float v) {
                       n->set_position({n->get_position().x, v});
                   });
    if (name == "size")
        return vec([](Control* n) { return n->get_size(); },
                   [](Control* n, Vector2 v) { n->set_size(v); });
    if (name == "size:x")
        return flt([](Control* n) { return n->get_size().x; },
                   [](Control* n, float v) {
                       n->set_size({v, n->get_size().y});
                   });
    if (name == "size:y")
        return flt([](Control* n) { return n->get_size().y; },
                   [](Control* n, float v) {
                       n->set_size({n->get_size().x, v});
                   });
    if (name == "scale")
        return vec([](Control* n) { return n->get_scale(); },
                   [](Control* n, Vector2 v) { n->set_scale(v); });
    if (name == "scale:x")
        return flt([](Control* n) { return n->get_scale().x; },
                   [](Control* n, float v) {
                       n->set_scale({v, n->get_scale().y});
                   });
    if (name == "scale:y")
        return flt([](Control* n) { return n->get_scale().y; },
                   [](Control* n, float v) {
                       n->set_scale({n->get_scale().x, v});
                   });
    if (name == "rotation")
        return flt([](Control* n) { return n->get_rotation(); },
                   [](Control* n, float v) { n->set_rotation(v); });
    if (name == "rotation_degrees")
        return flt([](Control* n) { return n->get_rotation() * 180.0f / 3.14159265358979f; },
                   [](Control* n, float v) { n->set_rotation_degrees(v); });
    if (name == "pivot_offset")
        return vec([](Control* n) { return n->pivot_offset; },
                   [](Control* n, Vector2 v) { n->pivot_offset = v; });
    if (name == "modulate")
        return col([](Control* n) { return n->modulate; },
                   [](Control* n, Color v) { n->modulate = v; });
    if (name == "modulate:a")
        return flt([](Control* n) { return n->modulate.a; },
                   [](Control* n, float v) { n->modulate.a = v; });
    if (name == "self_modulate")
        return col([](Control* n) { return n->self_modulate; },
                   [](Control* n, Color v) { n->self_modulate = v; });
    if (name == "self_modulate:a")
        return flt([](Control* n) { return n->self_modulate.a; },
                   [](Control* n, float v) { n->self_modulate.a = v; });
    // A switch at the halfway mark: a linear tween from 0 to 1 over 2 seconds shows the control
    // from second 1 on.
    if (name == "visible")
        return flt([](Control* n) { return n->is_visible() ? 1.0f : 0.0f; },
                   [](Control* n, float v) { n->set_visible(v >= 0.5f); });
    // An unknown name gives a target with empty functions, which valid() rejects; a tweener built
    // on it ends on its first step without using any time.
    return {};
}

}  // namespace

TweenValue tween_lerp(const TweenValue& from, const TweenValue& to, float w) {
    // Mixed types cannot be blended, so the result jumps straight to the end value whatever the
    // weight.
    if (from.index() != to.index()) return to;
    // The weight is not clamped here, so a curve may overshoot: from 10 to 20, a weight of 0.25
    // gives 12.5 and 1.1 gives 21.
    if (auto* f = std::get_if<float>(&from)) return *f + (std::get<float>(to) - *f) * w;
    if (auto* v = std::get_if<Vector2>(&from)) return v->lerp(std::get<Vector2>(to), w);
    return std::get<Color>(from).lerp(std::get<Color>(to), w);
}

TweenValue tween_add(const TweenValue& a, const TweenValue& b) {
    // With mixed types the offset itself becomes the result, which turns a relative goal into an
    // absolute one.
    if (a.index() != b.index()) return b;
    if (auto* f = std::get_if<float>(&a)) return *f + std::get<float>(b);
    if (auto* v = std::get_if<Vector2>(&a)) return *v + std::get<Vector2>(b);
    const Color& x = std::get<Color>(a);
    const Color& y = std::get<Color>(b);
    return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}

void register_float_property(Node* node, std::string name, std::function<float()> get,
                             std::function<void(float)> set) {
    if (!node || !get || !set) return;
    auto& props = tween_registry()[node->get_instance_id()];
    // An empty map means this is the node's first property, so the clean-up on freed is connected
    // once per node however many names follow. Registering a name again replaces its functions.
    if (props.empty()) {
        node->freed.connect([](ObjectId id) { tween_registry().erase(id); });
    }
    props[std::move(name)] = FloatProperty{std::move(get), std::move(set)};
}

PropertyTarget property_target(Node* node, std::string_view name) {
    if (!node) return {};
    // The registry is searched before the built-in names, so a node that registers "size"
    // overrides the Control property of that name.
    auto it = tween_registry().find(node->get_instance_id());
    if (it != tween_registry().end()) {
        auto p = it->second.find(name);
        if (p != it->second.end()) {
            ObjectId id = node->get_instance_id();
            // The closures outlive this call and the name is only a view, so they need their own
            // copy of the text.
            std::string key(name);
            // Look the property up on each use: the node may re-register it.
            auto lookup = [id, key]() -> FloatProperty* {
                auto n = tween_registry().find(id);
                if (n == tween_registry().end()) return nullptr;
                auto q = n->second.find(key);
                return q == n->second.end() ? nullptr : &q->second;
            };
            return make_target(
                node,
                [lookup] {
                    FloatProperty* fp = lookup();
                    // If the entry has vanished, reading gives 0 and the setter below does
                    // nothing.
                    return TweenValue(fp ? fp->get() : 0.0f);
                },
                [lookup](const TweenValue& v) {
                    if (FloatProperty* fp = lookup()) fp->set(as_float(v));
                });
        }
    }
    if (auto* c = dynamic_cast<Control*>(node)) return control_target(c, name);
    return {};
}

// ---- tweeners

PropertyTweener::PropertyTweener(PropertyTarget target, TweenValue final_value, double duration)
    : target_(std::move(target)),
      final_(final_value),
      initial_(final_value),
      duration_(std::max(0.0, duration)) {}

PropertyTweener& PropertyTweener::from(TweenValue value) {
    from_ = value;
    return *this;
}
PropertyTweener& PropertyTweener::as_relative() {
    relative_ = true;
    return *this;
}
PropertyTweener& PropertyTweener::set_trans(Transition t) {
    trans_ = t;
    return *this;
}
PropertyTweener& PropertyTweener::set_ease(Ease e) {
    ease_ = e;
    return *this;
}
PropertyTweener& PropertyTweener::set_custom_curve(EaseCurve curve) {
    curve_ = std::move(curve);
    return *this;
}
PropertyTweener& PropertyTweener::set_delay(double seconds) {
    delay_ = std::max(0.0, seconds);
    return *this;
}

void PropertyTweener::start() {
    Tweener::start();
    if (!target_.valid()) return;
    // The start value is read when the step begins, not when the tween is built, so a later step
    // picks up where an earlier one left the property. It is read again on each pass: without
    // from(), a relative move of 10 starting at 0 ends at 30 after three loops.
    initial_ = from_ ? *from_ : target_.get();
}

bool PropertyTweener::step(double& delta) {
    if (!target_.valid()) return false;  // the object went: end quietly, time unused
    elapsed_ += delta;
    // During the delay the property is not written at all, so other code may still move it; the
    // start value was nevertheless taken before the delay.
    if (elapsed_ < delay_) {
        delta = 0.0;
        return true;
    }
    TweenValue goal = relative_ ? tween_add(initial_, final_) : final_;
    double t = elapsed_ - delay_;
    // With a delay of 0.5 and a duration of 1, an elapsed time of 1.75 gives t = 1.25: the goal is
    // set and 0.25 seconds are handed back. A duration of 0 always ends here, which keeps the
    // division below from dividing by zero.
    if (t >= duration_) {
        // The goal is written directly, not through the curve, so the property lands on it exactly
        // even if a custom curve does not end at 1.
        target_.set(goal);
        delta = t - duration_;
        return false;
    }
    float x = static_cast<float>(t / duration_);
    float w = curve_ ? curve_(x) : ease_value(trans_, ease_, x);
    target_.set(tween_lerp(initial_, goal, w));
    delta = 0.0;
    return true;
}

MethodTweener::MethodTweener(std::function<void(const TweenValue&)> method, TweenValue from,
                             TweenValue to, double duration)
    : method_(std::move(method)), from_(from), to_(to), duration_(std::max(0.0, duration)) {}

MethodTweener& MethodTweener::set_trans(Transition t) {
    trans_ = t;
    return *this;
}
MethodTweener& MethodTweener::set_ease(Ease e) {
    ease_ = e;
    return *this;
}
MethodTweener& MethodTweener::set_custom_curve(EaseCurve curve) {
    curve_ = std::move(curve);
    return *this;
}
MethodTweener& MethodTweener::set_delay(double seconds) {
    delay_ = std::max(0.0, seconds);
    return *this;
}

// Timing follows PropertyTweener::step, but both end points are fixed when the tweener is built,
// so every pass covers the same range. The method is not called during the delay, and the end
// value is passed exactly, without the curve.
bool MethodTweener::step(double& delta) {
    elapsed_ += delta;
    if (elapsed_ < delay_) {
        delta = 0.0;
        return true;
    }
    double t = elapsed_ - delay_;
    if (t >= duration_) {
        if (method_) method_(to_);
        delta = t - duration_;
        return false;
    }
    float x = static_cast<float>(t / duration_);
    float w = curve_ ? curve_(x) : ease_value(trans_, ease_, x);
    if (method_) method_(tween_lerp(from_, to_, w));
    delta = 0.0;
    return true;
}

bool IntervalTweener::step(double& delta) {
    elapsed_ += delta;
    if (elapsed_ < duration_) {
        delta = 0.0;
        return true;
    }
    // An interval of 0.3 stepped by 0.5 hands back 0.2 for the next step.
    delta = elapsed_ - duration_;
    return false;
}

CallbackTweener& CallbackTweener::set_delay(double seconds) {
    delay_ = std::max(0.0, seconds);
    return *this;
}

void CallbackTweener::start() {
    Tweener::start();
    // Cleared at each start so that a looping tween calls the function once per pass.
    fired_ = false;
}

bool CallbackTweener::step(double& delta) {
    // The step goes on while its other tweeners are unfinished, so this one can be stepped again
    // after firing. It then leaves the time untouched and does not call the function twice.
    if (fired_) return false;
    elapsed_ += delta;
    if (elapsed_ < delay_) {
        delta = 0.0;
        return true;
    }
    delta = elapsed_ - delay_;
    fired_ = true;
    if (fn_) fn_();
    return false;
}

// ---- tween

template <class T>
T& Tween::append(std::unique_ptr<T> tweener) {
    T& ref = *tweener;
    // The first tweener has nothing to join and opens a step even after parallel(). The request
    // from parallel() lasts for one tweener: adding A, then parallel() and B, then C gives the
    // steps [A, B] and [C].
    bool join = (parallel_ || parallel_next_) && !steps_.empty();
    parallel_next_ = false;
    if (!join) steps_.emplace_back();
    steps_.back().push_back(std::move(tweener));
    // A tweener added to the running step joins it now.
    if (started_ && static_cast<int>(steps_.size()) - 1 == current_step_) ref.start();
    return ref;
}

PropertyTweener& Tween::tween_property(Node* node, std::string_view property,
                                       TweenValue final_value, double duration) {
    // The name is resolved now, so a property has to be registered before it is tweened.
    return tween_property(property_target(node, property), final_value, duration);
}

PropertyTweener& Tween::tween_property(PropertyTarget target, TweenValue final_value,
                                       double duration) {
    auto t = std::make_unique<PropertyTweener>(std::move(target), final_value, duration);
    // The defaults are copied in, so a later set_trans() or set_ease() on the tween leaves this
    // tweener as it is, while calls on the returned reference still change it.
    t->trans_ = default_trans_;
    t->ease_ = default_ease_;
    return append(std::move(t));
}

MethodTweener& Tween::tween_method(std::function<void(const TweenValue&)> method, TweenValue from,
                                   TweenValue to, double duration) {
    auto t = std::make_unique<MethodTweener>(std::move(method), from, to, duration);
    t->trans_ = default_trans_;
    t->ease_ = default_ease_;
    return append(std::move(t));
}

MethodTweener& Tween::tween_method(std::function<void(float)> method, float from, float to,
                                   double duration) {
    return tween_method(
        [m = std::move(method)](const TweenValue& v) {
            if (m) m(as_float(v));
        },
        TweenValue(from), TweenValue(to), duration);
}

IntervalTweener& Tween::tween_interval(double duration) {
    return append(std::make_unique<IntervalTweener>(std::max(0.0, duration)));
}

CallbackTweener& Tween::tween_callback(std::function<void()> fn) {
    return append(std::make_unique<CallbackTweener>(std::move(fn)));
}

Tween& Tween::parallel() {
    parallel_next_ = true;
    return *this;
}
Tween& Tween::chain() {
    parallel_next_ = false;
    // Also ends a lasting set_parallel(), not just a pending parallel().
    parallel_ = false;
    return *this;
}
Tween& Tween::set_parallel(bool parallel) {
    parallel_ = parallel;
    return *this;
}
Tween& Tween::set_loops(int loops) {
    // Negative counts become 0, which means endless.
    loops_ = std::max(0, loops);
    return *this;
}
Tween& Tween::set_speed_scale(double scale) {
    // A scale of 0 freezes timed tweeners in place; NaN or infinity falls back to normal speed.
    speed_scale_ = std::isfinite(scale) ? std::max(0.0, scale) : 1.0;
    return *this;
}
Tween& Tween::set_trans(Transition t) {
    default_trans_ = t;
    return *this;
}
Tween& Tween::set_ease(Ease e) {
    default_ease_ = e;
    return *this;
}
Tween& Tween::set_pause_mode(TweenPauseMode mode) {
    pause_mode_ = mode;
    return *this;
}
Tween& Tween::set_ignore_time_scale(bool ignore) {
    ignore_time_scale_ = ignore;
    return *this;
}
Tween& Tween::bind_node(Node* node) {
    // Kept apart from the weak reference, because an empty reference alone cannot tell a tween
    // that was never bound from one whose node is gone.
    bound_ = node != nullptr;
    bound_node_ = node ? node->weak_ref() : WeakRef<Node>();
    return *this;
}

void Tween::play() {
    // A finished or killed tween cannot be revived.
    if (!dead_) running_ = true;
}

void Tween::stop() {
    running_ = false;
    // The steps are kept. After play(), the next step() begins the first step again, so start
    // values are read anew.
    started_ = false;
    current_step_ = 0;
    loops_done_ = 0;
    total_time_ = 0.0;
}

void Tween::kill() {
    // finished_ stays as it was, which lets is_finished() tell a killed tween from a completed
    // one.
    dead_ = true;
    running_ = false;
}

bool Tween::is_valid() const {
    return !dead_ && !(bound_ && !bound_node_.valid());
}

int Tween::loops_left() const {
    // Endless tweens report -1.
    return loops_ == 0 ? -1 : std::max(0, loops_ - loops_done_);
}

bool Tween::can_process(bool tree_paused) const {
    if (!is_valid()) return false;
    Node* node = bound_node_.get();
    // is_valid() has just ruled out a bound tween whose node is gone, so the node can be used here
    // without a null check. Being outside the tree holds the tween back in every pause mode, even
    // Process.
    if (bound_ && !node->is_inside_tree()) return false;
    switch (pause_mode_) {
        case TweenPauseMode::Process:
            return true;
        case TweenPauseMode::Stop:
            return !tree_paused;
        case TweenPauseMode::Bound:
            return node ? node->can_process() : !tree_paused;
    }
    return true;
}

void Tween::start_step() {
    if (current_step_ < 0 || current_step_ >= static_cast<int>(steps_.size())) return;
    for (size_t i = 0; i < steps_[current_step_].size(); ++i) steps_[current_step_][i]->start();
}

bool Tween::step(double delta) {
    if (!is_valid()) {
        // Reached when the bound node was freed as well; marking the tween dead makes that
        // permanent.
        dead_ = true;
        return false;
    }
    if (!running_) return false;
    if (steps_.empty()) {
        // Nothing to run: ends as if finished so awaiting code moves on.
        dead_ = true;
        finished_ = true;
        finished.emit();
        return false;
    }
    // A bad delta counts as no time instead of stopping the tween, so steps that need no time can
    // still run.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    // The first step begins here rather than at creation, so settings made after building still
    // apply and start values are those of the first frame.
    if (!started_) {
        started_ = true;
        current_step_ = 0;
        start_step();
    }
    // Time is spent step by step: with steps of 0.3 and 0.5 and a delta of 0.4, the first ends
    // with 0.1 over, and the second starts and advances by 0.1 in the same call.
    double rem = delta * speed_scale_;
    total_time_ += rem;
    double pass_time = 0.0;
    bool fresh_step = true;  // a just started step runs even with no time left
    while (running_ && !dead_ && (rem > 0.0 || fresh_step)) {
        fresh_step = false;
        bool active = false;
        double left = rem;
        // Indexed access, because a callback may add a tweener to the running step and so
        // reallocate the vector.
        for (size_t i = 0; i < steps_[current_step_].size(); ++i) {
            // Parallel tweeners each get the full remaining time in their own copy. The smallest
            // leftover counts, so the slowest decides: tweeners of 0.2 and 0.5 stepped by 0.6
            // leave 0.4 and 0.1, and 0.1 goes on.
            double d = rem;
            if (steps_[current_step_][i]->step(d)) active = true;
            left = std::min(left, d);
            // A callback or setter may have killed the tween, in which case neither the remaining
            // tweeners nor any signal may run.
            if (dead_) return false;
        }
        // One unfinished tweener holds the whole step, so what the others left over is spent
        // waiting for it.
        if (active) left = 0.0;
        pass_time += rem - left;
        rem = left;
        if (active) break;
        int done_step = current_step_;
        step_finished.emit(done_step);
        if (dead_) return false;
        ++current_step_;
        if (current_step_ >= static_cast<int>(steps_.size())) {
            ++loops_done_;
            if (loops_ > 0 && loops_done_ >= loops_) {
                // The flags are set before the signal, so handlers already see the tween as
                // finished.
                running_ = false;
                dead_ = true;
                finished_ = true;
                finished.emit();
                return false;
            }
            // Emitted between passes only: with three loops, handlers get 1 and 2, and the last
            // pass emits finished instead.
            loop_finished.emit(loops_done_);
            if (dead_) return false;
            current_step_ = 0;
            // Leftover time flows into the next pass. A pass without any time ends the call for
            // counted loops too, so three passes of a single undelayed callback take three calls.
            start_step();
            // An endless pass that takes no time runs once per frame, never spins.
            if (pass_time <= 0.0) break;
            pass_time = 0.0;
        } else {
            start_step();
        }
        fresh_step = true;
    }
    return running_ && !dead_;
}

// ---- lists

void TweenList::add(TweenRef tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

void TweenList::process(double scaled_delta, double unscaled_delta, bool tree_paused) {
    // Tweens made while stepping start next frame.
    std::vector<TweenRef> current = tweens_;
    for (auto& t : current) {
        // A tween held back here stays in the list and resumes later, since removal below looks
        // only at is_valid(). Paused ones are kept for the same reason.
        if (!t->can_process(tree_paused)) continue;
        // Begun in a frame of no time (an automated run's, finishing a budget's work) a tween
        // would fire its first callbacks and take its start values there, and how many such
        // frames follow its making depends on the machine.
        if (unscaled_delta <= 0.0 && !t->has_started()) continue;
        t->step(t->ignores_time_scale() ? unscaled_delta : scaled_delta);
    }
    // Runs after stepping, so a tween that finishes or is killed in this call leaves the list in
    // the same call.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                 [](const TweenRef& t) { return !t->is_valid(); }),
                  tweens_.end());
}

TweenRef create_tween(Node* node) {
    if (!node) return nullptr;
    auto tween = std::make_shared<Tween>();
    tween->bind_node(node);
    if (SceneTree* tree = node->get_tree()) {
        FrameScheduler::of(tree)->tweens().add(tween);
    } else {
        // Built before the node joined a tree: the hook takes it when the node enters one.
        WeakRef<Node> ref = node->weak_ref();
        // The closure owns a reference, so the tween survives until the node enters a tree even if
        // the caller drops it. One killed in the meantime is not added.
        node->tree_entered.connect_once([tween, ref] {
            Node* n = ref.get();
            if (n && n->get_tree() && tween->is_valid())
                FrameScheduler::of(n->get_tree())->tweens().add(tween);
        });
    }
    return tween;
}

TweenRef create_tween(SceneTree* tree) {
    if (!tree) return nullptr;
    auto tween = std::make_shared<Tween>();
    // Without a node the tween follows the tree's pause by default, and the list's reference keeps
    // it alive until it finishes or is killed.
    FrameScheduler::of(tree)->tweens().add(tween);
    return tween;
}

}  // namespace veltmar
