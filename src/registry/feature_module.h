#pragma once

// A feature module, rules side: one object per feature that declares what the feature
// brings to the host's start state, save, load, monthly advance and frame. This floor sits
// below every layer that registers a module (people and up); it knows the host only by name. No SDL
// here; the screens of a feature are declared on the game side (`shell/game_feature.h`).
//
// Every step is optional; the host runs the steps present in registry order (the order of
// `shell/feature_list.h`). What a module declares it must also supply: a state key it owns
// needs a start value or a load default, an advance step needs its function. Such faults
// are refused when the module is registered (`FeatureRegistry::add`).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "registry/advance_point.h"
#include "registry/loading_task.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::registry {

// A step of the monthly advance or the year turn, at one of the advance's named points.
struct AdvanceStep {
    AdvancePoint point = AdvancePoint::BEFORE_MONTH;
    std::function<void(Host&, MonthlyAdvance&)> run;
};

// A state key a load fills in when the save lacks it.
struct LoadDefault {
    std::string key;
    std::function<Value(Host&)> make;
};

struct FeatureModule {
    // The registry name; the game side of the same feature carries the same name.
    std::string name;

    // ---- its slice of the state
    // The state keys the feature owns; each needs a start value or a load default.
    std::vector<std::string> state_keys;
    // Adds the feature's keys to the default table every new game and load starts from.
    std::function<void(Dict& start_state)> start_state;
    // Founding a sect: after the new state is named, before the shell's own new-game keys.
    std::function<void(Host&)> new_game;

    // ---- saving
    // Before a payload is taken (a synchronous save, a commit or an autosave snapshot).
    std::function<void(Host&)> before_save;
    // Adds the feature's top-level payload keys (the state itself is saved by the host).
    std::function<void(Host&, Dict& payload)> save;

    // ---- loading, in the order a load runs them
    // The raw payload, before anything is read from it.
    std::function<void(Host&, Dict& payload)> migrate_payload;
    // The saved state, before it is laid over the start state.
    std::function<void(Host&, Dict& loaded_state)> migrate_state;
    // Reads the feature's top-level payload keys (after the rosters are read).
    std::function<void(Host&, const Dict& payload)> load;
    // Missing keys filled in, then the feature's normalisation of the loaded state.
    std::vector<LoadDefault> load_defaults;
    std::function<void(Host&)> ensure_loaded;
    // Per person of the roster after a load: every person, then only the living.
    std::function<void(Host&, Dict& person)> load_person;
    std::function<void(Host&, Dict& person)> load_living_person;
    // The load is complete (defaults applied, snapshot taken).
    std::function<void(Host&)> after_load;

    // A transactional commit adopted its candidate state (views re-read what they show).
    std::function<void(Host&)> after_commit;
    // The host is being taken down, before the last save is settled.
    std::function<void(Host&)> on_exit;

    // Derived caches emptied on load, new game and cache reset.
    std::function<void(Host&)> reset_caches;

    // ---- people leaving the seats
    // A person died or was expelled: drop what the feature keeps in memory for them.
    std::function<void(Host&, int64_t registry_no)> forget_person;
    // Those in-memory choices, taken before a roster change that a failed save rolls back,
    // and put back with it.
    std::function<Value(Host&)> snapshot_selections;
    std::function<void(Host&, const Value&)> restore_selections;

    // ---- the month
    // True while the feature holds world time (the advance does not run).
    std::function<bool(Host&)> holds_time;
    std::vector<AdvanceStep> advance;

    // ---- the frame and start-up
    // The feature's own clock. It does not run while a change waits for its save (see
    // `shell::frame_writers_wait`), so it may write the state and save.
    std::function<void(Host&, double delta)> frame_tick;
    // Appends the feature's tasks to the loading screen's list.
    std::function<void(Host&, std::vector<LoadingTask>&)> loading_tasks;
    // Once, when the host is made: make fields, offer services.
    std::function<void(Host&)> install;
};

// What is wrong with a module on its own (empty when nothing is): an empty name, a state
// key without a start value or load default, an advance step or load default without its
// function.
std::string check_feature_module(const FeatureModule& module);

// The host's ordered list of modules.
class FeatureRegistry {
  public:
    // Adds `module` at the end. Refused (and not added) with the reason when the module is
    // faulty, its name is taken, or it claims a state key another module owns.
    std::string add(const FeatureModule& module);

    const std::vector<const FeatureModule*>& modules() const { return modules_; }
    const FeatureModule* find(std::string_view name) const;
    // Every refusal so far, in order.
    const std::vector<std::string>& errors() const { return errors_; }

    // Registry order, for loops over every module.
    auto begin() const { return modules_.begin(); }
    auto end() const { return modules_.end(); }

  private:
    std::vector<const FeatureModule*> modules_;
    std::vector<std::string> errors_;
};

// ---- the host's walks over the registry
// The default table: the shell's keys, then each module's slice.
Dict modules_start_state(const FeatureRegistry& registry, const Dict& base);
void run_advance_point(const FeatureRegistry& registry, Host& host, AdvancePoint point,
                       MonthlyAdvance& advance);
bool modules_hold_time(const FeatureRegistry& registry, Host& host);
void run_load_defaults(const FeatureRegistry& registry, Host& host, Dict& state);
void forget_person(const FeatureRegistry& registry, Host& host, int64_t registry_no);
// By module name.
Value snapshot_selections(const FeatureRegistry& registry, Host& host);
void restore_selections(const FeatureRegistry& registry, Host& host, const Value& snapshot);

}  // namespace veltmar::registry
