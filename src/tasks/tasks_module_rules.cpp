/*
 * Connects the task rules and the feature unlocks to the live host. Both service objects live in
 * the host's feature fields; feature_module installs them, and its load, reset and calendar hooks
 * reach the same objects through tasks_fields. Their calls then work on the host's roster state or
 * pass on to the host's other features and helpers. Install sets the host pointers they go
 * through, so it has to run before the services are used.
 */
#include "battle/battle_catalog.h"
#include "battle/battle_module.h"
#include "daily/daily_reward_service.h"
#include "facilities/facility_module.h"
#include "facilities/facility_rules.h"
#include "platform/clock.h"
#include "registry/feature_module.h"
#include "sect/sect_stage_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tasks/tasks_module.h"

namespace veltmar {

namespace tasks {

TasksFields& tasks_fields(Host& host) {
    return host.features.fields<TasksFields>();
}

bool HostFeatureUnlocks::unlocked(std::string_view feature_id) {
    return !host || feature_unlocked(host->roster.state, feature_id);
}

// The flow decides and writes the words of a refusal into tip. An empty tip refuses without
// showing anything, so false does not mean the player was told why. Without a host nothing is held
// back.
bool HostFeatureUnlocks::guard(std::string_view feature_id, int64_t now_ms) {
    if (!host) return true;
    std::string tip;
    if (flow.guard(host->roster.state, feature_id, now_ms, tip)) return true;
    if (!tip.empty()) shell::show_small_tip(*host, tip, LOCK_TIP_COLOUR);
    return false;
}

bool HostFeatureUnlocks::path_unlocked(std::string_view node_path) {
    return !host || feature_path_unlocked(host->roster.state, node_path);
}

std::string HostFeatureUnlocks::wait_text(std::string_view node_path) {
    return host ? feature_wait_text(host->roster.state, node_path) : std::string();
}

bool HostFeatureUnlocks::blocks_time() {
    return host && flow.blocks_time(host->roster.state);
}

Dict& HostTasks::state() {
    return host->roster.state;
}

people::PeopleHost* HostTasks::people() {
    return &host->people_host;
}

SeededRandom& HostTasks::rng() {
    return host->rng;
}

int64_t HostTasks::now_unix() {
    return facilities::facility_now(*host);
}

bool HostTasks::batch_breakthrough_ui_deferred() {
    return host->people_host.batch_breakthrough_ui_deferred();
}

void HostTasks::refresh_resource_hud() {
    host->sect_host.refresh_resource_hud();
}

void HostTasks::show_tip(const std::string& text) {
    shell::show_small_tip(*host, text);
}

bool HostTasks::save_game() {
    return shell::save_game(*host);
}

void HostTasks::save_game_in_background(std::function<void()> put_back,
                                        std::function<void(bool saved)> answered) {
    shell::save_in_background(*host, std::move(put_back), std::move(answered));
}

bool HostTasks::can_upgrade_sect() {
    return sect::can_upgrade_sect(host->sect_host);
}

bool HostTasks::facility_action_available() {
    return facilities::has_facility_action_available(host->roster);
}

// True at the first rival that is unlocked and not yet defeated. Without a battle service, or with
// every unlocked rival beaten, the answer is false.
bool HostTasks::challenge_rival_open() {
    auto* battle = host->features.service<battle::BattleService>();
    if (!battle) return false;
    for (const Value& v : battle::SectBattleCatalog::rivals()) {
        Dict rival = v.as_dict();
        if (battle->rival_unlocked(rival) && !battle->rival_defeated(rival)) return true;
    }
    return false;
}

// Packs the platform's local date into decimal digits: year 2030, month 4, day 9 gives 20300409.
// Ids sort in calendar order, but their difference is no count of days: 30 April to 1 May is a
// step of 71. The year is widened before the multiplication, so the sum is done in 64 bits.
int64_t HostTasks::today_day_id() {
    const platform::LocalDateTime now = platform::local_date_time();
    return static_cast<int64_t>(now.year) * 10000 + now.month * 100 + now.day;
}

bool HostTasks::offline_reward_ready() {
    auto* daily = host->features.service<daily::DailyRewardService>();
    return daily && daily->offline_reward_ready();
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "tasks";
        m.install = [](Host& host) {
            tasks::TasksFields& f = tasks::tasks_fields(host);
            // Set before the objects are offered below: HostTasks uses this pointer without a null
            // check.
            f.unlocks.host = &host;
            f.tasks.host = &host;
            host.features.provide<shell::FeatureUnlockService>(f.unlocks);
            host.features.provide<xunyuan::TaskService>(f.tasks);
            // The same object stands behind both task services, so counts arriving through either
            // reach one task state.
            host.features.provide<people::TaskMetrics>(f.tasks);
        };
        // Last of the load's normalisations: the task state over every feature's records.
        m.ensure_loaded = [](Host& host) { tasks::tasks_fields(host).tasks.ensure_task_state(); };
        // A load, a new game or a restart replaces the game: a presentation under way is
        // abandoned with it (its page went with the old screen).
        m.reset_caches = [](Host& host) { tasks::tasks_fields(host).unlocks.reset_progress(); };
        // A feature due or being presented holds the calendar.
        m.holds_time = [](Host& host) { return tasks::tasks_fields(host).unlocks.blocks_time(); };
        return m;
    }();
    return module;
}

}  // namespace tasks

}  // namespace veltmar
