#pragma once

// The one-line tip's geometry and fitting: where a row stops, its motion's timings, and
// the font size a message gets within the tip's width.

#include <functional>
#include <string_view>

#include "core/math_types.h"
#include "ui/dialog_layer_rules.h"

namespace veltmar::ui {

inline constexpr const char* TIP_BOX_SCENE_PATH = "scenes/sect_upgrade_reward_float";
inline constexpr const char* TIP_DEFAULT_COLOR = "#3b2a14";
inline constexpr const char* TIP_OUTLINE_COLOR = "#fff4be";
inline constexpr int TIP_FONT_SIZE = 28;
// The smallest a tip's words get: 21 x 0.6 = 12.6 px in the default 450 x 800 window. A line
// too long for the tip at this size widens the tip instead.
inline constexpr int TIP_MIN_FONT_SIZE = 21;
inline constexpr float TIP_MAX_TEXT_WIDTH = 356.0f;
// The widest a tip's line may grow (the tip then spans 690 of the canvas's 750).
inline constexpr float TIP_WIDEST_TEXT_WIDTH = 626.0f;
inline constexpr float TIP_MIN_LABEL_HEIGHT = 44.0f;
inline constexpr float TIP_ROW_PITCH = 88.0f;
inline constexpr double TIP_FADE_IN = 0.06;
inline constexpr double TIP_RISE = 0.24;
inline constexpr const char* SMALL_TIP_GROUP = "small_tip_boxes";
inline constexpr double TIP_HOLD = 0.35;
inline constexpr double TIP_LEAVE = 1.25;
inline constexpr float TIP_LEAVE_RISE = 120.0f;

// The colour a tip's words are drawn in over its dark band: a dark ink asked for (the
// game's default brown among them) is drawn in the band's light paper tone; a mid tone (a
// jade, a refusal red) is lightened toward white just enough to read on the band; a light
// colour as asked.
Color tip_text_color(Color requested);
// The rim under a tip's words: dark, as the words drawn are light.
inline constexpr const char* TIP_TEXT_RIM_COLOR = "#2b1d10";

// Where a tip of a row stops (586.96 for row 0).
float tip_target_y(int row_index);
// Where a tip of `size` starts: centred, just below the canvas.
Vector2 tip_start_position(Vector2 size);
// Seconds from showing to freeing.
double tip_total_duration(double delay);

// The first size from 28 down to 21 at which `measure(size)` fits `max_width`; 21 when none.
struct TipFit {
    int font_size = TIP_MIN_FONT_SIZE;
    bool fits = false;  // false: the text is trimmed with an ellipsis
};
TipFit choose_tip_font_size(const std::function<float(int)>& measure,
                            float max_width = TIP_MAX_TEXT_WIDTH);
// How much wider than its laid-out line a tip must grow for a line `width_at_min` wide at the
// smallest size: 0 when it fits, never past the widest line.
float tip_widening(float width_at_min);

}  // namespace veltmar::ui
