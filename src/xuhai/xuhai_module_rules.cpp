/*
 * Answers the expedition's calls for saving, relic progress and task counts by handing them to the
 * shell's functions and to services looked up on the host. It also describes the feature to the
 * registry: its state key, that key's starting value and its loading work.
 */
#include "xuhai/xuhai_module.h"

#include "registry/feature_module.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xunyuan/task_service.h"

namespace veltmar {

namespace xuhai {

bool HostRun::save_game() {
    return shell::save_game(host_);
}

std::string HostRun::save_failure_reason() {
    return shell::save_failure_reason(host_);
}

void HostRun::request_gameplay_checkpoint() {
    shell::request_gameplay_checkpoint(host_);
}

bool HostRun::commit_relic_expedition(const Dict& candidate, const Dict& collection) {
    Dict state = candidate;
    // The collection joins the candidate under its own key, so both go into a single commit rather
    // than two that could part ways.
    state.set("relic_collection", Value(collection));
    return shell::commit_state(host_, state);
}

void HostRun::commit_relic_expedition_in_background(const Dict& candidate, const Dict& collection,
                                                    std::function<void()> put_back,
                                                    SaveAnswer answered) {
    if (!host_.autosave_ready || host_.roster.leader.empty()) {
        RunHost::commit_relic_expedition_in_background(candidate, collection, std::move(put_back),
                                                       std::move(answered));
        return;
    }
    Dict state = candidate;
    state.set("relic_collection", Value(collection));
    // The answer may come after this object is gone, so the callback keeps the host's address and
    // not `this`; the host has to outlive the commit. The fresh run is a local, so the receiver
    // must not hold on to it after returning.
    Host* host = &host_;
    shell::commit_state_in_background(host_, state, std::move(put_back),
                                      [host, answered = std::move(answered)](bool saved) {
                                          HostRun fresh(*host);
                                          if (answered) answered(fresh, saved);
                                      });
}

RelicRunProgress* HostRun::relic_progress() {
    return host_.features.service<RelicRunProgress>();
}

// Read from the task service's stage index; 0 stands both for stage 0 and for no service.
int HostRun::strongest_living_realm() {
    auto* tasks = host_.features.service<xunyuan::TaskService>();
    return tasks ? static_cast<int>(tasks->task_stage_index()) : 0;
}

void HostRun::increment_task_metric(const std::string& metric, int64_t amount) {
    if (auto* tasks = host_.features.service<xunyuan::TaskService>())
        tasks->increment_task_metric(metric, amount);
}

const registry::FeatureModule& feature_module() {
    // Built on the first call and shared by later ones.
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xuhai";
        // Set by the settlement: the gear of the last run was lost (or came home).
        m.state_keys = {"xuhai_equipment_lost"};
        m.start_state = [](Dict& s) {
            // Set only when absent, so a value already in the state is kept.
            if (!s.has("xuhai_equipment_lost")) s.set("xuhai_equipment_lost", false);
        };
        // The six route graphs, made once while the game loads, one a frame.
        m.loading_tasks = [](Host&, std::vector<registry::LoadingTask>& tasks) {
            tasks.push_back({"秘境航线",
                             static_cast<int>(xuhai::route_definitions().size()),
                             registry::LoadingStep::ROUTES,
                             {},
                             [](double& progress) {
                                 // Progress is a number of routes, in the same unit as the count
                                 // given above, not a fraction.
                                 int built = 0;
                                 const bool all = xuhai::build_next_route_option(built);
                                 progress = built;
                                 return all;
                             }});
        };
        return m;
    }();
    return module;
}

}  // namespace xuhai

}  // namespace veltmar
