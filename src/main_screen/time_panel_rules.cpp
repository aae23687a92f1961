/*
 * Holds the time panel's logic apart from its widgets: it formats the date, composes the year-end
 * bulletin and works out where that bulletin stands and how it scrolls. Only queue_annual_bulletin
 * changes the game state, and it closes the year's counters as it does so. The strip is first
 * placed under the frame, then narrowed around the buttons. A scroll has to be configured before
 * it is advanced.
 */
#include "main_screen/time_panel_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"

namespace veltmar::main_screen {

// The fixed text takes 18 bytes in UTF-8 and each number at most 20, so the buffer holds even
// extreme values.
std::string time_date_text(const Dict& state) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "修仙历%lld年%lld月%lld日",
                  static_cast<long long>(state.get_int("year", 1)),
                  static_cast<long long>(state.get_int("month", 1)),
                  static_cast<long long>(state.get_int("day", 1)));
    return buf;
}

const char* play_pause_style(bool time_paused) {
    return time_paused ? TIME_START_STYLE : TIME_PAUSE_STYLE;
}

std::string queue_annual_bulletin(Dict& state, int64_t stipend_paid,
                                  const Dict& pending_shortfall) {
    stipend_paid += state.get_int("annual_stipend_adjustments", 0);
    int64_t income = state.get_int("annual_spirit_income", 0);
    int64_t balance = state.get_int("funds", 0);
    // The report covers the year before the one in the state, so the state must already stand in
    // the new year.
    int64_t year = state.get_int("year", 1) - 1;
    int64_t surplus = income - stipend_paid;
    // Income 500 against 620 paid gives -120, worded as an excess of 120; an exact balance counts
    // as a surplus of 0.
    std::string clause = surplus >= 0
                             ? "扣除年奉后结余" + NumberFormatter::compact(surplus) + "灵石"
                             : "年奉超出本年产出" + NumberFormatter::compact(-surplus) + "灵石";
    std::string message = "修仙历" + std::to_string(year) + "年，宗门共产出" +
                          NumberFormatter::compact(income) + "灵石，发放年奉消耗" +
                          NumberFormatter::compact(stipend_paid) + "灵石，" + clause +
                          "；年末库中尚余" + NumberFormatter::compact(balance) + "灵石。";
    if (!pending_shortfall.empty())
        message += "尚有年奉" + NumberFormatter::compact(pending_shortfall.get_int("total")) +
                   "灵石待补足。";
    // A missing or non-array entry is replaced by an empty list, then looked up again to get a
    // pointer to the new value.
    Value* queue = state.find("annual_bulletins");
    if (!queue || !queue->is_array()) {
        state.set("annual_bulletins", Array());
        queue = state.find("annual_bulletins");
    }
    queue->as_array().push_back(message);
    state.set("last_annual_finances", Dict{{"year", year},
                                           {"income", income},
                                           {"stipend_paid", stipend_paid},
                                           {"surplus", surplus},
                                           {"balance", balance}});
    // Cleared only after both counters have gone into the message and the record, so the next year
    // starts from zero.
    state.set("annual_spirit_income", 0);
    state.set("annual_stipend_adjustments", 0);
    return message;
}

// Follows the picture as drawn, scaled to fit and centred, not the frame's own edge. A 448x100
// texture in a 224x100 frame at y 0 is drawn 50 high from y 25; if its used part ends at 80, the
// bottom is 65 and the strip starts at 75.
Rect2 main_annual_bulletin_rect(Rect2 frame, Vector2 tex, Rect2 used) {
    float bottom = frame.end().y;
    if (tex.x > 0 && tex.y > 0) {
        float scale = std::min(frame.size.x / tex.x, frame.size.y / tex.y);
        float drawn_h = tex.y * scale;
        float top = frame.position.y + (frame.size.y - drawn_h) / 2.0f;
        Rect2 u = used.has_area() ? used : Rect2(0, 0, tex.x, tex.y);
        bottom = top + u.end().y * scale;
    }
    return Rect2(0, bottom + BULLETIN_GAP_BELOW_FRAME, BULLETIN_WIDTH, BULLETIN_HEIGHT);
}

// The middle is taken from the strip as passed in, so narrowing does not change which side a later
// button belongs to. On a strip from 0 to 750 with gap 8, a button starting at 690 pulls the right
// end to 682. Ends that cross give width 0.
Rect2 bulletin_clear_of_buttons(Rect2 strip, const std::vector<Rect2>& buttons, float gap) {
    float left = strip.position.x;
    float right = strip.end().x;
    const float middle = strip.position.x + strip.size.x / 2.0f;
    for (const Rect2& b : buttons) {
        bool same_height = b.position.y < strip.end().y && b.end().y > strip.position.y;
        if (!same_height) continue;
        if (b.position.x + b.size.x / 2.0f >= middle)
            right = std::min(right, b.position.x - gap);
        else
            left = std::max(left, b.end().x + gap);
    }
    strip.position.x = left;
    strip.size.x = std::max(0.0f, right - left);
    return strip;
}

// The text starts just beyond the clip's right edge and enters from there.
void BulletinScroll::configure(float measured_text_width, float clip) {
    clip_width = clip;
    line_width = std::ceil(measured_text_width) + BULLETIN_TEXT_PADDING;
    x = clip_width;
    finished = false;
}

// A negative delta counts as zero, so the text never moves back. It is finished once its right
// end, padding included, has passed the left edge.
void BulletinScroll::advance(double delta) {
    x -= static_cast<float>(BULLETIN_SCROLL_SPEED * std::max(0.0, delta));
    if (x + line_width <= 0.0f) finished = true;
}

// Covers the same distance as BulletinScroll, so both need the same rounding and padding. A text
// 300 wide lasts (718 + 300 + 8) / 140, about 7.3 seconds.
double bulletin_duration(float text_width, float clip_width) {
    return (clip_width + std::ceil(text_width) + BULLETIN_TEXT_PADDING) / BULLETIN_SCROLL_SPEED;
}

bool main_time_ui_visible(const TimeUiVisibility& v) {
    return v.mode_main && v.dialog_pause_depth == 0 && !v.xunyuan_animation_running &&
           !v.xunyuan_entry_pause_active && !v.recruit_transition_running && v.main_screen_visible;
}

}  // namespace veltmar::main_screen
