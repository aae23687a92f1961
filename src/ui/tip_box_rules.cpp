#include "ui/tip_box_rules.h"

#include <algorithm>

namespace veltmar::ui {

float tip_target_y(int row_index) {
    return 1334.0f * 0.44f + static_cast<float>(row_index) * TIP_ROW_PITCH;
}

Vector2 tip_start_position(Vector2 size) {
    return {(750.0f - size.x) / 2.0f, 1334.0f + size.y};
}

double tip_total_duration(double delay) {
    return (delay > 0 ? delay : 0.0) + TIP_RISE + TIP_HOLD + TIP_LEAVE;
}

TipFit choose_tip_font_size(const std::function<float(int)>& measure, float max_width) {
    for (int size = TIP_FONT_SIZE; size >= TIP_MIN_FONT_SIZE; --size) {
        if (measure && measure(size) <= max_width) return {size, true};
    }
    return {TIP_MIN_FONT_SIZE, false};
}

float tip_widening(float width_at_min) {
    if (!(width_at_min > TIP_MAX_TEXT_WIDTH)) return 0.0f;
    return std::min(width_at_min, TIP_WIDEST_TEXT_WIDTH) - TIP_MAX_TEXT_WIDTH;
}

}  // namespace veltmar::ui
