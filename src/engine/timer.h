#pragma once

// Timers as plain objects: repeating or one-shot, stepped by hand or by the tree's frame hook
// (create_timer). A repeating timer fires at most once per step; a late frame's remainder
// carries over so the count catches up over the following frames.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"

namespace veltmar {

class SceneTree;

struct TimerOptions {
    bool one_shot = true;
    bool process_always = false;     // keeps running while the tree is paused
    bool ignore_time_scale = false;  // real seconds instead of scaled ones
    bool autostart = true;
};

class Timer {
  public:
    explicit Timer(double wait_time = 1.0, TimerOptions options = {});

    void set_wait_time(double seconds);
    double wait_time() const { return wait_time_; }
    const TimerOptions& options() const { return options_; }
    void set_ignore_time_scale(bool ignore) { options_.ignore_time_scale = ignore; }

    // Starts (or restarts) with `seconds`, or the wait time when negative.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return !running_; }
    void set_paused(bool paused) { paused_ = paused; }
    bool is_paused() const { return paused_; }
    double time_left() const { return running_ ? std::max(0.0, time_left_) : 0.0; }
    int fired_count() const { return fired_; }

    // Advances by `delta` seconds; emits `timeout` when due.
    void step(double delta);

    Signal<> timeout;

  private:
    double wait_time_;
    double time_left_ = 0.0;
    TimerOptions options_;
    bool running_ = false;
    bool paused_ = false;
    int fired_ = 0;
};

using TimerRef = std::shared_ptr<Timer>;

// A timer run by the tree's frame hook. With an owner node it follows the node's pause and
// ends with it; without, it follows the tree's pause unless process_always. The hook keeps
// the timer while it runs, or while anyone else still holds it. An owner not yet in a tree
// hands it to the hook when it enters one. Null only for a null owner or tree.
TimerRef create_timer(Node* owner, double seconds, TimerOptions options = {});
TimerRef create_timer(SceneTree* tree, double seconds, TimerOptions options = {});

class TimerList {
  public:
    void add(TimerRef timer, Node* owner);
    void process(double scaled_delta, double unscaled_delta, bool tree_paused);
    size_t size() const { return timers_.size(); }
    void clear() { timers_.clear(); }

  private:
    struct Entry {
        TimerRef timer;
        bool bound = false;
        WeakRef<Node> owner;
    };
    std::vector<Entry> timers_;
};

}  // namespace veltmar
