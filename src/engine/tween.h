#pragma once

// Step-based tweens: a tween is a list of steps, each a group of tweeners run in parallel
// (property, method, interval, callback); a step ends when all its tweeners have. Tweens
// made with create_tween run from the tree's frame hook; tests may call step() by hand.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/math_types.h"
#include "engine/easing.h"
#include "engine/node.h"
#include "engine/signal.h"

namespace veltmar {

class SceneTree;

// What a property tweener interpolates.
using TweenValue = std::variant<float, Vector2, Color>;
TweenValue tween_lerp(const TweenValue& from, const TweenValue& to, float weight);
TweenValue tween_add(const TweenValue& a, const TweenValue& b);

// A property reached through a getter and setter. `life`, when set, ties the target to an
// object: once it is gone the tweener ends without touching it.
struct PropertyTarget {
    std::function<TweenValue()> get;
    std::function<void(const TweenValue&)> set;
    std::shared_ptr<LifeToken> life;

    bool valid() const { return get && set && (!life || life->alive()); }
};

// Named properties: on a Control "position", "position:x", "position:y", "size", "size:x",
// "size:y", "scale", "scale:x", "scale:y", "rotation", "rotation_degrees", "pivot_offset",
// "modulate", "modulate:a", "self_modulate", "self_modulate:a", "visible" (as 0/1); plus any
// float property a node registers. An invalid target when the name is unknown.
PropertyTarget property_target(Node* node, std::string_view name);
// Registers a named float property of a node (e.g. "progress", "map_offset"); it goes away
// with the node.
void register_float_property(Node* node, std::string name, std::function<float()> get,
                             std::function<void(float)> set);

// How a tween treats the tree's pause. Bound follows its node (or the tree when unbound).
enum class TweenPauseMode { Bound, Stop, Process };

class Tweener {
  public:
    virtual ~Tweener() = default;
    // Called when its step begins.
    virtual void start() { elapsed_ = 0.0; }
    // Advances by `delta`; leaves in `delta` the time not used. False once finished.
    virtual bool step(double& delta) = 0;

  protected:
    double elapsed_ = 0.0;
};

class PropertyTweener : public Tweener {
  public:
    PropertyTweener(PropertyTarget target, TweenValue final_value, double duration);

    PropertyTweener& from(TweenValue value);
    PropertyTweener& as_relative();
    PropertyTweener& set_trans(Transition t);
    PropertyTweener& set_ease(Ease e);
    PropertyTweener& set_custom_curve(EaseCurve curve);
    PropertyTweener& set_delay(double seconds);

    void start() override;
    bool step(double& delta) override;

  private:
    friend class Tween;
    PropertyTarget target_;
    TweenValue final_;
    TweenValue initial_;
    std::optional<TweenValue> from_;
    double duration_;
    double delay_ = 0.0;
    bool relative_ = false;
    Transition trans_ = Transition::Linear;
    Ease ease_ = Ease::InOut;
    EaseCurve curve_;
};

class MethodTweener : public Tweener {
  public:
    MethodTweener(std::function<void(const TweenValue&)> method, TweenValue from, TweenValue to,
                  double duration);
    MethodTweener& set_trans(Transition t);
    MethodTweener& set_ease(Ease e);
    MethodTweener& set_custom_curve(EaseCurve curve);
    MethodTweener& set_delay(double seconds);
    bool step(double& delta) override;

  private:
    friend class Tween;
    std::function<void(const TweenValue&)> method_;
    TweenValue from_, to_;
    double duration_;
    double delay_ = 0.0;
    Transition trans_ = Transition::Linear;
    Ease ease_ = Ease::InOut;
    EaseCurve curve_;
};

class IntervalTweener : public Tweener {
  public:
    explicit IntervalTweener(double duration) : duration_(duration) {}
    bool step(double& delta) override;

  private:
    double duration_;
};

class CallbackTweener : public Tweener {
  public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    CallbackTweener& set_delay(double seconds);
    void start() override;
    bool step(double& delta) override;

  private:
    std::function<void()> fn_;
    double delay_ = 0.0;
    bool fired_ = false;
};

class Tween;
using TweenRef = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
  public:
    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- building. Tweeners go into a new step unless parallel() precedes them or the
    // tween is set parallel; chain() then starts a new step again.
    PropertyTweener& tween_property(Node* node, std::string_view property, TweenValue final_value,
                                    double duration);
    PropertyTweener& tween_property(PropertyTarget target, TweenValue final_value, double duration);
    MethodTweener& tween_method(std::function<void(const TweenValue&)> method, TweenValue from,
                                TweenValue to, double duration);
    MethodTweener& tween_method(std::function<void(float)> method, float from, float to,
                                double duration);
    IntervalTweener& tween_interval(double duration);
    CallbackTweener& tween_callback(std::function<void()> fn);
    Tween& parallel();
    Tween& chain();

    // ---- settings
    Tween& set_parallel(bool parallel = true);
    // Passes to run; 0 repeats forever. A pass that takes no time ends an endless tween.
    Tween& set_loops(int loops = 0);
    Tween& set_speed_scale(double scale);
    double speed_scale() const { return speed_scale_; }
    // Defaults for tweeners added afterwards.
    Tween& set_trans(Transition t);
    Tween& set_ease(Ease e);
    Tween& set_pause_mode(TweenPauseMode mode);
    Tween& set_ignore_time_scale(bool ignore = true);
    bool ignores_time_scale() const { return ignore_time_scale_; }
    // Ties the tween to a node: it waits while the node is outside the tree and dies with
    // it.
    Tween& bind_node(Node* node);

    // ---- control
    // Advances by `delta` seconds (before the speed scale). False once no longer running.
    bool step(double delta);
    void pause() { running_ = false; }
    void play();
    // Back to the first step, paused.
    void stop();
    // Ends at once without finishing: no further steps or signals.
    void kill();
    bool is_running() const { return running_ && !dead_; }
    // False once finished or killed (or its node is gone).
    bool is_valid() const;
    bool is_finished() const { return finished_; }
    // Whether a step has begun it (its first tweeners started).
    bool has_started() const { return started_; }
    double total_elapsed_time() const { return total_time_; }
    int loops_left() const;
    size_t step_count() const { return steps_.size(); }

    // Whether the tween should advance this frame given the tree's pause.
    bool can_process(bool tree_paused) const;

    Signal<> finished;
    Signal<int> step_finished;
    Signal<int> loop_finished;

  private:
    template <class T>
    T& append(std::unique_ptr<T> tweener);
    void start_step();

    std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
    int current_step_ = 0;
    int loops_ = 1;
    int loops_done_ = 0;
    double speed_scale_ = 1.0;
    double total_time_ = 0.0;
    Transition default_trans_ = Transition::Linear;
    Ease default_ease_ = Ease::InOut;
    TweenPauseMode pause_mode_ = TweenPauseMode::Bound;
    bool ignore_time_scale_ = false;
    bool parallel_ = false;
    bool parallel_next_ = false;
    bool running_ = true;
    bool started_ = false;
    bool dead_ = false;
    bool finished_ = false;
    bool bound_ = false;
    WeakRef<Node> bound_node_;
};

// A tween run by the tree's frame hook, bound to `node`; for a node not yet in a tree it
// starts once the node enters one. Null only for a null node or tree.
TweenRef create_tween(Node* node);
TweenRef create_tween(SceneTree* tree);

// Tweens stepped together (the frame hook keeps one per tree).
class TweenList {
  public:
    void add(TweenRef tween);
    // Advances each live tween; drops finished and killed ones. A tween not yet begun waits
    // for a frame in which time passes.
    void process(double scaled_delta, double unscaled_delta, bool tree_paused);
    size_t size() const { return tweens_.size(); }
    void clear() { tweens_.clear(); }

  private:
    std::vector<TweenRef> tweens_;
};

}  // namespace veltmar
