#pragma once

// The expedition loadout: four gear slots and two support slots bound to treasury instances,
// the one transactional move into a slot, reading and migrating the stored loadout, the
// supports' charges, dropping lost gear; the ship shield; wear and repair on the live run.
// `run` is the record of the expedition screen (its working values: `equipment`,
// `support_1_item` .., `cargo_items`, `safe_items`, `loot_items`, the shield and time values).

#include <cstdint>
#include <string>
#include <utility>

#include "core/value.h"
#include "xuhai_gear/xuhai_gear_host.h"

namespace veltmar::xuhai_gear {

bool is_support_slot(const std::string& slot);
// The 22 instance fields a slot record copies from its treasury entry, in order.

Dict catalog_item_from_stored(const Array& options, const Dict& stored);
Dict apply_inventory_instance_data(const Dict& record, const Dict& entry);
Dict equipment_candidate_from_entry(const Dict& entry, const std::string& target_slot);
Dict equipment_storage_record(const Dict& state, const Dict& record);
Dict loadout_storage_record(const Dict& state, const Dict& record);
bool can_replace_cargo_equipment(const Dict& run, const std::string& target_slot,
                                 const Dict& candidate, const std::string& excluded_id = "");
std::string support_kind_of(const Dict& record);
int64_t initial_support_charges(const Dict& record);

// The slot's record on the run (a support's item, else the gear of `equipment`, else the
// state's loadout).
Dict slot_record(const Dict& run, const Dict& state, const std::string& slot);
void clear_bound_equipment_slot(GearHost& host, Dict& run, const std::string& slot);
void clear_other_binding_for_instance(GearHost& host, Dict& run, const std::string& instance_id,
                                      const std::string& except_slot);
bool return_replaced_expedition_item(Dict& run, const Dict& state, const Dict& previous,
                                     const std::string& source_zone, const Dict& incoming,
                                     const std::string& target_slot, const Dict& candidate);
// Always false; the message becomes `equipment_move_error` (and a tip outside the detail's
// own transaction).
bool equipment_move_error(GearHost& host, Dict& run, const std::string& message);
bool move_item_to_equipment_in_memory(GearHost& host, Dict& run, const std::string& target_slot,
                                      const Dict& item, const std::string& source_zone);
// On a copy of the state, committed; a refusal or a failed save leaves the state and every
// run value as they were.
bool move_item_to_equipment(GearHost& host, Dict& run, const std::string& target_slot,
                            const Dict& item, const std::string& source_zone);

Dict normalize_stored_loadout_item(Dict& state, const Dict& stored, const std::string& target_slot);
Dict equipment_from_state(Dict& state);
Dict active_support_from_state(Dict& state, const std::string& slot);
// A resumed run's gear from an older build brought to the current forms in place: the
// array core's and banner's substats, and an array core from before its instance form.
// True when anything changed.
bool normalize_legacy_screen_in_equipment(Dict& equipment);
void calibrate_repair_supports(Dict& run, Dict& state);
void drop_active_equipment_from_inventory(Dict& state, const Dict& fallback_equipment = Dict());
void drop_active_supports_from_inventory(Dict& state);

// ---- the ship shield
int64_t calculate_shield_capacity(GearHost& host, const std::string& formation_id,
                                  const Dict& equipment, const Value& relic_snapshot = Value());
int64_t estimated_shield_capacity(GearHost& host, const std::string& formation_id,
                                  const Dict& equipment, const Value& relic_snapshot = Value());
void refresh_equipped_ship_shield(GearHost& host, Dict& run);
int64_t shield_max_value(const Dict& run);
int64_t shield_current_value(const Dict& run);
void sync_shield_percent(Dict& run, int64_t current, int64_t maximum);
void apply_ship_shield_to_battle(Dict& battle_run, const Dict& snapshot);

// ---- wear and repair on the live run
Dict persist_equipment_durability(Dict& state, Dict& run, const std::string& slot, int64_t maximum,
                                  int64_t current);
void record_screen_battle_loss(Dict& state, Dict& run, double shield_loss_ratio);
void sync_ship_time_after_durability(Dict& run, int64_t old_ship_time_bonus);
bool consume_repair_reserve(Dict& state, Dict& run, const std::string& slot, int64_t used);

// ---- the preparation page's numbers
// The page's items as the state holds them: `equipment`, `support_1_item`,
// `support_2_item`, `cargo_items`, `safe_items` (copies).
Dict prep_view_from_state(Dict& state);
int64_t prep_carried_value(const Dict& run);
void persist_return_storage(const Dict& run, Dict& state);

}  // namespace veltmar::xuhai_gear
