/*
 * Answers whether an expedition can be entered by running checks in a fixed order and leaving at
 * the first that fails. A saved run is decided first and by its route alone, so seats, storage and
 * carried value are not looked at for it. A fresh start must pass them all.
 */
#include "tasks/expedition_readiness.h"

#include "battle/formation_rules.h"
#include "formations/formation_module.h"
#include "items/formation_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "shell/game_host.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::tasks {

namespace {

// An empty id is refused before the search, so a saved run without a route id cannot match a row
// that lacks one too.
bool known_route(const std::string& id) {
    if (id.empty()) return false;
    for (const Value& v : items::xuhai_routes())
        if (v.as_dict().get_string("id") == id) return true;
    return false;
}

}  // namespace

bool expedition_can_start(shell::GameHost& game) {
    Host& h = game.host();
    Dict& state = h.roster.state;
    auto* run = h.features.service<xuhai_gear::XuhaiRunService>();
    if (!run) return false;
    // A run left open is taken up again whatever the attempts say, while its route is offered.
    if (run->has_saved_run(game))
        return known_route(state.get_dict("xuhai_saved_run").get_string("route_id"));
    if (run->attempts_remaining(game) <= 0) return false;
    battle::FormationHost& fh = formations::host_formations(h);
    bool seated = false;
    for (const Value& v : items::all_formations()) {
        const std::string id = v.as_dict().get_string("id");
        // One formation must be both unlocked and manned; members seated in a locked formation do
        // not count.
        if (state.get_dict("formations").get_dict(id).get_bool("unlocked") &&
            !battle::formation_configured_members(fh, id).empty()) {
            seated = true;
            break;
        }
    }
    if (!seated) return false;
    const Dict view = xuhai_gear::prep_view_from_state(state);
    if (!xuhai_gear::safe_storage_fits_capacity(state, view.get_array("safe_items"))) return false;
    const int64_t value = xuhai_gear::prep_carried_value(view);
    for (const Value& v : items::xuhai_routes()) {
        const std::string id = v.as_dict().get_string("id");
        // The comparison is inclusive: a carried value of 500 meets an entry value of 500 but not
        // 501.
        if (run->route_unlocked(game, id) && value >= xuhai_gear::route_entry_value(id))
            return true;
    }
    return false;
}

}  // namespace veltmar::tasks
