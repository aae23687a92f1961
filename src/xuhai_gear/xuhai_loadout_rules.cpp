/*
 * Moves gear and supports between storage and the six loadout slots, and derives the shield,
 * voyage time and carried value that depend on them. What is equipped is held both in `run`, for
 * the open dialog, and in `state`, for saving, so a change has to reach both.
 * `move_item_to_equipment` wraps the in-memory move in copies and puts everything back if the move
 * or the commit fails. After gear changes, the shield is refreshed from the run's equipment, and a
 * changed ship also shifts the time by the difference in its bonus. Stored loadouts are rebuilt
 * against the catalog when they are read from `state`.
 */
#include "xuhai_gear/xuhai_loadout_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/number_formatter.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// These four live together in one equipment record, while the two supports have run keys of their
// own; that is why most methods here treat the two groups apart.
const char* GEAR_SLOTS[] = {"ship", "screen", "banner", "cargo"};

// An equipped record is tied to its item by `inventory_instance_id`; a record in storage may carry
// just `instance_id`, so that is the second choice.
std::string bound_id(const Dict& record) {
    std::string id = instance_text(record.get("inventory_instance_id"));
    return id.empty() ? instance_text(record.get("instance_id")) : id;
}

// Both support slots draw on one list, so a support found for one can also be found for the other.
Array options_for(const std::string& slot) {
    return is_support_slot(slot) ? items::active_support_options() : items::equipment_options(slot);
}

int support_index(const std::string& slot) {
    return slot == "support_2" ? 1 : 0;
}

// The run's equipment wins whenever it is present, even if empty. The stored loadout is
// deep-copied, so edits to the result do not reach `state` before `write_equipment` is called.
Dict equipment_of(const Dict& run, const Dict& state) {
    if (run.get("equipment").is_dict()) return run.get_dict("equipment");
    return state.get_dict("xuhai_equipment_loadout").duplicate(true);
}

// `state` gets deep copies, so later edits to the run's record do not slip into what is saved.
// `xuhai_active_equipment` is updated where it exists and is not created here.
void write_equipment(Dict& run, Dict& state, const Dict& equipment) {
    run.set("equipment", equipment);
    state.set("xuhai_equipment_loadout", equipment.duplicate(true));
    if (state.has("xuhai_active_equipment"))
        state.set("xuhai_active_equipment", equipment.duplicate(true));
}

void set_active_support(Dict& state, const std::string& slot, const Dict& record) {
    if (!state.get("xuhai_active_supports").is_array()) return;
    Array list = state.get_array("xuhai_active_supports");
    // The list is addressed by position, so it is padded with empty records: writing `support_2`
    // into an empty list puts a blank at 0 and the item at 1.
    size_t at = static_cast<size_t>(support_index(slot));
    while (list.size() <= at) list.push_back(Dict());
    list[at] = Value(record.duplicate(true));
}

std::string fmt(const char* f, auto... args) {
    char buf[256];
    // Text longer than 255 bytes is cut to fit the buffer.
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

}  // namespace

bool is_support_slot(const std::string& slot) {
    return slot == "support_1" || slot == "support_2";
}

Dict catalog_item_from_stored(const Array& options, const Dict& stored) {
    std::string id = stored.get_string("id");
    if (id.empty()) id = stored.get_string("definition_id");
    for (const Value& v : options)
        if (!id.empty() && v.as_dict().get_string("id") == id) return v.as_dict().duplicate(true);
    std::string q = stored.get_string("quality");
    if (!q.empty())
        for (const Value& v : options)
            if (v.as_dict().get_string("quality") == q) return v.as_dict().duplicate(true);
    return Dict();
}

// Lays one item's own values (wear, substat, charges) over a catalog record, then lets the
// normalisers bring them in line. The description is built from `record`'s text plus lines for
// those values, so `record` must come with a plain description or the lines would appear twice.
Dict apply_inventory_instance_data(const Dict& record, const Dict& entry) {
    Dict out = record.duplicate(true);
    for (const std::string& f : items::xuhai_instance_fields())
        if (entry.has(f)) out.set(f, entry.get(f).duplicate(true));
    // The slot is read after the instance fields are copied, so the normalisers below work on this
    // item's values and not on the catalog's.
    std::string slot = xuhai_item_slot(out);
    if (slot == "escape") out = items::normalize_escape_item(out);
    if (slot == "unlock") out = items::normalize_unlock_item(out);
    if (slot == "repair" || support_kind(out) == "repair")
        out = items::repair_reserve_normalize(out);
    items::normalize_equipment_substat(out);
    std::string xs = out.get_string("xuhai_slot");
    if (xs == "screen") out = items::apply_screen_durability(out);
    if (xs == "ship") out = items::apply_ship_durability(out);
    std::string desc = record.get_string("desc");
    bool extended = false;
    if (!out.get_string("substat_key").empty()) {
        desc += "\n" + items::combat_substat_summary(out);
        extended = true;
    }
    if (out.has("durability_original_max")) {
        // The share is shown as a rounded percentage, so a ratio of 0.846 reads as 85%.
        double ratio =
            xs == "ship" ? items::ship_durability_ratio(out) : items::screen_durability_ratio(out);
        desc += fmt("\n耐久：%lld/%lld（新装%lld）· 属性效能%lld%%",
                    static_cast<long long>(out.get_int("durability_current")),
                    static_cast<long long>(out.get_int("durability_max")),
                    static_cast<long long>(out.get_int("durability_original_max", 1)),
                    static_cast<long long>(std::llround(ratio * 100.0)));
        extended = true;
    }
    if (out.has("remaining_restore_value")) {
        desc +=
            "\n当前剩余修复量：" + NumberFormatter::compact(out.get_int("remaining_restore_value"));
        extended = true;
    }
    if (extended) out.set("desc", desc);
    return out;
}

// Turns a stored entry into the record a slot would hold, or returns an empty one when the entry
// is not expedition gear, does not suit the slot or has no option in the slot's catalog list.
// Callers use the empty result as the refusal.
Dict equipment_candidate_from_entry(const Dict& entry, const std::string& target_slot) {
    Dict def = items::inventory_entry_definition_from_entry(entry);
    if (!def.get_bool("xuhai_item")) return Dict();
    std::string slot = def.get_string("xuhai_slot");
    if (slot.empty()) slot = xuhai_item_slot(entry);
    if (!slot_accepts(target_slot, slot)) return Dict();
    // The catalog may list the item under another id than its definition, so the explicit catalog
    // id is tried before the definition ids.
    std::string want = def.get_string("xuhai_catalog_id");
    if (want.empty()) want = def.get_string("definition_id");
    if (want.empty()) want = entry.get_string("definition_id");
    Dict option;
    for (const Value& v : options_for(target_slot))
        if (v.as_dict().get_string("id") == want) option = v.as_dict().duplicate(true);
    if (option.empty()) return Dict();
    // A slot record stands for its own instance when it is the source.
    std::string iid = item_instance_id(entry);
    // An entry without an id is bound as "-1", the same word `move_item_to_equipment_in_memory`
    // uses for an item without one.
    option.set("inventory_instance_id", iid.empty() ? std::string("-1") : iid);
    std::string did = entry.get_string("definition_id");
    option.set("definition_id", did.empty() ? def.get_string("definition_id") : did);
    option.set("xuhai_slot", slot);
    auto fp = items::inventory_entry_footprint(entry, def);
    // The size in storage is kept at 1 or more per side, so a record without a size still takes up
    // a cell when it is put back.
    option.set("storage_w", std::max(1, fp.first));
    option.set("storage_h", std::max(1, fp.second));
    return apply_inventory_instance_data(option, entry);
}

// Builds the record that goes back into storage when an item leaves its slot. The layers are
// definition, then the equipped record, then the inventory entry, with later ones winning; fields
// set after the merge override all three.
Dict equipment_storage_record(const Dict& state, const Dict& record) {
    std::string id = bound_id(record);
    Dict entry = inventory_entry_for_instance(state, id);
    // An equipped item has normally left the inventory, so the record itself then serves as the
    // entry.
    if (entry.empty()) entry = record.duplicate(true);
    Dict def = items::inventory_entry_definition_from_entry(entry);
    if (!def.get_bool("xuhai_item")) return Dict();
    Dict out = def.duplicate(true);
    out.merge(record.duplicate(true), true);
    out.merge(entry.duplicate(true), true);
    // Both id fields get the same value, so the item can be found by either name after it is put
    // back.
    out.set("instance_id", id);
    out.set("inventory_instance_id", id);
    std::string did = entry.get_string("definition_id");
    if (did.empty()) did = record.get_string("definition_id");
    if (did.empty()) did = def.get_string("definition_id");
    out.set("definition_id", did);
    std::string slot = def.get_string("xuhai_slot");
    out.set("xuhai_slot", slot.empty() ? xuhai_item_slot(record) : slot);
    out.set("tier", def.has("tier") ? def.get_int("tier") : record.get_int("tier", 1));
    // The first non-empty quality is used, from the record, then the definition's expedition
    // quality, then its general one, with green as the last resort.
    std::string q = record.get_string("quality");
    if (q.empty()) q = def.get_string("xuhai_quality");
    if (q.empty()) q = def.get_string("quality");
    out.set("quality", q.empty() ? std::string("green") : q);
    std::string name = record.get_string("name");
    out.set("name", name.empty() ? (def.get_string("name").empty() ? std::string("秘境装备")
                                                                   : def.get_string("name"))
                                 : name);
    // The price is worked out after the tier, quality and name are settled, from a copy that does
    // not yet hold the new value.
    Dict priced = out.duplicate(true);
    out.set("value", actual_sell_value(priced));
    auto fp = items::inventory_entry_footprint(entry, def);
    out.set("storage_w", fp.first);
    out.set("storage_h", fp.second);
    out.erase("inventory_kind");
    return out;
}

Dict loadout_storage_record(const Dict& state, const Dict& record) {
    Dict r = equipment_storage_record(state, record);
    // A record that is not recognised as expedition gear is passed on as a plain copy, so the
    // caller still has something to put back.
    return r.empty() ? record.duplicate(true) : r;
}

// Checks whether a new hold can take the present cargo with its items left where they are; nothing
// is rearranged. An item 2 wide at column 3 needs 5 columns, so a hold 4 wide is refused even if
// there is room elsewhere. `excluded_id` leaves out the hold itself when it is taken from the
// cargo.
bool can_replace_cargo_equipment(const Dict& run, const std::string& target_slot,
                                 const Dict& candidate, const std::string& excluded_id) {
    if (target_slot != "cargo") return true;
    Array cargo = run.get_array("cargo_items");
    if (cargo.empty()) return true;
    std::pair<int, int> grid{static_cast<int>(std::max<int64_t>(0, candidate.get_int("w", 0))),
                             static_cast<int>(std::max<int64_t>(0, candidate.get_int("h", 0)))};
    // A hold without a size is refused here, but only once there is cargo to carry; with an empty
    // cargo it was accepted above.
    if (grid.first <= 0 || grid.second <= 0) return false;
    for (const Value& v : cargo) {
        Dict e = v.as_dict();
        if (!excluded_id.empty() && instance_text(e.get("instance_id")) == excluded_id) continue;
        Cell at{static_cast<int>(e.get_int("gx", 0)), static_cast<int>(e.get_int("gy", 0))};
        if (!slot_fits(at, xuhai_storage_footprint(e), grid)) return false;
    }
    return true;
}

std::string support_kind_of(const Dict& record) {
    return support_kind(record);
}

// The charge has a different unit by kind: uses for escape and unlock items, restore points for
// repair, and 1 for the rest. A repair item that has not been used yet has no remaining field and
// starts from its full value.
int64_t initial_support_charges(const Dict& record) {
    if (record.empty()) return 0;
    std::string kind = support_kind(record);
    if (kind == "escape") return items::escape_remaining_uses(record);
    if (kind == "unlock") return items::unlock_remaining_uses(record);
    if (kind == "repair")
        return std::max<int64_t>(0, record.has("remaining_restore_value")
                                        ? record.get_int("remaining_restore_value")
                                        : record.get_int("restore_value", 0));
    return 1;
}

// Supports are read from the run alone, while gear falls back to the stored loadout when the run
// has no equipment.
Dict slot_record(const Dict& run, const Dict& state, const std::string& slot) {
    if (is_support_slot(slot)) return run.get_dict(slot + "_item");
    return equipment_of(run, state).get_dict(slot);
}

// Empties a slot in each place that mirrors it, then brings time and shield in line. The item is
// not put anywhere, so the caller must already have it in hand.
void clear_bound_equipment_slot(GearHost& host, Dict& run, const std::string& slot) {
    Dict& state = host.state();
    if (is_support_slot(slot)) {
        run.set(slot + "_item", Dict());
        run.set(slot + "_charges", 0);
        state.set("xuhai_" + slot + "_loadout", Dict());
        set_active_support(state, slot, Dict());
    } else {
        Dict equipment = equipment_of(run, state);
        // Read before the ship is erased, because the time sync compares this with the bonus left
        // in the run afterwards.
        int64_t old_bonus = equipment.get_dict("ship").get_int("time_bonus", 0);
        equipment.erase(slot);
        write_equipment(run, state, equipment);
        // A ship taken off takes its time points with it.
        if (slot == "ship") sync_ship_time_after_durability(run, old_bonus);
    }
    refresh_equipped_ship_shield(host, run);
}

// Keeps one instance from sitting in two slots, for example when a support goes from `support_1`
// to `support_2`. `except_slot` is the slot about to be filled, so it is left for the caller to
// overwrite.
void clear_other_binding_for_instance(GearHost& host, Dict& run, const std::string& instance_id,
                                      const std::string& except_slot) {
    if (instance_id.empty()) return;
    // The equipment is fetched again on each turn, because clearing a slot writes a new version of
    // it.
    for (const char* slot : GEAR_SLOTS)
        if (slot != except_slot &&
            instance_text(
                equipment_of(run, host.state()).get_dict(slot).get("inventory_instance_id")) ==
                instance_id)
            clear_bound_equipment_slot(host, run, slot);
    for (const char* slot : {"support_1", "support_2"}) {
        if (slot == except_slot) continue;
        Dict r = run.get_dict(std::string(slot) + "_item");
        // The dialog's run may not hold the support yet, so the stored loadout is checked before
        // the slot is taken as empty.
        if (r.empty()) r = host.state().get_dict(std::string("xuhai_") + slot + "_loadout");
        if (instance_text(r.get("inventory_instance_id")) == instance_id)
            clear_bound_equipment_slot(host, run, slot);
    }
}

// Finds room among the carried containers for an item taken off during a voyage. The zone the new
// item came from is tried first, then cargo, then safe; loot is used just when it is the source.
// Nothing is written until a place is found, so a false result leaves the run as it was.
bool return_replaced_expedition_item(Dict& run, const Dict& state, const Dict& previous,
                                     const std::string& source_zone, const Dict& incoming,
                                     const std::string& target_slot, const Dict& candidate) {
    std::vector<std::string> zones;
    if (source_zone == "safe" || source_zone == "cargo" || source_zone == "loot")
        zones.push_back(source_zone);
    for (const char* z : {"cargo", "safe"})
        if (std::find(zones.begin(), zones.end(), z) == zones.end()) zones.push_back(z);
    std::string incoming_id = instance_text(incoming.get("instance_id"));
    for (const std::string& zone : zones) {
        Array list = items_for_zone(run, zone).duplicate(true);
        // The new item is about to leave this zone, so its cells count as free, and a straight
        // swap works even in a full container.
        if (zone == source_zone) {
            // Walks from the end, so erasing an entry does not shift those still to be checked.
            for (size_t i = list.size(); i-- > 0;)
                if (instance_text(list.get_dict(static_cast<int64_t>(i)).get("instance_id")) ==
                    incoming_id)
                    list.erase_at(i);
        }
        std::pair<int, int> grid = grid_size_for_zone(run, state, zone);
        // When the hold itself is being replaced, the old one has to fit into the new hold's grid,
        // not the one still in the run.
        if (zone == "cargo" && target_slot == "cargo")
            grid = {static_cast<int>(candidate.get_int("w", 0)),
                    static_cast<int>(candidate.get_int("h", 0))};
        Cells occupied = occupied_slots_except(list, "");
        // Locked safe cells are marked as taken, so the search cannot place the item on them.
        if (zone == "safe")
            append_disabled_safe_slots(occupied, run_safe_capacity(run, state), grid);
        auto fp = xuhai_storage_footprint(previous);
        // Tries the item as it lies, then turned by a quarter: 2 by 3, then 3 by 2. A zone is
        // tried both ways before the next one.
        for (auto size : {fp, std::make_pair(fp.second, fp.first)}) {
            Cell at = find_free_slot(occupied, grid.first, grid.second, size.first, size.second);
            if (at.first < 0) continue;
            Dict placed = previous.duplicate(true);
            placed.set("gx", at.first);
            placed.set("gy", at.second);
            // The size is stored in the orientation that fitted, so a turned item keeps covering
            // the cells just found for it.
            placed.set("w", size.first);
            placed.set("h", size.second);
            placed.set("storage_w", size.first);
            placed.set("storage_h", size.second);
            // The player's own gear goes back as already searched; an unsearched entry would be
            // refused by the next equip.
            placed.set("searched", true);
            list.push_back(placed);
            run.set(meta_key_for_zone(zone), list);
            return true;
        }
    }
    return false;
}

// Returns false so that callers can report and leave in one statement. Inside a detail transaction
// no tip is shown, and the message waits in the run for whoever opened that transaction.
bool equipment_move_error(GearHost& host, Dict& run, const std::string& message) {
    run.set("equipment_move_error", message);
    if (!run.get_bool("equip_detail_transaction")) host.show_tip(message, false);
    return false;
}

// Does the whole move on the live `state` and `run`: check the item, make room for the old one,
// take the new one from its source, clear its other slots, bind it, then sync shield and time. The
// checks that can refuse come before the new item is bound, but some edits may precede a refusal;
// `move_item_to_equipment` undoes them when it opens its own commit.
bool move_item_to_equipment_in_memory(GearHost& host, Dict& run, const std::string& target_slot,
                                      const Dict& item, const std::string& source_zone) {
    Dict& state = host.state();
    items::ensure_state(state);
    std::string id = item_instance_id(item);
    if (id.empty()) id = "-1";
    Dict entry = inventory_entry_for_instance(state, id);
    bool zone_source = source_zone == "safe" || source_zone == "cargo" || source_zone == "loot";
    if (zone_source) {
        // For a run container its own list decides, so an item that has left it since the page was
        // drawn is not found, and an inventory entry with the same id is not used instead.
        entry = Dict();
        for (const Value& v : items_for_zone(run, source_zone))
            if (instance_text(v.as_dict().get("instance_id")) == id)
                entry = v.as_dict().duplicate(true);
        // Loot that has not been searched cannot be equipped, and this refusal shows no tip. An
        // entry without the flag counts as searched.
        if (!entry.empty() && !entry.get_bool("searched", true)) return false;
    }
    bool from_slot = source_zone.rfind("equipment:", 0) == 0;
    // An item already in a slot need not be in the inventory, so the record passed in stands for
    // it.
    if (entry.empty() && from_slot) entry = item.duplicate(true);
    if (entry.empty()) return equipment_move_error(host, run, "该物品已不在来源容器中。");
    Dict candidate = equipment_candidate_from_entry(entry, target_slot);
    if (candidate.empty()) return equipment_move_error(host, run, "装备类型与栏位不匹配。");
    // A hold lying in the cargo is left out of the fitting check, since it leaves the cargo by
    // being equipped.
    if (!can_replace_cargo_equipment(run, target_slot, candidate,
                                     source_zone == "cargo" ? id : std::string()))
        return equipment_move_error(host, run, "当前货舱物品无法装入新货舱，请先整理或清空货舱。");
    Dict previous = slot_record(run, state, target_slot);
    std::string entry_id = instance_text(entry.get("instance_id"));
    if (entry_id.empty()) entry_id = id;
    bool removed_incoming = false;
    // Equipping the item that is already in the slot skips this step; putting it into storage as
    // well would leave it in two places.
    if (!previous.empty() && bound_id(previous) != entry_id) {
        Dict back = loadout_storage_record(state, previous);
        // Taken before the new item is removed, so the inventory can be restored if the old one
        // finds no room.
        Array kept = state.get_array("inventory_items").duplicate(true);
        if (source_zone == "treasury") {
            // The new item leaves the treasury first, so that the old one can use its space. The
            // flag keeps it from being removed a second time below.
            remove_inventory_instance(state, entry_id);
            removed_incoming = true;
        }
        // On a voyage the old item has to stay with the carried goods; on the preparation page it
        // goes to the treasury.
        bool during_run = run.get_string("item_detail_source") == "xuhai_exploration";
        bool placed = during_run ? return_replaced_expedition_item(run, state, back, source_zone,
                                                                   entry, target_slot, candidate)
                                 : store_item_in_treasury(state, back);
        if (!placed) {
            state.set("inventory_items", kept);
            return equipment_move_error(host, run, "存储空间不足，无法放置换下的装备，请先整理。");
        }
    }
    if (zone_source) {
        remove_from_zone(run, source_zone, entry);
    } else if (from_slot) {
        // The prefix `equipment:` is 10 characters long, so `equipment:ship` leaves `ship`.
        clear_bound_equipment_slot(host, run, source_zone.substr(10));
    } else if (!removed_incoming) {
        remove_inventory_instance(state, entry_id);
    }
    clear_other_binding_for_instance(
        host, run, instance_text(candidate.get("inventory_instance_id")), target_slot);
    Dict& now = host.state();
    // The clears above shifted the time for a ship they took off; the bind shifts by what
    // the new ship brings.
    int64_t old_time_bonus = equipment_of(run, now).get_dict("ship").get_int("time_bonus", 0);
    if (is_support_slot(target_slot)) {
        run.set(target_slot + "_item", candidate.duplicate(true));
        // The charge is filled from the item itself, so a partly used support keeps what it had
        // left.
        run.set(target_slot + "_charges", initial_support_charges(candidate));
        now.set("xuhai_" + target_slot + "_loadout", candidate.duplicate(true));
        set_active_support(now, target_slot, candidate);
    } else {
        Dict eq = equipment_of(run, now);
        eq.set(target_slot, candidate.duplicate(true));
        write_equipment(run, now, eq);
    }
    // Runs after the new gear is written, since both the shield and the time sync read the run's
    // equipment.
    refresh_equipped_ship_shield(host, run);
    if (target_slot == "ship") sync_ship_time_after_durability(run, old_time_bonus);
    return true;
}

// Runs the move on deep copies and commits the result, so a refused move or a failed save leaves
// both records as they were. If a detail transaction is open or the host cannot commit, the move
// is made in place and saving is left to others.
bool move_item_to_equipment(GearHost& host, Dict& run, const std::string& target_slot,
                            const Dict& item, const std::string& source_zone) {
    if (run.get_bool("equip_detail_transaction") || !host.can_commit())
        return move_item_to_equipment_in_memory(host, run, target_slot, item, source_zone);
    Dict live = host.state();
    Dict recorded;
    // `recorded` keeps the original values by key while the run goes on with deep copies of its
    // nested ones. Without the copies, edits inside a nested record could show up in the values
    // meant for restoring.
    for (const auto& [k, v] : run) recorded.set(k, v);
    for (const auto& [k, v] : recorded)
        if (v.is_dict() || v.is_array()) run.set(k, v.duplicate(true));
    // The move works on a copy of the state, so `live` stays untouched for putting back.
    host.set_state(live.duplicate(true));
    bool moved = move_item_to_equipment_in_memory(host, run, target_slot, item, source_zone);
    if (moved) {
        // A voyage is saved as the active run, while the preparation page stores just the carried
        // containers. Either has to be written into the state before it is taken as the candidate.
        if (run.get_string("item_detail_source") == "xuhai_exploration")
            host.write_active_run(run, host.state());
        else
            persist_return_storage(run, host.state());
    }
    Dict candidate = host.state();
    // The old state is back in place before the commit is asked for, so the new one takes effect
    // through the commit alone.
    host.set_state(live);
    // The screen's values as they were: each key back to its record, the added ones gone.
    auto put_run_back = [run, recorded]() mutable {
        // The added keys are gathered first and erased afterwards, because erasing during the walk
        // would disturb the loop over the run.
        std::vector<std::string> added;
        for (const auto& [k, v] : run)
            if (!recorded.has(k)) added.push_back(k);
        for (const auto& k : added) run.erase(k);
        for (const auto& [k, v] : recorded) run.set(k, v);
    };
    if (moved && host.commit_state_off_frame(candidate, put_run_back)) return true;
    put_run_back();
    // Reported after the run is put back; the other way round, restoring would wipe the message
    // just written to it.
    if (moved) return equipment_move_error(host, run, EQUIP_SAVE_FAILED_TIP);
    return false;
}

// ---------------------------------------------------------------- the stored loadout

Dict normalize_stored_loadout_item(Dict& state, const Dict& stored,
                                   const std::string& target_slot) {
    // Rebuilds a stored slot record in two ways. If its inventory entry still exists, that entry
    // becomes the slot's item and leaves the inventory; otherwise the record is put together from
    // the catalog and the stored copy. A record that matches no option or has no definition is
    // dropped by returning an empty one.
    Array options = options_for(target_slot);
    Dict option = catalog_item_from_stored(options, stored);
    if (option.empty()) return Dict();
    std::string requested = instance_text(stored.get("inventory_instance_id"));
    if (requested.empty()) requested = instance_text(stored.get("instance_id"));
    Dict entry = inventory_entry_for_instance(state, requested);
    // A record with no id at all may claim the first inventory entry of the same definition. One
    // whose id is merely not found does not, since that would use up a different item.
    if (entry.empty() && requested.empty()) {
        std::string want = stored.get_string("definition_id");
        if (want.empty()) want = option.get_string("id");
        for (const Value& v : state.get_array("inventory_items"))
            if (v.as_dict().get_string("definition_id") == want) {
                entry = v.as_dict();
                break;
            }
    }
    if (!entry.empty()) {
        Dict candidate = equipment_candidate_from_entry(entry, target_slot);
        if (!candidate.empty()) {
            // The entry leaves the inventory as it becomes the slot's item, so it does not exist
            // in both.
            remove_inventory_instance(state, instance_text(entry.get("instance_id")));
            return candidate;
        }
    }
    Dict rebuilt = option.duplicate(true);
    std::string desc = option.get_string("desc");
    rebuilt.merge(stored.duplicate(true), true);
    // The stored text may already hold the added wear and substat lines, so the catalog text is
    // put back before `apply_inventory_instance_data` adds them again.
    rebuilt.set("desc", desc);
    Dict def = items::item_by_id(stored.get_string("definition_id"));
    if (def.empty()) def = items::item_by_id(rebuilt.get_string("id"));
    if (def.empty()) return Dict();
    std::string id = bound_id(stored);
    if (id.empty()) {
        // A record without an id gets the next free number and the counter moves on: 7 is handed
        // out and 8 is stored. The counter starts at 1 if it is missing.
        int64_t next = std::max<int64_t>(1, state.get_int("next_item_instance_id", 1));
        id = std::to_string(next);
        state.set("next_item_instance_id", next + 1);
    }
    rebuilt.set("instance_id", id);
    rebuilt.set("inventory_instance_id", id);
    std::string did = def.get_string("definition_id");
    rebuilt.set("definition_id", did.empty() ? rebuilt.get_string("id") : did);
    std::string slot = def.get_string("xuhai_slot");
    rebuilt.set("xuhai_slot", slot.empty() ? xuhai_item_slot(rebuilt) : slot);
    std::string q = stored.get_string("quality");
    if (q.empty()) q = def.get_string("xuhai_quality");
    rebuilt.set("quality", q.empty() ? std::string("green") : q);
    auto fp = items::inventory_entry_footprint(rebuilt, def);
    rebuilt.set("storage_w", fp.first);
    rebuilt.set("storage_h", fp.second);
    rebuilt = apply_inventory_instance_data(rebuilt, stored);
    // Ship and screen are filled in against their definition first, and then their values are
    // worked out from the durability.
    if (target_slot == "screen") {
        items::normalize_xuhai_screen_instance(rebuilt, def);
        rebuilt = items::apply_screen_durability(rebuilt);
    } else if (target_slot == "ship") {
        items::normalize_xuhai_ship_instance(rebuilt, def);
        rebuilt = items::apply_ship_durability(rebuilt);
    }
    return rebuilt;
}

// Rebuilds the four gear slots and writes the result back, because rebuilding may hand out new ids
// and take entries from the inventory; the loadout has to be stored along with those changes.
// Slots that cannot be rebuilt are left out.
Dict equipment_from_state(Dict& state) {
    items::ensure_state(state);
    Dict stored = state.get_dict("xuhai_equipment_loadout");
    Dict kept;
    for (const char* slot : GEAR_SLOTS) {
        Dict r = stored.get_dict(slot);
        if (r.empty()) continue;
        Dict n = normalize_stored_loadout_item(state, r, slot);
        if (!n.empty()) kept.set(slot, n);
    }
    state.set("xuhai_equipment_loadout", kept.duplicate(true));
    return kept;
}

Dict active_support_from_state(Dict& state, const std::string& slot) {
    items::ensure_state(state);
    std::string key = "xuhai_" + slot + "_loadout";
    Dict stored = state.get_dict(key);
    Dict n = stored.empty() ? Dict() : normalize_stored_loadout_item(state, stored, slot);
    // Written back even when empty, so a support that no longer resolves is cleared from the
    // state.
    state.set(key, n.duplicate(true));
    return n;
}

// Brings older screen and banner records up to the present form and returns whether anything
// changed, so a caller can tell if there is something to save. Records already at the current
// version are skipped.
bool normalize_legacy_screen_in_equipment(Dict& equipment) {
    bool changed = false;
    for (const char* slot : {"screen", "banner"}) {
        // Worked on as a copy, so the equipment changes just when the new version is set.
        Dict r = equipment.get_dict(slot).duplicate(true);
        if (r.get_string("substat_key").empty() ||
            r.get_int("xuhai_substat_version", 0) >= items::COMBAT_SUBSTAT_VERSION)
            continue;
        items::normalize_equipment_substat(r);
        equipment.set(slot, r);
        changed = true;
    }
    Dict screen = equipment.get_dict("screen");
    if (screen.empty() || screen.get_int("xuhai_screen_instance_version", 0) >= 1) return changed;
    Dict option = catalog_item_from_stored(items::equipment_options("screen"), screen);
    if (option.empty()) return changed;
    Dict def = items::item_by_id(screen.get_string("definition_id"));
    // Falls back from the record's definition to the option's id and finally to the option itself,
    // so an old screen with an unknown definition can still be brought up to date.
    if (def.empty()) def = items::item_by_id(option.get_string("id"));
    if (def.empty()) def = option;
    Dict over = option.duplicate(true);
    // The catalog option fills in missing fields, and what the old screen already holds wins.
    over.merge(screen.duplicate(true), true);
    items::normalize_xuhai_screen_instance(over, def);
    equipment.set("screen", items::apply_screen_durability(over));
    return true;
}

// Brings the supports' items and charges back into agreement. For escape items the item decides
// and the charge is read from it; for repair items the run's charge decides and is written into
// the item first. With 300 in the run and 500 on a repair item, normalising starts from 300.
void calibrate_repair_supports(Dict& run, Dict& state) {
    for (const char* slot : {"support_1", "support_2"}) {
        std::string s = slot;
        Dict item = run.get_dict(s + "_item");
        if (item.empty()) continue;
        std::string kind = support_kind(item);
        if (kind == "escape") {
            item = items::normalize_escape_item(item);
            run.set(s + "_item", item);
            state.set("xuhai_" + s + "_loadout", item.duplicate(true));
            run.set(s + "_charges", items::escape_remaining_uses(item));
        } else if (kind == "repair") {
            if (run.has(s + "_charges"))
                item.set("remaining_restore_value", run.get_int(s + "_charges"));
            item = items::repair_reserve_normalize(item);
            run.set(s + "_item", item);
            state.set("xuhai_" + s + "_loadout", item.duplicate(true));
            run.set(s + "_charges", initial_support_charges(item));
        }
    }
    // Rebuilt from both run slots, in slot order, since the list is addressed by position.
    if (state.has("xuhai_active_supports"))
        state.set("xuhai_active_supports", Array{run.get_dict("support_1_item").duplicate(true),
                                                 run.get_dict("support_2_item").duplicate(true)});
    Dict saved = state.get_dict("xuhai_saved_run");
    if (saved.get_bool("active"))
        for (const char* k :
             {"support_1_item", "support_2_item", "support_1_charges", "support_2_charges"})
            if (run.has(k)) saved.set(k, run.get(k).duplicate(true));
}

namespace {

void drop_ids(Dict& state, const std::set<std::string>& ids) {
    Array kept;
    for (const Value& v : state.get_array("inventory_items"))
        if (!ids.count(instance_text(v.as_dict().get("instance_id")))) kept.push_back(v);
    state.set("inventory_items", kept);
}

}  // namespace

// Takes equipped gear out of the inventory list, matched by instance id, so that a worn item is
// not listed there too. The active equipment decides if it is present, otherwise the caller's
// `fallback`. Slots without an id are passed over, and with no ids the inventory is not rewritten.
void drop_active_equipment_from_inventory(Dict& state, const Dict& fallback) {
    Dict gear = state.get("xuhai_active_equipment").is_dict()
                    ? state.get_dict("xuhai_active_equipment")
                    : fallback;
    std::set<std::string> ids;
    for (const char* slot : GEAR_SLOTS) {
        std::string id = bound_id(gear.get_dict(slot));
        if (!id.empty()) ids.insert(id);
    }
    if (!ids.empty()) drop_ids(state, ids);
}

void drop_active_supports_from_inventory(Dict& state) {
    std::set<std::string> ids;
    for (const Value& v : state.get_array("xuhai_active_supports")) {
        std::string id = bound_id(v.is_dict() ? v.as_dict() : Dict());
        if (!id.empty()) ids.insert(id);
    }
    // With no supports to match, the method ends here and leaves the stored loadouts and the
    // active list as they are.
    if (ids.empty()) return;
    drop_ids(state, ids);
    state.set("xuhai_support_1_loadout", Dict());
    state.set("xuhai_support_2_loadout", Dict());
    state.erase("xuhai_active_supports");
}

// ---------------------------------------------------------------- the ship shield

int64_t calculate_shield_capacity(GearHost& host, const std::string& formation_id,
                                  const Dict& equipment, const Value& relic_snapshot) {
    // Adds up the members' health with formation and substat bonuses, then raises the sum by the
    // shield bonuses. The result is at least 1, even for a formation without members.
    Array members = host.formation_configured_members(formation_id);
    Dict bonus = host.formation_bonus_values(formation_id);
    double health_bonus = std::max(0.0, bonus.get_float("health_percent", 0.0));
    std::vector<double> modifiers;
    for (const char* slot : {"screen", "banner"}) {
        Dict r = equipment.get_dict(slot).duplicate(true);
        if (r.empty()) continue;
        // Normalised on a copy, so working out the shield does not alter the equipment passed in.
        items::normalize_equipment_substat(r);
        if (r.get_string("substat_key") == "health_percent")
            modifiers.push_back(r.get_float("substat_value", 0.0));
    }
    int64_t total = 0;
    for (const Value& v : members) {
        int64_t base = host.character_combat_health(v.as_dict());
        // Example with 1000 base health, a formation bonus of 0.1 and two substats of 0.05: the
        // bonus gives 1100, the screen adds 55 for 1155, and the banner adds 58 for 1213. The
        // substats build on each other and are rounded per member.
        int64_t value =
            std::max<int64_t>(1, std::llround(static_cast<double>(base) * (1.0 + health_bonus)));
        for (double m : modifiers)
            value += std::max<int64_t>(0, std::llround(static_cast<double>(value) * m));
        total += value;
    }
    double shield_bonus = std::max(0.0, bonus.get_float("formation_shield_percent", 0.0));
    // Relics count when a formation is named. A snapshot that is a record, even an empty one,
    // replaces the live collection, so a run is measured by the relic effects it carries.
    if (!formation_id.empty()) {
        Dict relics =
            relic_snapshot.is_dict() ? relic_snapshot.as_dict() : host.relic_collection_effects();
        shield_bonus += std::max(0.0, relics.get_float("shield", 0.0));
    }
    double rate = std::max(0.0, equipment.get_dict("screen").get_float("shield_rate", 0.0));
    // The shield bonuses are added together before multiplying: a total of 2000 with a bonus of
    // 0.2 and a rate of 0.3 gives 3000.
    return std::max<int64_t>(
        1, std::llround(static_cast<double>(total) * (1.0 + shield_bonus + rate)));
}

int64_t estimated_shield_capacity(GearHost& host, const std::string& formation_id,
                                  const Dict& equipment, const Value& relic_snapshot) {
    bool scope = host.has_roster_calculation();
    // Opened and closed around the calculation when the host offers it; the two calls must stay
    // paired.
    if (scope) host.begin_roster_calculation();
    int64_t c = calculate_shield_capacity(host, formation_id, equipment, relic_snapshot);
    if (scope) host.end_roster_calculation();
    return c;
}

// Works out the maximum shield again after a change of gear and keeps the damage taken, not the
// current value. With 200 damage, a maximum going from 1000 to 1500 leaves 1300. A run without a
// shield or formation yet is left alone.
void refresh_equipped_ship_shield(GearHost& host, Dict& run) {
    if (!run.has("shield_max_value") || !run.has("formation_id")) return;
    int64_t damage = run.has("ship_shield_damage")
                         ? std::max<int64_t>(0, run.get_int("ship_shield_damage"))
                         : shield_max_value(run) - shield_current_value(run);
    std::string formation = run.get_string("formation_id");
    Dict equipment = run.get("equipment").is_dict() ? run.get_dict("equipment") : Dict();
    Dict relics = run.get("relic_effects").is_dict() ? run.get_dict("relic_effects") : Dict();
    // Collects what the capacity is worked out from, so an unchanged set can reuse the stored
    // number. Any new input to the calculation has to be added here too, or the old capacity would
    // be used after it changed.
    Array inputs{formation,
                 host.formation_configured_members(formation),
                 equipment,
                 host.formation_bonus_values(formation),
                 host.relic_collection_effects(),
                 relics};
    int64_t maximum = 0;
    if (run.has("shield_input_snapshot") && run.get("shield_input_snapshot") == Value(inputs)) {
        maximum = run.get_int("shield_capacity_snapshot");
    } else {
        maximum = estimated_shield_capacity(host, formation, equipment, Value(relics));
        // Stored as a deep copy; sharing the records would let the snapshot change along with the
        // equipment and look equal when it is not.
        run.set("shield_input_snapshot", inputs.duplicate(true));
        run.set("shield_capacity_snapshot", maximum);
    }
    sync_shield_percent(run, std::max<int64_t>(0, maximum - damage), maximum);
    // Written again because the sync caps the damage at the new maximum. With 200 damage and a
    // maximum of 150 the sync stores 150; keeping 200 means that changing back to a larger shield
    // does not heal the ship.
    run.set("ship_shield_damage", damage);
}

int64_t shield_max_value(const Dict& run) {
    return std::max<int64_t>(1, run.get_int("shield_max_value", 1));
}

// The stored value wins, cut to the maximum. Without it the percentage is used, so 0.5 of 800
// gives 400, and a run with neither field counts as fully shielded.
int64_t shield_current_value(const Dict& run) {
    int64_t maximum = shield_max_value(run);
    if (run.has("shield_current_value"))
        return std::clamp<int64_t>(run.get_int("shield_current_value"), 0, maximum);
    double pct = std::clamp(run.get_float("shield_percent", 1.0), 0.0, 1.0);
    return std::clamp<int64_t>(std::llround(static_cast<double>(maximum) * pct), 0, maximum);
}

// Writes the damage, maximum, current value and share together, so that readers of any one of them
// agree. The maximum is raised to at least 1, which also keeps the division below from hitting
// zero.
void sync_shield_percent(Dict& run, int64_t current, int64_t maximum) {
    int64_t safe_max = std::max<int64_t>(1, maximum);
    int64_t safe_current = std::clamp<int64_t>(current, 0, safe_max);
    run.set("ship_shield_damage", safe_max - safe_current);
    run.set("shield_max_value", safe_max);
    run.set("shield_current_value", safe_current);
    run.set("shield_percent",
            std::clamp(static_cast<double>(current) / static_cast<double>(safe_max), 0.0, 1.0));
}

void apply_ship_shield_to_battle(Dict& battle_run, const Dict& snapshot) {
    int64_t maximum = std::max<int64_t>(1, snapshot.get_int("maximum", 1));
    int64_t current = std::clamp<int64_t>(snapshot.get_int("current", maximum), 0, maximum);
    battle_run.set("player_shield_max", maximum);
    battle_run.set("player_shield_current", current);
    // The formation counts as broken at exactly 0; a single point left keeps it whole.
    battle_run.set("player_formation_broken", current == 0);
}

// ---------------------------------------------------------------- wear and repair

Dict persist_equipment_durability(Dict& state, Dict& run, const std::string& slot, int64_t maximum,
                                  int64_t current) {
    // Stores new wear for the screen or the ship and returns the refreshed record; another slot or
    // an empty one gives an empty record and changes nothing.
    Dict equipment = equipment_of(run, state);
    Dict record = equipment.get_dict(slot);
    if (record.empty() || (slot != "screen" && slot != "ship")) return Dict();
    int64_t as_new = std::max<int64_t>(1, record.has("durability_original_max")
                                              ? record.get_int("durability_original_max")
                                              : record.get_int("durability_new_max", 1));
    // Keeps the order current, maximum, as-new maximum. If 120 and 110 are passed for an item that
    // was 100 when new, both are stored as 100.
    int64_t saved_max = std::clamp<int64_t>(maximum, 0, as_new);
    int64_t saved_current = std::clamp<int64_t>(current, 0, saved_max);
    Dict refreshed = record.duplicate(true);
    refreshed.set("durability_original_max", as_new);
    refreshed.set("durability_max", saved_max);
    refreshed.set("durability_current", saved_current);
    Dict option = catalog_item_from_stored(items::equipment_options(slot), record);
    if (!option.empty()) {
        // The catalog supplies fields the record lacks, the worn record goes on top, and the ids
        // are set afresh before the values are worked out from the durability.
        Dict over = option.duplicate(true);
        over.merge(refreshed, true);
        std::string iid = instance_text(record.get("inventory_instance_id"));
        over.set("inventory_instance_id", iid.empty() ? std::string("-1") : iid);
        over.set("instance_id", iid.empty() ? std::string("-1") : iid);
        std::string did = record.get_string("definition_id");
        over.set("definition_id", did.empty() ? option.get_string("id") : did);
        refreshed = slot == "screen" ? items::apply_screen_durability(over)
                                     : items::apply_ship_durability(over);
    }
    equipment.set(slot, refreshed);
    write_equipment(run, state, equipment);
    return refreshed;
}

// Wears the screen and the ship by the same loss ratio after a battle, then shifts the voyage time
// by what the ship's bonus lost.
void record_screen_battle_loss(Dict& state, Dict& run, double ratio) {
    Dict equipment = equipment_of(run, state);
    // Taken before any wear is stored, because the ship's time bonus may shrink with its
    // durability.
    int64_t old_bonus = equipment.get_dict("ship").get_int("time_bonus", 0);
    for (const char* slot : {"screen", "ship"}) {
        Dict record = equipment_of(run, state).get_dict(slot);
        if (record.empty()) continue;
        Dict worn = items::maintenance_damage(record, ratio);
        record.set("durability_damage_remainder", worn.get("durability_damage_remainder"));
        int64_t maximum = worn.has("durability_max") ? worn.get_int("durability_max")
                          : worn.has("durability_original_max")
                              ? worn.get_int("durability_original_max")
                              : 1;
        persist_equipment_durability(state, run, slot, maximum, worn.get_int("durability_current"));
    }
    run.set("last_battle_shield_loss_ratio", std::clamp(ratio, 0.0, 1.0));
    sync_ship_time_after_durability(run, old_bonus);
}

// Shifts the time limit by the change in the ship's bonus. A bonus going from 10 to 25 raises a
// limit of 100 to 115 and leaves the remaining time alone. One going from 20 to 15 lowers 120 to
// 115, and 118 remaining is cut to 115 while 90 stays. The new equipment must already be in the
// run.
void sync_ship_time_after_durability(Dict& run, int64_t old_bonus) {
    int64_t now = run.get_dict("equipment").get_dict("ship").get_int("time_bonus", 0);
    int64_t diff = now - old_bonus;
    if (diff == 0 || !run.has("time_max")) return;
    int64_t time_max = std::max<int64_t>(1, run.get_int("time_max") + diff);
    run.set("time_max", time_max);
    run.set("time_remaining", std::min(run.get_int("time_remaining", 0), time_max));
}

// Takes restore points from a repair support. The whole amount has to be there: with 500 in
// reserve, 200 leaves 300, while 600 is refused and changes nothing. Using up the last point
// empties the slot.
bool consume_repair_reserve(Dict& state, Dict& run, const std::string& slot, int64_t used) {
    Dict record = run.get_dict(slot + "_item");
    int64_t reserve = run.get_int(slot + "_charges", 0);
    if (record.empty() || used <= 0 || reserve < used) return false;
    int64_t remaining = reserve - used;
    std::string id = instance_text(record.get("inventory_instance_id"));
    if (remaining <= 0) {
        state.set("xuhai_" + slot + "_loadout", Dict());
        run.set(slot + "_item", Dict());
    } else {
        record.set("remaining_restore_value", remaining);
        state.set("xuhai_" + slot + "_loadout", record.duplicate(true));
    }
    if (state.get("xuhai_active_supports").is_array()) {
        Array list = state.get_array("xuhai_active_supports");
        for (size_t i = 0; i < list.size(); ++i) {
            Dict e = list.get_dict(static_cast<int64_t>(i));
            // The active list is matched by instance id and not by position, so an entry is found
            // wherever it stands.
            if (e.empty() || instance_text(e.get("inventory_instance_id")) != id) continue;
            if (remaining <= 0)
                list[i] = Value(Dict());
            else
                e.set("remaining_restore_value", remaining);
        }
    }
    run.set(slot + "_charges", remaining);
    return true;
}

// ---------------------------------------------------------------- the preparation page

Dict prep_view_from_state(Dict& state) {
    // Rebuilds what the preparation page shows. The slots are resolved one after another against
    // the same inventory, so an entry taken by one slot is gone when the next one looks. This
    // writes to `state` as well as reading it.
    items::ensure_state(state);
    Dict view;
    view.set("equipment", equipment_from_state(state));
    for (const char* slot : {"support_1", "support_2"})
        view.set(std::string(slot) + "_item", active_support_from_state(state, slot));
    view.set("cargo_items", state.get_array("xuhai_return_cargo_items").duplicate(true));
    view.set("safe_items", state.get_array("xuhai_return_safe_items").duplicate(true));
    return view;
}

// Adds up the purchase value of all that is carried. Gear and supports are noted by instance id,
// so a support already counted in another slot is not added twice; records without an id are
// counted as they come.
int64_t prep_carried_value(const Dict& run) {
    int64_t sum = 0;
    std::set<std::string> noted;
    Dict equipment = run.get_dict("equipment");
    for (const char* slot : GEAR_SLOTS) {
        Dict r = equipment.get_dict(slot);
        if (r.empty()) continue;
        sum += prep_purchase_value(r);
        std::string id = instance_text(r.get("inventory_instance_id"));
        if (!id.empty()) noted.insert(id);
    }
    for (const char* slot : {"support_1_item", "support_2_item"}) {
        Dict r = run.get_dict(slot);
        if (r.empty()) continue;
        std::string id = instance_text(r.get("inventory_instance_id"));
        if (!id.empty() && noted.count(id)) continue;
        sum += prep_purchase_value(r);
        if (!id.empty()) noted.insert(id);
    }
    for (const char* list : {"cargo_items", "safe_items"})
        for (const Value& v : run.get_array(list)) {
            Dict d = v.as_dict();
            // Container entries are priced by the piece, so 3 of value 50 add 150; a missing or
            // zero quantity counts as 1.
            sum += prep_purchase_value(d) * std::max<int64_t>(1, d.get_int("quantity", 1));
        }
    return sum;
}

// Stores deep copies of the carried containers under the keys `prep_view_from_state` reads, so
// later moves in the run do not reach the state until this is called again.
void persist_return_storage(const Dict& run, Dict& state) {
    state.set("xuhai_return_cargo_items", run.get_array("cargo_items").duplicate(true));
    state.set("xuhai_return_safe_items", run.get_array("safe_items").duplicate(true));
}

}  // namespace veltmar::xuhai_gear
