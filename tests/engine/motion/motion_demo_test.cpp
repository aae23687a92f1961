/*
 * Runs the motion demo without a window: it steps the tree frame by frame, checks the popup, burst
 * and trail, then renders one frame offscreen to see that something is drawn.
 */
#include <gtest/gtest.h>

#include "engine/line_strip.h"
#include "engine/motion_demo.h"
#include "engine/particles.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {
namespace {

TEST(MotionDemo, PopupScalesInWithBurstAndTrailHeadless) {
    SceneTree tree;
    auto screen = std::make_unique<Control>("Screen");
    screen->set_full_rect();
    Control* s = screen.get();
    demo_motion(s);
    tree.root()->add_child(std::move(screen));
    auto* popup = s->get_node_as<Control>("MotionPopup");
    auto* burst = s->get_node_as<CpuParticles>("Burst");
    auto* trail = s->get_node_as<LineStrip>("Trail");
    ASSERT_TRUE(popup && burst && trail);

    float peak = 0.0f;
    // Stops after 0.2 s to catch the burst while particles are alive. The next 30 frames bring the
    // total to 0.7 s, by when the popup must have settled at exactly 1. The peak is tracked
    // through both loops, since the overshoot may fall in either.
    for (int i = 0; i < 12; ++i) {
        tree.step(1.0 / 60.0);
        peak = std::max(peak, popup->get_scale().x);
    }
    EXPECT_GT(burst->system.active_count(), 0);
    for (int i = 0; i < 30; ++i) {
        tree.step(1.0 / 60.0);
        peak = std::max(peak, popup->get_scale().x);
    }
    EXPECT_GT(peak, 1.0f);  // the back-out overshoot
    EXPECT_FLOAT_EQ(popup->get_scale().x, 1.0f);
    EXPECT_EQ(trail->points.size(), 24u);

    auto renderer = create_offscreen_renderer(375, 667);
    ASSERT_NE(renderer, nullptr);
    DrawList list;
    draw_tree(&tree, list);
    renderer->begin_frame();
    renderer->submit(list);
    renderer->end_frame();
    EXPECT_EQ(renderer->capture().width, 375);
    EXPECT_GT(renderer->last_frame_stats().triangles, 0);
}

}  // namespace
}  // namespace veltmar
