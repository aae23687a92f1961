/*
 * Tests for coroutine tasks driven by a scene tree's frames. A spawned task runs at once to its
 * first wait, and later calls to step resume it when the tween, timer, signal or other awaited
 * event is due. The tests count frames of 0.1 seconds to pin down when each wait ends. They also
 * check that freeing the owner, cancelling a family or destroying the tree removes suspended tasks
 * without resuming them, using a counter of live locals to detect leaked frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/coroutine.h"
#include "engine/scene_tree.h"

namespace veltmar {
namespace {

// Counts live instances so a test can see a destroyed coroutine frame released its locals.
struct Probe {
    // Shared by all tests in the process, so each test that uses it has to bring it back to zero.
    static inline int alive = 0;
    Probe() { ++alive; }
    // Copies are counted because their destructors run too; without this the count would fall
    // below the true number.
    Probe(const Probe&) { ++alive; }
    ~Probe() { --alive; }
};

class TaskTest : public ::testing::Test {
  protected:
    SceneTree tree;
    std::vector<std::string> log;
    Control* add_control() { return tree.root()->add_child(std::make_unique<Control>()); }
    // Steps the tree n times; a dt of 0 gives frames in which no time passes.
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) tree.step(dt);
    }
};

// The log is held by reference across the wait, so it has to outlive the task. The position is
// read after the tween ends, which makes it the final one.
Task<Vector2> fly(Control* c, std::vector<std::string>& log) {
    auto tween = create_tween(c);
    tween->tween_property(c, "position", Vector2(30, 40), 0.3);
    co_await wait_tween(tween);
    log.push_back("landed");
    co_return c->get_position();
}

TEST_F(TaskTest, AwaitsATweenATimerAndAValue) {
    Control* c = add_control();
    Vector2 end;
    // A coroutine lambda reaches its captures through the closure object, not through its own
    // frame. Keeping it in a named local that outlives the resumes is therefore required.
    auto run = [&]() -> Task<> {
        log.push_back("start");
        end = co_await fly(c, log);
        auto timer = create_timer(c, 0.25);
        co_await wait_timer(timer);
        log.push_back("timer");
        co_await wait_seconds(0.2);
        log.push_back("seconds");
    };
    TaskHandle h = spawn(c, run());
    EXPECT_EQ(log, std::vector<std::string>{"start"});  // runs to its first wait at once
    // The 0.3 second tween ends on the third frame, and the 0.25 second timer starts there.
    frames(3);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(end, Vector2(30, 40));
    // Two more frames make 0.2 seconds, short of 0.25; the third makes 0.3 and fires the timer.
    frames(2);
    EXPECT_EQ(log.size(), 2u);
    frames(1);
    EXPECT_EQ(log.back(), "timer");
    frames(1);
    EXPECT_EQ(log.size(), 3u);
    frames(1);
    EXPECT_EQ(log.back(), "seconds");
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(FrameScheduler::of(&tree)->tasks().task_count(), 0u);
}

// Frames in which no time passes (an automated run's, finishing a budget's work) neither begin
// a tween nor end a frame's or seconds' wait: a sequence keeps its timing however many of them
// a machine needs. Work that notes what it leaves goes on in them when it asks to.
TEST_F(TaskTest, FramesOfNoTimeKeepASequenceWhereItWas) {
    Control* c = add_control();
    auto tween = create_tween(c);
    tween->tween_callback([&] { log.push_back("tween began"); });
    tween->tween_property(c, "position:x", 10.0f, 0.2);
    auto run = [&]() -> Task<> {
        co_await next_frame();
        log.push_back("next frame");
        co_await wait_seconds(0.0);
        log.push_back("no seconds");
    };
    WaitClock any;
    // Opts this wait in to frames of no time, which an ordinary next_frame ignores.
    any.any_frame = true;
    auto work = [&]() -> Task<> {
        for (int i = 0; i < 2; ++i) {
            co_await next_frame(any);
            log.push_back("work");
        }
    };
    TaskHandle h = spawn(c, run());
    TaskHandle w = spawn(c, work());
    // The work loop needs two of these three frames; the sequence and the tween do not move.
    frames(3, 0.0);
    EXPECT_EQ(log, (std::vector<std::string>{"work", "work"}));
    EXPECT_FALSE(tween->has_started());
    EXPECT_FLOAT_EQ(c->get_position().x, 0.0f);
    log.clear();
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tween began", "next frame"}));
    // The callback step takes no time, so the whole 0.1 of 0.2 seconds goes to the move: halfway
    // to 10 is 5.
    EXPECT_NEAR(c->get_position().x, 5.0f, 1e-3f);
    frames(1, 0.0);
    // Even a wait of zero seconds needs a frame in which time passes.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_NEAR(c->get_position().x, 5.0f, 1e-3f) << "a begun tween stands still too";
    frames(1);
    EXPECT_EQ(log.back(), "no seconds");
    EXPECT_FLOAT_EQ(c->get_position().x, 10.0f);
}

TEST_F(TaskTest, FreedOwnerEndsTheTaskWithoutResumeOrLeak) {
    Control* c = add_control();
    bool resumed = false;
    // Without captures, the state travels as parameters, which are copied into the coroutine
    // frame.
    auto run = [](Control* self, bool* resumed) -> Task<> {
        Probe probe;
        co_await wait_seconds(1.0);
        *resumed = true;
        self->set_position({1, 1});  // would touch a freed node
    };
    TaskHandle h = spawn(c, run(c, &resumed));
    EXPECT_EQ(Probe::alive, 1);
    frames(2);
    c->queue_free();
    // Two seconds pass, well beyond the 1.0 second wait, so a surviving task would have resumed by
    // now.
    frames(20);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(h.is_running());
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(FrameScheduler::of(&tree)->tasks().task_count(), 0u);
}

TEST_F(TaskTest, FreedOwnerWhileAwaitingAChildTaskDestroysTheWholeChain) {
    Control* c = add_control();
    int steps = 0;
    auto inner = [](int* steps) -> Task<int> {
        Probe probe;
        co_await next_frame();
        ++*steps;
        co_await wait_seconds(5.0);
        ++*steps;
        co_return 1;
    };
    auto outer = [&](Control*) -> Task<> {
        Probe probe;
        int v = co_await inner(&steps);
        steps += v * 100;
    };
    spawn(c, outer(c));
    frames(2);
    // The inner task has passed its first wait and is held by the second, with one Probe alive in
    // each of the two frames.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Probe::alive, 2);
    c->queue_free();
    frames(60);
    // Six seconds exceed the inner wait of five. Had the chain gone on, steps would have become 2
    // and then 102.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Probe::alive, 0);
}

TEST_F(TaskTest, FamilyCancelStopsEveryTaskOfAGeneration) {
    TaskFamily family;
    int ticks = 0;
    auto loop = [&]() -> Task<> {
        while (true) {
            co_await next_frame();
            ++ticks;
        }
    };
    spawn(&tree, loop(), family.token());
    spawn(&tree, loop(), family.token());
    frames(3);
    EXPECT_EQ(ticks, 6);
    // Tokens belong to the generation in which they were taken, so the bump ends the two running
    // loops but not one spawned with a new token.
    family.bump();
    spawn(&tree, loop(), family.token());
    frames(3);
    // One loop adds 3 to the earlier 6; with the old ones still running it would be 15.
    EXPECT_EQ(ticks, 9);
    EXPECT_EQ(FrameScheduler::of(&tree)->tasks().task_count(), 1u);
}

TEST_F(TaskTest, SignalsPauseAndPhysicsTicks) {
    Signal<int, std::string> closed;
    std::string got;
    int physics = 0;
    auto run = [&]() -> Task<> {
        auto [code, text] = co_await wait_signal(closed);
        got = text + std::to_string(code);
        co_await next_physics_tick();
        ++physics;
        co_await wait_seconds(0.3);
        got += "!";
    };
    spawn(&tree, run());
    frames(2);
    EXPECT_EQ(got, "");
    closed.emit(7, "ok");
    closed.emit(8, "again");  // the wait took the first emission only
    frames(1);
    EXPECT_EQ(got, "ok7");
    frames(1);
    EXPECT_EQ(physics, 1);
    tree.set_paused(true);
    // Ten paused frames would cover the 0.3 second wait more than three times over.
    frames(10);
    EXPECT_EQ(got, "ok7");  // game seconds do not pass while paused
    tree.set_paused(false);
    frames(3);
    EXPECT_EQ(got, "ok7!");
    // The finished wait has removed its own connection from the signal.
    EXPECT_EQ(closed.connection_count(), 0u);
}

TEST_F(TaskTest, WaitsForADialogToBeFreedAndForAnotherTask) {
    Control* dialog = add_control();
    // This closure is a temporary that dies after the statement, so everything the task needs is
    // passed as a parameter.
    TaskHandle worker = spawn(&tree, [](std::vector<std::string>* log) -> Task<> {
        co_await wait_seconds(0.25);
        log->push_back("worker");
    }(&log));
    spawn(&tree, [](Control* dialog, TaskHandle worker, std::vector<std::string>* log) -> Task<> {
        co_await wait_task(worker);
        log->push_back("after worker");
        co_await wait_freed(dialog);
        log->push_back("closed");
    }(dialog, worker, &log));
    frames(3);
    // The third frame reaches 0.3 seconds, past the worker's 0.25, and the task waiting on it
    // continues within that same frame. It is now waiting on the dialog.
    EXPECT_EQ(log, (std::vector<std::string>{"worker", "after worker"}));
    dialog->queue_free();
    frames(1);
    frames(1);
    EXPECT_EQ(log.back(), "closed");
}

TEST_F(TaskTest, SchedulerGoingAwayDestroysWaitingFrames) {
    {
        auto tree2 = std::make_unique<SceneTree>();
        auto run = []() -> Task<> {
            Probe probe;
            // The condition cannot become true, so only the destruction of the tree at the end of
            // this scope can release the Probe.
            co_await wait_until([] { return false; });
        };
        spawn(tree2.get(), run());
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(Probe::alive, 0);
}

}  // namespace
}  // namespace veltmar
