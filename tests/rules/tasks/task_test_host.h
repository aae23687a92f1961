#pragma once

// A host of the task rules over a real game host's records, with the save, the tips and
// the redraws recorded instead of done.

#include <string>
#include <vector>

#include "people/cultivation_rules.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_rules.h"

namespace veltmar::tasks::testing {

struct TaskTestHost : TaskHost {
    TaskTestHost() {
        game.roster.state = shell::fresh_host_state(game);
        game.rng.seed(41);
        shell::roll_host_leader(game);
    }
    Dict& state() override { return game.roster.state; }
    people::PeopleHost* people() override { return &game.people_host; }
    SeededRandom& rng() override { return game.rng; }
    int64_t now_unix() override { return 1'700'000'000; }
    bool batch_breakthrough_ui_deferred() override { return deferred; }
    void refresh_main_task_shortcut() override { ++shortcut_redraws; }
    void refresh_resource_hud() override { ++bar_redraws; }
    void show_tip(const std::string& text) override { tips.push_back(text); }
    bool save_game() override {
        ++saves;
        return save_ok;
    }

    // Every month-locked feature presented, so every task's guide is open.
    void open_features() { state().set(FEATURE_UNLOCK_SEEN_KEY, all_feature_ids()); }
    // The leader at the first step of a realm (0 for qi refining, 1..7).
    void leader_at_realm(int realm) {
        const int64_t step = realm == 0 ? 0 : 9 + 30 * (realm - 1);
        game.roster.leader.set("martial_exp", people::cultivation_exp_for_step(step));
    }
    void set_metric(const char* metric, int64_t value) {
        Dict m = state().get_dict("task_metrics");
        m.set(metric, value);
    }

    Host game;
    bool deferred = false;
    bool save_ok = true;
    int saves = 0;
    int shortcut_redraws = 0;
    int bar_redraws = 0;
    std::vector<std::string> tips;
};

}  // namespace veltmar::tasks::testing
