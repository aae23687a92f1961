/*
 * Holds the treasury's rules: where items may lie, how they move between the pages, the safe box,
 * the hold and the loadout, and how they are stored, sold, sorted and equipped. Most functions
 * work directly on the state Dict, and the moves share one path: find the record by instance id,
 * check its shape, check the cells, then write. Edits made through a fetched Dict or Array are not
 * set back, so the code relies on these being shared handles and duplicates a record before it
 * changes lists. Pages and storage zones measure items by different footprints. The last functions
 * copy the same records between the state and the expedition screens.
 */
#include "treasury/treasury_rules.h"

#include <algorithm>
#include <cmath>

#include "core/int_math.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "xuhai_gear/xuhai_gear_module.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::treasury {

using items::instance_id_text;

namespace {

// The order matters: display_quality uses tier minus one as an index into this list.
const std::vector<std::string>& quality_names() {
    static const std::vector<std::string> names = {"gray",   "white",  "green", "blue",
                                                   "purple", "orange", "red",   "rainbow"};
    return names;
}

bool is_quality(const std::string& q) {
    const auto& n = quality_names();
    return std::find(n.begin(), n.end(), q) != n.end();
}

// definition_id wins over id, so a record carrying both is known by its definition.
std::string entry_id_of(const Dict& e) {
    std::string id = e.get_string("definition_id");
    return id.empty() ? e.get_string("id") : id;
}

// An unknown zone gives an empty key. The moves that take a zone from their caller test for this
// before they call zone_list, which would otherwise create a list under that key.
std::string list_key(const std::string& zone) {
    if (zone == "safe") return "xuhai_return_safe_items";
    if (zone == "cargo") return "xuhai_return_cargo_items";
    return {};
}

Array zone_list(Dict& state, const std::string& zone) {
    std::string key = list_key(zone);
    // A missing or mistyped list is replaced in the state first, so that what a caller pushes onto
    // the returned array lands in the state.
    if (!state.get(key).is_array()) state.set(key, Array());
    return state.get_array(key);
}

// Returns -1 when nothing matches. Where an id occurs at 0 and 3, the default gives 0 and last
// gives 3.
int find_index(const Array& list, const std::string& id, bool last = false) {
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (instance_id_text(list.get_dict(static_cast<int64_t>(i)).get("instance_id")) != id)
            continue;
        found = static_cast<int>(i);
        if (!last) break;
    }
    return found;
}

// A missing or negative page counts as page 0, and one past the end counts as the last page, so
// each item belongs to a page that exists.
int page_of(const Dict& e) {
    return static_cast<int>(
        std::clamp<int64_t>(e.get_int("inventory_page", 0), 0, items::INVENTORY_PAGE_COUNT - 1));
}

// Accepts the footprint either way round: an item of 1 x 2 may be laid as 2 x 1, but not as 2 x 2.
bool shape_matches(std::pair<int, int> footprint, int w, int h) {
    return (footprint.first == w && footprint.second == h) ||
           (footprint.first == h && footprint.second == w);
}

bool place_free(const CellTest& blocked, int columns, int rows, int gx, int gy, int w, int h) {
    // The bounds are tested before any cell, so blocked is asked only about cells inside the grid,
    // and callers index their vectors without checks of their own. In 4 columns, gx 3 with w 2
    // reaches 5 and is refused.
    if (gx < 0 || gy < 0 || w < 1 || h < 1 || gx + w > columns || gy + h > rows) return false;
    for (int y = gy; y < gy + h; ++y)
        for (int x = gx; x < gx + w; ++x)
            if (blocked && blocked(x, y)) return false;
    return true;
}

void set_storage_place(Dict& item, int gx, int gy, int w, int h) {
    item.set("gx", gx);
    item.set("gy", gy);
    item.set("storage_w", w);
    item.set("storage_h", h);
}

// A place in the safe box or the hold, the size written as the expedition writes it.
void set_list_place(Dict& item, int gx, int gy, int w, int h) {
    xuhai_gear::set_xuhai_storage_footprint(item, {w, h});
    item.set("gx", gx);
    item.set("gy", gy);
}

// The record a loadout item becomes when it goes into storage.
Dict loadout_storage_record(const Dict& record) {
    // The copy is detached from the loadout, so clearing the slot afterwards does not touch it.
    // The loadout keeps the id under inventory_instance_id, while the lists are searched by
    // instance_id, hence the renaming.
    Dict copy = record.duplicate(true);
    std::string id = instance_id_text(copy.get("inventory_instance_id"));
    if (!id.empty()) copy.set("instance_id", id);
    copy.erase("inventory_instance_id");
    return copy;
}

// A support slot is its own state key and is set to an empty Dict. A gear slot is a key inside the
// equipment Dict and is erased from it.
void clear_slot(Dict& state, const std::string& slot) {
    if (slot == "support_1" || slot == "support_2") {
        state.set("xuhai_" + slot + "_loadout", Dict());
        return;
    }
    if (state.get("xuhai_equipment_loadout").is_dict())
        state.get_dict("xuhai_equipment_loadout").erase(slot);
}

bool in_treasury(const Dict& state, const std::string& id) {
    return items::inventory_index_for_instance_id(state, id) >= 0;
}

// Occupancy of a grid by a shown list, as the panel places it.
std::vector<std::vector<bool>> panel_cells(const Array& items, int columns, int rows,
                                           const std::string& except_id) {
    std::vector<std::vector<bool>> taken(
        static_cast<size_t>(std::max(0, rows)),
        std::vector<bool>(static_cast<size_t>(std::max(0, columns))));
    // place_panel_items writes places into the records it is given, so it gets duplicates here and
    // a mere test leaves the stored items as they were.
    Array copy;
    for (const Value& v : items) {
        Dict e = v.as_dict();
        // The item being moved is left out, so it can shift by one cell over its own old place.
        if (!except_id.empty() && instance_id_text(e.get("instance_id")) == except_id) continue;
        copy.push_back(e.duplicate(true));
    }
    std::vector<bool> placed = place_panel_items(copy, columns, rows);
    for (size_t i = 0; i < copy.size(); ++i) {
        // An item that found no room has no cells to mark, and its stored gx and gy could lie
        // outside the grid.
        if (!placed[i]) continue;
        Dict e = copy.get_dict(static_cast<int64_t>(i));
        int gx = static_cast<int>(e.get_int("gx")), gy = static_cast<int>(e.get_int("gy"));
        int w = static_cast<int>(e.get_int("storage_w")),
            h = static_cast<int>(e.get_int("storage_h"));
        for (int y = gy; y < gy + h; ++y)
            for (int x = gx; x < gx + w; ++x)
                taken[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
    }
    return taken;
}

// The safe box's grid depends on its capacity and on the list shown in it, whereas the hold's grid
// comes from the fitted equipment alone.
std::pair<int, int> zone_grid(const Dict& state, const std::string& zone, const Array& list) {
    if (zone == "safe") return xuhai_gear::safe_display_grid(safe_capacity(state), list);
    return cargo_grid(state.get_dict("xuhai_equipment_loadout"));
}

MoveResult refused(std::string reason = {}) {
    return MoveResult{false, std::move(reason)};
}

// A place in a storage zone for an item of w x h: inside, free, and on enabled safe cells.
bool storage_place_ok(const Dict& state, const std::string& zone, const Array& list,
                      const std::string& except_id, int gx, int gy, int w, int h) {
    auto [cols, rows] = zone_grid(state, zone, list);
    // A grid without columns or rows has no place for anything, so the move is refused before any
    // cells are built.
    if (cols <= 0 || rows <= 0) return false;
    if (zone == "safe" && !safe_place_enabled(gx, gy, w, h, safe_capacity(state))) return false;
    auto taken = panel_cells(list, cols, rows, except_id);
    return place_free(
        [&](int x, int y) {
            return static_cast<bool>(taken[static_cast<size_t>(y)][static_cast<size_t>(x)]);
        },
        cols, rows, gx, gy, w, h);
}

}  // namespace

// ---------------------------------------------------------------- cards

std::string display_quality(const Dict& entry, const Dict& def) {
    // The item's own quality comes first, then the definition's xuhai_quality, then its quality. A
    // name outside the known eight is ignored, and the search goes on to the next source.
    std::string q = entry.get_string("quality");
    if (is_quality(q)) return q;
    q = def.get_string("xuhai_quality");
    if (is_quality(q)) return q;
    q = def.get_string("quality");
    if (is_quality(q)) return q;
    // The definition's tier wins over the entry's, and 1 stands in when neither has one. Tier 3
    // gives index 2, "green"; tier 0 is raised to 1, "gray"; tier 12 is lowered to 8, "rainbow".
    int64_t tier = def.has("tier") ? def.get_int("tier", 1) : entry.get_int("tier", 1);
    return quality_names()[static_cast<size_t>(std::clamp<int64_t>(tier, 1, 8) - 1)];
}

// The inset is 7 percent of the shorter side, kept between 5 and 10. A card of 100 x 200 gets 7,
// one of 60 x 60 gets 5 instead of 4.2, and one of 200 x 200 gets 10 instead of 14.
float card_inset(float width, float height) {
    return std::clamp(0.07f * std::min(width, height), 5.0f, 10.0f);
}

// Sand turns when its footprint is taller than wide, other loot when it is wider than tall. Loot
// that has an expedition kind does not turn, nor does anything that is neither sand nor loot.
bool card_icon_turned(const Dict& entry, const Dict& def, std::pair<int, int> fp) {
    bool sand = entry.get_string("facility_material") == "sand" ||
                def.get_string("facility_material") == "sand";
    if (sand) return fp.second > fp.first;
    if (entry.get_string("inventory_kind") == "xuhai_loot" && expedition_kind(def).empty() &&
        expedition_kind(entry).empty())
        return fp.first > fp.second;
    return false;
}

std::pair<int, int> page_footprint(const Dict& entry) {
    return items::inventory_entry_footprint(entry,
                                            items::inventory_entry_definition_from_entry(entry));
}

std::pair<int, int> storage_footprint(const Dict& entry) {
    return xuhai_gear::xuhai_storage_footprint(entry);
}

// Only "treasury" uses the page footprint; all other zone names use the storage footprint. The two
// come from different rules, so a size measured for one place must not be reused for the other.
std::pair<int, int> drag_footprint(const std::string& zone, const Dict& item) {
    return zone == "treasury" ? page_footprint(item) : storage_footprint(item);
}

bool is_facility_herb_or_sand(const Dict& item) {
    std::string m = item.get_string("facility_material");
    return m == "herb" || m == "sand";
}

// ---------------------------------------------------------------- page scroll

float clamp_ratio(float r) {
    // The test for finite comes first because clamp does not turn a NaN into a number. NaN and
    // both infinities give 0.
    return std::isfinite(r) ? std::clamp(r, 0.0f, 1.0f) : 0.0f;
}

float page_offset_for_ratio(float r) {
    return clamp_ratio(r) * std::max(0, xuhai_gear::PAGE_SCROLL_RANGE);
}

float page_ratio_for_offset(float offset) {
    // The divisor is at least 1, so a scroll range of zero does not divide by zero.
    return clamp_ratio(offset / std::max(1, xuhai_gear::PAGE_SCROLL_RANGE));
}

float track_ratio_for_point(float y) {
    // Half the handle's height is taken off so that the handle's middle lands on the point. A
    // point half a handle down gives 0, and one a full travel further gives 1.
    return clamp_ratio((y - xuhai_gear::HANDLE_HEIGHT / 2) / xuhai_gear::HANDLE_TRAVEL);
}

// ---------------------------------------------------------------- safe box and hold

// The safe box's rules are the expedition gear's: the treasury shows the same box.
int safe_capacity(const Dict& state) {
    auto& hooks = items::fangshi_hooks();
    // The relic hook may be unset, which counts as no floor. A negative answer is raised to 0
    // before it is passed on.
    double floor = hooks.relic_effect ? hooks.relic_effect(state, "safe_capacity_floor") : 0.0;
    return xuhai_gear::safe_capacity(state, std::max(0.0, floor));
}

bool safe_cell_enabled(int column, int row, int capacity) {
    if (column < 0 || column >= xuhai_gear::SAFE_COLUMNS || row < 0) return false;
    return xuhai_gear::safe_cell_is_enabled({column, row}, capacity, {xuhai_gear::SAFE_COLUMNS, 4});
}

// Each covered cell has to be enabled, not just the corner. A width or height of zero covers no
// cell and gives true, so storage_place_ok also calls place_free, which refuses such sizes.
bool safe_place_enabled(int gx, int gy, int w, int h, int capacity) {
    for (int y = gy; y < gy + h; ++y)
        for (int x = gx; x < gx + w; ++x)
            if (!safe_cell_enabled(x, y, capacity)) return false;
    return true;
}

std::pair<int, int> cargo_grid(const Dict& equipment) {
    return xuhai_gear::cargo_grid_size(equipment);
}

// ---------------------------------------------------------------- panel placement

std::vector<bool> place_panel_items(const Array& items, int columns, int rows) {
    // The result lines up with items by index. Despite the const reference, each item that gets a
    // place has gx, gy and its size written into its own record; the others are left unchanged.
    std::vector<bool> placed(items.size(), false);
    if (columns <= 0 || rows <= 0) return placed;
    std::vector<std::vector<bool>> taken(static_cast<size_t>(rows),
                                         std::vector<bool>(static_cast<size_t>(columns)));
    CellTest blocked = [&](int x, int y) {
        return static_cast<bool>(taken[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        Dict e = items.get_dict(static_cast<int64_t>(i));
        auto [w, h] = storage_footprint(e);
        int gx = static_cast<int>(e.get_int("gx", -1)), gy = static_cast<int>(e.get_int("gy", -1));
        // A stored place is kept if it is still free and inside the grid. Otherwise the first free
        // place is taken, row by row from the top left. Earlier items go first, so of two stored
        // on the same cell the earlier one stays and the later one moves.
        bool ok = gx >= 0 && gy >= 0 && place_free(blocked, columns, rows, gx, gy, w, h);
        for (int y = 0; !ok && y <= rows - h; ++y)
            for (int x = 0; !ok && x <= columns - w; ++x)
                if (place_free(blocked, columns, rows, x, y, w, h)) {
                    gx = x;
                    gy = y;
                    ok = true;
                }
        if (!ok) continue;
        set_storage_place(e, gx, gy, w, h);
        for (int y = gy; y < gy + h; ++y)
            for (int x = gx; x < gx + w; ++x)
                taken[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
        placed[i] = true;
    }
    return placed;
}

CellTest page_blocked_cells(const Dict& state, int page, const std::string& except_id) {
    // The set is held by a shared pointer so that the returned test, and copies of it, outlive
    // this call. It is a snapshot: later changes to the state do not show in it.
    auto taken = std::make_shared<std::set<std::pair<int, int>>>();
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (page_of(e) != page) continue;
        if (!except_id.empty() && instance_id_text(e.get("instance_id")) == except_id) continue;
        int64_t gx = e.get_int("gx", -1), gy = e.get_int("gy", -1);
        // An item without a place takes no cells on the page.
        if (gx < 0 || gy < 0) continue;
        auto [w, h] = page_footprint(e);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                taken->insert({static_cast<int>(gx) + x, static_cast<int>(gy) + y});
    }
    return [taken](int x, int y) { return taken->count({x, y}) > 0; };
}

// Marks only the places stored in the records. Unlike panel_cells it gives no place to items that
// lack one, and it knows nothing of the grid's size.
CellTest list_blocked_cells(const Array& items, const std::string& except_id) {
    auto taken = std::make_shared<std::set<std::pair<int, int>>>();
    for (const Value& v : items) {
        Dict e = v.as_dict();
        if (!except_id.empty() && instance_id_text(e.get("instance_id")) == except_id) continue;
        int64_t gx = e.get_int("gx", -1), gy = e.get_int("gy", -1);
        if (gx < 0 || gy < 0) continue;
        auto [w, h] = storage_footprint(e);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                taken->insert({static_cast<int>(gx) + x, static_cast<int>(gy) + y});
    }
    return [taken](int x, int y) { return taken->count({x, y}) > 0; };
}

// ---------------------------------------------------------------- moves

MoveResult move_on_page(Dict& state, const std::string& id, int page, int gx, int gy, int w,
                        int h) {
    Array inv = state.get_array("inventory_items");
    int index = find_index(inv, id);
    if (index < 0) return refused();
    Dict entry = inv.get_dict(index);
    auto fp = page_footprint(entry);
    // The size asked for must be the item's own, turned or not, so a caller cannot shrink an item
    // to make it fit.
    if (!shape_matches(fp, w, h)) return refused();
    CellTest blocked = page_blocked_cells(state, page, id);
    if (!place_free(blocked, xuhai_gear::PAGE_COLUMNS, xuhai_gear::PAGE_ROWS, gx, gy, w, h)) {
        // A herb, or sand over another stack, finds the first free place of the page; any
        // other item stays where it was. Two items never share a cell.
        if (!is_facility_herb_or_sand(entry)) return refused();
        bool found = false;
        for (int y = 0; !found && y <= xuhai_gear::PAGE_ROWS - fp.second; ++y)
            for (int x = 0; !found && x <= xuhai_gear::PAGE_COLUMNS - fp.first; ++x)
                if (place_free(blocked, xuhai_gear::PAGE_COLUMNS, xuhai_gear::PAGE_ROWS, x, y,
                               fp.first, fp.second)) {
                    gx = x;
                    gy = y;
                    found = true;
                }
        if (!found) return refused("宝库空间不足");
        // The search used the item's own footprint, so the size asked for is dropped here.
        // Otherwise a turned item would be recorded with cells that were not tested.
        w = fp.first;
        h = fp.second;
    }
    entry.set("inventory_page", page);
    set_storage_place(entry, gx, gy, w, h);
    return MoveResult{true, {}};
}

MoveResult page_to_storage(Dict& state, const std::string& id, const std::string& zone, int gx,
                           int gy, int w, int h) {
    if (list_key(zone).empty()) return refused();
    Array inv = state.get_array("inventory_items");
    // Takes the last record with this id, as quick_move_to_cargo does, while move_on_page takes
    // the first.
    int index = find_index(inv, id, true);
    if (index < 0) return refused();
    Dict entry = inv.get_dict(index);
    if (!xuhai_gear::storage_shape_matches(entry, {w, h})) return refused();
    Array list = zone_list(state, zone);
    if (!storage_place_ok(state, zone, list, id, gx, gy, w, h)) return refused();
    Dict copy = entry.duplicate(true);
    // The page number means nothing in a storage zone, so it does not travel with the record.
    copy.erase("inventory_page");
    set_list_place(copy, gx, gy, w, h);
    // equip_instance and take_time_core refuse an item whose searched flag is false, so something
    // that was already owned is marked as searched when it goes into storage.
    copy.set("searched", true);
    inv.erase_at(static_cast<size_t>(index));
    list.push_back(copy);
    return MoveResult{true, {}};
}

// Moves an item within a zone or between the safe box and the hold. All checks run before the
// first write, so a refusal leaves both lists as they were, apart from a missing list being
// created empty.
MoveResult storage_to_storage(Dict& state, const std::string& from, const std::string& to,
                              const std::string& id, int gx, int gy, int w, int h) {
    if (list_key(from).empty() || list_key(to).empty()) return refused();
    Array source = zone_list(state, from);
    int index = find_index(source, id);
    if (index < 0) return refused();
    Dict item = source.get_dict(index);
    if (!xuhai_gear::storage_shape_matches(item, {w, h})) return refused();
    Array target = zone_list(state, to);
    if (!storage_place_ok(state, to, target, id, gx, gy, w, h)) return refused();
    // Within one zone only the place changes. The record is not taken out and pushed again, so it
    // keeps its position in the list.
    if (from == to) {
        set_list_place(item, gx, gy, w, h);
        return MoveResult{true, {}};
    }
    Dict copy = item.duplicate(true);
    set_list_place(copy, gx, gy, w, h);
    source.erase_at(static_cast<size_t>(index));
    target.push_back(copy);
    return MoveResult{true, {}};
}

Dict loadout_item(const Dict& state, const std::string& slot) {
    if (slot == "support_1" || slot == "support_2")
        return state.get_dict("xuhai_" + slot + "_loadout");
    return state.get_dict("xuhai_equipment_loadout").get_dict(slot);
}

MoveResult unequip_to_page(Dict& state, const std::string& slot, int page, int gx, int gy, int w,
                           int h) {
    Dict held = loadout_item(state, slot);
    if (held.empty()) return refused();
    // The hold's grid is worked out from the fitted equipment, so taking the cargo piece off would
    // leave the items in the hold without the grid they lie in.
    if (slot == "cargo" && !state.get_array("xuhai_return_cargo_items").empty())
        return refused("请先清空飞舟货舱，再移动货舱本体");
    Dict record = loadout_storage_record(held);
    std::string id = instance_id_text(record.get("instance_id"));
    // Without an id the item could not be found again, and an id already in the treasury would
    // leave two entries that the lookups cannot tell apart.
    if (id.empty() || in_treasury(state, id)) return refused();
    if (!shape_matches(page_footprint(record), w, h)) return refused();
    if (!place_free(page_blocked_cells(state, page, {}), xuhai_gear::PAGE_COLUMNS,
                    xuhai_gear::PAGE_ROWS, gx, gy, w, h))
        return refused();
    record.set("inventory_page", page);
    set_storage_place(record, gx, gy, w, h);
    state.get_array("inventory_items").push_back(record);
    // The slot is cleared last, after the checks and the push, so a refused move leaves the item
    // fitted.
    clear_slot(state, slot);
    return MoveResult{true, {}};
}

MoveResult unequip_to_storage(Dict& state, const std::string& slot, const std::string& zone, int gx,
                              int gy, int w, int h) {
    if (list_key(zone).empty()) return refused();
    Dict held = loadout_item(state, slot);
    if (held.empty()) return refused();
    // The cargo piece cannot go into the hold that it provides itself, and it cannot leave while
    // that hold contains items.
    if (slot == "cargo" &&
        (zone == "cargo" || !state.get_array("xuhai_return_cargo_items").empty()))
        return refused();
    Dict record = loadout_storage_record(held);
    if (!xuhai_gear::storage_shape_matches(record, {w, h})) return refused();
    Array list = zone_list(state, zone);
    if (!storage_place_ok(state, zone, list, {}, gx, gy, w, h)) return refused();
    set_list_place(record, gx, gy, w, h);
    record.set("searched", true);
    list.push_back(record);
    clear_slot(state, slot);
    return MoveResult{true, {}};
}

MoveResult quick_move_to_cargo(Dict& state, const std::string& id) {
    auto [cols, rows] = cargo_grid(state.get_dict("xuhai_equipment_loadout"));
    // "open_detail" is a signal to the caller and not a text to show. It is returned when there is
    // no hold or no room, while an unknown id gives an empty reason.
    if (cols <= 0 || rows <= 0) return refused("open_detail");
    Array inv = state.get_array("inventory_items");
    int index = find_index(inv, id, true);
    if (index < 0) return refused();
    Dict entry = inv.get_dict(index);
    auto [w, h] = storage_footprint(entry);
    Array list = zone_list(state, "cargo");
    // Counts cells as the panel shows them, so a hold item without a stored place still blocks the
    // cells that the panel would give it.
    auto taken = panel_cells(list, cols, rows, {});
    CellTest blocked = [&](int x, int y) {
        return static_cast<bool>(taken[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    };
    // Tries the places row by row, in the footprint's own orientation only. In a hold of 4 columns
    // and 3 rows, a 2 x 1 item is tried at x 0 to 2 and y 0 to 2. An item larger than the grid
    // skips the loops and ends in the refusal below.
    for (int y = 0; y <= rows - h; ++y)
        for (int x = 0; x <= cols - w; ++x) {
            if (!place_free(blocked, cols, rows, x, y, w, h)) continue;
            Dict copy = entry.duplicate(true);
            copy.erase("inventory_page");
            set_list_place(copy, x, y, w, h);
            copy.set("searched", true);
            inv.erase_at(static_cast<size_t>(index));
            list.push_back(copy);
            return MoveResult{true, {}};
        }
    return refused("open_detail");
}

// ---------------------------------------------------------------- transfers

void restore_state_in_place(Dict& state, const Dict& copy) {
    // The keys to drop are gathered first, so that nothing is erased from the Dict while it is
    // being walked.
    std::vector<std::string> gone;
    for (const auto& [k, v] : state)
        if (!copy.has(k)) gone.push_back(k);
    for (const auto& k : gone) state.erase(k);
    // Values are duplicated, so the copy can be restored again later and is not altered by edits
    // to the state.
    for (const auto& [k, v] : copy) state.set(k, v.duplicate(true));
}

StoreResult store_return_cargo(Dict& state) {
    StoreResult out;
    // During a voyage the return lists hold what sailed out: storing them would copy it.
    if (items::expedition_in_progress(state)) {
        out.tip = shell::authored_text("treasury.store_in_expedition");
        out.refused = true;
        return out;
    }
    items::ensure_state(state);
    // The hold goes first, so when space is short its items get the room before those of the safe
    // box.
    for (const char* zone : {"cargo", "safe"}) {
        xuhai_gear::TreasuryStore done = xuhai_gear::store_items_array_in_treasury(
            state, zone_list(state, zone).duplicate(true));
        out.stored += static_cast<int>(done.stored);
        out.remaining += static_cast<int>(done.remaining.size());
        // Whatever did not fit becomes the new list, so an item is either in the treasury or still
        // in its zone.
        state.set(list_key(zone), done.remaining);
    }
    out.changed = out.stored > 0;
    // A partial success shows the warning: with 5 stored and 2 left, changed is true and the tip
    // speaks of missing space. With nothing to store, the tip stays empty.
    if (out.remaining > 0)
        out.tip = "宝库空间不足，未入库物品已保留";
    else if (out.stored > 0)
        out.tip = "物品已收入宝库";
    return out;
}

// Stores one item from a return zone, at a named cell or at the first place found. An unknown
// zone, an empty id or an id not in the list returns an unchanged result with no tip.
StoreResult store_return_item(Dict& state, const std::string& zone, const std::string& id, int page,
                              int gx, int gy, int w, int h) {
    items::ensure_state(state);
    StoreResult out;
    if (list_key(zone).empty() || id.empty()) return out;
    Array list = zone_list(state, zone);
    int index = find_index(list, id);
    if (index < 0) return out;
    Dict item = list.get_dict(index);
    if (page < 0) page = items::inventory_active_page(state);
    // Herbs and sand go through the loot rule, which is given the page but not the cell, so gx, gy
    // and the size are ignored for them.
    if (is_facility_herb_or_sand(item)) {
        if (!items::add_xuhai_loot(state, item, page)) {
            out.tip = "宝库空间不足";
            return out;
        }
        list.erase_at(static_cast<size_t>(index));
        out.changed = true;
        out.stored = 1;
        out.tip = "物品已收入宝库";
        return out;
    }
    // A width or height that is not positive means that the caller leaves the size to the item's
    // page footprint.
    std::pair<int, int> size = w > 0 && h > 0 ? std::pair{w, h} : page_footprint(item);
    if (!shape_matches(page_footprint(item), size.first, size.second)) return out;
    items::Placement p;
    // A named cell is taken as it is or not at all: if it is occupied, no other is searched for.
    // The search runs only when gx or gy is negative.
    if (gx >= 0 && gy >= 0) {
        if (place_free(page_blocked_cells(state, page, {}), xuhai_gear::PAGE_COLUMNS,
                       xuhai_gear::PAGE_ROWS, gx, gy, size.first, size.second))
            p = items::Placement{true, page, gx, gy};
    } else {
        p = items::inventory_find_space(state, size, page);
    }
    if (!p.ok) {
        out.tip = "宝库空间不足，未入库物品已保留";
        return out;
    }
    bool loot = item.get_string("inventory_kind") == "xuhai_loot";
    // An item that is neither loot nor known to the catalogue stays in its zone, and the result
    // carries no tip.
    if (!loot && items::inventory_entry_definition_from_entry(item).empty()) return out;
    if (in_treasury(state, id)) return out;
    Dict entry = item.duplicate(true);
    if (!loot) entry.erase("inventory_kind");
    // Uses the page from the placement and not the one asked for, since the search reports its own
    // page.
    entry.set("inventory_page", p.page);
    set_storage_place(entry, p.gx, p.gy, size.first, size.second);
    state.get_array("inventory_items").push_back(entry);
    list.erase_at(static_cast<size_t>(find_index(list, id, true)));
    out.changed = true;
    out.stored = 1;
    return out;
}

// ---------------------------------------------------------------- sale

bool is_true_tier(const Dict& entry) {
    // rfind with position 0 tests for a prefix only, so the text further along in an id does not
    // count.
    return entry.get_bool("top_tier") || entry_id_of(entry).rfind("loot_top_", 0) == 0;
}

// The order of the tests decides. Protected items are out whatever the flags say, and top items
// need include_rare. After that, plain loot without a category or utility_kind passes, and
// anything else needs include_supplies and a definition. A top loot item with only supplies
// switched on is therefore left out.
bool auto_sale_eligible(const Dict& entry, bool include_supplies, bool include_rare) {
    if (entry.get_bool("tutorial_protected")) return false;
    if (is_true_tier(entry) && !include_rare) return false;
    Dict def = items::inventory_entry_definition_from_entry(entry);
    if (entry.get_string("inventory_kind") == "xuhai_loot" && !def.has("category") &&
        !def.has("utility_kind"))
        return true;
    return include_supplies && !def.empty();
}

std::vector<std::string> auto_select(const Dict& state, bool supplies, bool rare) {
    std::vector<std::string> out;
    for (const char* key :
         {"inventory_items", "xuhai_return_safe_items", "xuhai_return_cargo_items"})
        for (const Value& v : state.get_array(key)) {
            Dict e = v.as_dict();
            std::string id = instance_id_text(e.get("instance_id"));
            // An entry without an id is left out, because a selection is a set of ids and could
            // not name it.
            if (!id.empty() && auto_sale_eligible(e, supplies, rare)) out.push_back(id);
        }
    return out;
}

bool selectable(const Dict& state, const std::string& id) {
    if (id.empty()) return false;
    for (const char* key :
         {"inventory_items", "xuhai_return_safe_items", "xuhai_return_cargo_items"})
        for (const Value& v : state.get_array(key)) {
            Dict e = v.as_dict();
            // One protected record with this id is enough to refuse it, in whichever of the three
            // lists it lies.
            if (instance_id_text(e.get("instance_id")) == id && e.get_bool("tutorial_protected"))
                return false;
        }
    return true;
}

// Uses the same lists, the same skip of protected items and the same pricing call as
// sell_selection. A change to one must be made in the other, or the sum shown will differ from the
// sum paid.
int64_t selection_total(const Dict& state, const std::set<std::string>& ids) {
    int64_t total = 0;
    for (const char* key :
         {"inventory_items", "xuhai_return_cargo_items", "xuhai_return_safe_items"})
        for (const Value& v : state.get_array(key)) {
            Dict e = v.as_dict();
            if (e.get_bool("tutorial_protected")) continue;
            if (ids.count(instance_id_text(e.get("instance_id"))))
                total += items::inventory_sale_value(state, e);
        }
    return total;
}

int64_t sell_selection(Dict& state, const std::set<std::string>& ids) {
    int64_t total = 0;
    for (const char* key :
         {"inventory_items", "xuhai_return_cargo_items", "xuhai_return_safe_items"}) {
        if (!state.get(key).is_array()) continue;
        Array list = state.get_array(key);
        // Walks backwards because erase_at moves the later entries down; the indices still to come
        // are lower and stay valid. The decrement sits in the condition, so 3 entries give 2, 1, 0
        // and an empty list gives no pass at all.
        for (size_t i = list.size(); i-- > 0;) {
            Dict e = list.get_dict(static_cast<int64_t>(i));
            // Tested again at the sale itself, so a protected item is kept even if its id is in
            // the selection.
            if (e.get_bool("tutorial_protected")) continue;
            if (!ids.count(instance_id_text(e.get("instance_id")))) continue;
            total += items::inventory_sale_value(state, e);
            list.erase_at(i);
        }
    }
    // The sum with the present funds stops at the limit of the integer instead of overflowing.
    state.set("funds", saturating_add(state.get_int("funds"), total));
    return total;
}

// ---------------------------------------------------------------- organise

bool organize_page(Dict& state, int page) {
    // Plans the whole page before writing anything: items of other pages are marked as occupied,
    // and this page's own items are left out so that their cells count as free. If one item finds
    // no place, the function returns false and no item has moved.
    std::vector<Dict> entries;
    items::Occupancy occ;
    occ.planning = true;  // an empty plan still counts as given
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (page_of(e) == page) {
            entries.push_back(e);
            continue;
        }
        int64_t gx = e.get_int("gx", -1), gy = e.get_int("gy", -1);
        if (gx >= 0 && gy >= 0)
            items::mark_inventory_placement(occ, page_of(e), static_cast<int>(gx),
                                            static_cast<int>(gy), page_footprint(e));
    }
    // A stable sort keeps items that rank equal in their present order, so organising twice does
    // not shuffle them.
    std::stable_sort(entries.begin(), entries.end(), items::storage_item_sort_before);
    std::vector<std::pair<int, int>> places;
    for (const Dict& e : entries) {
        auto size = page_footprint(e);
        items::Placement p = items::inventory_find_space(state, size, page, occ);
        // The search may answer with another page. That counts as failure here, since organising
        // must not carry items off the page.
        if (!p.ok || p.page != page) return false;
        items::mark_inventory_placement(occ, page, p.gx, p.gy, size);
        places.push_back({p.gx, p.gy});
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].set("gx", places[i].first);
        entries[i].set("gy", places[i].second);
    }
    return true;
}

// ---------------------------------------------------------------- loadout

const std::vector<std::string> SLOTS = {"ship",   "screen",    "banner", "cargo",   "repair",
                                        "escape", "time_core", "scout",  "stealth", "unlock"};

bool is_gear_slot(const std::string& kind) {
    return kind == "ship" || kind == "screen" || kind == "banner" || kind == "cargo";
}

std::string expedition_kind(const Dict& item) {
    auto known = [](const std::string& k) {
        return std::find(SLOTS.begin(), SLOTS.end(), k) != SLOTS.end();
    };
    // An explicit field wins over the id. A value that is not a known kind, such as "support_1",
    // is skipped and the next field is tried.
    for (const char* key : {"xuhai_slot", "equipment_slot", "slot"}) {
        std::string k = item.get_string(key);
        if (known(k)) return k;
    }
    std::string id = entry_id_of(item);
    for (const auto& k : SLOTS)
        if (id.rfind("xuhai_" + k + "_", 0) == 0) return k;
    return {};
}

// Gear goes to the slot of its own name. A support item takes the first empty slot; with both full
// it replaces one of its own kind, preferring the first slot. With scout and repair fitted, a
// repair item goes to support_2; with two repair items fitted, it goes to support_1.
std::string target_slot(const Dict& holder, const std::string& kind) {
    if (is_gear_slot(kind)) return kind;
    Dict s1 = holder.get_dict("support_1_item"), s2 = holder.get_dict("support_2_item");
    if (s1.empty()) return "support_1";
    if (s2.empty()) return "support_2";
    if (expedition_kind(s2) == kind && expedition_kind(s1) != kind) return "support_2";
    return "support_1";
}

// Everything is duplicated, so trying an equip on the holder leaves the state alone until the
// result is written back. The pairs of names must match PREP_KEYS.
Dict holder_from_state(const Dict& state) {
    return Dict{{"equipment", state.get_dict("xuhai_equipment_loadout").duplicate(true)},
                {"support_1_item", state.get_dict("xuhai_support_1_loadout").duplicate(true)},
                {"support_2_item", state.get_dict("xuhai_support_2_loadout").duplicate(true)},
                {"safe_items", state.get_array("xuhai_return_safe_items").duplicate(true)},
                {"cargo_items", state.get_array("xuhai_return_cargo_items").duplicate(true)}};
}

bool slot_takes(const std::string& slot, const std::string& kind) {
    if (is_gear_slot(slot)) return slot == kind;
    if (slot != "support_1" && slot != "support_2") return false;
    return kind == "repair" || kind == "escape" || kind == "time_core" || kind == "scout" ||
           kind == "stealth" || kind == "safe_expand" || kind == "unlock";
}

EquipResult equip_instance(Host& host, Dict& holder, const std::string& zone, const std::string& id,
                           const EquipOptions& options) {
    // A loadout source is written as "equipment:" and the slot, and counts only when a target slot
    // is given. Without one it is refused below like any unknown zone.
    bool from_loadout = !options.slot.empty() && zone.rfind("equipment:", 0) == 0;
    if (id.empty() || (zone != "treasury" && zone != "safe" && zone != "cargo" && zone != "loot" &&
                       !from_loadout))
        return {false, "该物品已装备或已不在原处"};
    Dict entry;
    if (from_loadout) {
        // The prefix is 10 characters long, so "equipment:support_1" leaves "support_1", read from
        // "support_1_item". Any other name is looked up inside the equipment Dict.
        std::string from = zone.substr(10);
        entry = from.rfind("support_", 0) == 0 ? holder.get_dict(from + "_item")
                                               : holder.get_dict("equipment").get_dict(from);
        if (entry.empty()) return {false, "该物品已不在来源容器中。"};
    } else {
        // The treasury is read from the roster's state, the other zones from the holder, because
        // during a run the holder has lists that the state does not.
        Array source = zone == "treasury" ? host.roster.state.get_array("inventory_items")
                                          : holder.get_array(zone + "_items");
        int index = find_index(source, id, true);
        if (index < 0) return {false, "该物品已不在原处"};
        entry = source.get_dict(index);
    }
    // A record without the flag counts as searched; only an explicit false blocks the equip.
    if (!entry.get_bool("searched", true)) return {false, "请先完成物品搜刮"};
    Dict def = items::inventory_entry_definition_from_entry(entry);
    std::string kind = expedition_kind(def);
    if (kind.empty()) kind = expedition_kind(entry);
    if (kind.empty()) return {false, "该物品不能装备"};

    // The equip is the expedition gear's own transactional move; during a run the gear rule
    // keeps a replaced item aboard and the screen writes its run into the saved state.
    std::string slot = options.slot.empty() ? target_slot(holder, kind) : options.slot;
    // Checked even when the slot was chosen here, and it also stops an item from being moved onto
    // the slot it already occupies.
    if (!slot_takes(slot, kind) || (from_loadout && slot == zone.substr(10)))
        return {false, "装备类型与栏位不匹配。"};
    // Adapts the shared gear move to this call. A tip is kept in refusal so that it can be
    // returned as the reason, and the run is written through options.persist if that is set.
    // options_ is a reference, which holds because gear lives no longer than this call.
    struct TipGear : xuhai_gear::HostGear {
        TipGear(Host& host, const EquipOptions& options) : HostGear(host), options_(options) {
            on_put_back = options.put_back_shown;
            on_saved = options.saved;
            put_back_tip_colour = options.failed_save_colour;
        }
        std::string refusal;
        void show_tip(const std::string& text, bool) override { refusal = text; }
        void write_active_run(Dict&, Dict& state) override {
            if (options_.persist) options_.persist(state);
        }
        const EquipOptions& options_;
    } gear(host, options);
    // A fitted item is passed as its whole record; from the other zones only the id is passed on.
    Dict item = from_loadout ? entry : Dict{{"instance_id", id}};
    if (xuhai_gear::move_item_to_equipment(gear, holder, slot, item, zone))
        return {true, {}, options.saved && !gear.on_saved};
    return {false, gear.refusal.empty() ? "装备失败，请检查来源物品及存储空间" : gear.refusal};
}

// ---------------------------------------------------------------- expedition screens

namespace {

struct RecordKey {
    const char* record;
    const char* state;
};
// The one table that both copy functions below walk. A record added here is carried in both
// directions, with its type decided by list_record.
constexpr RecordKey PREP_KEYS[] = {{"equipment", "xuhai_equipment_loadout"},
                                   {"support_1_item", "xuhai_support_1_loadout"},
                                   {"support_2_item", "xuhai_support_2_loadout"},
                                   {"safe_items", "xuhai_return_safe_items"},
                                   {"cargo_items", "xuhai_return_cargo_items"}};

bool list_record(const char* key) {
    // The plural decides the type: "safe_items" is a list, while "support_1_item" lacks the final
    // s and is a Dict. A new list record must follow this naming.
    return std::string(key).find("_items") != std::string::npos;
}

}  // namespace

// A missing or mistyped record becomes an empty list or Dict in the state, so old contents under
// that key are replaced and not kept. The copies are deep, so screen and state share nothing
// afterwards.
void prep_records_into_state(const Dict& records, Dict& state) {
    for (const auto& k : PREP_KEYS) {
        const Value& v = records.get(k.record);
        if (list_record(k.record))
            state.set(k.state, v.is_array() ? v.duplicate(true) : Value(Array()));
        else
            state.set(k.state, v.is_dict() ? v.duplicate(true) : Value(Dict()));
    }
}

void state_into_prep_records(const Dict& state, Dict& records) {
    for (const auto& k : PREP_KEYS) {
        const Value& v = state.get(k.state);
        if (list_record(k.record))
            records.set(k.record, v.is_array() ? v.duplicate(true) : Value(Array()));
        else
            records.set(k.record, v.is_dict() ? v.duplicate(true) : Value(Dict()));
    }
    // The capacity is derived from the state and is not in PREP_KEYS, so it goes out to the screen
    // but is not written back.
    records.set("safe_capacity", safe_capacity(state));
}

// The supports of a run may be stored as an array, with support_1 at 0 and support_2 at 1, or as a
// Dict keyed by slot. In the array the entry is emptied and not removed, because removing the
// first would turn the second into support_1.
void clear_active_run_slot(Dict& state, const std::string& slot) {
    if (slot == "support_1" || slot == "support_2") {
        const Value& v = state.get("xuhai_active_supports");
        size_t at = slot == "support_1" ? 0 : 1;
        if (v.is_array()) {
            Array a = v.as_array();
            if (at < a.size()) a[at] = Value(Dict());
        } else if (v.is_dict()) {
            Dict d = v.as_dict();
            // Only a key that is already there is emptied, so clearing does not add slots to the
            // Dict.
            if (d.has(slot)) d.set(slot, Dict());
        }
        return;
    }
    if (state.get("xuhai_active_equipment").is_dict())
        state.get_dict("xuhai_active_equipment").erase(slot);
}

std::string support_kind(const Dict& item) {
    return xuhai_gear::support_kind(item);
}

bool repair_talisman_in_slot(const Dict& records, const std::string& slot,
                             const std::string& instance_id) {
    if (slot != "support_1" && slot != "support_2") return false;
    Dict held = records.get_dict(slot + "_item");
    if (held.empty()) return false;
    // A fitted item carries its id under inventory_instance_id; instance_id is read only when that
    // is empty.
    std::string id = instance_id_text(held.get("inventory_instance_id"));
    if (id.empty()) id = instance_id_text(held.get("instance_id"));
    if (id != instance_id) return false;
    Dict def = items::inventory_entry_definition_from_entry(held);
    // The fitted record is asked first and the definition second, since either may name the kind.
    return support_kind(held) == "repair" || (!def.empty() && support_kind(def) == "repair");
}

// Finds a time core by its id and reports how much time it adds. An empty id, an unknown zone, a
// wrong id or an item that is no core returns the default result and leaves the records as they
// are.
TimeCoreTake take_time_core(Dict& records, const std::string& zone,
                            const std::string& instance_id) {
    TimeCoreTake out;
    if (instance_id.empty()) return out;
    auto is_core = [](const Dict& item) {
        if (expedition_kind(item) == "time_core") return true;
        return expedition_kind(items::inventory_entry_definition_from_entry(item)) == "time_core";
    };
    // The item's own time_add wins over the definition's, and 6 is used when neither has one.
    auto time_add = [](const Dict& item) {
        if (item.has("time_add")) return item.get_int("time_add", 6);
        return items::inventory_entry_definition_from_entry(item).get_int("time_add", 6);
    };
    if (zone == "support_1" || zone == "support_2") {
        Dict held = records.get_dict(zone + "_item");
        std::string id = instance_id_text(held.get("inventory_instance_id"));
        if (id.empty()) id = instance_id_text(held.get("instance_id"));
        if (held.empty() || id != instance_id || !is_core(held)) return out;
        // A core in a support slot is not removed here. The slot's name is returned instead, so
        // that the caller can clear it, and it is empty for a core taken from a list.
        return TimeCoreTake{true, zone, time_add(held)};
    }
    if (zone != "cargo" && zone != "loot" && zone != "safe") return out;
    if (!records.get(zone + "_items").is_array()) return out;
    Array list = records.get_array(zone + "_items");
    int index = find_index(list, instance_id, true);
    if (index < 0) return out;
    Dict item = list.get_dict(index);
    // An item that has not been searched yet cannot be used up, even if its id is known.
    if (!item.get_bool("searched", true) || !is_core(item)) return out;
    // The time is read before the erase, while the record is still in the list.
    out = TimeCoreTake{true, {}, time_add(item)};
    list.erase_at(static_cast<size_t>(index));
    return out;
}

}  // namespace veltmar::treasury
