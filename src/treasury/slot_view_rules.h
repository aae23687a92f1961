#pragma once

// The older four-column slot view of the treasury (tabs 所有, 材料, 图卷, 其他), drawn when
// the treasury layout lacks the treasury dialog: which items a tab shows, in which order,
// and how a slot and the grid are sized. Pure reads of the records they are given.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::treasury {

inline constexpr float SLOT_VIEW_WIDTH = 668;
inline constexpr float SLOT_VIEW_HEIGHT = 1188;
inline constexpr int SLOT_VIEW_COLUMNS = 4;
inline constexpr float SLOT_VIEW_SLOT_W = 143.9f;
inline constexpr float SLOT_VIEW_SLOT_H = 171;
inline constexpr float SLOT_VIEW_ROW_GAP = 13;
inline constexpr float SLOT_VIEW_FRAME_XY = 4;
inline constexpr float SLOT_VIEW_FRAME_SIDE = 136;
inline constexpr float SLOT_VIEW_LABEL_GAP = 3;
inline constexpr float SLOT_VIEW_LABEL_HEIGHT = 30;
inline constexpr float SLOT_VIEW_SCROLL_WIDTH_EXTRA = 3;
inline constexpr float SLOT_VIEW_SCROLL_TOP = 263;
inline constexpr float SLOT_VIEW_SCROLL_HEIGHT = 748;

struct SlotViewTab {
    const char* node;
    const char* filter;
    const char* text;
};
extern const SlotViewTab SLOT_VIEW_TABS[4];

bool slot_view_accepts(const std::string& filter, const std::string& category);
int slot_view_type_order(const std::string& category);
std::string slot_view_family_key(const Dict& definition);
int slot_view_piece_order(const std::string& piece);

struct SlotViewEntry {
    Dict entry;
    Dict definition;
    int slot_index = -1;
};
bool slot_view_sort_before(const SlotViewEntry& a, const SlotViewEntry& b);
// The stored items a filter shows, resolved and sorted; unresolvable items are left out.
std::vector<SlotViewEntry> slot_view_entries(const Dict& state, const std::string& filter);

// 18 points for names of seven or more characters, 20 for six, else 22.
int slot_view_name_size(const std::string& name);
// The corner figure: a repair support's remaining restore value (always), else "x%s" of a
// quantity above 1; `shown` false for none.
struct SlotViewQuantity {
    bool shown = false;
    bool repair = false;
    std::string text;
};
SlotViewQuantity slot_view_quantity(const Dict& entry, const Dict& definition);

struct SlotViewGrid {
    int rows = 1;
    float gap = 0;
    float width = 0;
    float height = 0;
};
SlotViewGrid slot_view_grid(int entries, float tabs_width, float slot_w, float slot_h);
// Scroll limit of content in a view: ceil(content - view), never below 0.
float slot_view_scroll_max(float content_height, float view_height);

}  // namespace veltmar::treasury
