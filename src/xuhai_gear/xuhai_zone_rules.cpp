/*
 * Moves items between the loot box, the hold, the safe box and the equipment slots by editing the
 * item lists in the run. A move looks up the live record, tries to merge sand, checks shape,
 * bounds, closed cells and overlap, and only then takes the item from its source and appends it to
 * the target; a refusal returns before the first write. Drops come with a chosen cell, while the
 * quick moves search for one. The preparation page has its own drop, which also saves the return
 * storage. Capacity and grid size are worked out anew for each move, since they depend on the run,
 * the state and the equipped hold.
 */
#include "xuhai_gear/xuhai_zone_rules.h"

#include <algorithm>
#include <set>

#include "items/fangshi_rules.h"
#include "xuhai_gear/xuhai_loadout_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// Only these three zones have an item list in the run; "discard" and the equipment sources do not.
bool is_grid_zone(const std::string& zone) {
    return zone == "loot" || zone == "safe" || zone == "cargo";
}

// The prefix is ten characters long, which is why the callers cut the slot name with substr(10):
// "equipment:cargo" gives "cargo".
bool from_equipment(const std::string& source) {
    return source.rfind("equipment:", 0) == 0;
}

// A dictionary in the run wins even when it is empty; the state's loadout is used only when the
// run has none.
Dict zone_equipment_of(const Dict& run, const Dict& state) {
    if (run.get("equipment").is_dict()) return run.get_dict("equipment");
    return state.get_dict("xuhai_equipment_loadout");
}

// Asks for the equipped hold itself, not for items lying in it.
bool has_hold(const Dict& run, const Dict& state) {
    return !zone_equipment_of(run, state).get_dict("cargo").empty();
}

bool is_sand(const Dict& item) {
    return item.get_string("facility_material") == "sand";
}

// The flag is only ever raised here; moving the item out again does not clear it. Items put into
// the loot box don't count.
void mark_high_value(Dict& run, const std::string& target, const Dict& record) {
    if ((target == "cargo" || target == "safe") && is_high_value_loot(record))
        run.set("player_high_value_loot", true);
}

std::string no_room_tip(const std::string& zone) {
    if (zone == "loot") return "物资箱空间不足";
    if (zone == "safe") return "保命本匣空间不足";
    if (zone == "cargo") return "货舱空间不足";
    return "空间不足";
}

// Used on the storage record built from a slot, where `instance_id` comes first. The discard path
// reads the slot's own record and prefers `inventory_instance_id`.
std::string bound_or_own_id(const Dict& record) {
    std::string id = instance_text(record.get("instance_id"));
    return id.empty() ? instance_text(record.get("inventory_instance_id")) : id;
}

}  // namespace

// Any other name maps to the loot list, so remove_from_zone checks the zone first; otherwise an
// equipment source would edit the loot box.
std::string meta_key_for_zone(const std::string& zone) {
    if (zone == "safe") return "safe_items";
    if (zone == "cargo") return "cargo_items";
    return "loot_items";
}

Array items_for_zone(Dict& run, const std::string& zone) {
    std::string key = meta_key_for_zone(zone);
    if (!run.get(key).is_array()) return Array();
    return run.get_array(key);
}

// The item a caller holds may be out of date, so it serves only to supply the id and the run's
// current record is returned. Empty means the item is no longer there, and the moves then refuse,
// which keeps a repeated drop from creating a second copy.
Dict live_zone_item(Dict& run, const std::string& zone, const Dict& item) {
    std::string id = instance_text(item.get("instance_id"));
    if (!is_grid_zone(zone) || id.empty()) return Dict();
    for (const Value& v : items_for_zone(run, zone))
        if (instance_text(v.as_dict().get("instance_id")) == id) return v.as_dict();
    return Dict();
}

// Without a state, the number kept in the run is used, held between 4 and 14. During exploration
// the relic floor comes from the run's own effects, otherwise from the hook, and a hook that is
// not set means no floor.
int run_safe_capacity(const Dict& run, const Dict& state) {
    if (state.empty())
        return static_cast<int>(std::clamp<int64_t>(run.get_int("safe_capacity", 4), 4, 14));
    if (run.has("relic_effects") && run.get_string("item_detail_source") == "xuhai_exploration")
        return safe_capacity(state,
                             run.get_dict("relic_effects").get_float("safe_capacity_floor", 0.0));
    auto& hooks = items::fangshi_hooks();
    double floor = hooks.relic_effect ? hooks.relic_effect(state, "safe_capacity_floor") : 0.0;
    return safe_capacity(state, floor);
}

std::pair<int, int> grid_size_for_zone(const Dict& run, const Dict& state,
                                       const std::string& zone) {
    if (zone == "loot") return loot_grid_size(run.get("loot_grid_size"));
    // The items go in as well, because one that reaches into the fourth row keeps that row even
    // when the capacity alone would give three.
    if (zone == "safe")
        return safe_display_grid(run_safe_capacity(run, state), run.get_array("safe_items"));
    return cargo_grid_size(zone_equipment_of(run, state));
}

// Removes one record at most, searching from the end. Callers pass a record from live_zone_item,
// so its id is not empty and can't match records that have none.
void remove_from_zone(Dict& run, const std::string& zone, const Dict& item) {
    if (!is_grid_zone(zone)) return;
    std::string id = instance_text(item.get("instance_id"));
    Array list = items_for_zone(run, zone);
    for (size_t i = list.size(); i-- > 0;)
        if (instance_text(list.get_dict(static_cast<int64_t>(i)).get("instance_id")) == id) {
            list.erase_at(i);
            break;
        }
    run.set(meta_key_for_zone(zone), list);
}

// ---------------------------------------------------------------- sand

int64_t sand_stack_space(Dict& run, const Dict& item, const std::string& source,
                         const std::string& target) {
    // Sand stacks only in the hold and the safe box, and only when it comes from another zone, so
    // a move within one zone never merges.
    if (!is_sand(item) || source == target || (target != "cargo" && target != "safe")) return 0;
    int64_t space = 0;
    for (const Value& v : items_for_zone(run, target)) {
        Dict d = v.as_dict();
        if (!is_sand(d) || d.get_int("material_tier") != item.get_int("material_tier")) continue;
        // A missing quantity counts as 1, and a stack at or over the limit adds nothing: stacks of
        // 150 and 200 leave room for 50.
        space += std::max<int64_t>(0, SAND_STACK_LIMIT - d.get_int("quantity", 1));
    }
    return space;
}

// Merges the whole quantity or nothing. Moving 120 onto stacks of 150 and 130 needs 50 + 70 = 120,
// so both end at 200 and the source is removed; moving 121 leaves everything as it was.
bool merge_facility_sand(Dict& run, const Dict& item, const std::string& source,
                         const std::string& target) {
    int64_t remaining = item.get_int("quantity", 1);
    if (!is_sand(item) || sand_stack_space(run, item, source, target) < remaining) return false;
    // Checked before any stack grows: sand that has already left its source would otherwise be
    // added a second time.
    if (live_zone_item(run, source, item).empty()) return false;
    for (const Value& v : items_for_zone(run, target)) {
        if (remaining <= 0) break;
        Dict d = v.as_dict();
        if (!is_sand(d) || d.get_int("material_tier") != item.get_int("material_tier")) continue;
        int64_t q = d.get_int("quantity", 1);
        int64_t take = std::min(remaining, SAND_STACK_LIMIT - q);
        if (take <= 0) continue;
        d.set("quantity", q + take);
        remaining -= take;
    }
    remove_from_zone(run, source, item);
    return true;
}

// ---------------------------------------------------------------- places

FreePlacement first_free_placement(Dict& run, const Dict& state, const Dict& item,
                                   const std::string& source, const std::string& target) {
    FreePlacement out;
    auto grid = grid_size_for_zone(run, state, target);
    Array list = items_for_zone(run, target);
    // The item's own cells are freed only when it stays in its zone; in another zone it has none
    // to free.
    Cells occupied = occupied_slots_except(
        list, source == target ? instance_text(item.get("instance_id")) : std::string());
    if (target == "safe") append_disabled_safe_slots(occupied, run_safe_capacity(run, state), grid);
    auto fp = xuhai_storage_footprint(item);
    Cell at = find_free_slot(occupied, grid.first, grid.second, fp.first, fp.second);
    // A place as the item lies now wins anywhere in the grid, even if a turned one would be higher
    // up. organize_cargo compares the two instead.
    if (at.first >= 0) return FreePlacement{true, at, fp, false};
    if (fp.first != fp.second) {
        at = find_free_slot(occupied, grid.first, grid.second, fp.second, fp.first);
        if (at.first >= 0) return FreePlacement{true, at, {fp.second, fp.first}, true};
    }
    return out;
}

bool discard_needs_confirmation(const Dict& item, const std::string& source_zone) {
    return from_equipment(source_zone) || is_high_value_loot(item);
}

// Equipment is taken from the record passed in, grid items from the live list. A refusal returns
// with `changed` false, with a tip only where the player has to empty the hold first.
ZoneMove handle_drop(GearHost& host, Dict& run, const std::string& target, const Dict& item,
                     const std::string& source, Cell slot, std::pair<int, int> size,
                     bool discard_confirmed) {
    ZoneMove out;
    Dict& state = host.state();
    bool equipment_source = from_equipment(source);
    Dict record = item;
    if (!equipment_source) {
        record = live_zone_item(run, source, item);
        if (record.empty()) return out;
    }
    // Comes before the checks of shape and cell, so sand dropped on an occupied cell still merges;
    // the chosen cell is then ignored.
    if (!equipment_source && merge_facility_sand(run, record, source, target)) {
        out.changed = true;
        return out;
    }
    if (target != "discard" && !storage_shape_matches(record, size)) return out;
    // The hold can't be put into itself, nor taken off while items lie in it: their grid is
    // measured from the equipped hold and would shrink to 0 x 0.
    if (source == "equipment:cargo" &&
        (target == "cargo" || !items_for_zone(run, "cargo").empty())) {
        out.tip = "请先清空货舱";
        return out;
    }
    if (target == "discard") {
        // Nothing has changed at this point. The caller asks the player and calls again with
        // `discard_confirmed` set.
        if (!discard_confirmed && discard_needs_confirmation(record, source)) {
            out.needs_confirm = true;
            return out;
        }
        if (equipment_source) {
            // Equipment lives in two places, the slot and the treasury's list, so both are
            // cleared. The id is read from `record`, which is a separate variable from the slot.
            clear_bound_equipment_slot(host, run, source.substr(10));
            std::string id = instance_text(record.get("inventory_instance_id"));
            if (id.empty()) id = instance_text(record.get("instance_id"));
            remove_inventory_instance(host.state(), id);
            out.loadout_changed = true;
        } else {
            remove_from_zone(run, source, record);
        }
        out.changed = true;
        return out;
    }
    auto grid = grid_size_for_zone(run, state, target);
    if (!slot_fits(slot, size, grid)) return out;
    if (target == "safe" &&
        !safe_slot_within_capacity(slot, size, run_safe_capacity(run, state), grid))
        return out;
    Dict placed;
    if (equipment_source) {
        placed = equipment_storage_record(state, record);
        // Checked while the equipment is still in its slot; after the clearing below, a failure
        // here would lose the item.
        if (placed.empty()) return out;
    } else {
        placed = record.duplicate(false);
    }
    // Marks an item put into the loot box as already searched.
    if (target == "loot") placed.set("searched", true);
    set_xuhai_storage_footprint(placed, size);
    // The copy keeps its instance id, so a move within one zone is not blocked by the item's own
    // old cells.
    if (!placement_is_free(items_for_zone(run, target), placed, slot, size)) return out;
    if (equipment_source) {
        clear_bound_equipment_slot(host, run, source.substr(10));
        remove_inventory_instance(host.state(), bound_or_own_id(placed));
        out.loadout_changed = true;
    } else {
        remove_from_zone(run, source, record);
    }
    placed.set("search_shimmer_consumed", true);
    placed.set("gx", slot.first);
    placed.set("gy", slot.second);
    // Read again after the removal. A list taken earlier would still hold the old record, and
    // writing it back would leave the item there twice when it moves within its zone.
    Array list = items_for_zone(run, target);
    list.push_back(placed);
    run.set(meta_key_for_zone(target), list);
    mark_high_value(run, target, placed);
    out.changed = true;
    return out;
}

bool quick_store_target_has_space(Dict& run, const Dict& state, const Dict& item,
                                  const std::string& source, const std::string& target) {
    // Sand can fit into open stacks even when no cell is free, so the stacks are asked first.
    if (is_sand(item) && sand_stack_space(run, item, source, target) >= item.get_int("quantity", 1))
        return true;
    if (target == "cargo" && !has_hold(run, state)) return false;
    return first_free_placement(run, state, item, source, target).found;
}

// Like a drop, but the cell is the first free one, and a missing hold or a lack of room comes back
// as a tip.
ZoneMove store_in_zone(Dict& run, const Dict& state, const Dict& item, const std::string& source,
                       const std::string& target) {
    ZoneMove out;
    Dict record = live_zone_item(run, source, item);
    if (record.empty()) return out;
    if (merge_facility_sand(run, record, source, target)) {
        out.changed = true;
        return out;
    }
    // Without a hold the grid is 0 x 0 and the search below would report a lack of space, so the
    // real reason is given here.
    if (target == "cargo" && !has_hold(run, state)) {
        out.tip = "未装备货舱，无法存入";
        return out;
    }
    FreePlacement place = first_free_placement(run, state, record, source, target);
    if (!place.found) {
        out.tip = no_room_tip(target);
        return out;
    }
    if (target == "safe" &&
        !safe_slot_within_capacity(place.slot, place.size, run_safe_capacity(run, state),
                                   grid_size_for_zone(run, state, "safe")))
        return out;
    remove_from_zone(run, source, record);
    Dict placed = record.duplicate(false);
    placed.set("search_shimmer_consumed", true);
    if (target == "loot") placed.set("searched", true);
    set_xuhai_storage_footprint(placed, place.size);
    placed.set("gx", place.slot.first);
    placed.set("gy", place.slot.second);
    Array list = items_for_zone(run, target);
    list.push_back(placed);
    run.set(meta_key_for_zone(target), list);
    mark_high_value(run, target, placed);
    out.changed = true;
    return out;
}

// From the loot box, high-value items try the safe box first and others the hold; the second zone
// is used when the first has no room. From any other source the hold is the only target.
ZoneMove store_loot(Dict& run, const Dict& state, const Dict& item, const std::string& source) {
    if (source != "loot") return store_in_zone(run, state, item, source, "cargo");
    Dict record = live_zone_item(run, source, item);
    if (record.empty()) return ZoneMove{};
    std::vector<std::string> order = is_high_value_loot(record)
                                         ? std::vector<std::string>{"safe", "cargo"}
                                         : std::vector<std::string>{"cargo", "safe"};
    for (const std::string& target : order)
        if (quick_store_target_has_space(run, state, record, source, target))
            return store_in_zone(run, state, record, source, target);
    ZoneMove out;
    // Reached only when neither zone has room, though the tip names just the hold.
    out.tip = "货舱空间不足";
    return out;
}

bool cargo_organize_before(const Dict& a, const Dict& b) {
    return items::storage_item_sort_before(a, b);
}

// Repacks the hold in sorted order, placing each item at the first free spot. It works on deep
// copies and writes the list back only at the end, so when one item finds no place the old layout
// stays.
bool organize_cargo(Dict& run, const Dict& state) {
    Array cargo = items_for_zone(run, "cargo");
    if (!has_hold(run, state) || cargo.empty()) return false;
    std::vector<Dict> copies;
    for (const Value& v : cargo) copies.push_back(v.as_dict().duplicate(true));
    // Stable, so items the comparison treats as equal keep their present order.
    std::stable_sort(copies.begin(), copies.end(), cargo_organize_before);
    auto grid = grid_size_for_zone(run, state, "cargo");
    Cells occupied;
    for (Dict& d : copies) {
        auto fp = xuhai_storage_footprint(d);
        Cell straight = find_free_slot(occupied, grid.first, grid.second, fp.first, fp.second);
        // The rank is the cell's position in reading order: with 10 columns, cell (3, 1) ranks 13.
        // The large number stands for no place, so any turned place beats it.
        int64_t rank =
            straight.first >= 0 ? straight.second * grid.first + straight.first : 1000000;
        Cell chosen = straight;
        std::pair<int, int> size = fp;
        if (fp.first != fp.second) {
            Cell turned = find_free_slot(occupied, grid.first, grid.second, fp.second, fp.first);
            if (turned.first >= 0) {
                int64_t turned_rank = turned.second * grid.first + turned.first;
                // The earlier cell wins. On a tie the wider way is taken: a 1 x 3 item is turned
                // to 3 x 1, while one that is already 3 x 1 stays.
                if (turned_rank < rank || (turned_rank == rank && fp.second > fp.first)) {
                    chosen = turned;
                    size = {fp.second, fp.first};
                }
            }
        }
        if (chosen.first < 0) return false;
        set_xuhai_storage_footprint(d, size);
        d.set("gx", chosen.first);
        d.set("gy", chosen.second);
        // Must follow each placement, since the next item's search sees only the cells marked so
        // far.
        mark_slots(occupied, chosen, size.first, size.second);
    }
    Array packed;
    for (const Dict& d : copies) packed.push_back(d);
    run.set("cargo_items", packed);
    return true;
}

// ---------------------------------------------------------------- the preparation page

ZoneMove handle_prep_drop(GearHost& host, Dict& run, const std::string& zone, const Dict& item,
                          const std::string& source, Cell slot, std::pair<int, int> size) {
    ZoneMove out;
    if (!storage_shape_matches(item, size)) return out;
    bool equipment_source = from_equipment(source);
    // The loot box is not a source on this page; only the two stores and the equipment slots are.
    if (source != "safe" && source != "cargo" && !equipment_source) return out;
    Dict record = item;
    if (!equipment_source) {
        record = live_zone_item(run, source, item);
        if (record.empty()) return out;
    }
    // The same rule as in handle_drop: the hold sets the size of the grid its items lie in, so it
    // must be empty before it moves.
    if (source == "equipment:cargo" && (zone == "cargo" || !items_for_zone(run, "cargo").empty())) {
        out.tip = "请先清空货舱物品，再移动货舱本体。";
        return out;
    }
    Dict& state = host.state();
    auto grid = grid_size_for_zone(run, state, zone);
    if (!slot_fits(slot, size, grid)) return out;
    if (zone == "safe" &&
        !safe_slot_within_capacity(slot, size, run_safe_capacity(run, state), grid))
        return out;
    Dict placed =
        equipment_source ? equipment_storage_record(state, record) : record.duplicate(true);
    // Must come before the slot is cleared, or equipment that yields no storage record would be
    // lost.
    if (placed.empty()) return out;
    set_xuhai_storage_footprint(placed, size);
    if (!placement_is_free(items_for_zone(run, zone), placed, slot, size)) return out;
    if (equipment_source) {
        clear_bound_equipment_slot(host, run, source.substr(10));
        remove_inventory_instance(host.state(), bound_or_own_id(placed));
        out.loadout_changed = true;
    } else {
        remove_from_zone(run, source, record);
    }
    placed.set("gx", slot.first);
    placed.set("gy", slot.second);
    Array list = items_for_zone(run, zone);
    list.push_back(placed);
    run.set(meta_key_for_zone(zone), list);
    // Saved last, when both the removal and the new position are in the run; any earlier and the
    // return storage would miss part of the move.
    persist_return_storage(run, host.state());
    out.changed = true;
    return out;
}

// Only chooses the cell, first as the item lies and then turned. handle_prep_drop repeats the
// checks on the live record and does the writing, so both ways of moving obey the same rules. When
// neither way fits, nothing changes and no tip is given.
ZoneMove quick_move_prep_item(GearHost& host, Dict& run, const Dict& item,
                              const std::string& source, const std::string& target) {
    Dict& state = host.state();
    auto grid = grid_size_for_zone(run, state, target);
    Cells occupied = occupied_slots_except(
        items_for_zone(run, target),
        source == target ? instance_text(item.get("instance_id")) : std::string());
    if (target == "safe") append_disabled_safe_slots(occupied, run_safe_capacity(run, state), grid);
    auto fp = xuhai_storage_footprint(item);
    Cell at = find_free_slot(occupied, grid.first, grid.second, fp.first, fp.second);
    std::pair<int, int> size = fp;
    if (at.first < 0 && fp.first != fp.second) {
        at = find_free_slot(occupied, grid.first, grid.second, fp.second, fp.first);
        // The size must change along with the cell: the turned search was made for the swapped
        // sides, and the drop tests exactly this size.
        size = {fp.second, fp.first};
    }
    if (at.first < 0) return ZoneMove{};
    return handle_prep_drop(host, run, target, item, source, at, size);
}

}  // namespace veltmar::xuhai_gear
