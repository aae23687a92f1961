#pragma once

// The live expedition run: the one record the expedition dialog carries from the
// preparation page through the voyage (the gear, loot and cargo rules, the run and its map
// all read and write it), and the keys its saved copy `xuhai_saved_run` takes. `LiveRun` is
// a typed view over that record: it owns nothing, and every field stays readable by key for
// the rules that walk the record.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xuhai_gear {

inline constexpr int RUN_SAVE_VERSION = 1;
inline constexpr const char* SAVED_RUN_KEY = "xuhai_saved_run";
inline constexpr const char* SOURCE_PREP = "xuhai_prep";
inline constexpr const char* SOURCE_EXPLORATION = "xuhai_exploration";

// The run keys the saved copy carries, in their order (after its four head fields).
inline constexpr std::array<std::string_view, 49> RUN_SAVE_META_KEYS = {
    "equipment",
    "support_1_item",
    "support_2_item",
    "support_1_charges",
    "support_2_charges",
    "cargo_items",
    "safe_items",
    "loot_items",
    "loot_boxes",
    "node_loot_actions",
    "active_loot_box_key",
    "loot_grid_size",
    "safe_capacity",
    "shield_max_value",
    "shield_current_value",
    "shield_percent",
    "ship_shield_damage",
    "time_max",
    "time_remaining",
    "current",
    "scouted_nodes",
    "revive_used",
    "failure_reason",
    "stealth_steps_remaining",
    "arrival_encounter_multiplier",
    "encounter_resolved",
    "defeated_encounters",
    "boss_nodes",
    "enemy_looted_sources",
    "enemy_event_log",
    "enemy_turn",
    "enemy_groups",
    "resolved",
    "bypassed_loot_nodes",
    "player_high_value_loot",
    "loot_pity_remaining",
    "quality_pity",
    "relic_pity_remaining",
    "pending_encounter_mode",
    "pending_encounter_node",
    "pending_enemy",
    "pending_enemy_group_id",
    "followup_encounter_pending",
    "pending_encounter_time_cost",
    "run_sequence",
    "relic_progress_version",
    "relic_effects",
    "relic_attempt_consumed",
    "route_exploration_index",
};

class LiveRun {
  public:
    explicit LiveRun(Dict& record) : r_(record) {}
    Dict& record() { return r_; }
    const Dict& record() const { return r_; }

    Dict route() const { return r_.get_dict("route"); }
    std::string route_id() const { return route().get_string("id"); }
    std::string formation_id() const { return r_.get_string("formation_id"); }
    std::string current() const { return r_.get_string("current"); }
    std::string item_detail_source() const { return r_.get_string("item_detail_source"); }
    // The voyage is on: the dialog left the preparation page for the map.
    bool in_voyage() const { return item_detail_source() == SOURCE_EXPLORATION; }
    bool settled() const { return r_.get_bool("relic_settlement_complete"); }

    bool has_time() const { return r_.has("time_remaining"); }
    int64_t time_remaining() const { return r_.get_int("time_remaining"); }
    int64_t time_max() const { return r_.get_int("time_max", time_remaining()); }

    bool moving() const { return r_.get_bool("moving"); }
    void set_moving(bool moving) { r_.set("moving", moving); }
    bool failure_popup_open() const { return r_.get_bool("failure_popup_open"); }
    bool failure_finalizing() const { return r_.get_bool("failure_finalizing"); }
    bool encounter_transition_locked() const { return r_.get_bool("encounter_transition_locked"); }
    Dict equipment() const { return r_.get_dict("equipment"); }
    Dict relic_effects() const { return r_.get_dict("relic_effects"); }

    // A route, a ship's node and time left: what a save needs to be a resumable run.
    bool saveable() const {
        return !settled() && !route_id().empty() && !current().empty() && has_time() &&
               time_remaining() >= 0;
    }

  private:
    Dict& r_;
};

}  // namespace veltmar::xuhai_gear
