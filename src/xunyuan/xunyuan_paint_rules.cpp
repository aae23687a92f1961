#include "xunyuan/xunyuan_paint_rules.h"

#include <algorithm>

namespace veltmar::xunyuan::paint {

float effective_notch(Rect2 rect, float notch) {
    return std::min(notch, std::min(rect.size.x, rect.size.y) * 0.25f);
}

std::vector<Vector2> notched_outline(Rect2 r, float notch) {
    const float c = effective_notch(r, notch);
    const float x = r.position.x, y = r.position.y, w = r.size.x, h = r.size.y;
    return {
        {x + c, y},                 // the top edge
        {x + w - c, y},             //
        {x + w - c, y + c * 0.5f},  // down by half the notch
        {x + w, y + c},             // out to the right side
        {x + w, y + h - c},         // down the right side
        {x + w - c, y + h - c * 0.5f},
        {x + w - c, y + h},         // down to the bottom edge
        {x + c, y + h},             // along the bottom
        {x + c, y + h - c * 0.5f},  // the left side mirrors the right
        {x, y + h - c},
        {x, y + c},
        {x + c, y + c * 0.5f},
    };
}

Color lightened(Color c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

float sheen_alpha(int band) {
    return 0.017f * (1.0f - static_cast<float>(band) / SHEEN_BANDS);
}

}  // namespace veltmar::xunyuan::paint
