/*
 * Drives suspended coroutines from the tree's frame and physics signals. A started task runs at
 * once until a wait suspends it and puts its handle into the frame or the physics list; process()
 * or physics() later takes that list, resumes the waits that are ready and keeps the others. A
 * task, its waits and its handles share one context, which records finishing and cancelling.
 * Cancelling only sets a flag there; the coroutine frame goes when a later pass or collect() meets
 * the flag.
 */
#include "engine/coroutine.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/scene_tree.h"

namespace veltmar {

namespace detail {

// Must be called while an exception is being handled: the bare throw rethrows the current one to
// learn its type, and with none it would terminate the program.
void report_task_exception() {
    // Exceptions end the task quietly; they never cross into the frame hook.
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "warning: task ended by exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "warning: task ended by an unknown exception\n");
    }
}

}  // namespace detail

bool TaskHandle::is_running() const {
    auto ctx = ctx_.lock();
    return ctx && !ctx->finished && !ctx->cancelled();
}

void TaskHandle::cancel() {
    if (auto ctx = ctx_.lock()) {
        // A task started without a token gets its own here. A token given at spawn shares its flag
        // with all its copies, so cancelling through it reaches every task that holds one.
        if (!ctx->cancel) ctx->cancel = CancelToken();
        ctx->cancel->cancel();
    }
}

TaskScheduler::~TaskScheduler() {
    frame_waits_.clear();
    physics_waits_.clear();
    std::vector<std::shared_ptr<detail::TaskContext>> tasks;
    tasks.swap(tasks_);
    for (auto& ctx : tasks) destroy_task(*ctx);
}

TaskHandle TaskScheduler::start(std::coroutine_handle<> h, detail::PromiseBase& promise,
                                SpawnOptions options) {
    auto ctx = std::make_shared<detail::TaskContext>();
    ctx->scheduler = this;
    ctx->root = h;
    if (options.owner) ctx->owner = options.owner->life_token();
    ctx->cancel = std::move(options.cancel);
    // Awaited child tasks copy this context from their parent's promise, so a wait made at any
    // depth leads back to the same root and flags.
    promise.ctx = ctx;
    tasks_.push_back(ctx);
    if (ctx->cancelled()) {
        destroy_task(*ctx);
    } else {
        resume(ctx, h);
    }
    return TaskHandle(ctx);
}

// The caller must hold a shared_ptr to the context: destroying the frame also destroys the
// promise's reference, and root is still written afterwards.
void TaskScheduler::destroy_task(detail::TaskContext& ctx) {
    if (ctx.destroyed) return;
    // Set before the frame is destroyed, so that destructors of its locals that lead back here
    // return early instead of destroying it twice.
    ctx.destroyed = true;
    // Destroying the root frame destroys the tasks it awaits, whose frames it holds.
    if (ctx.root) ctx.root.destroy();
    ctx.root = {};
}

void TaskScheduler::resume(const std::shared_ptr<detail::TaskContext>& ctx,
                           std::coroutine_handle<> h) {
    if (ctx->cancelled() || ctx->finished) return;
    // The handle may be that of a nested child. When the child ends, its final awaiter passes
    // control to the parent within this same call, and only the root's end sets finished.
    h.resume();
    if (ctx->finished) destroy_task(*ctx);
}

void TaskScheduler::add_wait(Wait wait) {
    if (!wait.ctx || wait.ctx->scheduler != this) return;
    if (wait.kind == WaitKind::Physics)
        physics_waits_.push_back(std::move(wait));
    else
        frame_waits_.push_back(std::move(wait));
}

// For a bound task the owner's can_process() decides and tree_paused is not consulted. An owner
// outside the tree holds the wait back without ending it, and no time is counted meanwhile.
bool TaskScheduler::runs_now(const Wait& w, bool tree_paused) const {
    if (w.clock.process_always) return true;
    if (w.ctx->owner) {
        Node* owner = static_cast<Node*>(w.ctx->owner->object);
        return owner && owner->is_inside_tree() && owner->can_process();
    }
    return !tree_paused;
}

void TaskScheduler::process(double scaled_delta, double unscaled_delta, bool tree_paused) {
    // Waits added while resuming belong to the next frame.
    std::vector<Wait> waits;
    waits.swap(frame_waits_);
    std::vector<Wait> kept;
    kept.reserve(waits.size());
    for (auto& w : waits) {
        // Checked for each wait in turn, because a task resumed earlier in this pass may have
        // cancelled this one.
        if (w.ctx->cancelled() || w.ctx->finished) {
            destroy_task(*w.ctx);
            continue;
        }
        if (!runs_now(w, tree_paused)) {
            kept.push_back(std::move(w));
            continue;
        }
        // Tests the unscaled time, so with a time scale of zero a frame wait still resumes while a
        // scaled seconds wait stands still.
        if ((w.kind == WaitKind::Frame || w.kind == WaitKind::Seconds) && unscaled_delta <= 0.0 &&
            !w.clock.any_frame) {
            kept.push_back(std::move(w));
            continue;
        }
        bool ready = false;
        switch (w.kind) {
            case WaitKind::Frame:
            case WaitKind::Physics:
                ready = true;
                break;
            case WaitKind::Seconds: {
                double dt = w.clock.ignore_time_scale ? unscaled_delta : scaled_delta;
                // With speed 2 and frames of 0.25, a wait of 1.0 goes to 0.5, then 0.0, and ends
                // on the second frame. A negative speed counts as zero, so a wait never grows.
                if (w.clock.speed) dt *= std::max(0.0, w.clock.speed());
                w.remaining -= dt;
                // Ten frames of 0.1 taken from 1.0 leave about 1e-16 rather than zero, which would
                // cost an extra frame. Overshoot is not carried into the next wait.
                ready = w.remaining <= 1e-9;  // tolerate summed frame times
                break;
            }
            case WaitKind::Condition:
                ready = !w.ready || w.ready();
                break;
        }
        if (ready) {
            resume(w.ctx, w.handle);
        } else {
            kept.push_back(std::move(w));
        }
    }
    // add_wait() filled frame_waits_ while tasks were resuming; those waits go behind the older
    // ones, which keeps the resume order stable.
    kept.insert(kept.end(), std::make_move_iterator(frame_waits_.begin()),
                std::make_move_iterator(frame_waits_.end()));
    frame_waits_.swap(kept);
    collect();
}

// The tick length is unused: a physics wait ends on the first tick on which its task may run.
void TaskScheduler::physics(double /*tick*/, bool tree_paused) {
    std::vector<Wait> waits;
    waits.swap(physics_waits_);
    std::vector<Wait> kept;
    for (auto& w : waits) {
        if (w.ctx->cancelled() || w.ctx->finished) {
            destroy_task(*w.ctx);
            continue;
        }
        if (!runs_now(w, tree_paused)) {
            kept.push_back(std::move(w));
            continue;
        }
        resume(w.ctx, w.handle);
    }
    kept.insert(kept.end(), std::make_move_iterator(physics_waits_.begin()),
                std::make_move_iterator(physics_waits_.end()));
    physics_waits_.swap(kept);
}

void TaskScheduler::collect() {
    auto drop = [this](std::vector<Wait>& waits) {
        waits.erase(std::remove_if(waits.begin(), waits.end(),
                                   [this](Wait& w) {
                                       if (!w.ctx->cancelled()) return false;
                                       destroy_task(*w.ctx);
                                       return true;
                                   }),
                    waits.end());
    };
    drop(frame_waits_);
    drop(physics_waits_);
    // Also reaches cancelled tasks that have no entry in either wait list, and drops contexts
    // already destroyed during resuming.
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [this](const std::shared_ptr<detail::TaskContext>& ctx) {
                                    if (ctx->finished || ctx->cancelled()) destroy_task(*ctx);
                                    return ctx->destroyed;
                                }),
                 tasks_.end());
}

size_t TaskScheduler::task_count() const {
    size_t n = 0;
    for (auto& ctx : tasks_)
        if (!ctx->destroyed) ++n;
    return n;
}

detail::WaitAwaiter wait_timer(const TimerRef& timer) {
    if (!timer) return wait_until([] { return true; });
    // The count is taken when the wait is made, not when it is awaited: from 3, the wait ends once
    // the count reaches 4, even if that happens before the co_await.
    int start = timer->fired_count();
    std::weak_ptr<Timer> weak = timer;
    return wait_until(
        [weak, start] {
            auto t = weak.lock();
            return !t || t->fired_count() > start;
        },
        WaitClock{true, false, {}});
}

detail::WaitAwaiter wait_tween(const TweenRef& tween) {
    // Held weakly, so waiting does not keep the tween alive; a null or expired tween fails to lock
    // and ends the wait.
    std::weak_ptr<Tween> weak = tween;
    return wait_until(
        [weak] {
            auto t = weak.lock();
            return !t || !t->is_valid();
        },
        WaitClock{true, false, {}});
}

// ---- the tree's hook

FrameScheduler::FrameScheduler() : Node("FrameScheduler") {
    set_process_mode(ProcessMode::Always);
}

// Tasks still running go with tasks_, which is declared last and so destroyed before tweens_ and
// timers_.
FrameScheduler::~FrameScheduler() {
    // Tasks first: their frames may hold tweens and timers.
    tasks_.collect();
}

FrameScheduler* FrameScheduler::of(SceneTree* tree) {
    if (!tree) return nullptr;
    if (auto* s = tree->service_as<FrameScheduler>("FrameScheduler")) return s;
    auto* s = static_cast<FrameScheduler*>(tree->add_service(std::make_unique<FrameScheduler>()));
    // Done only for a newly added service; a second connection would advance every timer, tween
    // and wait twice a frame.
    if (s) s->attach(tree);
    return s;
}

void FrameScheduler::attach(SceneTree* tree) {
    tree->process_frame.connect_bound(life_token(), [this, tree](double scaled) {
        // Read once, so all three lists see the same pause state even if a timer's callback
        // changes it.
        bool paused = tree->is_paused();
        double unscaled = tree->last_unscaled_delta();
        timers_.process(scaled, unscaled, paused);
        tweens_.process(scaled, unscaled, paused);
        // Runs last, so a wait on a timer or tween sees what happened to it in this same frame.
        tasks_.process(scaled, unscaled, paused);
    });
    tree->physics_frame.connect_bound(
        life_token(), [this, tree](double tick) { tasks_.physics(tick, tree->is_paused()); });
}

}  // namespace veltmar
