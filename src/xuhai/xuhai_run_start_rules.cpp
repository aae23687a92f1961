/*
 * Decides whether a run may begin, fills the run record and hands it to the commit that spends an
 * attempt. start_map passes the gates first, so a refused start has written nothing to the record,
 * then works down the fields in order of need: gear and relic effects feed shield, charges, safe
 * box and time, and the start node feeds the rivals. Containers, start node and rivals share the
 * gear host's one generator, so changing the order of those steps changes what a seed yields. The
 * outcome reaches the caller through `done`, possibly after start_map has returned.
 */
#include "xuhai/xuhai_run_start_rules.h"

#include <algorithm>
#include <vector>

#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_run_voyage_host.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai {

namespace {

// The first gate that fails shows its notice and ends the check, so the player sees one reason at
// a time, in this order: safe box, entry value, route lock, attempts.
bool gates_pass(RunHost& host, const Dict& run, const Dict& route) {
    Dict& state = host.state();
    double floor = host.gear().relic_collection_effects().get_float("safe_capacity_floor", 0.0);
    if (!xuhai_gear::safe_storage_fits_capacity(state, run.get_array("safe_items"), floor)) {
        host.show_notice("请先将保命本匣临时格内的物品移至货舱或宝库，再进入秘境。",
                         "临时容量已到期");
        return false;
    }
    if (xuhai_gear::prep_carried_value(run) <
        xuhai_gear::route_entry_value(route.get_string("id"))) {
        host.show_notice("未达到该地图准入价值，请整备后再来", "未达准入价值");
        return false;
    }
    if (!route_unlocked(host, route)) {
        host.show_notice(route_unlock_message(route), "提示");
        return false;
    }
    if (attempts_remaining(host) <= 0) {
        host.show_notice(NO_ATTEMPTS_TEXT, NO_ATTEMPTS_TITLE);
        return false;
    }
    return true;
}

}  // namespace

std::string random_spawn_id(const Dict& route, SeededRandom& rng) {
    std::vector<std::string> spawns;
    for (const Value& v : route.get_array("nodes"))
        if (v.as_dict().get_bool("spawn")) spawns.push_back(v.as_dict().get_string("id"));
    // Returns before any draw, as an empty list would ask the generator for a number from 0 to -1;
    // no random number is used up either.
    if (spawns.empty()) return "";
    return spawns[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(spawns.size()) - 1))];
}

Array boss_nodes_for_route(const Dict& route) {
    Array out;
    for (const char* key : {"small_boss_node", "large_boss_node"})
        if (!route.get_string(key).empty()) out.push_back(route.get_string(key));
    return out;
}

// The floor of 1 guards the base alone and the floor of 0 the relics alone; the ship's bonus is
// added as stored. A route without base_time, a ship bonus of 2 and relics worth 3 give 13 + 2 + 3
// = 18.
int64_t start_time_points(const Dict& route, const Dict& equipment, const Dict& relic_effects) {
    int64_t base = std::max<int64_t>(1, route.get_int("base_time", BASE_TIME_POINTS));
    int64_t ship = equipment.get_dict("ship").get_int("time_bonus", 0);
    int64_t relic = std::max<int64_t>(0, relic_effects.get_int("voyage_time", 0));
    return base + ship + relic;
}

// For a roll spread evenly over 0 to 1 this gives one container in 40% of cases, two in 40% and
// three in 20%; a roll of exactly 0.4 already counts as two.
int container_count_for_roll(double roll) {
    if (roll < 0.4) return 1;
    if (roll < 0.8) return 2;
    return 3;
}

std::string extract_loot_source(const Dict& node) {
    return node.get_string("extract_loot_source", "搜刮航标");
}

Dict roll_node_loot_actions(const Dict& route, SeededRandom& rng) {
    Dict out;
    for (const Value& v : route.get_array("nodes")) {
        Dict node = v.as_dict();
        std::vector<std::string> pool;
        // Keeps names distinct in first-seen order, so a container listed both by the node and by
        // the generic table is no likelier to be drawn.
        auto add = [&pool](const std::string& name) {
            if (std::find(pool.begin(), pool.end(), name) == pool.end()) pool.push_back(name);
        };
        for (const Value& a : node.get_array("loot_actions")) add(a.str());
        if (node.get_string("t") == "extract") add(extract_loot_source(node));
        for (const auto& option : generic_node_content(node_visual_quality(node))) {
            add(option[1]);
            add(option[2]);
        }
        int count = container_count_for_roll(rng.randf());
        Array picked;
        // Drawing removes the name from the pool, which rules out repeats. A pool of two with a
        // roll of 0.9 asks for three and stops at two; an empty pool still stores an empty list
        // for the node.
        for (int i = 0; i < count && !pool.empty(); ++i) {
            size_t at =
                static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1));
            picked.push_back(pool[at]);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
        }
        out.set(node.get_string("id"), picked);
    }
    return out;
}

Array spawn_enemy_groups(RunHost& host, const Dict& route, const std::string& start,
                         int64_t exploration_index) {
    RunVoyageHost voyage(host);
    bool protect =
        rivals::first_extraction_protected(voyage, route.get_string("id"), exploration_index);
    return rivals::spawn_enemy_groups(voyage, route, start, exploration_index, protect);
}

void start_map(RunHost& host, Dict& run, const std::string& formation_id, const Dict& route,
               StartDone done) {
    if (!gates_pass(host, run, route)) {
        if (done) done(host, StartOutcome::Refused);
        return;
    }
    Dict& state = host.state();
    xuhai_gear::GearHost& gear = host.gear();
    run.set("formation_id", formation_id);
    run.set("route", route);
    run.set("relic_effects", gear.relic_collection_effects().duplicate(true));
    run.set("relic_settlement_complete", false);
    run.set("revive_used", false);
    run.set("failure_reason", "");
    run.set("failure_popup_open", false);
    run.set("failure_finalizing", false);
    run.set("item_detail_source", xuhai_gear::SOURCE_EXPLORATION);
    if (!run.has("equipment")) run.set("equipment", xuhai_gear::equipment_from_state(state));
    xuhai_gear::persist_return_storage(run, state);
    run.set("loot_items", Array());
    run.set("loot_boxes", Dict());
    restore_pity(host, run);
    run.set("active_loot_box_key", "");
    run.set("loot_grid_size", Array{10, 6});
    for (const char* slot : {"support_1", "support_2"})
        if (!run.has(std::string(slot) + "_item"))
            run.set(std::string(slot) + "_item",
                    xuhai_gear::active_support_from_state(state, slot));
    Dict equipment = run.get_dict("equipment");
    Dict relic_effects = run.get_dict("relic_effects");
    int64_t capacity = std::max<int64_t>(
        1,
        xuhai_gear::estimated_shield_capacity(gear, formation_id, equipment, Value(relic_effects)));
    run.set("shield_max_value", capacity);
    run.set("ship_shield_damage", 0);
    run.set("shield_current_value", capacity);
    run.set("shield_percent", 1.0);
    // Runs once both support items are in place and before the charges, which are read from those
    // items.
    xuhai_gear::calibrate_repair_supports(run, state);
    for (const char* slot : {"support_1", "support_2"})
        run.set(std::string(slot) + "_charges",
                xuhai_gear::initial_support_charges(run.get_dict(std::string(slot) + "_item")));
    run.set("safe_capacity",
            xuhai_gear::safe_capacity(state, relic_effects.get_float("safe_capacity_floor", 0.0)));
    int64_t time = start_time_points(route, equipment, relic_effects);
    run.set("time_max", time);
    run.set("time_remaining", time);
    run.set("node_loot_actions", roll_node_loot_actions(route, gear.rng()));
    run.set("scouted_nodes", Array());
    run.set("stealth_steps_remaining", 0);
    run.set("arrival_encounter_multiplier", 1.0);
    run.set("encounter_resolved", Array());
    run.set("defeated_encounters", Dict());
    run.set("boss_nodes", boss_nodes_for_route(route));
    // Separate deep copies go to the state, so later changes to the run's gear do not reach these
    // records by sharing.
    state.set("xuhai_active_equipment", equipment.duplicate(true));
    state.set("xuhai_active_supports", Array{run.get_dict("support_1_item").duplicate(true),
                                             run.get_dict("support_2_item").duplicate(true)});
    state.set("xuhai_equipment_loadout", equipment.duplicate(true));
    std::string start = random_spawn_id(route, gear.rng());
    run.set("current", start);
    run.set("enemy_looted_sources", Dict());
    run.set("enemy_event_log", Array());
    run.set("enemy_turn", 0);
    // The stored count does not hold this run yet, hence the + 1: a first visit gets index 1.
    int64_t index = exploration_count(state, route.get_string("id")) + 1;
    run.set("route_exploration_index", index);
    run.set("enemy_groups", spawn_enemy_groups(host, route, start, index));
    run.set("resolved", Array());
    const bool committing =
        commit_new_run_and_consume_attempt(host, run, [done](RunHost& h, bool committed) {
            if (committed) h.resume_world_time_for_activity();
            if (done) done(h, committed ? StartOutcome::Started : StartOutcome::CommitFailed);
        });
    // False means the commit ended early and will not call back, so the outcome is reported here;
    // otherwise the callback above reports it.
    if (!committing && done) done(host, StartOutcome::CommitFailed);
}

}  // namespace veltmar::xuhai
