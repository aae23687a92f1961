/*
 * Turns a saved record back into a run the live code can use. It starts from the catalogue's route
 * and copies the saved keys over, then fills in what an older record lacks and resets what can't
 * outlast a closed game. The defaults look at what the copy brought, so they must follow it.
 */
#include "xuhai/xuhai_resume_rules.h"

#include <algorithm>
#include <cmath>

#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"

namespace veltmar::xuhai {

Dict run_from_saved(const Dict& state, const Dict& record) {
    std::string route_id = record.get_string("route_id");
    Dict route = route_by_id(route_id);
    // Comparing the ids also rejects a route the catalogue might return for a different id.
    if (route_id.empty() || route.get_string("id") != route_id) return Dict();
    Dict run;
    run.set("route", route);
    run.set("formation_id", record.get_string("formation_id"));
    run.set("item_detail_source", xuhai_gear::SOURCE_EXPLORATION);
    if (state.has("quality_pity"))
        run.set("quality_pity", state.get("quality_pity").duplicate(true));
    for (std::string_view key : xuhai_gear::RUN_SAVE_META_KEYS)
        if (const Value* v = record.find(key)) run.set(std::string(key), v->duplicate(true));
    if (!run.has("route_exploration_index"))
        run.set("route_exploration_index",
                std::max<int64_t>(1, exploration_count(state, route_id)));
    if (!record.has("relic_progress_version")) {
        run.set("relic_effects", Dict());
        run.set("relic_attempt_consumed", false);
    }
    for (const Value& v : run.get_array("enemy_groups"))
        if (v.is_dict()) v.as_dict().set("route_id", route_id);
    // Without a stored current value the shield comes from its share: a capacity of 200 at 0.35
    // gives 70, and the damage, if missing too, becomes 130.
    int64_t capacity = std::max<int64_t>(1, record.get_int("shield_max_value", 1));
    int64_t current =
        record.has("shield_current_value")
            ? record.get_int("shield_current_value")
            : std::llround(static_cast<double>(capacity) *
                           std::clamp(record.get_float("shield_percent", 1.0), 0.0, 1.0));
    xuhai_gear::sync_shield_percent(run, current, capacity);
    run.set("ship_shield_damage", record.has("ship_shield_damage")
                                      ? record.get_int("ship_shield_damage")
                                      : capacity - std::clamp<int64_t>(current, 0, capacity));
    // A move or search left marked as running would have nothing behind it.
    run.set("moving", false);
    run.set("search_queue_running", false);
    run.set("searching_item_id", "");
    run.set("search_queue_serial", 0);
    return run;
}

}  // namespace veltmar::xuhai
