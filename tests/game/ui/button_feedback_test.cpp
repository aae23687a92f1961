/*
 * Drives real taps through the UI fixture to check how button presses are rate limited, animated
 * and connected to actions. Each test adds one button, runs a frame so it is in place, then taps
 * it by path and counts callbacks. Time moves only through the driver, so the gaps between presses
 * are set exactly.
 */
#include <gtest/gtest.h>

#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

class ButtonFeedbackTest : public UiFixture {
  protected:
    Button* add_button() {
        auto b = std::make_unique<Button>("试");
        b->set_rect({100, 100, 200, 80});
        Button* raw = root->add_child(std::move(b));
        driver.frame();  // the tree hook prepares it at the end of the frame
        return raw;
    }
    // A failed ASSERT leaves only this helper; the calling test carries on to its own
    // expectations.
    void press(Button* b) { ASSERT_TRUE(driver.tap(path_of(b)).ok); }
};

TEST_F(ButtonFeedbackTest, PressesWithinTheIntervalAreSwallowed) {
    install_button_tree_hook(&driver.tree());
    Button* b = add_button();
    EXPECT_TRUE(button_rate_limiter(b));
    EXPECT_TRUE(button_impact(b));
    int runs = 0;
    b->pressed.connect([&] { ++runs; });
    press(b);
    EXPECT_EQ(runs, 1);
    driver.advance(0.1 - 2 * driver.frame_step());  // the tap itself took a frame
    press(b);
    EXPECT_EQ(runs, 1) << "0.1 s after the first";
    // 0.25 s exceeds the 0.2 s interval even when counted from the swallowed press, so the test
    // passes whether or not that press restarts the wait.
    driver.advance(0.25);
    press(b);
    EXPECT_EQ(runs, 2) << "0.25 s after the last";
}

TEST_F(ButtonFeedbackTest, ConnectPressedOnceKeepsOneActionAndTheFeedback) {
    Button* b = add_button();
    int feedback = 0, first = 0, second = 0;
    // The tag marks this connection as feedback, which lets it survive the connect_pressed_once
    // calls that replace the first action with the second.
    b->pressed.connect([&] { ++feedback; }, ConnectOptions{false, BUTTON_FEEDBACK_TAG, nullptr});
    connect_pressed_once(b, [&] { ++first; });
    connect_pressed_once(b, [&] { ++second; });
    press(b);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(feedback, 1);
    press(b);  // within 0.2 s: still swallowed
    EXPECT_EQ(second, 1);
    // Preparing again adds nothing.
    prepare_buttons_in_tree(root);
    prepare_wuxia_impact_button(b);
    int limiters = 0, impacts = 0;
    for (const auto& c : b->children()) {
        limiters += dynamic_cast<ButtonClickRateLimiter*>(c.get()) != nullptr;
        impacts += dynamic_cast<ButtonImpactEffect*>(c.get()) != nullptr;
    }
    EXPECT_EQ(limiters, 1);
    EXPECT_EQ(impacts, 1);
}

TEST_F(ButtonFeedbackTest, ImpactReturnsToTheScreensOwnScale) {
    set_ui_effects_override(true);
    Button* b = add_button();
    prepare_wuxia_impact_button(b);
    b->set_scale({0.8f, 0.8f});
    ButtonImpactEffect* impact = button_impact(b);
    int resumed = 0;
    impact->play_impact([&] { ++resumed; });
    driver.advance(0.03);
    EXPECT_LT(b->get_scale().x, 0.8f);
    impact->play_impact([&] { ++resumed; });  // waits for the running one
    EXPECT_TRUE(impact->is_impact_playing());
    driver.advance(0.5);
    EXPECT_FALSE(impact->is_impact_playing());
    EXPECT_EQ(resumed, 2);
    // The base is 0.8, not 1. Had the queued impact taken the shrunken scale as its base, the
    // button would end smaller.
    EXPECT_FLOAT_EQ(b->get_scale().x, 0.8f);
    EXPECT_EQ(b->modulate, Color(1, 1, 1, 1));
}

TEST_F(ButtonFeedbackTest, ImpactThenRunsTheActionOnceWhilePending) {
    Button* b = add_button();
    int runs = 0;
    connect_impact_pressed_once(b, [&] { ++runs; });
    connect_impact_pressed_once(b, [&] { runs += 100; });
    press(b);
    // Here the first action stays: replacing it would give 100, and keeping both 101.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(meta_flag(b, "impact_action_pending"));
}

}  // namespace
}  // namespace veltmar::ui::testing
