/*
 * Connects the formation rules to the host's roster, battle service and task counters, and
 * describes the feature to the registry. One HostFormations object sits in the host's feature
 * fields; host_formations binds it to the host and hands it out, and install publishes that same
 * object as a service, so callers share one live state. Without a host the methods fall back to
 * empty or zero results or to the base class.
 */
#include "formations/formation_module.h"

#include "battle/battle_module.h"

#include "items/formation_catalog.h"
#include "people/person_rules.h"
#include "registry/feature_module.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

namespace veltmar {

namespace formations {

Dict& HostFormations::state() {
    // Handed out by reference, so writes land directly in the roster state; without a host they
    // stay in this object's own dictionary.
    return host ? host->roster.state : fallback_state_;
}

Dict HostFormations::find_person_by_registry(int64_t registry_no) {
    return host ? sect::find_person_by_registry(host->roster, registry_no) : Dict();
}

int64_t HostFormations::sect_battle_power(const Dict& person) {
    // Looked up on each call instead of being kept, so a battle service provided later is still
    // found.
    auto* battle = host ? host->features.service<battle::BattleService>() : nullptr;
    return battle ? battle->sect_battle_power(person) : 0;
}

Array HostFormations::sorted_sect_battle_candidates(std::string_view mode) {
    if (!host) return Array();
    if (auto* battle = host->features.service<battle::BattleService>())
        return battle->sorted_sect_battle_candidates(std::string(mode));
    // Roster order stands in when there is no battle service. The mode plays no part here, so
    // asking for "power" does not sort.
    Array living;
    for (const Value& v : sect::get_roster(host->roster)) {
        Dict p = v.as_dict();
        if (!people::is_person_deceased(p) && !people::is_person_vacant(p)) living.push_back(p);
    }
    return living;
}

void HostFormations::begin_roster_calculation() {
    if (host) sect::begin_roster_calculation(host->roster);
}

void HostFormations::end_roster_calculation() {
    if (host) sect::end_roster_calculation(host->roster);
}

void HostFormations::increment_task_metric(std::string_view name, int64_t amount) {
    if (host)
        host->sect_host.increment_task_metric(name, amount);
    else
        FormationHost::increment_task_metric(name, amount);
}

double HostFormations::relic_shield_effect() {
    return host ? host->people_host.relic_collection_effects().get_float("shield", 0.0) : 0.0;
}

battle::FormationHost& host_formations(Host& host) {
    HostFormations& rules = host.features.fields<FormationFields>().rules;
    // The field starts with a null host, so it is bound before the object is handed out; the
    // pointer does not own the host.
    rules.host = &host;
    return rules;
}

const registry::FeatureModule& feature_module() {
    // Built once, on the first call; later calls return the same object.
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "formations";
        m.state_keys = {"formations", "active_formation_id", "formation_item_unlock_migrated"};
        // A save without the keys is normalised on load: eight locked formations, and an old
        // all-open save relocked once (the flag reads false until then).
        m.load_defaults = {
            {"formations", [](Host&) { return Value(Dict()); }},
            {"active_formation_id", [](Host&) { return Value(items::DEFAULT_FORMATION_ID); }},
            {"formation_item_unlock_migrated", [](Host&) { return Value(false); }}};
        // Load, new game and the loading task below run the same normalisation, so it has to
        // tolerate running again on state it has already prepared.
        m.ensure_loaded = [](Host& host) { items::ensure_formation_state(host.roster.state); };
        m.new_game = [](Host& host) { items::ensure_formation_state(host.roster.state); };
        m.install = [](Host& host) {
            host.features.provide<battle::FormationHost>(formations::host_formations(host));
        };
        m.loading_tasks = [](Host& host, std::vector<registry::LoadingTask>& tasks) {
            // The queued action keeps a plain pointer, so the host must outlive the task.
            Host* h = &host;
            registry::LoadingTask task;
            task.name = "阵法";
            task.total = 1;
            task.action = [h] { items::ensure_formation_state(h->roster.state); };
            tasks.push_back(std::move(task));
        };
        return m;
    }();
    return module;
}

}  // namespace formations

}  // namespace veltmar
