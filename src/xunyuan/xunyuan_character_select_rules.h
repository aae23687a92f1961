#pragma once

// The roster picker's arithmetic: who may be listed, the order (battle power, realm, registry
// number; in wandering-squad mode realm, contribution, registry number), the 3-column grid's
// height, the window of filled cards around the view, and the custom scroll bar (the handle's
// place, a drag of the handle, a press on the track).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::xunyuan::picker {

inline constexpr Vector2 CARD_SIZE{194, 226};
inline constexpr Vector2 PREVIEW_SIZE{194, 178};
inline constexpr float GRID_WIDTH = 606;
inline constexpr float ROW_GAP = 20;
inline constexpr float COLUMN_GAP = 12;
inline constexpr int COLUMNS = 3;
inline constexpr float ROW_HEIGHT = 246;  // a card and the gap below it
inline constexpr float WHEEL_NOTCH = 80;
inline constexpr float HANDLE_INSET = 2;
inline constexpr float POWER_ICON_WIDTH = 26;
// 22: still 12 px in a 450 x 800 window.
inline constexpr int POWER_FONT_SIZE = 22;

// The card's name: "Character_%03d" of the registry number.
std::string card_name(int64_t registry_no);

// A roster entry the picker may list: a living, seated person of the realm filter (-1 for
// all) whose registry number, as text, is not excluded.
bool picker_lists(const Value& entry, int64_t realm_filter,
                  const std::vector<std::string>& excluded);

// Higher power first, then the higher realm key (realm × 1000 + sublevel), then the lower
// registry number.
bool power_order_before(const Dict& a, int64_t power_a, const Dict& b, int64_t power_b);
// Higher realm first, then the higher contribution (about equal is a tie), then the lower
// registry number.
bool contribution_order_before(const Dict& a, double bonus_a, const Dict& b, double bonus_b);

float content_height(size_t cards);
// max(0, ceil(content - view)).
float max_scroll(float content, float view);
// [first, end) card indices filled for a scroll position: the rows in view and one more on
// each side.
std::pair<size_t, size_t> window_range(float scroll, float view_height, size_t cards);

struct ScrollBar {
    float track_top = 0;
    float track_height = 0;
    float handle_height = 0;
    // The handle's travel: at least 1.
    float travel() const;
};
float handle_top(const ScrollBar& bar, float scroll, float max_scroll);
// The scroll position after the handle (now at `handle_top`) is dragged by `dy`.
float scroll_after_handle_drag(const ScrollBar& bar, float handle_top, float dy, float max_scroll);
// The scroll position that puts the handle's centre under a press at `y` in the track.
float scroll_for_track_press(const ScrollBar& bar, float y_in_track, float max_scroll);

struct PowerRowLayout {
    int font_size = POWER_FONT_SIZE;
    Vector2 icon_position;
    Rect2 label_rect;
};
// The centred power row of a card: the largest size from 22 down at which the text fits the
// card less the icon less 12 (10 at the least); the icon at y 188, the label at y 184.
PowerRowLayout power_row_layout(const std::string& text, float icon_width,
                                const std::function<float(const std::string&, int)>& width);

}  // namespace veltmar::xunyuan::picker
