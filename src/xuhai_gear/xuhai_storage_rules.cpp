/*
 * Works out an item's slot, footprint, quality and price from its record, and tests places on the
 * cell grids. The slot comes first: footprint and support kind both depend on it, and the grid
 * tests take the footprint. Occupancy is a plain list of taken cells, which a caller gathers from
 * a zone's items, extends with the closed cells of the safe box and then searches for the first
 * fit. A returning haul is normalized into the state's return lists, and storing moves records
 * into `inventory_items`, where the instance id tells whether an item is already at home. Missing
 * fields fall back step by step, so the order of the lookups is part of the rules.
 */
#include "xuhai_gear/xuhai_storage_rules.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "people/immortal_blessing_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// Prefers `id`, the reverse of definition_id_of. The slot lookup reads a prefix of this text, so
// the order matters when a record carries two different ids.
std::string instance_id_of(const Dict& item) {
    std::string id = item.get_string("id");
    return id.empty() ? item.get_string("definition_id") : id;
}

// Prefers `definition_id`, so a record with both is looked up by its definition, while one with
// only `id` still resolves. Empty when it has neither.
std::string definition_id_of(const Dict& item) {
    std::string id = item.get_string("definition_id");
    return id.empty() ? item.get_string("id") : id;
}

bool in_list(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Keeps each side at 1 or more: a footprint of 0 would cover no cell and overlap nothing, so it
// would fit on top of other items.
int positive(int64_t v) {
    return static_cast<int>(std::max<int64_t>(1, v));
}

// The definition derived from the entry itself wins; the catalogue is asked only when that comes
// back empty. The result can still be empty for an unknown id.
Dict definition_for(const Dict& item) {
    Dict def = items::inventory_entry_definition_from_entry(item);
    if (def.empty()) def = items::item_by_id(definition_id_of(item));
    return def;
}

}  // namespace

// ---------------------------------------------------------------- item records

const std::vector<std::string>& item_slots() {
    static const std::vector<std::string> s = {"ship",    "screen",      "banner",    "cargo",
                                               "repair",  "escape",      "time_core", "scout",
                                               "stealth", "safe_expand", "unlock"};
    return s;
}

// A value that is not a known slot name does not end the search: the next key is tried, then the
// id. An empty result marks an item without a slot, and the footprint and acceptance rules rely on
// that.
std::string xuhai_item_slot(const Dict& item) {
    for (const char* key : {"xuhai_slot", "equipment_slot", "slot"}) {
        std::string s = item.get_string(key);
        if (in_list(item_slots(), s)) return s;
    }
    std::string id = instance_id_of(item);
    // Matches at the start of the id only, so "xuhai_time_core_2" gives "time_core". The closing
    // underscore keeps a longer word that merely begins with a slot name from matching.
    for (const std::string& s : item_slots())
        if (id.rfind("xuhai_" + s + "_", 0) == 0) return s;
    return {};
}

bool is_gear_slot(const std::string& slot) {
    return slot == "ship" || slot == "screen" || slot == "banner" || slot == "cargo";
}

// The cases run from strongest to weakest: an unlock item is 2 x 2 whatever its record says, then
// stored sizes, then the fixed size of the slot, and last the plain w and h.
std::pair<int, int> xuhai_storage_footprint(const Dict& item) {
    std::string slot = xuhai_item_slot(item);
    if (slot == "unlock") return {2, 2};
    // One stored side is enough to take this branch; the other falls back to w or h and then to 1.
    // A record with storage_w 3, no storage_h and h 2 is 3 x 2.
    if (item.has("storage_w") || item.has("storage_h"))
        return {positive(item.has("storage_w") ? item.get_int("storage_w") : item.get_int("w", 1)),
                positive(item.has("storage_h") ? item.get_int("storage_h") : item.get_int("h", 1))};
    // safe_expand is neither here nor among the gear slots, so without stored sizes it is measured
    // by w and h like an item without a slot.
    if (slot == "repair" || slot == "escape" || slot == "time_core" || slot == "scout" ||
        slot == "stealth")
        return {2, 2};
    if (is_gear_slot(slot)) return {3, 3};
    return {positive(item.get_int("w", 1)), positive(item.get_int("h", 1))};
}

// Writes to the same pair of fields that xuhai_storage_footprint reads for this record, otherwise
// a turn would be lost on the next read. A turn has no flag of its own: 3 x 2 simply becomes 2 x
// 3. An unlock item keeps reading as 2 x 2.
void set_xuhai_storage_footprint(Dict& item, std::pair<int, int> size) {
    if (!xuhai_item_slot(item).empty() || item.has("storage_w") || item.has("storage_h")) {
        item.set("storage_w", size.first);
        item.set("storage_h", size.second);
    } else {
        item.set("w", size.first);
        item.set("h", size.second);
    }
}

// Accepts the footprint as it lies or turned by a quarter: a 3 x 2 item passes as 3 x 2 or 2 x 3,
// but not as 2 x 2. Drops use it to refuse a size that does not belong to the record.
bool storage_shape_matches(const Dict& item, std::pair<int, int> size) {
    auto fp = xuhai_storage_footprint(item);
    return size == fp || size == std::make_pair(fp.second, fp.first);
}

// For an unlock item the definition's quality overrides the record's. For the others the record
// comes first, then the definition's `xuhai_quality`, then its `quality`; a name outside the known
// order is dropped in favour of the tier.
std::string inventory_entry_quality(const Dict& item) {
    Dict def = items::inventory_entry_definition_from_entry(item);
    if (def.get_string("xuhai_slot") == "unlock" && !def.get_string("quality").empty())
        return def.get_string("quality");
    std::string q = item.get_string("quality");
    if (q.empty()) q = def.get_string("xuhai_quality");
    if (q.empty()) q = def.get_string("quality");
    const auto& order = items::equipment_quality_order();
    if (in_list(order, q)) return q;
    int64_t tier = item.has("tier") ? item.get_int("tier") : def.get_int("tier", 1);
    // Tier 1 is the first name in the order; tier 0 reads as 1 and tier 9 as 8. The order must
    // therefore hold at least eight names.
    return order[static_cast<size_t>(std::clamp<int64_t>(tier, 1, 8) - 1)];
}

// The slot is checked before the fields, so an unlock item stays "unlock" even with a utility kind
// set. An item with both restore_value and escape_chance counts as repair.
std::string support_kind(const Dict& item) {
    if (xuhai_item_slot(item) == "unlock") return "unlock";
    std::string kind = item.get_string("utility_kind");
    if (!kind.empty()) return kind;
    if (item.has("restore_value")) return "repair";
    if (item.has("escape_chance")) return "escape";
    return {};
}

// A gear slot takes only its own kind, while both support slots share one list. safe_expand
// appears in neither, so it can't be equipped here, and an unknown target takes nothing.
bool slot_accepts(const std::string& target, const std::string& item_slot) {
    if (item_slot.empty()) return false;
    if (target == "support_1" || target == "support_2")
        return item_slot == "repair" || item_slot == "escape" || item_slot == "time_core" ||
               item_slot == "scout" || item_slot == "stealth" || item_slot == "unlock";
    return is_gear_slot(target) && target == item_slot;
}

// Reads only the record's own quality, without the fallbacks of inventory_entry_quality. A record
// with no `quality` is high value only through `top_tier`.
bool is_high_value_loot(const Dict& item) {
    std::string q = item.get_string("quality");
    return item.get_bool("top_tier") || q == "red" || q == "rainbow";
}

// Makes ids of different types comparable: 12, 12.0 and "12" all become "12". A float loses its
// fraction, and a value of another type gives the empty text.
std::string instance_text(const Value& v) {
    std::string s;
    if (v.is_string())
        s = v.str();
    else if (v.is_int())
        s = std::to_string(v.as_int());
    else if (v.is_float())
        s = std::to_string(static_cast<int64_t>(v.as_float()));
    return s == "-1" ? std::string() : s;
}

// Since -1 turns into the empty text, an `instance_id` of -1 also falls through to
// `inventory_instance_id`.
std::string item_instance_id(const Dict& item) {
    std::string id = instance_text(item.get("instance_id"));
    return id.empty() ? instance_text(item.get("inventory_instance_id")) : id;
}

// ---------------------------------------------------------------- the safe box

const std::vector<int>& safe_unlock_order() {
    // Built on the first call and kept for the life of the program, so a later change to the table
    // is not picked up. An entry is a cell index counted row by row, as safe_cell_is_enabled
    // compares it.
    static const std::vector<int> order = [] {
        std::vector<int> out;
        for (const Value& v : gear_table().get_array("safe_unlock_order"))
            out.push_back(static_cast<int>(v.as_int()));
        return out;
    }();
    return order;
}

int safe_capacity(const Dict& state, double relic_floor) {
    return people::immortal_blessing::safe_capacity(state, relic_floor,
                                                    items::fangshi_hooks().now_unix());
}

// Twelve cells fill three rows of four, so capacity 13 opens the fourth row. An item that reaches
// lower also keeps that row: at gy 2 with height 2 it gives 4 rows even at capacity 8, so it stays
// within the grid shown.
std::pair<int, int> safe_display_grid(int capacity, const Array& items) {
    int rows = capacity > 12 ? 4 : 3;
    for (const Value& v : items) {
        Dict e = v.as_dict();
        rows = std::max(rows,
                        static_cast<int>(e.get_int("gy", 0)) + xuhai_storage_footprint(e).second);
    }
    return {SAFE_COLUMNS, std::clamp(rows, 3, 4)};
}

NearestPlace nearest_free_place(double x, double y, std::pair<int, int> fp,
                                std::pair<int, int> grid, double step, const PlaceTest& valid) {
    auto nearest = [&](std::pair<int, int> size) {
        NearestPlace best;
        double reach = step * DROP_REACH_CELLS;
        for (int gy = 0; gy + size.second <= grid.second; ++gy)
            for (int gx = 0; gx + size.first <= grid.first; ++gx) {
                double d = std::hypot(gx * step - x, gy * step - y);
                // The cheap distance test runs before the callback, so `valid` is asked only about
                // places that could still win. On equal distance the earlier cell in row order
                // stays.
                if (d > reach || (best.found && d >= best.distance)) continue;
                if (valid && !valid({gx, gy}, size)) continue;
                best = NearestPlace{true, {gx, gy}, size, false, d};
            }
        return best;
    };
    NearestPlace straight = nearest(fp);
    // Turning a square changes nothing, so the second search is skipped and `rotated` stays false.
    if (fp.first == fp.second) return straight;
    NearestPlace turned = nearest({fp.second, fp.first});
    // Set before it is known whether a turned place exists, so a result can have `rotated` true
    // and `found` false. Read `found` first.
    turned.rotated = true;
    if (!straight.found) return turned;
    // Both ways often land on the same cell at the same distance; the margin then keeps the item
    // as it was dragged.
    if (turned.found && turned.distance + 0.01 < straight.distance) return turned;
    return straight;
}

// The cell is open when its index is among the first `capacity` entries of the unlock order. The
// index uses the grid's width: with 4 columns, cell (1, 2) is 2 * 4 + 1 = 9. The row count plays
// no part, so the order holds for three and four rows alike.
bool safe_cell_is_enabled(Cell cell, int capacity, std::pair<int, int> grid) {
    int index = cell.second * grid.first + cell.first;
    // At least four entries count even at capacity 0, and at most fourteen.
    int n = std::min(std::clamp(capacity, 4, 14), 14);
    const auto& order = safe_unlock_order();
    for (int i = 0; i < n && i < static_cast<int>(order.size()); ++i)
        if (order[static_cast<size_t>(i)] == index) return true;
    return false;
}

bool safe_slot_within_capacity(Cell slot, std::pair<int, int> fp, int capacity,
                               std::pair<int, int> grid) {
    // The bounds must be tested first: in a grid of 4 columns, x 4 in row 0 has index 4, the same
    // as cell (0, 1), so a place beyond the edge could pass as an open cell.
    if (!slot_fits(slot, fp, grid)) return false;
    for (int y = slot.second; y < slot.second + fp.second; ++y)
        for (int x = slot.first; x < slot.first + fp.first; ++x)
            if (!safe_cell_is_enabled({x, y}, capacity, grid)) return false;
    return true;
}

// Closed cells are entered as taken, so find_free_slot passes over them without knowing about
// capacity.
void append_disabled_safe_slots(Cells& occupied, int capacity, std::pair<int, int> grid) {
    for (int y = 0; y < grid.second; ++y)
        for (int x = 0; x < grid.first; ++x)
            if (!safe_cell_is_enabled({x, y}, capacity, grid)) occupied.push_back({x, y});
}

// Tells whether the stored layout still lies on open cells, for example after the capacity has
// shrunk. It does not look for overlaps between items; a missing gx or gy counts as 0, and an
// empty box fits.
bool safe_storage_fits_capacity(const Dict& state, const Array& items, double relic_floor) {
    int cap = safe_capacity(state, relic_floor);
    auto grid = safe_display_grid(cap, items);
    for (const Value& v : items) {
        Dict e = v.as_dict();
        Cell at{static_cast<int>(e.get_int("gx", 0)), static_cast<int>(e.get_int("gy", 0))};
        if (!safe_slot_within_capacity(at, xuhai_storage_footprint(e), cap, grid)) return false;
    }
    return true;
}

// The smaller step keeps the box about as tall with a fourth row: 3 * 49.5 + 50.5 = 199 pixels
// against 2 * 66.5 + 67.5 = 200.5 for three rows.
double safe_cell_step(std::pair<int, int> grid) {
    return grid.second >= 4 ? FOUR_ROW_SAFE_STEP : SMALL_CELL_STEP;
}

// A cell is one pixel larger than the step, so neighbours overlap by a single pixel line.
double safe_cell_size(std::pair<int, int> grid) {
    return safe_cell_step(grid) + 1.0;
}

// Four columns are 267 pixels wide at the large step and 199 at the small one. Moving right by 34,
// half the difference of 68, keeps the narrower grid centred on the same place.
std::pair<double, double> safe_origin(std::pair<int, int> grid, std::pair<double, double> base) {
    if (grid.second >= 4) base.first += FOUR_ROW_SAFE_SHIFT;
    return base;
}

// ---------------------------------------------------------------- grids

bool slot_fits(Cell slot, std::pair<int, int> fp, std::pair<int, int> grid) {
    // The far edge is exclusive: a width of 2 at column 2 ends at 4 and fits 4 columns, at column
    // 3 it does not. A 0 x 0 grid refuses every footprint of at least one cell.
    return slot.first >= 0 && slot.second >= 0 && slot.first + fp.first <= grid.first &&
           slot.second + fp.second <= grid.second;
}

// Appends without a bounds check and may add a cell twice; both searches below load the list into
// a set, so repeats don't matter.
void mark_slots(Cells& occupied, Cell slot, int w, int h) {
    for (int y = slot.second; y < slot.second + h; ++y)
        for (int x = slot.first; x < slot.first + w; ++x) occupied.push_back({x, y});
}

Cells occupied_slots_except(const Array& items, const std::string& excluded_id) {
    Cells out;
    for (const Value& v : items) {
        Dict e = v.as_dict();
        // Without the test for an empty id, excluding "" would skip every item that has no id and
        // leave its cells looking free.
        if (!excluded_id.empty() && instance_text(e.get("instance_id")) == excluded_id) continue;
        auto fp = xuhai_storage_footprint(e);
        mark_slots(out,
                   {static_cast<int>(e.get_int("gx", 0)), static_cast<int>(e.get_int("gy", 0))},
                   fp.first, fp.second);
    }
    return out;
}

// Checks overlap only; bounds and closed cells are up to the caller. The moving item's own record
// is left out by id, so it may be shifted onto cells it covers now.
bool placement_is_free(const Array& items, const Dict& moving, Cell slot, std::pair<int, int> fp) {
    Cells taken = occupied_slots_except(items, instance_text(moving.get("instance_id")));
    std::set<Cell> set(taken.begin(), taken.end());
    for (int y = slot.second; y < slot.second + fp.second; ++y)
        for (int x = slot.first; x < slot.first + fp.first; ++x)
            if (set.count({x, y})) return false;
    return true;
}

// Scans row by row from the top left and returns the first place where the whole rectangle is
// free. An item larger than the grid never enters the loops and gives {-1, -1}, so callers test
// for a negative x.
Cell find_free_slot(const Cells& occupied, int width, int height, int item_w, int item_h) {
    std::set<Cell> set(occupied.begin(), occupied.end());
    for (int y = 0; y <= height - item_h; ++y)
        for (int x = 0; x <= width - item_w; ++x) {
            bool free = true;
            for (int yy = y; free && yy < y + item_h; ++yy)
                for (int xx = x; free && xx < x + item_w; ++xx)
                    if (set.count({xx, yy})) free = false;
            if (free) return {x, y};
        }
    return {-1, -1};
}

// Without a hold the grid is 0 x 0, so nothing fits in it. The width is capped at the storage
// columns, while the height has no upper limit.
std::pair<int, int> cargo_grid_size(const Dict& equipment) {
    Dict hold = equipment.get_dict("cargo");
    if (hold.empty()) return {0, 0};
    return {static_cast<int>(std::clamp<int64_t>(hold.get_int("w", 0), 0, STORAGE_COLUMNS)),
            static_cast<int>(std::max<int64_t>(0, hold.get_int("h", 0)))};
}

std::pair<int, int> loot_grid_size(const Value& v) {
    if (v.is_array()) {
        Array a = v.as_array();
        // Only an array of exactly two integers counts; anything else, floats included, falls back
        // to 10 x 6.
        if (a.size() == 2 && a.get(0).is_int() && a.get(1).is_int())
            return {static_cast<int>(a.get_int(0)), static_cast<int>(a.get_int(1))};
    }
    return {10, 6};
}

std::pair<double, double> grid_pixel_size(std::pair<int, int> grid, double cell, double step) {
    if (grid.first <= 0 || grid.second <= 0) return {0, 0};
    // The last cell adds its full size, not a step: 10 columns at step 67 and size 68 take 9 * 67
    // + 68 = 671 pixels.
    return {(grid.first - 1) * step + cell, (grid.second - 1) * step + cell};
}

// ---------------------------------------------------------------- values

int64_t prep_purchase_value(const Dict& item) {
    Dict def = definition_for(item);
    // The definition's price beats the one in the record, and `value` is the last resort. A price
    // of 0 that is present still ends the search.
    int64_t v = def.has("price")    ? def.get_int("price")
                : item.has("price") ? item.get_int("price")
                                    : item.get_int("value", 0);
    return std::max<int64_t>(0, v);
}

int64_t actual_sell_value(Dict& item) {
    // Must run before the prices below are read, so that they are taken after the refresh.
    if (items::fixed_loot_price(item) > 0) items::refresh_stored_loot_values(Value(item));
    Dict def = definition_for(item);
    int64_t v = 0;
    // An expedition item with a definition is priced by that definition alone, while other items
    // trust their record first. With 50 in the record and 80 in the definition, the flag gives 80
    // and its absence 50. Presence decides, so a `sell_price` of 0 is not replaced by `value`.
    if (def.get_bool("xuhai_item")) {
        v = def.has("sell_price") ? def.get_int("sell_price")
            : def.has("value")    ? def.get_int("value")
                                  : def.get_int("price", 0);
    } else if (item.has("sell_price")) {
        v = item.get_int("sell_price");
    } else if (item.has("value")) {
        v = item.get_int("value");
    } else if (item.has("price")) {
        v = item.get_int("price");
    } else {
        v = def.has("sell_price") ? def.get_int("sell_price") : def.get_int("price", 0);
    }
    return std::max<int64_t>(0, v);
}

int64_t cargo_value(const Array& cargo_items, const Array& safe_items) {
    int64_t sum = 0;
    for (const Array* list : {&cargo_items, &safe_items})
        for (const Value& v : *list) {
            // actual_sell_value takes a Dict it may change, so it needs a named variable here.
            Dict d = v.as_dict();
            sum += actual_sell_value(d);
        }
    return sum;
}

// Builds the stored form in one of two ways. A catalogue item starts from its definition with the
// source's fields laid over it; anything else becomes calibrated loot with its own sizes. The
// source itself is left unchanged, and both ways mark the result as searched.
Dict normalize_return_loot(const Dict& source) {
    std::string id = definition_id_of(source);
    Dict def = id.empty() ? Dict() : items::item_by_id(id);
    // Each side comes from the source, then the definition, then 2, so a catalogue item without
    // sizes becomes 2 x 2. Plain loot further down falls back to w and h and then to 1.
    auto sized = [&](Dict& out) {
        int64_t w =
            source.has("storage_w") ? source.get_int("storage_w") : def.get_int("storage_w", 2);
        int64_t h =
            source.has("storage_h") ? source.get_int("storage_h") : def.get_int("storage_h", 2);
        out.set("storage_w", std::max<int64_t>(1, w));
        out.set("storage_h", std::max<int64_t>(1, h));
        out.set("searched", true);
    };
    if (!def.empty()) {
        Dict out = def.duplicate(true);
        out.merge(source.duplicate(true), true);
        std::string def_id = def.get_string("definition_id");
        out.set("definition_id", def_id.empty() ? id : def_id);
        if (!def.get_bool("xuhai_item")) {
            // The source may still carry a loot tag; an ordinary catalogue item must not keep it.
            out.erase("inventory_kind");
            sized(out);
            return out;
        }
        std::string slot = def.get_string("xuhai_slot");
        // The definition decides the slot; the source's keys and id are used only when it names
        // none.
        out.set("xuhai_slot", slot.empty() ? xuhai_item_slot(source) : slot);
        std::string q = source.get_string("quality");
        if (q.empty()) q = def.get_string("xuhai_quality");
        out.set("quality", q.empty() ? std::string("green") : q);
        out.set("tier", std::clamp<int64_t>(def.get_int("tier", 1), 1, 8));
        sized(out);
        items::normalize_equipment_substat(out);
        std::string s = out.get_string("xuhai_slot");
        // For these two kinds the inventory definition is laid over the whole record. That would
        // also overwrite which instance it is and where it lies, so those four fields are put back
        // afterwards.
        if (s == "unlock" || s == "escape") {
            Dict inv = items::inventory_entry_definition_from_entry(out);
            if (!inv.empty()) {
                Dict merged = out.duplicate(true);
                merged.merge(inv, true);
                for (const char* k : {"instance_id", "gx", "gy", "return_zone"})
                    if (out.has(k)) merged.set(k, out.get(k));
                return merged;
            }
        }
        return out;
    }
    Dict out = items::calibrate_loot_value(source, source.get_string("xuhai_route_quality"));
    out.set("inventory_kind", "xuhai_loot");
    out.set("definition_id", id.empty() ? std::string("xuhai_loot") : id);
    out.set("storage_w", std::max<int64_t>(1, source.has("storage_w") ? source.get_int("storage_w")
                                                                      : source.get_int("w", 1)));
    out.set("storage_h", std::max<int64_t>(1, source.has("storage_h") ? source.get_int("storage_h")
                                                                      : source.get_int("h", 1)));
    out.set("searched", true);
    return out;
}

// ---------------------------------------------------------------- the treasury

bool inventory_instance_exists(const Dict& state, const std::string& instance_id,
                               const std::string& definition_id) {
    if (instance_id.empty() || instance_id == "-1") return false;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (instance_text(e.get("instance_id")) != instance_id) continue;
        // The first entry with this id decides. If its definition differs the answer is false, and
        // later entries are not examined.
        return definition_id.empty() || e.get_string("definition_id") == definition_id;
    }
    return false;
}

Dict inventory_entry_for_instance(const Dict& state, const std::string& instance_id) {
    // Entries without an id also read as empty text, so an empty search would otherwise return the
    // first of them.
    if (instance_id.empty()) return Dict();
    for (const Value& v : state.get_array("inventory_items"))
        if (instance_text(v.as_dict().get("instance_id")) == instance_id) return v.as_dict();
    return Dict();
}

// Searches from the end and removes one entry at most, so with duplicate ids the last one goes. An
// unknown id leaves the list as it was.
void remove_inventory_instance(Dict& state, const std::string& instance_id) {
    if (instance_id.empty()) return;
    Array list = state.get_array("inventory_items");
    for (size_t i = list.size(); i-- > 0;)
        if (instance_text(list.get_dict(static_cast<int64_t>(i)).get("instance_id")) ==
            instance_id) {
            list.erase_at(i);
            break;
        }
    state.set("inventory_items", list);
}

// Returns the entry already held under this id, or adds a new one at the first space found. An
// empty result means an unknown definition or no room, and in both cases nothing was added.
Dict ensure_storage_catalog_item_in_inventory(Dict& state, const Dict& item) {
    std::string id = item_instance_id(item);
    Dict existing = inventory_entry_for_instance(state, id);
    if (!existing.empty()) return existing;
    Dict def = items::item_by_id(definition_id_of(item));
    if (def.empty()) def = items::item_by_id(item.get_string("id"));
    if (def.empty()) return Dict();
    Dict entry = item.duplicate(true);
    entry.erase("inventory_kind");
    std::string def_id = def.get_string("definition_id");
    entry.set("definition_id", def_id.empty() ? definition_id_of(item) : def_id);
    // The space is searched with the same footprint that is written into the entry below, so the
    // stored size matches the cells found for it.
    auto fp = items::inventory_entry_footprint(entry, def);
    items::Placement p =
        items::inventory_find_space(state, fp, items::inventory_active_page(state));
    if (!p.ok) return Dict();
    // One shared stand-in id would make the second such item count as home already.
    if (id.empty()) id = "treasury_" + std::to_string(items::next_instance_id(state));
    entry.set("instance_id", id);
    entry.set("inventory_page", p.page);
    entry.set("gx", p.gx);
    entry.set("gy", p.gy);
    entry.set("storage_w", fp.first);
    entry.set("storage_h", fp.second);
    state.get_array("inventory_items").push_back(entry);
    return entry;
}

bool store_item_in_treasury(Dict& state, const Dict& item) {
    int page = items::inventory_active_page(state);
    // Facility material skips the search for an earlier copy and goes straight to the loot store.
    if (!item.get_string("facility_material").empty())
        return items::add_xuhai_loot(state, item, page);
    std::string source = instance_text(item.get("xuhai_source_instance_id"));
    if (source.empty()) source = instance_text(item.get("instance_id"));
    // Makes storing repeatable: if the treasury holds an entry whose own id or source id is "7",
    // an item from source "7" reports success and adds nothing.
    if (!source.empty())
        for (const Value& v : state.get_array("inventory_items")) {
            Dict e = v.as_dict();
            if (instance_text(e.get("instance_id")) == source ||
                instance_text(e.get("xuhai_source_instance_id")) == source)
                return true;
        }
    // A record that names its definition only by `id` is still that catalogue item, not loot.
    if (!items::item_by_id(definition_id_of(item)).empty())
        return !ensure_storage_catalog_item_in_inventory(state, item).empty();
    Dict copy = item.duplicate(true);
    // Leaves the trace that the search above looks for, so a second attempt with the same item
    // finds this copy.
    if (!source.empty()) copy.set("xuhai_source_instance_id", source);
    return items::add_xuhai_loot(state, copy, page);
}

TreasuryStore store_items_array_in_treasury(Dict& state, const Array& items) {
    TreasuryStore out;
    for (const Value& v : items) {
        if (store_item_in_treasury(state, v.as_dict()))
            ++out.stored;
        else
            out.remaining.push_back(v);
    }
    // True as soon as one item was refused, even if others were stored after it.
    out.full = !out.remaining.empty();
    return out;
}

// Replaces both return lists instead of adding to them; without the hold, its list is written
// empty. The counts are records, not quantities, so a stack of 200 sand counts as one.
ExtractionStore store_extracted_items(Dict& state, const Dict& run, bool include_hold) {
    ExtractionStore out;
    Array cargo, safe;
    if (include_hold)
        for (const Value& v : run.get_array("cargo_items")) {
            Dict d = normalize_return_loot(v.as_dict());
            d.set("return_zone", "cargo");
            cargo.push_back(d);
        }
    for (const Value& v : run.get_array("safe_items")) {
        Dict d = normalize_return_loot(v.as_dict());
        d.set("return_zone", "safe");
        safe.push_back(d);
    }
    out.stored_cargo = static_cast<int64_t>(cargo.size());
    out.stored_safe = static_cast<int64_t>(safe.size());
    state.set("xuhai_return_cargo_items", cargo);
    state.set("xuhai_return_safe_items", safe);
    return out;
}

}  // namespace veltmar::xuhai_gear
