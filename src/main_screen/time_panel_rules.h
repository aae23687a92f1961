#pragma once

// The time panel's texts, the annual bulletin (its composition, placement and scroll), the
// visibility test every main-screen animation asks, and the after-month slices.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::main_screen {

inline constexpr Vector2 MAIN_TIME_PANEL_POSITION{495, 1104};
inline constexpr Vector2 MAIN_TIME_PANEL_SIZE{243, 29};
inline constexpr Vector2 MAIN_TIME_FRAME_SIZE{224, 29};
inline constexpr Rect2 TIME_DATE_LABEL_RECT{12, 0, 199, 29};  // inside the panel
inline constexpr Rect2 TIME_PLAY_PAUSE_RECT{215, 0, 28, 29};  // inside the panel
inline constexpr int TIME_DATE_FONT_SIZE = 21;
inline constexpr const char* TIME_START_STYLE = "main_time_start";
inline constexpr const char* TIME_PAUSE_STYLE = "main_time_pause";

inline constexpr float BULLETIN_HEIGHT = 38.0f;
inline constexpr float BULLETIN_WIDTH = 750.0f;
inline constexpr float BULLETIN_GAP_BELOW_FRAME = 10.0f;
inline constexpr float BULLETIN_CLIP_INSET_X = 16.0f;
inline constexpr float BULLETIN_CLIP_INSET_Y = 3.0f;
inline constexpr int BULLETIN_FONT_SIZE = 20;
inline constexpr const char* BULLETIN_TEXT_COLOR = "#2b231b";
inline constexpr const char* BULLETIN_TEXT_RIM_COLOR = "#fbf1d6";
inline constexpr float BULLETIN_TEXT_PADDING = 8.0f;
inline constexpr float BULLETIN_SCROLL_SPEED = 140.0f;
inline constexpr const char* BULLETIN_BACKGROUND = "美术素材/UI控件/主界面/公告栏.jpg";

inline constexpr int UPKEEP_CARDS_PER_FRAME = 4;
inline constexpr int64_t UPKEEP_CARD_BUDGET_US = 1500;
inline constexpr int UPKEEP_GAINS_PER_FRAME = 6;

// "修仙历%d年%d月%d日"; a missing day reads 1.
std::string time_date_text(const Dict& state);
const char* play_pause_style(bool time_paused);

// Composes the year-end bulletin into the state: appends to `annual_bulletins`, records
// `last_annual_finances` and resets the year's counters. Returns the message.
std::string queue_annual_bulletin(Dict& state, int64_t stipend_paid, const Dict& pending_shortfall);

// Where the strip goes under the sect-name frame: the frame rect, and the used rectangle of
// its texture (texture pixels) with the texture's size; no texture: both sizes zero.
Rect2 main_annual_bulletin_rect(Rect2 frame, Vector2 texture_size, Rect2 texture_used_rect);

// The strip narrowed so it keeps `gap` from the controls at its height: those in its right
// half move its right end, those in its left half (the zoom rail) its left end; the text then
// scrolls in what is left.
Rect2 bulletin_clear_of_buttons(Rect2 strip, const std::vector<Rect2>& buttons, float gap = 8.0f);

// The scrolling text line of the strip.
struct BulletinScroll {
    float clip_width = BULLETIN_WIDTH - 2 * BULLETIN_CLIP_INSET_X;  // 718
    float line_width = 0.0f;
    float x = 0.0f;
    bool finished = false;

    void configure(float measured_text_width,
                   float clip = BULLETIN_WIDTH - 2 * BULLETIN_CLIP_INSET_X);
    void advance(double delta);
};
// How long a message of measured width `text_width` stays on the strip.
double bulletin_duration(float text_width, float clip_width = 718.0f);

// Everything `main_time_ui_visible` looks at.
struct TimeUiVisibility {
    bool mode_main = false;
    int dialog_pause_depth = 0;
    bool xunyuan_animation_running = false;
    bool xunyuan_entry_pause_active = false;
    bool recruit_transition_running = false;
    bool main_screen_visible = false;
};
bool main_time_ui_visible(const TimeUiVisibility& v);

}  // namespace veltmar::main_screen
