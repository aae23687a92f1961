#pragma once

// Coroutines for game code: Task / Task<T> with co_await on the next frame or physics tick,
// seconds (scaled, real or on a custom speed), a timer, a tween's end, a signal, or any
// condition. Tasks are resumed only from the tree's frame hook on the main thread. A task
// bound to a node ends quietly (its frame destroyed, nothing resumed) once the node is freed;
// a CancelToken or a TaskFamily stops a group of tasks the same way.
//
// A lambda's captures live in the lambda, not in its task: pass what a task needs as
// parameters (they are copied into the frame) and hold nodes by WeakRef across waits.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace veltmar {

class SceneTree;
class TaskScheduler;

// A shared flag: every task started with the token ends once it is cancelled.
class CancelToken {
  public:
    CancelToken() : cancelled_(std::make_shared<bool>(false)) {}
    void cancel() { *cancelled_ = true; }
    bool is_cancelled() const { return *cancelled_; }

  private:
    std::shared_ptr<bool> cancelled_;
};

// A generation counter over cancel tokens: bump() ends every task of the current
// generation and starts a new one.
class TaskFamily {
  public:
    CancelToken token() const { return token_; }
    void bump() {
        token_.cancel();
        token_ = CancelToken();
        ++generation_;
    }
    uint64_t generation() const { return generation_; }

  private:
    CancelToken token_;
    uint64_t generation_ = 0;
};

// How a wait counts time and whether it runs while paused.
struct WaitClock {
    bool process_always = false;
    bool ignore_time_scale = false;
    // Multiplies the frame time (e.g. a battle's speed); unset means 1.
    std::function<double()> speed;
    // A frame or seconds wait resumes only in a frame in which time passes, so a sequence
    // keeps its timing through the frames of no time in which an automated run finishes a
    // budget's work. Work spread over frames that notes what it leaves
    // (platform::note_work_left) waits for any frame instead.
    bool any_frame = false;
};

namespace detail {

struct TaskContext {
    TaskScheduler* scheduler = nullptr;
    std::shared_ptr<LifeToken> owner;  // null when unbound
    std::optional<CancelToken> cancel;
    std::coroutine_handle<> root;
    bool finished = false;
    bool destroyed = false;

    bool cancelled() const {
        return destroyed || (owner && !owner->alive()) || (cancel && cancel->is_cancelled());
    }
};

struct PromiseBase {
    std::shared_ptr<TaskContext> ctx;
    std::coroutine_handle<> continuation;
};

void report_task_exception();

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        PromiseBase& p = h.promise();
        if (p.continuation) return p.continuation;
        if (p.ctx) p.ctx->finished = true;
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

template <class Promise>
class TaskBase {
  public:
    using handle_type = std::coroutine_handle<Promise>;
    TaskBase() = default;
    explicit TaskBase(handle_type h) : handle_(h) {}
    TaskBase(TaskBase&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    TaskBase& operator=(TaskBase&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;
    ~TaskBase() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return handle_ && handle_.done(); }
    // Gives the frame away (to the scheduler).
    handle_type release() { return std::exchange(handle_, {}); }

  protected:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    handle_type handle_;
};

}  // namespace detail

template <class T>
struct TaskPromise_;

namespace detail {
template <class T>
struct TaskAwaiter {
    std::coroutine_handle<TaskPromise_<T>> child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        child.promise().ctx = parent.promise().ctx;
        child.promise().continuation = parent;
        return child;
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            // A task that failed with an exception gives a default value.
            if (!child || !child.promise().value) return T{};
            return std::move(*child.promise().value);
        }
    }
};
}  // namespace detail

template <class T = void>
class [[nodiscard]] Task : public detail::TaskBase<TaskPromise_<T>> {
  public:
    using promise_type = TaskPromise_<T>;
    using Base = detail::TaskBase<TaskPromise_<T>>;
    using Base::Base;

    // Awaiting a task runs it inside the awaiting task (same owner and cancellation).
    detail::TaskAwaiter<T> operator co_await() && noexcept { return {this->handle_}; }
};

// Task<T>: awaited by another task (co_await gives the value) or spawned.
template <class T>
struct TaskPromise_ : detail::PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    detail::FinalAwaiter final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    void unhandled_exception() { detail::report_task_exception(); }
};

template <>
struct TaskPromise_<void> : detail::PromiseBase {
    Task<void> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    detail::FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { detail::report_task_exception(); }
};

template <class T>
Task<T> TaskPromise_<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise_<T>>::from_promise(*this));
}
inline Task<void> TaskPromise_<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise_<void>>::from_promise(*this));
}

// A spawned task seen from outside.
class TaskHandle {
  public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<detail::TaskContext> ctx) : ctx_(std::move(ctx)) {}
    // True while the task has neither finished nor been cancelled.
    bool is_running() const;
    // Ends the task at the next frame hook; it is never resumed again.
    void cancel();

  private:
    std::weak_ptr<detail::TaskContext> ctx_;
};

struct SpawnOptions {
    Node* owner = nullptr;  // the task ends when this node is freed, pauses with it
    std::optional<CancelToken> cancel;
};

// Runs and resumes tasks. The tree's frame hook owns one; tests may drive one by hand.
class TaskScheduler {
  public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts the task now; it runs until its first wait.
    template <class T>
    TaskHandle spawn(Task<T> task, SpawnOptions options = {}) {
        auto h = task.release();
        if (!h) return {};
        return start(std::coroutine_handle<>(h), h.promise(), std::move(options));
    }

    // One frame: frame and time waits advance; finished, cancelled and freed tasks go.
    void process(double scaled_delta, double unscaled_delta, bool tree_paused);
    void physics(double tick, bool tree_paused);
    // Drops cancelled tasks without resuming anything.
    void collect();

    size_t task_count() const;

    // ---- used by the awaitables
    enum class WaitKind { Frame, Physics, Seconds, Condition };
    struct Wait {
        std::shared_ptr<detail::TaskContext> ctx;
        std::coroutine_handle<> handle;
        WaitKind kind = WaitKind::Frame;
        double remaining = 0.0;
        WaitClock clock;
        std::function<bool()> ready;
    };
    void add_wait(Wait wait);

  private:
    TaskHandle start(std::coroutine_handle<> h, detail::PromiseBase& promise, SpawnOptions options);
    void resume(const std::shared_ptr<detail::TaskContext>& ctx, std::coroutine_handle<> h);
    void destroy_task(detail::TaskContext& ctx);
    bool runs_now(const Wait& w, bool tree_paused) const;

    std::vector<std::shared_ptr<detail::TaskContext>> tasks_;
    std::vector<Wait> frame_waits_;
    std::vector<Wait> physics_waits_;
};

// ---- awaitables

namespace detail {

template <class P>
TaskScheduler* scheduler_of(std::coroutine_handle<P> h) {
    auto& ctx = h.promise().ctx;
    return ctx ? ctx->scheduler : nullptr;
}

// Suspends until the scheduler finds the wait ready.
struct WaitAwaiter {
    TaskScheduler::WaitKind kind;
    double seconds = 0.0;
    WaitClock clock;
    std::function<bool()> ready;

    bool await_ready() const {
        if (kind == TaskScheduler::WaitKind::Condition) return ready && ready();
        return false;
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        TaskScheduler* s = scheduler_of(h);
        if (!s) return;  // never spawned: nothing will resume it
        TaskScheduler::Wait w;
        w.ctx = h.promise().ctx;
        w.handle = h;
        w.kind = kind;
        w.remaining = seconds;
        w.clock = std::move(clock);
        w.ready = std::move(ready);
        s->add_wait(std::move(w));
    }
    void await_resume() const {}
};

template <class... Args>
struct SignalWaitState {
    std::shared_ptr<LifeToken> token = std::make_shared<LifeToken>();
    bool fired = false;
    std::optional<std::tuple<std::decay_t<Args>...>> values;
    SignalWaitState() { token->object = this; }
};

}  // namespace detail

inline detail::WaitAwaiter next_frame(WaitClock clock = {}) {
    return {TaskScheduler::WaitKind::Frame, 0.0, std::move(clock), {}};
}
inline detail::WaitAwaiter next_physics_tick(WaitClock clock = {}) {
    return {TaskScheduler::WaitKind::Physics, 0.0, std::move(clock), {}};
}
// Seconds of game time (scaled and pausing), or as the clock says.
inline detail::WaitAwaiter wait_seconds(double seconds, WaitClock clock = {}) {
    return {TaskScheduler::WaitKind::Seconds, seconds, std::move(clock), {}};
}
// Until the condition holds (checked once a frame; at once if it already does). Covers a
// dialog closing, a future being ready, a flag.
inline detail::WaitAwaiter wait_until(std::function<bool()> condition, WaitClock clock = {}) {
    return {TaskScheduler::WaitKind::Condition, 0.0, std::move(clock), std::move(condition)};
}
// Until the node is freed (a dialog that frees itself on close); at once for null.
inline detail::WaitAwaiter wait_freed(Node* node) {
    WeakRef<Node> ref = node ? node->weak_ref() : WeakRef<Node>();
    return {TaskScheduler::WaitKind::Condition, 0.0, WaitClock{true, false, {}},
            [ref] { return !ref.valid(); }};
}
// Until the timer next fires.
detail::WaitAwaiter wait_timer(const TimerRef& timer);
// Until the tween finishes, is killed or loses its node; at once for a null tween.
detail::WaitAwaiter wait_tween(const TweenRef& tween);

namespace detail {
template <class... Args>
struct SignalAwaiter {
    Signal<Args...>* signal;
    std::shared_ptr<detail::SignalWaitState<Args...>> state;

    ~SignalAwaiter() {
        if (state) state->token->object = nullptr;  // the slot drops itself
    }
    bool await_ready() const { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        state = std::make_shared<detail::SignalWaitState<Args...>>();
        std::weak_ptr<detail::SignalWaitState<Args...>> weak = state;
        signal->connect_bound(
            state->token,
            [weak](Args... args) {
                if (auto s = weak.lock()) {
                    if (s->fired) return;
                    s->fired = true;
                    s->values.emplace(args...);
                }
            },
            true);
        TaskScheduler* sched = detail::scheduler_of(h);
        if (!sched) return;
        TaskScheduler::Wait w;
        w.ctx = h.promise().ctx;
        w.handle = h;
        w.kind = TaskScheduler::WaitKind::Condition;
        w.clock.process_always = true;  // an emission is never missed while paused
        w.ready = [weak] {
            auto s = weak.lock();
            return s && s->fired;
        };
        sched->add_wait(std::move(w));
    }
    auto await_resume() {
        if constexpr (sizeof...(Args) == 0) {
            return;
        } else if constexpr (sizeof...(Args) == 1) {
            return std::get<0>(std::move(*state->values));
        } else {
            return std::move(*state->values);
        }
    }
};
}  // namespace detail

// Until the signal is next emitted; gives its arguments (none, one, or a tuple). If the
// signal goes away first the task waits until it is cancelled.
template <class... Args>
detail::SignalAwaiter<Args...> wait_signal(Signal<Args...>& signal) {
    return {&signal, nullptr};
}

// Until a spawned task has finished or been cancelled.
inline detail::WaitAwaiter wait_task(TaskHandle task) {
    return {TaskScheduler::WaitKind::Condition, 0.0, WaitClock{true, false, {}},
            [task] { return !task.is_running(); }};
}

// The per-tree hook that runs timers, then tweens, then tasks each frame (and tasks' physics
// waits each physics tick). A service node made on first use.
class FrameScheduler : public Node {
  public:
    FrameScheduler();
    ~FrameScheduler() override;
    const char* class_name() const override { return "FrameScheduler"; }

    static FrameScheduler* of(SceneTree* tree);

    TimerList& timers() { return timers_; }
    TweenList& tweens() { return tweens_; }
    TaskScheduler& tasks() { return tasks_; }

  private:
    void attach(SceneTree* tree);
    TimerList timers_;
    TweenList tweens_;
    TaskScheduler tasks_;
};

// Starts a task run by the tree's hook, bound to `owner` (which must be in a tree). A task
// with no tree to run it is dropped unstarted and the handle is empty.
template <class T>
TaskHandle spawn(Node* owner, Task<T> task, std::optional<CancelToken> cancel = std::nullopt) {
    if (!owner || !owner->get_tree()) return {};
    return FrameScheduler::of(owner->get_tree())
        ->tasks()
        .spawn(std::move(task), SpawnOptions{owner, std::move(cancel)});
}
template <class T>
TaskHandle spawn(SceneTree* tree, Task<T> task, std::optional<CancelToken> cancel = std::nullopt) {
    if (!tree) return {};
    return FrameScheduler::of(tree)->tasks().spawn(std::move(task),
                                                   SpawnOptions{nullptr, std::move(cancel)});
}

}  // namespace veltmar
