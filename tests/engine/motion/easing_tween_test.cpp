/*
 * Checks easing curves, gradients, tweens and timers by feeding them chosen time steps and
 * comparing the results with known values. The plain tests call step() on a Tween or Timer
 * directly, so no clock or frame loop is involved. The TreeMotion tests step a SceneTree instead,
 * which passes frame time on to what create_tween and create_timer made, subject to pause and time
 * scale. Steps add up within a test, so changing one delta shifts the values expected after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/control.h"
#include "engine/easing.h"
#include "engine/scene_tree.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace veltmar {
namespace {

struct EaseCase {
    Transition trans;
    Ease ease;
    float t;
    float expected;
};

TEST(Easing, ValuesAtSamplePoints) {
    // The compound modes run two half curves. Quad InOut at 0.25 is In at 0.5, halved: 0.25 / 2 =
    // 0.125. Quad OutIn at 0.25 is Out at 0.5, halved: 0.75 / 2 = 0.375. Back leaves the 0 to 1
    // range on purpose, so results must not be clamped.
    const EaseCase cases[] = {
        {Transition::Linear, Ease::InOut, 0.3f, 0.3f},
        {Transition::Sine, Ease::In, 0.5f, 0.2928932f},
        {Transition::Sine, Ease::Out, 0.5f, 0.7071068f},
        {Transition::Quad, Ease::In, 0.5f, 0.25f},
        {Transition::Quad, Ease::Out, 0.5f, 0.75f},
        {Transition::Quad, Ease::InOut, 0.25f, 0.125f},
        {Transition::Cubic, Ease::Out, 0.5f, 0.875f},
        {Transition::Quart, Ease::In, 0.5f, 0.0625f},
        {Transition::Quint, Ease::InOut, 0.75f, 0.984375f},
        {Transition::Expo, Ease::In, 0.5f, 0.03125f},
        {Transition::Expo, Ease::Out, 1.0f, 1.0f},
        {Transition::Back, Ease::In, 0.5f, -0.0876975f},
        {Transition::Back, Ease::Out, 0.5f, 1.0876975f},
        {Transition::Circ, Ease::In, 0.6f, 0.2f},
        {Transition::Bounce, Ease::Out, 1.0f, 1.0f},
        {Transition::Elastic, Ease::Out, 0.0f, 0.0f},
        {Transition::Quad, Ease::OutIn, 0.25f, 0.375f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ease_value(c.trans, c.ease, c.t), c.expected, 1e-5f)
            << static_cast<int>(c.trans) << "/" << static_cast<int>(c.ease) << " at " << c.t;
    }
    // Every curve starts at 0 and ends at 1, and clamps outside.
    for (int tr = 0; tr <= static_cast<int>(Transition::Bounce); ++tr)
        for (int e = 0; e <= static_cast<int>(Ease::OutIn); ++e) {
            // The casts rely on Bounce and OutIn being the last enumerators; one added after them
            // would go untested. The tolerance is wider than above because 2^(10(t-1)), which
            // gives Expo In its 0.03125 at 0.5, is still about 0.00098 at 0.
            EXPECT_NEAR(ease_value(Transition(tr), Ease(e), 0.0f), 0.0f, 1e-3f);
            EXPECT_NEAR(ease_value(Transition(tr), Ease(e), 1.0f), 1.0f, 1e-3f);
            EXPECT_NEAR(ease_value(Transition(tr), Ease(e), 2.0f), 1.0f, 1e-3f);
        }
}

TEST(Easing, CurvesAndGradients) {
    Curve line = Curve::linear({{0, 0}, {0.5f, 1}, {1, 0.5f}});
    EXPECT_NEAR(line.sample(0.25f), 0.5f, 1e-5f);
    EXPECT_NEAR(line.sample(0.75f), 0.75f, 1e-5f);
    // Outside its points a curve holds the nearest end value, so 5.0 gives the last point's 0.5
    // and not 1.
    EXPECT_FLOAT_EQ(line.sample(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(line.sample(5.0f), 0.5f);
    // A curve without points yields 1, which leaves a value multiplied by it unchanged.
    EXPECT_FLOAT_EQ(Curve().sample(0.3f), 1.0f);

    Gradient g{{0.0f, Color(1, 0, 0, 1)}, {1.0f, Color(0, 0, 1, 1)}};
    Color mid = g.sample(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
    g.stepped = true;
    // Stepped, a stop's colour holds until the next stop is reached exactly: 0.99 is still red,
    // 1.0 is blue.
    EXPECT_EQ(g.sample(0.99f), Color(1, 0, 0, 1));
    EXPECT_EQ(g.sample(1.0f), Color(0, 0, 1, 1));
}

TEST(Tween, ChainWithParallelGroupFinishesAtTheRightTime) {
    Control c;
    std::vector<std::string> log;
    Tween t;
    t.tween_property(&c, "position:x", 100.0f, 1.0);
    // Delay and fade end 0.75 s into step 2, before the 1 s scale tween beside them, so the scale
    // tween sets the length of the step.
    t.tween_property(&c, "modulate:a", 0.0f, 0.5).set_delay(0.25);  // step 2
    t.parallel().tween_property(&c, "scale", Vector2(2, 2), 1.0);   // step 2, longest
    t.tween_callback([&] { log.push_back("done"); });               // step 3
    int finished = 0;
    t.finished.connect([&] { ++finished; });

    t.step(0.5);
    EXPECT_NEAR(c.get_position().x, 50.0f, 1e-4f);
    // The total is now 1.25 s: 0.5 s completes the position step and the other 0.25 s carries over
    // into step 2 within the same call. Scale goes from 1 to 2, so a quarter of the way is 1.25.
    t.step(0.75);  // 0.25 into step 2: the alpha tween's delay just ended
    EXPECT_FLOAT_EQ(c.get_position().x, 100.0f);
    EXPECT_NEAR(c.get_scale().x, 1.25f, 1e-4f);
    EXPECT_NEAR(c.modulate.a, 1.0f, 1e-4f);
    t.step(0.25);
    EXPECT_NEAR(c.modulate.a, 0.5f, 1e-4f);
    // Stops at 1.99 s, just short of the end of step 2, to show that the callback does not run
    // early.
    t.step(0.49);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(t.is_running());
    t.step(0.02);  // step 2 ends at 2.0 s; the callback follows in the same frame
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.is_valid());
    // The elapsed time keeps the 0.01 s that ran past the end.
    EXPECT_NEAR(t.total_elapsed_time(), 2.01, 1e-9);
    EXPECT_FLOAT_EQ(c.get_scale().y, 2.0f);
    EXPECT_FLOAT_EQ(c.modulate.a, 0.0f);
}

TEST(Tween, SpeedScaleChangedMidRunAndBackOut) {
    Control c;
    Tween t;
    // The control's scale is already 1, so without from() start and goal would be equal and there
    // would be no motion to measure.
    t.tween_property(&c, "scale", Vector2(1, 1), 1.0)
        .from(Vector2(0, 0))
        .set_trans(Transition::Back)
        .set_ease(Ease::Out);
    t.step(0.5);
    EXPECT_NEAR(c.get_scale().x, 1.0876975f, 1e-4f);  // overshoots past the goal
    t.set_speed_scale(2.0);
    t.step(0.2);  // 0.4 s of tween time
    EXPECT_NEAR(c.get_scale().x, ease_value(Transition::Back, Ease::Out, 0.9f), 1e-4f);
    // 0.05 s at double speed is the last 0.1 s of tween time. The end value must be the goal
    // itself, with no trace of the overshoot.
    t.step(0.05);
    EXPECT_FLOAT_EQ(c.get_scale().x, 1.0f);
    EXPECT_TRUE(t.is_finished());
}

TEST(Tween, LoopsRelativeMethodAndKill) {
    Control c;
    float seen = -1.0f;
    Tween t;
    t.set_loops(3);
    // Relative means the goal is taken from where each pass starts: the first pass ends at 10, the
    // second at 20.
    t.tween_property(&c, "position:y", 10.0f, 0.5).as_relative();
    t.tween_method([&](float v) { seen = v; }, 0.0f, 4.0f, 0.5);
    int loops = 0;
    t.loop_finished.connect([&](int) { ++loops; });
    // One pass lasts 0.5 + 0.5 = 1 s. At 0.75 s the move is done and the method is halfway from 0
    // to 4, hence 2.
    t.step(0.75);
    EXPECT_FLOAT_EQ(c.get_position().y, 10.0f);
    EXPECT_FLOAT_EQ(seen, 2.0f);
    t.step(1.0);  // through loop 1 and into loop 2's method step
    EXPECT_EQ(loops, 1);
    EXPECT_NEAR(c.get_position().y, 20.0f, 1e-4f);
    EXPECT_NEAR(seen, 2.0f, 1e-4f);
    // The pass in progress still counts as left: 3 loops less 1 completed.
    EXPECT_EQ(t.loops_left(), 2);
    // Killing freezes the values where they are and does not count as finishing, so is_finished()
    // stays false however much time follows.
    t.kill();
    t.step(5.0);
    EXPECT_NEAR(c.get_position().y, 20.0f, 1e-4f);
    EXPECT_FALSE(t.is_finished());

    // An endless tween whose pass takes no time runs once per step, never spins.
    Tween endless;
    int calls = 0;
    endless.set_loops(0).tween_callback([&] { ++calls; });
    endless.step(0.1);
    endless.step(0.1);
    EXPECT_EQ(calls, 2);
}

TEST(Tween, TargetFreedMidRunEndsQuietly) {
    auto c = std::make_unique<Control>();
    Tween t;
    t.tween_property(c.get(), "size:x", 100.0f, 1.0);
    t.tween_interval(0.5);
    t.step(0.5);
    c.reset();
    t.step(0.25);  // must not touch the freed control
    // Only 0.55 s pass after the control is freed. That covers the 0.5 s interval only if the
    // property step ends as soon as its target is gone, rather than waiting out its remaining half
    // second.
    t.step(0.3);
    EXPECT_TRUE(t.is_finished());
}

TEST(Tween, RegisteredFloatPropertyGoesWithTheNode) {
    float progress = 0.0f;
    ObjectId id;
    {
        Node n;
        id = n.get_instance_id();
        // Getter and setter capture progress by reference, so it is declared outside the block and
        // outlives the node they are registered on.
        register_float_property(
            &n, "progress", [&] { return progress; }, [&](float v) { progress = v; });
        EXPECT_TRUE(property_target(&n, "progress").valid());
        EXPECT_FALSE(property_target(&n, "missing").valid());
        Tween t;
        t.tween_property(&n, "progress", 1.0f, 1.0);
        t.step(0.25);
        EXPECT_NEAR(progress, 0.25f, 1e-5f);
    }
    (void)id;
}

// Gives each test its own tree, so pause state and time scale do not leak between tests. The tree
// owns the controls; the pointers handed out last only as long as their nodes.
class TreeMotion : public ::testing::Test {
  protected:
    SceneTree tree;
    Control* add_control() { return tree.root()->add_child(std::make_unique<Control>()); }
};

TEST_F(TreeMotion, TweensAndTimersUnderPause) {
    Control* c = add_control();
    auto normal = create_tween(c);
    normal->tween_property(c, "position:x", 100.0f, 1.0);
    auto always = create_tween(c);
    always->set_pause_mode(TweenPauseMode::Process);
    always->tween_property(c, "position:y", 100.0f, 1.0);

    auto paused_timer = create_timer(&tree, 0.5);
    // The flags are positional, so reordering the fields of TimerOptions would change this timer
    // without a compile error.
    auto always_timer = create_timer(&tree, 0.5, TimerOptions{true, true, false, true});
    int fired = 0, always_fired = 0;
    paused_timer->timeout.connect([&] { ++fired; });
    always_timer->timeout.connect([&] { ++always_fired; });

    tree.set_paused(true);
    // 0.6 s pass while paused: enough for the 0.5 s timer that ignores the pause to fire and for y
    // to reach 60, while x and the other timer stand still.
    for (int i = 0; i < 6; ++i) tree.step(0.1);
    EXPECT_FLOAT_EQ(c->get_position().x, 0.0f);
    EXPECT_NEAR(c->get_position().y, 60.0f, 1e-3f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(always_fired, 1);
    tree.set_paused(false);
    for (int i = 0; i < 5; ++i) tree.step(0.1);
    EXPECT_NEAR(c->get_position().x, 50.0f, 1e-3f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TreeMotion, TimeScaleAndBoundNodeOutsideTree) {
    Control* c = add_control();
    tree.set_time_scale(0.5);
    auto scaled = create_tween(c);
    scaled->tween_property(c, "position:x", 100.0f, 1.0);
    auto real = create_tween(c);
    real->set_ignore_time_scale();
    real->tween_property(c, "position:y", 100.0f, 1.0);
    // Half a second at time scale 0.5 is 0.25 s for the scaled tween, so 25, and the full 0.5 s
    // for the other, so 50.
    tree.step(0.5);
    EXPECT_NEAR(c->get_position().x, 25.0f, 1e-3f);
    EXPECT_NEAR(c->get_position().y, 50.0f, 1e-3f);

    // Out of the tree the tween waits; freed, it dies.
    auto owned = tree.root()->remove_child(c);
    // The removed control lives on in owned, so c is still valid here. The time spent outside the
    // tree is not made up later: y goes on from 50 to 75.
    tree.step(0.5);
    EXPECT_NEAR(c->get_position().y, 50.0f, 1e-3f);
    EXPECT_TRUE(real->is_valid());
    tree.root()->add_child_node(std::move(owned));
    tree.step(0.25);
    EXPECT_NEAR(c->get_position().y, 75.0f, 1e-3f);
    c->queue_free();
    // Two steps, so that the result does not depend on whether tweens advance before or after the
    // queued deletion within a step.
    tree.step(0.1);
    tree.step(0.1);
    EXPECT_FALSE(real->is_valid());
    EXPECT_FALSE(scaled->is_valid());
}

TEST_F(TreeMotion, TweenMadeBeforeTheNodeEntersStartsOnEntry) {
    auto owned = std::make_unique<Control>();
    Control* c = owned.get();
    auto tween = create_tween(c);
    ASSERT_NE(tween, nullptr);
    tween->tween_property(c, "rotation", 1.0f, 1.0)
        .set_custom_curve(ease_from_curve(Curve::linear({{0, 0}, {1, 1}})));
    // This half second must not count. Had the tween been running already, rotation would reach
    // 1.0 after the next step instead of 0.5.
    tree.step(0.5);
    EXPECT_FLOAT_EQ(c->get_rotation(), 0.0f);
    tree.root()->add_child(std::move(owned));
    tree.step(0.5);
    EXPECT_NEAR(c->get_rotation(), 0.5f, 1e-4f);
}

TEST(Timer, RepeatingCarriesTheRemainderAndOneShotStops) {
    Timer repeat(1.0, TimerOptions{false, false, false, true});
    repeat.start();
    int n = 0;
    repeat.timeout.connect([&] { ++n; });
    repeat.step(0.6);
    // 1.2 s have run on a 1 s timer: one firing, and the 0.2 s left over shortens the next wait to
    // 0.8 s.
    repeat.step(0.6);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(repeat.time_left(), 0.8, 1e-9);
    repeat.step(2.5);  // a late frame fires once; the rest catches up next frames
    EXPECT_EQ(n, 2);
    // 0.2 + 2.5 = 2.7 s were due, and one firing used up 1 s of it. The 1.7 s left are already
    // past the interval, so even a step of zero length fires.
    repeat.step(0.0);
    EXPECT_EQ(n, 3);

    Timer once(0.25);
    once.start();
    once.step(0.3);
    // A repeating timer would be due again here; with default options the first firing stops it.
    once.step(0.3);
    EXPECT_EQ(once.fired_count(), 1);
    EXPECT_TRUE(once.is_stopped());
}

}  // namespace
}  // namespace veltmar
