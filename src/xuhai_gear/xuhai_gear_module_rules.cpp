/*
 * Answers the gear rules from the live host and declares the state this feature keeps. Reads and
 * plain commits are forwarded directly, while the off-frame commit either falls back to the plain
 * one or queues a background write whose outcome arrives later in a callback. The module
 * descriptor at the end seeds the saved key.
 */
#include "xuhai_gear/xuhai_gear_module.h"

#include <utility>

#include "formations/formation_module.h"
#include "items/formation_catalog.h"
#include "people/combat_stats_rules.h"
#include "registry/feature_module.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar {

namespace xuhai_gear {

Dict& HostGear::state() {
    return host_.roster.state;
}

void HostGear::set_state(Dict state) {
    host_.roster.state = state;
}

SeededRandom& HostGear::rng() {
    return host_.rng;
}

bool HostGear::commit_state(const Dict& candidate) {
    return shell::commit_state(host_, candidate);
}

bool HostGear::commit_state_off_frame(const Dict& candidate, std::function<void()> put_back) {
    // Without the save worker (or a leader to save) the commit is here, refused at once.
    if (!host_.autosave_ready || host_.roster.leader.empty()) return commit_state(candidate);
    // The callback captures the host pointer, not this adapter, so it does not depend on the
    // adapter still existing when the write ends; the host must. The tip colour and on_put_back
    // are copied now, so later changes do not affect a write under way. on_saved is moved out, so
    // it belongs to this write alone and must be set before the call.
    Host* host = &host_;
    shell::commit_state_in_background(
        host_, candidate, std::move(put_back),
        [host, shown = on_put_back, confirmed = std::exchange(on_saved, {}),
         colour = put_back_tip_colour](bool saved) {
            if (saved) {
                if (confirmed) confirmed();
                return;
            }
            shell::show_small_tip(*host, EQUIP_SAVE_FAILED_TIP, colour);
            if (shown) shown();
        });
    // True means the write was queued, not that it reached the disk.
    return true;
}

Dict HostGear::formation_by_id(const std::string& id) {
    return items::formation_by_id(id);
}

Array HostGear::formation_configured_members(const std::string& id) {
    // An empty id means no formation, and is answered before the formations host is asked for.
    if (id.empty()) return Array();
    return battle::formation_configured_members(formations::host_formations(host_), id);
}

Dict HostGear::formation_bonus_values(const std::string& id) {
    if (id.empty()) return Dict();
    return battle::formation_bonus_values(formations::host_formations(host_), id);
}

int64_t HostGear::formation_total_power(const std::string& id) {
    if (id.empty()) return 0;
    return battle::formation_total_power(formations::host_formations(host_), id);
}

int64_t HostGear::character_combat_health(const Dict& person) {
    return people::character_combat_health(person, &host_.people_host);
}

Dict HostGear::relic_collection_effects() {
    return host_.people_host.relic_collection_effects();
}

void HostGear::begin_roster_calculation() {
    shell::begin_roster_calculation(host_);
}

void HostGear::end_roster_calculation() {
    shell::end_roster_calculation(host_);
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xuhai_gear";
        // The loot pity rests here between expeditions; the run takes it normalised.
        m.state_keys = {"quality_pity"};
        // Only a missing key is filled, so a record that already carries its pity counts keeps
        // them.
        m.start_state = [](Dict& s) {
            if (!s.has("quality_pity")) s.set("quality_pity", Dict());
        };
        return m;
    }();
    return module;
}

}  // namespace xuhai_gear

}  // namespace veltmar
