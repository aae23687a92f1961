#pragma once

// The tasks feature as the host sees it: its fields on the host and the services it
// offers: the counters and task state (TaskService) and the feature unlocks
// (FeatureUnlockService). Registered by the `FEATURE(tasks)` line of the host's list.

#include <functional>

#include "shell/feature_unlock_service.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_rules.h"
#include "xunyuan/task_service.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::tasks {

struct HostFeatureUnlocks : shell::FeatureUnlockService {
    Host* host = nullptr;
    FeatureUnlockFlow flow;

    bool unlocked(std::string_view feature_id) override;
    bool guard(std::string_view feature_id, int64_t now_ms) override;
    bool path_unlocked(std::string_view node_path) override;
    std::string wait_text(std::string_view node_path) override;
    bool blocks_time() override;
    bool presenting() override { return flow.presenting; }
    void reset_progress() override { flow.reset_progress(); }
};

// The task rules over the live host.
struct HostTasks : TaskHost, xunyuan::TaskService {
    Host* host = nullptr;
    // The main task shortcut's redraw, set by the screens.
    std::function<void()> shortcut_sink;
    // Whether an expedition can be entered, answered by the screens (false without them).
    std::function<bool()> expedition_test;

    // TaskHost
    Dict& state() override;
    people::PeopleHost* people() override;
    SeededRandom& rng() override;
    int64_t now_unix() override;
    bool batch_breakthrough_ui_deferred() override;
    void refresh_main_task_shortcut() override {
        if (shortcut_sink) shortcut_sink();
    }
    void refresh_resource_hud() override;
    void show_tip(const std::string& text) override;
    bool save_game() override;
    void save_game_in_background(std::function<void()> put_back,
                                 std::function<void(bool saved)> answered) override;
    bool can_upgrade_sect() override;
    bool facility_action_available() override;
    bool challenge_rival_open() override;
    bool expedition_can_start() override { return expedition_test && expedition_test(); }
    int64_t today_day_id() override;
    bool offline_reward_ready() override;

    // TaskService
    void ensure_task_state() override { tasks::ensure_task_state(*this); }
    void increment_task_metric(std::string_view metric, int64_t amount = 1) override {
        tasks::increment_task_metric(*this, metric, amount);
    }
    void increment_task_spent_resource(std::string_view resource, int64_t amount) override {
        tasks::increment_task_spent_resource(*this, resource, amount);
    }
    int64_t task_metric_value(std::string_view metric) override {
        return tasks::task_metric_value(*this, metric);
    }
    Dict current_tutorial_task() override { return tasks::current_tutorial_task(*this); }
    int64_t task_stage_index() override { return tasks::task_stage_index(*this); }
    int64_t strongest_roster_small_level() override {
        return tasks::strongest_roster_small_level(*this);
    }
};

struct TasksFields {
    HostFeatureUnlocks unlocks;
    HostTasks tasks;
};

TasksFields& tasks_fields(Host& host);

}  // namespace veltmar::tasks
