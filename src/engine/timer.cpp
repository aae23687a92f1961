/*
 * Counts timers down on time passed in through step() and emits their timeout. create_timer hands
 * a timer to the tree's TimerList, at once or when its owner enters a tree, and process() steps
 * the entries allowed to run with scaled or unscaled time. Stopped or orphaned entries are removed
 * only after that pass.
 */
#include "engine/timer.h"

#include <algorithm>
#include <cmath>

#include "engine/coroutine.h"
#include "engine/scene_tree.h"

namespace veltmar {

Timer::Timer(double wait_time, TimerOptions options) : options_(options) {
    set_wait_time(wait_time);
}

void Timer::set_wait_time(double seconds) {
    wait_time_ = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

void Timer::start(double seconds) {
    // Negative, NaN or infinite seconds keep the stored wait time, so the default of -1 repeats
    // the last wait.
    if (seconds >= 0.0 && std::isfinite(seconds)) wait_time_ = seconds;
    time_left_ = wait_time_;
    running_ = true;
}

void Timer::stop() {
    running_ = false;
}

void Timer::step(double delta) {
    if (!running_ || paused_) return;
    if (!std::isfinite(delta) || delta < 0.0) return;
    // With a repeating wait of 0.1, a step of 0.35 leaves -0.25: it fires once and adds 0.1 back
    // to give -0.15, so the next step fires again.
    time_left_ -= delta;
    // Frame times that sum to the wait (0.1 x 5) must fire despite rounding.
    if (time_left_ > 1e-9) return;
    if (options_.one_shot) {
        running_ = false;
    } else {
        // A zero wait would fire every frame forever with nothing left to carry.
        time_left_ += wait_time_ > 0.0 ? wait_time_ : 0.0;
    }
    // State is settled before the signal, so a handler that calls start() on a one-shot timer
    // leaves it running.
    ++fired_;
    timeout.emit();
}

void TimerList::add(TimerRef timer, Node* owner) {
    if (!timer) return;
    Entry e;
    e.timer = std::move(timer);
    e.bound = owner != nullptr;
    if (owner) e.owner = owner->weak_ref();
    timers_.push_back(std::move(e));
}

void TimerList::process(double scaled_delta, double unscaled_delta, bool tree_paused) {
    {
        // Stepping a copy lets a timeout handler add timers. The copy must be gone before the
        // clean-up below, since its references would keep use_count() above 1.
        std::vector<Entry> current = timers_;
        for (auto& e : current) {
            if (e.bound && !e.owner.valid()) continue;
            Timer& t = *e.timer;
            if (t.is_stopped()) continue;
            if (!t.options().process_always) {
                Node* owner = e.owner.get();
                bool runs = owner ? owner->is_inside_tree() && owner->can_process() : !tree_paused;
                if (!runs) continue;
            }
            t.step(t.options().ignore_time_scale ? unscaled_delta : scaled_delta);
        }
    }
    // Keep a timer while it runs or someone else holds it; drop it with its owner.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const Entry& e) {
                                     if (e.bound && !e.owner.valid()) return true;
                                     return e.timer->is_stopped() && e.timer.use_count() <= 1;
                                 }),
                  timers_.end());
}

TimerRef create_timer(Node* owner, double seconds, TimerOptions options) {
    if (!owner) return nullptr;
    auto timer = std::make_shared<Timer>(seconds, options);
    if (options.autostart) timer->start();
    if (SceneTree* tree = owner->get_tree()) {
        FrameScheduler::of(tree)->timers().add(timer, owner);
    } else {
        // The hook takes it once the owner enters a tree.
        WeakRef<Node> ref = owner->weak_ref();
        // The closure's reference keeps the timer alive until the owner enters a tree; no list
        // steps it before then.
        owner->tree_entered.connect_once([timer, ref] {
            Node* n = ref.get();
            if (n && n->get_tree()) FrameScheduler::of(n->get_tree())->timers().add(timer, n);
        });
    }
    return timer;
}

TimerRef create_timer(SceneTree* tree, double seconds, TimerOptions options) {
    if (!tree) return nullptr;
    auto timer = std::make_shared<Timer>(seconds, options);
    if (options.autostart) timer->start();
    FrameScheduler::of(tree)->timers().add(timer, nullptr);
    return timer;
}

}  // namespace veltmar
