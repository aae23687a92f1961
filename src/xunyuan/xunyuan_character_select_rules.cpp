/*
 * Keeps no state: each function works from its arguments alone. The scroll position in pixels is
 * the shared coordinate: content_height and max_scroll bound it, window_range turns it into card
 * indices, and handle_top turns it into the handle's place. The two functions for pointer input go
 * the other way, from the bar back to a rounded position between 0 and max_scroll.
 */
#include "xunyuan/xunyuan_character_select_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "people/person_rules.h"

namespace veltmar::xunyuan::picker {

std::string card_name(int64_t registry_no) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Character_%03lld", static_cast<long long>(registry_no));
    return buf;
}

bool picker_lists(const Value& entry, int64_t realm_filter,
                  const std::vector<std::string>& excluded) {
    if (!entry.is_dict()) return false;
    // Read only: a non-const look-up would move the record's version, and the power cache
    // would then hash the whole person again.
    const Dict p = entry.as_dict();
    if (p.empty() || people::is_person_vacant(p) || people::is_person_deceased(p)) return false;
    if (p.get_string("member_post") == "敌宗斗修") return false;
    if (const Value* no = p.find("registry_no")) {
        // The number 12 and the string "12" both compare as the text 12. An entry with no
        // registry_no skips this test and stays listed.
        const std::string text = no->is_number()
                                     ? std::to_string(no->as_int(0))
                                     : (no->is_string() ? no->as_string() : std::string());
        if (std::find(excluded.begin(), excluded.end(), text) != excluded.end()) return false;
    }
    // A missing realm reads as -1 here and fails a filter of 0, while realm_key counts it as 0.
    if (realm_filter >= 0 && p.get_int("jianghu_level_index", -1) != realm_filter) return false;
    return true;
}

namespace {

int64_t realm_key(const Dict& p) {
    return p.get_int("jianghu_level_index", 0) * 1000 + p.get_int("jianghu_sublevel_index", 0);
}

}  // namespace

bool power_order_before(const Dict& a, int64_t power_a, const Dict& b, int64_t power_b) {
    if (power_a != power_b) return power_a > power_b;
    if (realm_key(a) != realm_key(b)) return realm_key(a) > realm_key(b);
    return a.get_int("registry_no", 0) < b.get_int("registry_no", 0);
}

bool contribution_order_before(const Dict& a, double bonus_a, const Dict& b, double bonus_b) {
    const int64_t ra = a.get_int("jianghu_level_index", 0),
                  rb = b.get_int("jianghu_level_index", 0);
    if (ra != rb) return ra > rb;
    if (std::abs(bonus_a - bonus_b) > 1e-6) return bonus_a > bonus_b;
    return a.get_int("registry_no", 0) < b.get_int("registry_no", 0);
}

float content_height(size_t cards) {
    // Rounds up, so 7 cards take 3 rows: 3 × 226 + 2 × 20 = 718, with no gap after the last row.
    const size_t rows = (cards + COLUMNS - 1) / COLUMNS;
    return static_cast<float>(rows) * CARD_SIZE.y +
           static_cast<float>(rows > 0 ? rows - 1 : 0) * ROW_GAP;
}

float max_scroll(float content, float view) {
    return std::max(0.0f, std::ceil(content - view));
}

// At scroll 500 with a view of 600, rows 2 to 4 are in view; rows 1 to 5 give the indices [3, 18),
// cut to the card count.
std::pair<size_t, size_t> window_range(float scroll, float view_height, size_t cards) {
    const int64_t first_row =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor(scroll / ROW_HEIGHT)) - 1);
    const int64_t end_row =
        static_cast<int64_t>(std::ceil((scroll + view_height) / ROW_HEIGHT)) + 1;
    const size_t first = static_cast<size_t>(first_row) * COLUMNS;
    const size_t end =
        std::min(cards, static_cast<size_t>(std::max<int64_t>(0, end_row)) * COLUMNS);
    return {std::min(first, end), end};
}

float ScrollBar::travel() const {
    // The drag and press functions divide by this, hence the floor of 1 when the handle fills the
    // track. handle_top multiplies instead, with a floor of 0, so the handle then stays put.
    return std::max(1.0f, track_height - 2 * HANDLE_INSET - handle_height);
}

float handle_top(const ScrollBar& bar, float scroll, float max_scroll) {
    const float ratio = std::clamp(scroll / std::max(1.0f, max_scroll), 0.0f, 1.0f);
    return bar.track_top + HANDLE_INSET +
           ratio * std::max(0.0f, bar.track_height - 2 * HANDLE_INSET - bar.handle_height);
}

// Inverse of handle_top: with a travel of 500, a handle 250 below its start and dragged by 50
// gives 300 / 500 = 0.6, or 600 of a max_scroll of 1000.
float scroll_after_handle_drag(const ScrollBar& bar, float top, float dy, float max_scroll) {
    const float ratio = (top - bar.track_top - HANDLE_INSET + dy) / bar.travel();
    return std::round(std::clamp(ratio, 0.0f, 1.0f) * max_scroll);
}

float scroll_for_track_press(const ScrollBar& bar, float y_in_track, float max_scroll) {
    const float ratio = (y_in_track - HANDLE_INSET - bar.handle_height * 0.5f) / bar.travel();
    return std::round(std::clamp(ratio, 0.0f, 1.0f) * max_scroll);
}

PowerRowLayout power_row_layout(const std::string& text, float icon_width,
                                const std::function<float(const std::string&, int)>& width) {
    PowerRowLayout out;
    const float room = CARD_SIZE.x - icon_width - 12;
    out.font_size = 10;
    for (int size = POWER_FONT_SIZE; size >= 10; --size)
        if (!width || width(text, size) <= room) {
            out.font_size = size;
            break;
        }
    // Text too wide even at size 10 is capped at the room; with a 26 px icon that is 156, and the
    // row starts at x 6.
    const float text_width = std::min(room, std::ceil(width ? width(text, out.font_size) : 0.0f));
    const float row = icon_width + text_width;
    const float x = (CARD_SIZE.x - row) * 0.5f;
    out.icon_position = {x, 188};
    out.label_rect = {x + icon_width, 184, text_width + 2, 30};
    return out;
}

}  // namespace veltmar::xunyuan::picker
