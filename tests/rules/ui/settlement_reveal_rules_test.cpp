/*
 * Checks the timing rules for staggered reveals and rolling numbers. Time is passed in as a value,
 * so nothing waits on a clock. The reveal cases derive delays and totals from a RevealSettings;
 * the roll cases first build a plan and then ask it for values or for the frame at a given moment.
 */
#include <gtest/gtest.h>

#include "ui/number_roll_rules.h"
#include "ui/settlement_reveal_rules.h"

namespace veltmar::ui {
namespace {

TEST(RevealTiming, TotalsDelaysAndScale) {
    RevealSettings s;
    EXPECT_NEAR(reveal_element_duration(s, 1.0), 0.51, 1e-9);
    // The last of four elements starts after three steps of 0.11 and runs 0.51, so the total is
    // 0.84.
    EXPECT_NEAR(reveal_total_duration(s, 4), 3 * 0.11 + 0.51, 1e-9);
    EXPECT_NEAR(reveal_total_duration(s, 4, 2.0), 2 * (3 * 0.11 + 0.51), 1e-9);
    // A time scale of 0 is raised to 0.1, so the reveal still takes time.
    EXPECT_NEAR(reveal_total_duration(s, 4, 0.0), 0.1 * (3 * 0.11 + 0.51), 1e-9);
    EXPECT_EQ(reveal_total_duration(s, 0), 0.0);
    RevealSettings quick = RevealSettings::recruit();
    EXPECT_NEAR(reveal_total_duration(quick, 3), 2 * 0.018 + 0.095 + 0.065, 1e-9);
    // The lead joins from the title index on.
    EXPECT_NEAR(reveal_element_delay(s, 0, 1.0, 0.95, 1), 0.0, 1e-9);
    EXPECT_NEAR(reveal_element_delay(s, 1, 1.0, 0.95, 1), 0.11 + 0.95, 1e-9);
    // A negative lead adds nothing, leaving two plain steps of 0.11.
    EXPECT_NEAR(reveal_element_delay(s, 2, 1.0, -1.0, 1), 0.22, 1e-9);
}

TEST(RevealTiming, SettingsClampToRanges) {
    RevealSettings s;
    s.step_delay = 5;
    s.rebound_count = 0;
    s.opening_alpha = -1;
    RevealSettings c = s.clamped();
    EXPECT_DOUBLE_EQ(c.step_delay, 0.3);
    EXPECT_EQ(c.rebound_count, 1);
    EXPECT_DOUBLE_EQ(c.opening_alpha, 0.0);
    // The duration stays between 0.32 and 0.82, however small or large the change.
    EXPECT_DOUBLE_EQ(breakthrough_roll_duration(0), 0.32);
    EXPECT_DOUBLE_EQ(breakthrough_roll_duration(1e6), 0.82);
    EXPECT_NEAR(encounter_roll_duration(100), 0.44, 1e-9);
}

// Lists the value at the start of each step, then the target, which the loop itself does not
// reach.
std::vector<int64_t> shown_values(const NumberRollPlan& plan) {
    std::vector<int64_t> values;
    for (int k = 0; k < plan.step_count; ++k) values.push_back(number_roll_value_at(plan, k));
    values.push_back(plan.target);
    return values;
}

TEST(NumberRoll, StepsAndValues) {
    NumberRollPlan small = number_roll_plan(0, 3, 0.85);
    EXPECT_EQ(small.step_count, 3);
    EXPECT_EQ(shown_values(small), (std::vector<int64_t>{0, 1, 2, 3}));
    NumberRollPlan big = number_roll_plan(0, 1000, 0.85);
    EXPECT_EQ(big.step_count, 7);
    // Long rolls skip numbers: 1000 / 7 is about 142.86, and each stop is rounded from the exact
    // fraction, so errors do not add up.
    EXPECT_EQ(shown_values(big), (std::vector<int64_t>{0, 143, 286, 429, 571, 714, 857, 1000}));
    NumberRollPlan same = number_roll_plan(9, 9, 0.0);
    // With no distance there are no steps to divide by; the plan is finished at time 0 and keeps a
    // minimum duration.
    EXPECT_EQ(same.step_count, 0);
    EXPECT_DOUBLE_EQ(same.duration, 0.05);
    EXPECT_TRUE(number_roll_frame(same, 0.0, 40).finished);
}

TEST(NumberRoll, FramesRollUpwardOrDownward) {
    NumberRollPlan up = number_roll_plan(0, 4, 1.0);
    // Halfway through a step of height 40, the old number is 20 up and the new one 20 below its
    // place.
    NumberRollFrame f = number_roll_frame(up, 0.375, 40);  // 1.5 steps in
    EXPECT_FALSE(f.finished);
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.next, 2);
    EXPECT_FLOAT_EQ(f.outgoing_y, -20);
    EXPECT_FLOAT_EQ(f.incoming_y, 20);
    NumberRollPlan down = number_roll_plan(5, -12, 1.0);
    EXPECT_EQ(down.direction, -1);
    // The distance of 17 is rolled in 7 steps. Rolling down reverses both offsets.
    NumberRollFrame g = number_roll_frame(down, 0.25 / 7.0, 0);  // a quarter step, height 1
    EXPECT_FLOAT_EQ(g.outgoing_y, 0.25f);
    EXPECT_FLOAT_EQ(g.incoming_y, -0.75f);
    EXPECT_TRUE(number_roll_frame(down, 1.0, 40).finished);
    // The longer of the two texts gives the width, with its digits replaced by the given one and
    // the minus sign kept.
    EXPECT_EQ(number_roll_sizing_text(5, -12, '8'), "-88");
    EXPECT_EQ(number_roll_sizing_text(0, 1000, '0'), "0000");
}

}  // namespace
}  // namespace veltmar::ui
