#pragma once

// The encounter popup's measures without a screen: the per-rarity paper of the scroll frame
// and its safe area, the frame's three pieces, the choice page's plan (body height, font
// shrinking, button area), the text height estimate, the title sizes and the fit to the
// design canvas. Popup units: 750 wide, y down; the popup's scale maps them to the canvas.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::xunyuan_popup {

inline constexpr const char* ART_FOLDER = "美术素材/UI控件/寻缘系统";

inline constexpr float FRAME_WIDTH = 750.0f;
inline constexpr float TOP_HEIGHT = 128.0f;
inline constexpr float MID_HEIGHT = 146.0f;
inline constexpr float BOTTOM_HEIGHT = 148.0f;
inline constexpr int DEFAULT_MIDDLE_COUNT = 3;
inline constexpr int COMPACT_MIDDLE_COUNT = 2;
inline constexpr float MIN_MIDDLE_STEP = 120.0f;
inline constexpr float CONTENT_WIDTH = 626.0f;
inline constexpr float MIN_BODY_TEXT_HEIGHT = 48.0f;
inline constexpr float MAX_BODY_TEXT_HEIGHT = 300.0f;
inline constexpr float BODY_BUTTON_GAP = 24.0f;
inline constexpr float CHOICE_BUTTON_BOTTOM_MARGIN = 120.0f;
inline constexpr float BOTTOM_BUTTON_MARGIN = 32.0f;
inline constexpr float HEADER_SEPARATOR_GAP = 24.0f;
inline constexpr float SEPARATOR_BODY_GAP = 15.0f;
inline constexpr float ROLE_CARD_GAP = 14.0f;
inline constexpr float TOP_CONTENT_BEIGE_PADDING = 4.0f;
inline constexpr float CONTENT_BEIGE_PADDING = 8.0f;
inline constexpr float SEQUENCE_MIDDLE_OVERLAP = 3.0f;
inline constexpr int CHOICE_BUTTON_FONT_SIZE = 26;
inline constexpr int COMPACT_BODY_MAX_CHARACTERS = 76;
inline constexpr Vector2 ROLE_CARD_SIZE{221, 203};
inline constexpr Vector2 ROLE_TEMPLATE_BASE_SIZE{500, 460};
inline constexpr Vector2 TITLE_FRAME_DEFAULT_SIZE{292, 90};
// The room the popup leaves on the screen, and the lowest top it may have.
inline constexpr Vector2 SCREEN_FIT_MARGIN{28, 150};
inline constexpr float SCREEN_FIT_MIN_TOP = 74.0f;

int clamp_rarity(int64_t rarity);
// The template's `rarity` (1 when missing), clamped.
int template_rarity(const Dict& tpl);

// Paper of the frame pictures, in picture pixels, by rarity (clamped).
struct RarityFrameMetrics {
    double top_beige_start = 0;     // paper starts in the top picture
    double bottom_beige_end = 0;    // paper ends in the bottom picture
    double title_color_center = 0;  // centre of the title band in the top picture
};
const RarityFrameMetrics& rarity_frame_metrics(int64_t rarity);

// "美术素材/UI控件/寻缘系统/%d-%d.png": piece 1 top, 2 middle, 3 bottom; 0 the title frame.
std::string frame_piece_path(int64_t rarity, int piece);
std::string title_frame_path(int64_t rarity);
// The older name of the rarity-1 top picture, used when the regular one is missing.
std::string legacy_rarity1_top_path();

// A metric in picture pixels scaled to the piece as drawn (itself when a height is not
// positive).
double scaled_metric(double metric, double drawn_height, double picture_height);

// Safe area: the paper less 4 at the top and 8 at the bottom.
double planned_safe_top(double top_piece_y, int64_t rarity);
double built_safe_top(double top_piece_y, double drawn_height, double picture_height,
                      int64_t rarity);
double safe_bottom_for_height(double frame_height, double bottom_height, int64_t rarity);
double frame_height_for_content_bottom(double content_bottom, double bottom_height, int64_t rarity);
double built_safe_bottom(double bottom_piece_y, double drawn_height, double picture_height,
                         int64_t rarity);
double bottom_aligned_button_y(double safe_bottom, double button_height);
double title_color_center_y(double top_piece_y, double drawn_height, double picture_height,
                            int64_t rarity);

// ---- texts

// Per character 0.54 x size for a digit, "-", "+", "." or a space, else 0.92 x size.
double approx_text_width(std::string_view text, double size);
std::string short_title(std::string_view text);
// 44 up to 4 characters of the short title, 38 up to 6, else 32.
int title_font_size(std::string_view text);
// The template's trimmed name; "寻缘事件" without a `name`.
std::string event_type_title(const Dict& tpl);
// The width of one character (a UTF-8 sequence) at the estimate's size.
using CharWidth = std::function<double(std::string_view character)>;
// Lines broken at the width, per character, times the line height, plus 8.
double estimated_text_height(std::string_view text, double size, double width,
                             const CharWidth& char_width, double font_line_height);
// A text-height measure at a size and width (the popup's font behind it).
using TextHeightEstimate = std::function<double(std::string_view text, int size, double width)>;

// ---- the popup layout's values (read from the scene, or these defaults)

struct PopupLayout {
    Vector2 content_position{62, 0};
    Vector2 title_frame_position{167, -20};
    Vector2 title_position{175, -16};
    Vector2 character_header_size{626, 203};
    Vector2 character_header_position{0, 0};
    Vector2 role_card_size = ROLE_CARD_SIZE;
    Vector2 role_separator_position{258, 0};
    Vector2 role_separator_size{15, 203};
    Vector2 left_card_position{27, 0};
    Vector2 right_card_position{287, 0};
    Vector2 single_encounter_card_position{287, 0};
    float encounter_card_step = 235.0f;
    Vector2 big_separator_position{56.5f, 0};
    Vector2 big_separator_size{513, 17};
    Vector2 body_position{66, 0};
    Vector2 body_size{500, 170};
    int body_font_size = 29;
    Vector2 choice_buttons_position{88, 891};
    Vector2 choice_buttons_size{450, 220};
    float choice_gap = 11.0f;
    Vector2 choice_button_size{450, 60};
    Vector2 choice_label_position{24, 2};
    Vector2 choice_label_size{402, 56};
};

// Fixes the column from the safe top: header at it, the separator 24 under the header, the
// body 15 under the separator; clamps the body box (x at least 66, size at most 500 x 170)
// and the font (at least 29), and the card step (at least the card width + 14).
void place_layout_column(PopupLayout& layout, double layout_safe_top);

// ---- the choice page plan

double choice_button_area_height(int choice_count, double button_height, double gap);
// At most 2 visible choices (all of them counted) and a body of at most 76 characters.
bool compact_choice_page(int visible_choices, std::string_view body_text);

struct ChoiceLayoutPlan {
    int middle_count = DEFAULT_MIDDLE_COUNT;
    Vector2 body_size;
    int body_font_size = 29;
    Vector2 choice_buttons_position;
    double frame_height = 0;
    bool compact = false;
};
ChoiceLayoutPlan choice_layout_plan(bool compact, std::string_view body_text, int choice_count,
                                    const PopupLayout& layout, const TextHeightEstimate& estimate);

// ---- the frame

struct FrameGeometry {
    Rect2 top, middle, bottom;
    double minimum_height = 0;
    double height = 0;
};
// The three pieces for a target height: `top_size`/`bottom_size` are the pictures' sizes
// (zero: the defaults 128 and 148), drawn 750 wide; the middle piece is one stretched piece
// from the top piece's bottom to 3 under the bottom piece's top.
FrameGeometry frame_geometry(Vector2 top_size, double top_y, Vector2 bottom_size, double bottom_x,
                             double middle_x, int middle_count, double target_height);

// ---- the fit to the screen

struct ScreenFit {
    float scale = 1.0f;
    Vector2 pivot;
    Vector2 position;
};
// Scaled by min(1, room / size) about the centre, centred, the frame's centre on the screen's
// centre line, the top at 74 or lower. `frame` empty: no centre correction.
ScreenFit fit_to_design_screen(Vector2 dialog_size, Vector2 screen_size, Rect2 frame);

}  // namespace veltmar::xunyuan_popup
