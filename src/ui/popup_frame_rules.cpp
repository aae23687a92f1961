/*
 * Works out popup geometry and text wrapping from plain numbers, without touching a scene node.
 * For the scroll frame, the content gap feeds the target height, which feeds the slice plan; the
 * title and close button are then placed against that result. The scroll functions turn a progress
 * of 0 to 1 into the bottom roll's position and derive the paper band's height from that same
 * position, so the two stay joined. The text functions ask the caller's measure function for
 * widths and hold no font state.
 */
#include "ui/popup_frame_rules.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"

namespace veltmar::ui {

// The roll-based gap wins over the plain one. With a 145 high bottom slice whose roll is drawn
// from 95 down, a roll gap of 10 gives 145 - 95 + 10 = 60 between the content and the frame's
// lower edge.
float frame_content_gap(std::optional<float> content_bottom_gap,
                        std::optional<float> content_to_bottom_roll_gap,
                        std::optional<float> bottom_roll_visual_top, float bottom_height) {
    if (content_to_bottom_roll_gap) {
        // The inner max keeps the clamp's upper bound from dropping below its lower one, which
        // std::clamp does not allow.
        float visual_top =
            std::clamp(bottom_roll_visual_top.value_or(DEFAULT_BOTTOM_ROLL_VISUAL_TOP), 0.0f,
                       std::max(0.0f, bottom_height));
        return bottom_height - visual_top + *content_to_bottom_roll_gap;
    }
    return content_bottom_gap.value_or(CONTENT_BOTTOM_GAP);
}

// The height at which the top and bottom slices just overlap. With the default sizes it is 95.5 +
// 127 + 145 - 3 = 364.5, which frame_target_height rounds up to 365.
float frame_minimum_height(float frame_top, const FrameSliceSizes& slices) {
    return frame_top + slices.top.y + slices.bottom.y - SLICE_OVERLAP;
}

// An explicit frame height comes first, then the dialog's own height when nothing may be resized
// or fitted, and last the content plus its gap. Content ending at 500 with a gap of 80 gives 580.
float frame_target_height(const FrameHeightInput& in) {
    float minimum = frame_minimum_height(in.frame_top, in.slices);
    float target;
    if (in.frame_height) {
        target = std::max(minimum, *in.frame_height);
    } else if (!in.resize_or_fit) {
        target = std::max(minimum, in.dialog_height);
    } else {
        target = std::max(in.content_bottom + in.content_gap, minimum);
    }
    return std::ceil(target);
}

// Height 1080 with default sizes puts the bottom slice at 935 and the band at 219.5, 718.5 high.
// Pieces advance by 142, so ceil(718.5 / 142) = 6 are needed; the last one overshoots, and the
// band has to clip it. Middle rectangles are relative to the band, the others to the frame.
FrameSlicePlan plan_frame_slices(float frame_width, float target_height, float frame_top,
                                 float title_band_height, const FrameSliceSizes& slices) {
    FrameSlicePlan plan;
    plan.top = {(frame_width - slices.top.x) / 2, frame_top, slices.top.x, slices.top.y};
    plan.title = {(frame_width - slices.title.x) / 2,
                  frame_top + (title_band_height - slices.title.y) / 2, slices.title.x,
                  slices.title.y};
    float bottom_y = target_height - slices.bottom.y;
    float band_top = frame_top + slices.top.y - SLICE_OVERLAP;
    float band_height = std::max(1.0f, bottom_y + SLICE_OVERLAP - band_top);
    plan.middle_band = {0, band_top, frame_width, band_height};
    // A middle slice no taller than the overlap would give a zero or negative step, and the
    // division below would break.
    float step = std::max(1.0f, slices.middle.y - SLICE_OVERLAP);
    int count = std::max(1, static_cast<int>(std::ceil(band_height / step)));
    for (int i = 0; i < count; ++i)
        plan.middle.push_back(
            {(frame_width - slices.middle.x) / 2, i * step, slices.middle.x, slices.middle.y});
    plan.bottom = {(frame_width - slices.bottom.x) / 2, bottom_y, slices.bottom.x, slices.bottom.y};
    return plan;
}

// Only y comes from the slice; x is centred from the base title width. A 730 wide frame gives
// 218.5 + 17 = 235.5.
Rect2 frame_title_rect(float frame_width, const Rect2& title_slice) {
    return {(frame_width - BASE_TITLE_SIZE.x) / 2 + TITLE_RECT_IN_TITLE.position.x,
            title_slice.position.y + TITLE_RECT_IN_TITLE.position.y, TITLE_RECT_IN_TITLE.size.x,
            TITLE_RECT_IN_TITLE.size.y};
}

// A long frame hangs the button below the frame or the tabs, whichever reaches lower: a bottom of
// 1080 gives y 1140, which may lie outside the dialog until the caller grows it. A short frame
// measures from the dialog's lower edge and ignores the tabs.
CloseButtonPlan plan_close_button(float frame_bottom, std::optional<float> tabs_bottom,
                                  float dialog_width, float dialog_height, Vector2 button_size,
                                  float bottom_gap, float extra_y) {
    CloseButtonPlan plan;
    plan.long_frame = frame_bottom >= LONG_FRAME_MIN_HEIGHT;
    float lower = frame_bottom;
    if (tabs_bottom && *tabs_bottom > lower) lower = *tabs_bottom;
    if (plan.long_frame) {
        plan.size = CLOSE_BUTTON_SIZE;
        plan.position = {(dialog_width - plan.size.x) / 2, lower + LONG_CLOSE_BELOW_FRAME};
    } else {
        plan.size = button_size;
        plan.position = {(dialog_width - plan.size.x) / 2,
                         dialog_height - plan.size.y - bottom_gap + extra_y};
    }
    return plan;
}

// Scaling about the pivot shifts the drawn top by pivot * (1 - s), and the last term cancels that.
// Parent 1000, dialog 600, scale 0.5 and pivot 300 give 350 - 150 = 200, drawn from 350 to 650. A
// zero scale counts as 1.
std::optional<float> centred_dialog_y(float parent_height, float dialog_height, float scale_y,
                                      float pivot_y) {
    if (parent_height <= 0) return std::nullopt;
    float s = scale_y == 0 ? 1.0f : scale_y;
    return std::max(0.0f, (parent_height - dialog_height * s) / 2 + pivot_y * (s - 1));
}

Vector2 scroll_roll_position(const ScrollGeometry& g, float progress) {
    float p = std::clamp(progress, 0.0f, 1.0f);
    return g.roll_start + (g.roll_end - g.roll_start) * p;
}

float scroll_band_height(const ScrollGeometry& g, float progress) {
    float roll_y = scroll_roll_position(g, progress).y;
    return std::min(g.band_full_size.y, std::max(1.0f, roll_y + SLICE_OVERLAP - g.band_y));
}

// A content height of 200 gives a total of 337 and a bottom piece at 281. Middle pieces start at
// 126, 189 and 252, the last cut to 281 + 16 - 252 = 45. Very short content gets no middle piece,
// because the top already reaches past the bottom's start.
SecondaryPopupPlan plan_secondary_popup(float desired_content_height) {
    SecondaryPopupPlan p;
    float h = std::max(0.0f, desired_content_height);
    float total = SECONDARY_TITLE_HEIGHT + CONTENT_TOP_PADDING + h + CONTENT_BOTTOM_PADDING;
    p.content_height = h;
    p.total_height = total;
    p.title_frame = {0, 0, SECONDARY_FRAME_WIDTH, SECONDARY_TITLE_HEIGHT};
    p.top = {0, SECONDARY_TITLE_HEIGHT, SECONDARY_FRAME_WIDTH, SECONDARY_TOP_HEIGHT};
    float bottom_y = total - SECONDARY_BOTTOM_HEIGHT;
    for (float y = SECONDARY_TITLE_HEIGHT + SECONDARY_TOP_HEIGHT; y < bottom_y;
         y += SECONDARY_MIDDLE_HEIGHT)
        // The last piece reaches only a little under the bottom: that hides the seam, while
        // the bottom's transparent rim and corners below stay clear (a middle piece reaching
        // them showed as a pale strip).
        p.middle.push_back(
            {0, y, SECONDARY_FRAME_WIDTH,
             std::min(SECONDARY_MIDDLE_HEIGHT, bottom_y + SECONDARY_MIDDLE_UNDER_BOTTOM - y)});
    p.bottom = {0, bottom_y, SECONDARY_FRAME_WIDTH, SECONDARY_BOTTOM_HEIGHT};
    p.title_label = {20, 5, 512, 67};
    p.content = {CONTENT_SIDE_PADDING, SECONDARY_TITLE_HEIGHT + CONTENT_TOP_PADDING,
                 SECONDARY_FRAME_WIDTH - 2 * CONTENT_SIDE_PADDING, h};
    p.dismiss_hint = {0, total + DISMISS_HINT_OFFSET, SECONDARY_FRAME_WIDTH, 42};
    return p;
}

ConfirmLayout plan_confirm_layout(float measured_body_height) {
    ConfirmLayout c;
    c.body_height = std::max(CONFIRM_MIN_BODY_HEIGHT, measured_body_height);
    c.button_row_y = c.body_height + 22;
    c.content_height = c.button_row_y + 86;
    c.confirm_position = {14, c.button_row_y};
    c.cancel_position = {256, c.button_row_y};
    return c;
}

// Tries sizes downwards one by one; 1 is returned even if the text is still too wide there.
int fitted_size(const TextMeasure& measure, std::string_view text, float width,
                int preferred_size) {
    float limit = std::max(1.0f, width);
    int size = std::max(1, preferred_size);
    for (; size > 1; --size)
        if (measure(text, size) <= limit) return size;
    return 1;
}

namespace {
bool closes_a_phrase(std::string_view ch) {
    for (std::string_view mark : {"。", "，", "、", "！", "？", "；", "：", "）", "」", "』", "”",
                                  "…", ".", ",", "!", "?", ")"})
        if (ch == mark) return true;
    return false;
}
}  // namespace

// Greedy wrapping: characters join the line until the next one would overflow it, then the line is
// flushed, sometimes handing its tail to the next.
std::string wrap_body_text(const TextMeasure& measure, std::string_view text, float width,
                           int font_size) {
    float available = std::max(1.0f, width - 2);
    std::string out;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        utf8_next(text, i);
        // Forces at least one byte of progress, so the loop ends even if decoding does not
        // advance.
        if (i <= start) i = start + 1;
        std::string_view ch = text.substr(start, i - start);
        if (ch == "\n") {
            out += line;
            out += '\n';
            line.clear();
            continue;
        }
        std::string candidate = line + std::string(ch);
        // The empty-line test lets a single character wider than the limit stand on its own line
        // instead of producing a blank one first.
        if (!line.empty() && measure(candidate, font_size) > available) {
            // A closing mark never starts a line: the last character goes down with it.
            std::string carried;
            // A Latin word or a bracketed code ("[S03:13]") goes down whole when it fits a
            // line.
            auto latin = [](char c) {
                return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\n';
            };
            if (ch.size() == 1 && latin(ch[0])) {
                size_t last = line.size();
                while (last > 0 && latin(line[last - 1])) --last;
                // With last at 0 the word fills the whole line and is split where it overflows;
                // with last at the line's end there is no word to carry.
                if (last > 0 && last < line.size()) {
                    carried = line.substr(last);
                    line.resize(last);
                }
            } else if (closes_a_phrase(ch)) {
                size_t last = line.size();
                // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so the cut
                // does not split a character.
                while (last > 0 && (static_cast<unsigned char>(line[last - 1]) & 0xC0) == 0x80)
                    --last;
                if (last > 0) --last;
                if (last > 0) {
                    carried = line.substr(last);
                    line.resize(last);
                }
            }
            out += line;
            out += '\n';
            line = carried + std::string(ch);
        } else {
            line = std::move(candidate);
        }
    }
    out += line;
    return out;
}

// Three lines of 30 measured as 90, with a spacing of 4, give 90 + 2 * 4 = 98. Rounding the
// quotient absorbs small differences in the measured height.
float body_text_height(float measured_height, float line_height, float line_spacing) {
    if (line_spacing <= 0 || measured_height <= 0 || line_height <= 0)
        return std::ceil(measured_height);
    float lines = std::max(1.0f, std::round(measured_height / line_height));
    return std::ceil(measured_height + (lines - 1) * line_spacing);
}

}  // namespace veltmar::ui
