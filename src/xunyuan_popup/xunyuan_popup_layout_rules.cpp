/*
 * Computes the sizes and positions of the encounter popup as plain numbers and paths, without
 * loading or drawing anything. Rarity selects a row of paper metrics, and that row gives the safe
 * top and bottom that content must stay between. The safe top feeds place_layout_column, whose
 * body position choice_layout_plan then builds on to get a frame height. That height can serve as
 * the target of frame_geometry, and fit_to_design_screen scales a finished size onto the screen.
 * No mutable state is shared: results are returned, except that place_layout_column edits the
 * layout passed to it.
 */
#include "xunyuan_popup/xunyuan_popup_layout_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/utf8.h"

namespace veltmar::xunyuan_popup {

namespace {

// Rows run from rarity 1 to 6, and the values within a row follow the field order of
// RarityFrameMetrics, so reordering either one changes the layout without a compile error.
constexpr std::array<RarityFrameMetrics, 6> FRAME_METRICS = {{
    {54, 96, 25},
    {54, 95, 27},
    {55, 95, 34.5},
    {55, 113, 43},
    {55, 107, 40.5},
    {55, 114, 38.5},
}};

// Compares directly instead of calling std::isspace, which is undefined for the negative char
// values that UTF-8 bytes can have.
bool is_layout_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_layout_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_layout_space(text.back())) text.remove_suffix(1);
    // The full-width space trims too.
    constexpr std::string_view WIDE = "\xe3\x80\x80";
    while (text.size() >= 3 && text.substr(0, 3) == WIDE) text.remove_prefix(3);
    while (text.size() >= 3 && text.substr(text.size() - 3) == WIDE) text.remove_suffix(3);
    return text;
}

}  // namespace

int clamp_rarity(int64_t rarity) {
    // Clamping happens in 64 bits before the cast, so a huge value becomes 6 instead of wrapping.
    // Zero and negatives become 1.
    return static_cast<int>(std::clamp<int64_t>(rarity, 1, 6));
}

int template_rarity(const Dict& tpl) {
    return clamp_rarity(tpl.get_int("rarity", 1));
}

const RarityFrameMetrics& rarity_frame_metrics(int64_t rarity) {
    // The clamp keeps the index within 0 to 5 for any input, and the table is static, so the
    // reference stays valid.
    return FRAME_METRICS[static_cast<size_t>(clamp_rarity(rarity) - 1)];
}

std::string frame_piece_path(int64_t rarity, int piece) {
    char buf[128];
    // Both numbers are clamped, so rarity 9 with piece 2 ends in "6-2.png". A path over 127 bytes
    // would be cut off.
    std::snprintf(buf, sizeof buf, "%s/%d-%d.png", ART_FOLDER, clamp_rarity(rarity),
                  std::clamp(piece, 0, 3));
    return buf;
}

std::string title_frame_path(int64_t rarity) {
    return frame_piece_path(rarity, 0);
}

std::string legacy_rarity1_top_path() {
    return std::string(ART_FOLDER) + "/1-1-.png";
}

double scaled_metric(double metric, double drawn_height, double picture_height) {
    if (drawn_height <= 0 || picture_height <= 0) return metric;
    // For example, a metric of 54 in a picture 256 high, drawn 128 high, becomes 27.
    return metric * drawn_height / picture_height;
}

double planned_safe_top(double top_piece_y, int64_t rarity) {
    return top_piece_y + rarity_frame_metrics(rarity).top_beige_start + TOP_CONTENT_BEIGE_PADDING;
}

double built_safe_top(double top_piece_y, double drawn_height, double picture_height,
                      int64_t rarity) {
    return top_piece_y +
           scaled_metric(rarity_frame_metrics(rarity).top_beige_start, drawn_height,
                         picture_height) +
           TOP_CONTENT_BEIGE_PADDING;
}

double safe_bottom_for_height(double frame_height, double bottom_height, int64_t rarity) {
    // Takes the paper metric unscaled, unlike built_safe_bottom. For rarity 1, a frame of 700 with
    // a bottom piece of 148 gives 700 - 148 + 96 - 8 = 640.
    return frame_height - bottom_height + rarity_frame_metrics(rarity).bottom_beige_end -
           CONTENT_BEIGE_PADDING;
}

double frame_height_for_content_bottom(double content_bottom, double bottom_height,
                                       int64_t rarity) {
    // The exact inverse of safe_bottom_for_height: 640 + 148 - 96 + 8 gives 700 again. Change the
    // two together.
    return content_bottom + bottom_height - rarity_frame_metrics(rarity).bottom_beige_end +
           CONTENT_BEIGE_PADDING;
}

double built_safe_bottom(double bottom_piece_y, double drawn_height, double picture_height,
                         int64_t rarity) {
    return bottom_piece_y +
           scaled_metric(rarity_frame_metrics(rarity).bottom_beige_end, drawn_height,
                         picture_height) -
           CONTENT_BEIGE_PADDING;
}

double bottom_aligned_button_y(double safe_bottom, double button_height) {
    return safe_bottom - button_height - BOTTOM_BUTTON_MARGIN;
}

double title_color_center_y(double top_piece_y, double drawn_height, double picture_height,
                            int64_t rarity) {
    return top_piece_y + scaled_metric(rarity_frame_metrics(rarity).title_color_center,
                                       drawn_height, picture_height);
}

// ---- texts

double approx_text_width(std::string_view text, double size) {
    double width = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = utf8_next(text, pos);
        bool narrow = (c >= U'0' && c <= U'9') || c == U'-' || c == U'+' || c == U'.' || c == U' ';
        // Latin letters count as wide here. "+12" at size 20 gives 3 x 0.54 x 20 = 32.4.
        width += (narrow ? 0.54 : 0.92) * size;
    }
    return width;
}

std::string short_title(std::string_view text) {
    std::string_view t = trim(text);
    return t.empty() ? std::string("寻缘") : std::string(t);
}

int title_font_size(std::string_view text) {
    // Counts characters, not bytes, after trimming. Blank text is measured as its two-character
    // fallback and so gets 44.
    size_t n = utf8_length(short_title(text));
    if (n <= 4) return 44;
    if (n <= 6) return 38;
    return 32;
}

std::string event_type_title(const Dict& tpl) {
    // The fallback covers a missing key; a name that is present but blank gives an empty string.
    if (!tpl.has("name")) return "寻缘事件";
    return std::string(trim(tpl.get_string("name")));
}

double estimated_text_height(std::string_view text, double size, double width,
                             const CharWidth& char_width, double font_line_height) {
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            double x = 0;
            int count = 1;
            size_t pos = 0;
            while (pos < piece.size()) {
                size_t from = pos;
                utf8_next(piece, pos);
                double measured = char_width ? char_width(piece.substr(from, pos - from)) : 0.0;
                // The 4% allowance makes lines break slightly early, so the estimate leans high.
                // The floor of 1 keeps zero-width characters, or a missing measure, advancing the
                // line.
                double c = std::max(1.0, measured) * 1.04;
                // The x > 0 test lets a character wider than the whole line stand on its own line
                // instead of first counting an empty one.
                if (x > 0 && x + c > width) {
                    ++count;
                    x = c;
                } else {
                    x += c;
                }
            }
            lines += count;
        }
        // Leaves after the last piece, including the empty one that follows a trailing newline.
        if (end == text.size()) break;
        start = end + 1;
    }
    double line_height = std::max(size + 8.0, font_line_height + 4.0);
    // Empty text still takes one line: at size 29 with a font line height of 30, that is 37 + 8 =
    // 45.
    return std::max(1, lines) * line_height + 8.0;
}

// ---- layout

void place_layout_column(PopupLayout& l, double safe_top) {
    // The steps below build on this y in order. With the default sizes and a safe top of 58, the
    // header ends at 261, the separator sits at 285 and the body at 317. Run this before
    // choice_layout_plan, which reads the body position.
    l.character_header_position.y = static_cast<float>(safe_top);
    l.role_separator_size.y = l.role_card_size.y;
    l.encounter_card_step = std::max(l.encounter_card_step, l.role_card_size.x + ROLE_CARD_GAP);
    float header_bottom = l.character_header_position.y + l.character_header_size.y;
    l.big_separator_position.y = header_bottom + HEADER_SEPARATOR_GAP;
    l.body_position.x = std::max(66.0f, l.body_position.x);
    l.body_position.y = l.big_separator_position.y + l.big_separator_size.y + SEPARATOR_BODY_GAP;
    l.body_size = {std::min(l.body_size.x, 500.0f), std::min(l.body_size.y, 170.0f)};
    l.body_font_size = std::max(29, l.body_font_size);
}

double choice_button_area_height(int choice_count, double button_height, double gap) {
    // Room is reserved for at most three buttons. Three of height 60 with gaps of 11 need 180 + 22
    // = 202.
    int n = std::min(3, choice_count);
    if (n <= 0) return 0;
    return n * button_height + (n - 1) * gap;
}

bool compact_choice_page(int visible_choices, std::string_view body_text) {
    return visible_choices <= 2 && utf8_length(body_text) <= COMPACT_BODY_MAX_CHARACTERS;
}

ChoiceLayoutPlan choice_layout_plan(bool compact, std::string_view body_text, int choice_count,
                                    const PopupLayout& layout, const TextHeightEstimate& estimate) {
    ChoiceLayoutPlan plan;
    Vector2 base = layout.body_size;
    int f = std::max(12, layout.body_font_size);
    auto measure = [&](int size) {
        return std::max<double>(MIN_BODY_TEXT_HEIGHT,
                                estimate ? estimate(body_text, size, base.x) : 0.0);
    };
    double desired = measure(f);
    // Shrinks the font a point at a time until the body fits or reaches 18. Text still too tall at
    // 18 is planned at the maximum height, and a layout font already at 18 or below is not shrunk.
    while (f > 18 && desired > MAX_BODY_TEXT_HEIGHT) {
        --f;
        desired = measure(f);
    }
    double body_height = std::clamp<double>(desired, MIN_BODY_TEXT_HEIGHT, MAX_BODY_TEXT_HEIGHT);
    double area =
        choice_button_area_height(choice_count, layout.choice_button_size.y, layout.choice_gap);
    double frame =
        layout.body_position.y + body_height + BODY_BUTTON_GAP + area + CHOICE_BUTTON_BOTTOM_MARGIN;
    plan.middle_count = compact ? COMPACT_MIDDLE_COUNT : DEFAULT_MIDDLE_COUNT;
    plan.body_size = {base.x, static_cast<float>(body_height)};
    plan.body_font_size = f;
    // Works back from the frame's bottom, which puts the buttons 24 under the body. With the body
    // at 317 and 100 high, and an area of 202, the frame is 763 and the buttons start at 441.
    plan.choice_buttons_position = {layout.choice_buttons_position.x,
                                    static_cast<float>(frame - CHOICE_BUTTON_BOTTOM_MARGIN - area)};
    plan.frame_height = frame;
    plan.compact = compact;
    return plan;
}

// ---- frame

FrameGeometry frame_geometry(Vector2 top_size, double top_y, Vector2 bottom_size, double bottom_x,
                             double middle_x, int middle_count, double target_height) {
    FrameGeometry g;
    int n = std::clamp(middle_count, COMPACT_MIDDLE_COUNT, DEFAULT_MIDDLE_COUNT);
    float top_h = top_size.y > 0 ? top_size.y : TOP_HEIGHT;
    float bottom_h = bottom_size.y > 0 ? bottom_size.y : BOTTOM_HEIGHT;
    g.top = Rect2(0, static_cast<float>(top_y), FRAME_WIDTH, top_h);
    double middle_top = std::round(top_y + top_h);
    // The middle count affects just this minimum, since a single middle piece is stretched. With
    // default pieces at y 0, a count of 3 gives 128 + 360 + 148 = 636, and a count of 2 gives 516.
    g.minimum_height = middle_top + n * MIN_MIDDLE_STEP + bottom_h;
    g.height = std::ceil(std::max(g.minimum_height, target_height));
    double bottom_y = g.height - bottom_h;
    g.bottom =
        Rect2(static_cast<float>(bottom_x), static_cast<float>(bottom_y), FRAME_WIDTH, bottom_h);
    // The extra 3 tucks the middle under the bottom piece so rounding leaves no seam. At height
    // 700 the bottom starts at 552 and the middle, 427 high from 128, ends at 555.
    double middle_h = std::max(1.0, std::round(bottom_y - middle_top)) + SEQUENCE_MIDDLE_OVERLAP;
    g.middle = Rect2(static_cast<float>(middle_x), static_cast<float>(middle_top), FRAME_WIDTH,
                     static_cast<float>(middle_h));
    return g;
}

// ---- fit

ScreenFit fit_to_design_screen(Vector2 d, Vector2 s, Rect2 frame) {
    ScreenFit fit;
    // An empty size keeps scale 1 and avoids dividing by zero below.
    if (d.x <= 0 || d.y <= 0) return fit;
    Vector2 room = s - SCREEN_FIT_MARGIN;
    fit.scale = std::min({1.0f, room.x / d.x, room.y / d.y});
    fit.pivot = d * 0.5f;
    float k = fit.scale;
    // Scaling about the pivot moves the drawn corner by pivot x (1 - k), so the second term takes
    // that shift back out.
    fit.position = (s - d * k) * 0.5f + fit.pivot * (k - 1.0f);
    if (frame.has_area()) {
        float centre = frame.center().x;
        // Solves for the x that lands the frame's centre on s.x / 2 after scaling, which matters
        // when the frame is off-centre in the popup.
        fit.position.x = s.x * 0.5f - (fit.pivot.x + (centre - fit.pivot.x) * k);
    }
    // Converts the unscaled position to the drawn top. A popup 1000 high on a screen 650 high has
    // scale 0.5 if height is the limit, position -175 and drawn top 75.
    float top = fit.position.y + fit.pivot.y * (1.0f - k);
    if (top < SCREEN_FIT_MIN_TOP) fit.position.y += SCREEN_FIT_MIN_TOP - top;
    return fit;
}

}  // namespace veltmar::xunyuan_popup
