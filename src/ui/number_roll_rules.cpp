/*
 * Works out a rolling counter without touching any node or clock. number_roll_plan fixes the steps
 * once, and number_roll_frame turns the elapsed time into two neighbouring values and their
 * vertical offsets, with number_roll_value_at supplying both values.
 */
#include "ui/number_roll_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltmar::ui {

NumberRollPlan number_roll_plan(int64_t start, int64_t target, double duration) {
    NumberRollPlan p;
    p.start = start;
    p.target = target;
    p.direction = target >= start ? 1 : -1;
    p.difference = target - start;
    int64_t magnitude = p.difference < 0 ? -p.difference : p.difference;
    // Small changes roll through each value, larger ones are cut into seven jumps: 10 to 13 takes
    // 3 steps, 0 to 100 takes 7 and shows 14, 29, 43 and so on.
    p.step_count = static_cast<int>(std::min<int64_t>(magnitude, MAX_VISUAL_STEPS));
    // The floor keeps the division by duration in number_roll_frame away from zero.
    p.duration = std::max(0.05, duration);
    return p;
}

int64_t number_roll_value_at(const NumberRollPlan& plan, int completed) {
    if (plan.step_count <= 0) return plan.target;
    double v = static_cast<double>(plan.start) +
               static_cast<double>(plan.difference) * completed / plan.step_count;
    return static_cast<int64_t>(std::round(v));  // std::round goes half away from zero
}

NumberRollFrame number_roll_frame(const NumberRollPlan& plan, double elapsed, float height) {
    NumberRollFrame f;
    double progress = std::min(1.0, elapsed / plan.duration);
    // Equal start and target give no steps, so the roll is finished on its first frame.
    if (progress >= 1.0 || plan.step_count <= 0) {
        f.finished = true;
        f.shown = f.next = plan.target;
        return f;
    }
    double position = progress * plan.step_count;
    // The cap keeps completed + 1 within step_count, so next does not run past the target. For 0
    // to 100 halfway through, position is 3.5: 43 is shown, 57 comes next, and at height 40 they
    // sit at -20 and 20.
    int completed = std::min(plan.step_count - 1, static_cast<int>(std::floor(position)));
    float fraction = static_cast<float>(position - std::floor(position));
    f.shown = number_roll_value_at(plan, completed);
    f.next = number_roll_value_at(plan, completed + 1);
    float h = std::max(1.0f, height);
    if (plan.direction > 0) {
        f.outgoing_y = -fraction * h;
        f.incoming_y = (1.0f - fraction) * h;
    } else {
        f.outgoing_y = fraction * h;
        f.incoming_y = -(1.0f - fraction) * h;
    }
    return f;
}

int decimal_digit_count(int64_t value) {
    // Adding one before negating keeps the smallest int64_t from overflowing; -1000 becomes 999 +
    // 1.
    uint64_t m = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    int digits = 1;
    while (m >= 10) {
        m /= 10;
        ++digits;
    }
    return digits;
}

std::string number_roll_sizing_text(int64_t start, int64_t target, char widest_digit) {
    // For -5 to 120 with '8' this gives "-888", wide enough for both ends.
    int digits = std::max(decimal_digit_count(start), decimal_digit_count(target));
    std::string text(static_cast<size_t>(digits), widest_digit);
    return std::min(start, target) < 0 ? "-" + text : text;
}

}  // namespace veltmar::ui
