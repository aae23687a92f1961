#pragma once

// The arithmetic of the popup frames: the scroll-paper frame's height and slices, its close
// button, its unrolling, the small secondary popup and the confirm dialog's layout. Pure,
// so the geometry can be checked without drawing anything.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"

namespace veltmar::ui {

// ---- scroll-paper frame
inline constexpr Vector2 BASE_TITLE_SIZE{293, 90};
inline constexpr Vector2 BASE_TOP_SIZE{730, 127};
inline constexpr Vector2 BASE_MIDDLE_SIZE{730, 145};
inline constexpr Vector2 BASE_BOTTOM_SIZE{730, 145};
inline constexpr float DEFAULT_BOTTOM_ROLL_VISUAL_TOP = 95;
inline constexpr float DEFAULT_FRAME_HEIGHT = 1080;
inline constexpr float DEFAULT_FRAME_TOP = 95.5f;
inline constexpr float CONTENT_BOTTOM_GAP = 80;
inline constexpr float DIALOG_BOTTOM_PADDING = 0;
inline constexpr float SLICE_OVERLAP = 3;
inline constexpr float TOP_TITLE_BAND_HEIGHT = 61;
inline constexpr Rect2 TITLE_RECT_IN_TITLE{17, 5, 259, 66};
inline constexpr Vector2 CLOSE_BUTTON_SIZE{86, 86};
inline constexpr float CLOSE_BUTTON_EXTRA_Y = 50;
inline constexpr float CLOSE_BUTTON_BOTTOM_GAP = 0;
inline constexpr float LONG_FRAME_MIN_HEIGHT = 700;
inline constexpr float LONG_CLOSE_BELOW_FRAME = 60;

struct FrameSliceSizes {
    Vector2 title = BASE_TITLE_SIZE;
    Vector2 top = BASE_TOP_SIZE;
    Vector2 middle = BASE_MIDDLE_SIZE;
    Vector2 bottom = BASE_BOTTOM_SIZE;
};

// The gap kept under the lowest content: `content_to_bottom_roll_gap`, when given, is
// measured from the drawn top of the bottom roll.
float frame_content_gap(std::optional<float> content_bottom_gap,
                        std::optional<float> content_to_bottom_roll_gap,
                        std::optional<float> bottom_roll_visual_top, float bottom_height);

struct FrameHeightInput {
    float content_bottom = 0;
    float content_gap = CONTENT_BOTTOM_GAP;
    float frame_top = DEFAULT_FRAME_TOP;
    std::optional<float> frame_height;
    bool resize_or_fit = true;  // resizing the dialog or fitting the frame to its content
    float dialog_height = DEFAULT_FRAME_HEIGHT;
    FrameSliceSizes slices;
};
float frame_minimum_height(float frame_top, const FrameSliceSizes& slices);
// Whole units, never below the minimum.
float frame_target_height(const FrameHeightInput& in);

struct FrameSlicePlan {
    Rect2 title;
    Rect2 top;
    Rect2 middle_band;          // the clipping container of the middle paper
    std::vector<Rect2> middle;  // inside the band
    Rect2 bottom;
};
FrameSlicePlan plan_frame_slices(float frame_width, float target_height, float frame_top,
                                 float title_band_height, const FrameSliceSizes& slices);

// Where the title label goes in the frame.
Rect2 frame_title_rect(float frame_width, const Rect2& title_slice);

struct CloseButtonPlan {
    bool long_frame = false;
    Vector2 size;
    Vector2 position;  // in dialog coordinates
};
// `tabs_bottom` is the bottom of a visible "Tabs" child, if any.
CloseButtonPlan plan_close_button(float frame_bottom, std::optional<float> tabs_bottom,
                                  float dialog_width, float dialog_height, Vector2 button_size,
                                  float bottom_gap, float extra_y);

// y of a dialog centred in its parent, honouring its scale and pivot.
std::optional<float> centred_dialog_y(float parent_height, float dialog_height, float scale_y,
                                      float pivot_y);

// ---- scroll reveal
inline constexpr double SCROLL_REVEAL_SECONDS = 0.42;
inline constexpr double SCROLL_CLOSE_SECONDS = 0.34;
struct ScrollGeometry {
    Vector2 roll_start;
    Vector2 roll_end;
    float band_y = 0;
    Vector2 band_full_size;
};
Vector2 scroll_roll_position(const ScrollGeometry& g, float progress);
float scroll_band_height(const ScrollGeometry& g, float progress);

// ---- secondary popup
inline constexpr float SECONDARY_FRAME_WIDTH = 552;
inline constexpr float SECONDARY_TITLE_HEIGHT = 77;
inline constexpr float SECONDARY_TOP_HEIGHT = 49;
inline constexpr float SECONDARY_MIDDLE_HEIGHT = 63;
inline constexpr float SECONDARY_BOTTOM_HEIGHT = 56;
inline constexpr float SECONDARY_MIDDLE_UNDER_BOTTOM = 16;
inline constexpr float CONTENT_SIDE_PADDING = 30;
inline constexpr float CONTENT_TOP_PADDING = 20;
inline constexpr float CONTENT_BOTTOM_PADDING = 40;
inline constexpr float DISMISS_HINT_OFFSET = 80;

struct SecondaryPopupPlan {
    float content_height = 0;
    float total_height = 0;
    Rect2 title_frame;
    Rect2 top;
    std::vector<Rect2> middle;
    Rect2 bottom;
    Rect2 title_label;
    Rect2 content;
    Rect2 dismiss_hint;
};
SecondaryPopupPlan plan_secondary_popup(float desired_content_height);

// ---- confirm dialog
inline constexpr float CONFIRM_BODY_WIDTH = 468;
inline constexpr float CONFIRM_MIN_BODY_HEIGHT = 108;
struct ConfirmLayout {
    float body_height = 0;
    float button_row_y = 0;
    float content_height = 0;
    Vector2 confirm_position;
    Vector2 cancel_position;
};
ConfirmLayout plan_confirm_layout(float measured_body_height);

// ---- text fitting (measure: width of a one-line text at a font size)
using TextMeasure = std::function<float(std::string_view text, int size)>;
int fitted_size(const TextMeasure& measure, std::string_view text, float width, int preferred_size);
// Hard line breaks so that no line is wider than width - 2; the caller's newlines stay.
std::string wrap_body_text(const TextMeasure& measure, std::string_view text, float width,
                           int font_size = 25);
// measure + (lines - 1) x spacing, rounded up.
float body_text_height(float measured_height, float line_height, float line_spacing);

}  // namespace veltmar::ui
