#pragma once

// The one active task and what feeds it: the task keys of the state, the counters every
// feature reports to, issuing a task from its catalogue row, its progress, and the guide
// key's main-screen path. The host (the game's, or a test's) is reached through TaskHost.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::tasks {

// The fifteen counters a task-state check creates.
inline constexpr const char* DEFAULT_TASK_METRICS[] = {"months",
                                                       "recruits",
                                                       "facility_upgrades",
                                                       "spirit_product_upgrades",
                                                       "market_purchases",
                                                       "market_upgrades",
                                                       "xuhai_explorations",
                                                       "xuhai_extractions",
                                                       "formation_upgrades",
                                                       "xunyuan_choices",
                                                       "breakthroughs",
                                                       "sect_upgrades",
                                                       "sect_challenges",
                                                       "funds_spent",
                                                       "recruit_jade_spent"};
inline constexpr const char* STARTER_FORMATION_ID = "formation_01";
inline constexpr const char* STARTER_FORMATION_ITEM = "formation_01_complete";

class TaskHost {
  public:
    virtual ~TaskHost() = default;
    virtual Dict& state() = 0;
    // The roster and the persons' steps; null reads as an empty sect.
    virtual people::PeopleHost* people() = 0;
    // The host's generator (cycle targets, item grants).
    virtual SeededRandom& rng() = 0;
    // Wall-clock seconds, for the facilities' real-time records.
    virtual int64_t now_unix() { return 0; }
    // A batch breakthrough defers its interface updates until it ends.
    virtual bool batch_breakthrough_ui_deferred() { return false; }
    virtual void refresh_main_task_shortcut() {}
    virtual void refresh_resource_hud() {}
    virtual void show_tip(const std::string& /*text*/) {}
    virtual bool save_game() { return true; }
    // The save of a change already made in memory: `answered(saved)` once it is written or
    // not, `put_back` run before it when not. The game's host writes it on the save worker
    // and answers in a later frame; this one saves here.
    virtual void save_game_in_background(std::function<void()> put_back,
                                         std::function<void(bool saved)> answered) {
        const bool saved = save_game();
        if (!saved && put_back) put_back();
        if (answered) answered(saved);
    }

    // ---- what the guide's availability test asks beyond the state
    virtual bool can_upgrade_sect() { return false; }
    // Some facility of an unlocked department can rise a level for the funds held.
    virtual bool facility_action_available() { return false; }
    // Some rival of the sect challenge is open and not yet beaten.
    virtual bool challenge_rival_open() { return false; }
    // The offline reward waits with something in it.
    virtual bool offline_reward_ready() { return false; }
    // An expedition can be entered now (a saved run to resume, or attempts, a formation,
    // and a route whose entry the carried value meets).
    virtual bool expedition_can_start() { return false; }
    // The local date as year x 10000 + month x 100 + day.
    virtual int64_t today_day_id() { return 0; }
};

// ---- the task state
// Normalises the task keys and makes sure the active task is issued.
void ensure_task_state(TaskHost& host);
// Marks the first held starter formation item protected, once per save.
void protect_initial_formation(Dict& state);
int64_t task_metric_value(TaskHost& host, std::string_view metric);
// Ignores an amount of 0 or less; otherwise counts it and refreshes the task shortcut.
void increment_task_metric(TaskHost& host, std::string_view metric, int64_t amount = 1);
// `funds` into funds_spent, `recruit_jade` into recruit_jade_spent.
void increment_task_spent_resource(TaskHost& host, std::string_view resource, int64_t amount);
// Adds to a candidate state's counter (a transactional action saves or drops it with the
// rest); a non-record becomes a fresh one.
void add_task_metric(Dict& state, std::string_view metric, int64_t amount = 1);

int64_t strongest_roster_small_level(TaskHost& host);
// 0 for the qi-refining ranks, 1..7 for the realms.
int64_t task_stage_index(TaskHost& host);
int64_t task_scaled_funds_amount(TaskHost& host);
bool tutorial_xuhai_repair_equipped(const Dict& state);
std::string task_stage_item_id(TaskHost& host, std::string_view kind, int64_t serial);
Dict resolve_task_for_progress(TaskHost& host, const Dict& row, int64_t serial);
void ensure_tutorial_task(TaskHost& host);
void ensure_cycle_task(TaskHost& host);
// Deep copies.
Dict current_tutorial_task(TaskHost& host);
Dict active_main_task(TaskHost& host);
// Reads the stored index only.
bool active_main_task_is_cycle(const Dict& state);
// (current, target); a tutorial task whose feature is not yet open counts 0.
std::pair<int64_t, int64_t> task_progress(TaskHost& host, const Dict& task, bool cycle = false);
bool task_complete(TaskHost& host, const Dict& task, bool cycle);

// The main-screen path of a guide key; empty for a key of no entry.
std::string task_guide_target_path(std::string_view guide);

// ---- restoring a state in place (every holder of the record sees the old content)
void restore_state_in_place(Dict& state, const Dict& copy);

}  // namespace veltmar::tasks
