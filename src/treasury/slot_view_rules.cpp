/*
 * Turns the stored inventory records into the filtered, sorted and measured contents of a
 * four-column grid. slot_view_entries resolves each stored item to its definition, keeps those the
 * tab's filter accepts and sorts them with slot_view_sort_before, which ranks by the type, family
 * and piece helpers. The quantity, name size, grid and scroll functions work only on the values
 * handed to them, so no state is kept between calls.
 */
#include "treasury/slot_view_rules.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"
#include "items/fangshi_rules.h"
#include "ui/resource_value_rules.h"

namespace veltmar::treasury {

// The second field is the word slot_view_accepts compares with. "all" has no branch there and
// falls through to its final return.
const SlotViewTab SLOT_VIEW_TABS[4] = {{"AllTab", "all", "所有"},
                                       {"MaterialTab", "material", "材料"},
                                       {"PictureTab", "picture", "图卷"},
                                       {"OtherTab", "other", "其他"}};

namespace {

bool is_material(const std::string& c) {
    return c == "spirit_product_material" || c == "inventory_material";
}

bool is_picture(const std::string& c) {
    return c == "treasure_map_fragment" || c == "treasure_map_complete" ||
           c == "formation_fragment" || c == "formation_complete";
}

}  // namespace

// An unknown filter shows everything. "other" is the complement of the two named groups, so a new
// category lands there unless is_material or is_picture is extended.
bool slot_view_accepts(const std::string& filter, const std::string& c) {
    if (filter == "material") return is_material(c);
    if (filter == "picture") return is_picture(c);
    if (filter == "other") return !is_material(c) && !is_picture(c);
    return true;
}

// The rank is the position in the list: "inventory_material" gives 0, "refining_furnace" 6.
int slot_view_type_order(const std::string& c) {
    static const char* order[] = {"inventory_material",    "spirit_product_material",
                                  "treasure_map_complete", "treasure_map_fragment",
                                  "formation_complete",    "formation_fragment",
                                  "refining_furnace",      "alchemy_material",
                                  "luck_accessory",        "relic_complete",
                                  "relic_fragment",        "xuhai_ship",
                                  "xuhai_screen",          "xuhai_banner",
                                  "xuhai_cargo",           "xuhai_repair",
                                  "xuhai_escape",          "xuhai_time_core",
                                  "xuhai_scout",           "xuhai_stealth",
                                  "xuhai_safe_expand"};
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
        if (c == order[i]) return i;
    // Unlisted categories share this rank behind the listed ones, which end at 20.
    return 99;
}

// The first key present wins, even if its value is empty, because has() tests presence. Pieces
// carrying the same id get the same key and so sort together.
std::string slot_view_family_key(const Dict& d) {
    for (const char* key : {"art_id", "relic_id", "treasure_map_id", "formation_id"})
        if (d.has(key)) return d.get_string(key);
    return d.get_string("category") + "_" + d.get_string("name");
}

int slot_view_piece_order(const std::string& p) {
    if (p == "上" || p == "upper") return 0;
    if (p == "中" || p == "middle") return 1;
    if (p == "下" || p == "lower") return 2;
    return 3;
}

// Tier runs downwards, every later key upwards, and a key decides only when all before it are
// equal. The slot index comes last so that two otherwise equal items keep a fixed order.
bool slot_view_sort_before(const SlotViewEntry& a, const SlotViewEntry& b) {
    const Dict& x = a.definition;
    const Dict& y = b.definition;
    int64_t tx = x.get_int("tier", 0), ty = y.get_int("tier", 0);
    if (tx != ty) return tx > ty;
    int ox = slot_view_type_order(x.get_string("category"));
    int oy = slot_view_type_order(y.get_string("category"));
    if (ox != oy) return ox < oy;
    std::string fx = slot_view_family_key(x), fy = slot_view_family_key(y);
    if (fx != fy) return fx < fy;
    int px = slot_view_piece_order(x.get_string("piece"));
    int py = slot_view_piece_order(y.get_string("piece"));
    if (px != py) return px < py;
    std::string nx = x.get_string("name"), ny = y.get_string("name");
    if (nx != ny) return nx < ny;
    return a.slot_index < b.slot_index;
}

std::vector<SlotViewEntry> slot_view_entries(const Dict& state_in, const std::string& filter) {
    Dict state = state_in;  // the same record; resolving reads it
    std::vector<SlotViewEntry> out;
    Array inv = state.get_array("inventory_items");
    for (size_t i = 0; i < inv.size(); ++i) {
        Dict def = items::inventory_entry_definition(state, static_cast<int>(i));
        if (def.empty() || !slot_view_accepts(filter, def.get_string("category"))) continue;
        // The index kept is the one in inventory_items, not the place in the filtered list, so it
        // still finds the stored item after sorting.
        out.push_back({inv.get_dict(static_cast<int64_t>(i)), def, static_cast<int>(i)});
    }
    std::stable_sort(out.begin(), out.end(), slot_view_sort_before);
    return out;
}

int slot_view_name_size(const std::string& name) {
    size_t n = utf8_length(name);
    return n >= 7 ? 18 : n == 6 ? 20 : 22;
}

SlotViewQuantity slot_view_quantity(const Dict& e, const Dict& d) {
    auto either = [&](const char* key) {
        return d.get_string(key).empty() ? e.get_string(key) : d.get_string(key);
    };
    if (either("utility_kind") == "repair" || either("category") == "xuhai_repair") {
        // The entry's own remainder comes first: with 40 left on the entry and a restore_value of
        // 100 in the definition, 40 is shown.
        int64_t v = e.has("remaining_restore_value")   ? e.get_int("remaining_restore_value")
                    : d.has("remaining_restore_value") ? d.get_int("remaining_restore_value")
                    : d.has("restore_value")           ? d.get_int("restore_value")
                                                       : e.get_int("restore_value", 0);
        return {true, true, ui::formatted_resource_value(std::max<int64_t>(0, v))};
    }
    int64_t q = e.get_int("quantity", 1);
    if (q <= 1) return {};
    return {true, false, "x" + ui::formatted_resource_value(q)};
}

SlotViewGrid slot_view_grid(int entries, float tabs_width, float slot_w, float slot_h) {
    SlotViewGrid g;
    // Division rounded up, with at least one row: 0 or 4 entries give 1, 5 give 2.
    g.rows = (std::max(1, entries) + SLOT_VIEW_COLUMNS - 1) / SLOT_VIEW_COLUMNS;
    // Four columns leave three gaps. Tabs 668 wide and slots of 143.9 leave 92.4, so the gap is
    // 30.8 + 1 = 31.8 and the grid is 671 wide, 3 more than the tabs.
    g.gap = std::max(0.0f, (tabs_width - SLOT_VIEW_COLUMNS * slot_w) / 3) + 1;
    g.width = SLOT_VIEW_COLUMNS * slot_w + 3 * g.gap;
    g.height =
        static_cast<float>(g.rows) * slot_h + static_cast<float>(g.rows - 1) * SLOT_VIEW_ROW_GAP;
    return g;
}

float slot_view_scroll_max(float content, float view) {
    return std::max(0.0f, std::ceil(content - view));
}

}  // namespace veltmar::treasury
