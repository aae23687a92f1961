#pragma once

// The rolling counter's arithmetic: how many visual steps, which values show at a given
// progress, where the two copies sit, and the widest text it must make room for.

#include <cstdint>
#include <string>

namespace veltmar::ui {

inline constexpr int MAX_VISUAL_STEPS = 7;

struct NumberRollPlan {
    int64_t start = 0;
    int64_t target = 0;
    int direction = 1;  // +1 counting up (or equal), -1 down
    int64_t difference = 0;
    int step_count = 0;
    double duration = 0.35;
};
NumberRollPlan number_roll_plan(int64_t start, int64_t target, double duration);

// The value the roll shows after `completed` of its steps (rounded half away from zero).
int64_t number_roll_value_at(const NumberRollPlan& plan, int completed);

struct NumberRollFrame {
    bool finished = false;
    int64_t shown = 0;
    int64_t next = 0;
    float outgoing_y = 0;
    float incoming_y = 0;
};
// What the roll shows `elapsed` seconds in, with the roll `height` points tall.
NumberRollFrame number_roll_frame(const NumberRollPlan& plan, double elapsed, float height);

// The text the label is sized for: "-" when the smaller value is negative, then the widest
// digit as many times as the longer value has digits.
std::string number_roll_sizing_text(int64_t start, int64_t target, char widest_digit);
int decimal_digit_count(int64_t value);

}  // namespace veltmar::ui
