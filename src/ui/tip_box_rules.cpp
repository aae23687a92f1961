#include "ui/tip_box_rules.h"

#include <algorithm>
#include "ui/text_contrast_rules.h"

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

namespace {

// The band's grain is not all dark: its lighter flecks (#524838, a luminance near 0.067)
// lie under many stroke pixels. Words at this luminance or more stand at 4.5 : 1 on those
// flecks and well over 6 : 1 on the band's dark.
constexpr double TIP_TEXT_MIN_LUMINANCE = 0.48;

}  // namespace

Color tip_text_color(Color requested) {
    const float luminance = 0.2126f * requested.r + 0.7152f * requested.g + 0.0722f * requested.b;
    if (luminance < 0.25f) return Color::from_html("#fbefd2");
    if (relative_luminance(requested) >= TIP_TEXT_MIN_LUMINANCE) return requested;
    // The least step toward white that reads, so the hue the caller chose still shows.
    const Color white(1, 1, 1, requested.a);
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 16; ++i) {
        float mid = (lo + hi) / 2.0f;
        if (relative_luminance(requested.lerp(white, mid)) >= TIP_TEXT_MIN_LUMINANCE)
            hi = mid;
        else
            lo = mid;
    }
    return requested.lerp(white, hi);
}

}  // namespace veltmar::ui
