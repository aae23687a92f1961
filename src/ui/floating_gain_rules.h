#pragma once

// Which of the month's pending gains float where, and the geometry of the rising texts.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::ui {

inline constexpr int MAIN_LAYER_STATIC_UI = 30;
// Above the top bar (its frame 80, its counters up to 83): a gain rising from a counter
// reads over the frame, not under it.
inline constexpr int FLOATING_GAIN_Z = 84;
inline constexpr int SPIRIT_PRODUCT_FLOATER_Z = 899;
inline constexpr int MONTHLY_FLOATERS_PER_FRAME = 6;
inline constexpr Vector2 MAIN_XUNYUAN_TOKEN_FLOAT_POSITION{373.5f, 1306.0f};
inline constexpr Vector2 DEFAULT_RESOURCE_FLOAT_POSITION{332.0f, 58.0f};
inline constexpr const char* GAIN_POSITIVE_COLOR = "#39d353";
inline constexpr const char* GAIN_NEGATIVE_COLOR = "#ff5b5b";
inline constexpr const char* GAIN_OUTLINE_COLOR = "#102615";
inline constexpr const char* SPIRIT_STONE_ICON_PATH = "美术素材/UI控件/资源图标/灵石.png";
inline constexpr int FLOATING_GAIN_FONT_SIZE = 34;
inline constexpr Vector2 FLOATING_GAIN_SIZE{140.0f, 44.0f};
inline constexpr float FLOATING_GAIN_RISE = 92.0f;
inline constexpr double FLOATING_GAIN_DURATION = 2.2;
inline constexpr double FLOATING_GAIN_FADE_DELAY = 0.45;
inline constexpr double SPIRIT_FLOATER_DURATION = 2.0;
inline constexpr double SPIRIT_FLOATER_FADE_DELAY = 0.42;
inline constexpr float SPIRIT_ICON_SIDE = 42.5f;

// One floater the month's list asks for.
struct MonthlyFloater {
    enum class Where { Funds, Card, SpiritProduct } where = Where::Funds;
    int64_t registry_no = 0;  // for Card
    int64_t amount = 0;
    std::string text;
    std::string color;
};

// Takes at most `limit` entries off the front of `pending` (removing them) and says which
// float: zero amounts, the month's character total and negative personal gains never do.
std::vector<MonthlyFloater> take_monthly_floaters(Array& pending,
                                                  int limit = MONTHLY_FLOATERS_PER_FRAME);

// "+%d" for a gain, the number with its own minus for a payment.
std::string signed_gain_text(int64_t amount);

// The spirit income floater's widths from its text width at size 34.
struct SpiritFloaterGeometry {
    float text_width = 0;
    float group_width = 0;
    Vector2 group_position;
    Vector2 icon_position;
};
SpiritFloaterGeometry spirit_floater_geometry(float measured_text_width, Vector2 top_center);

}  // namespace veltmar::ui
