#pragma once

// What the voyage rules (moves, searches, rival turns, encounters, battle results, supports)
// ask of the game: the state, the seeded generator, the battle's enemy calibration, the
// tutorial's answers for the first run's protection, and the saves. The module's adapter
// answers it from the host; tests answer it with a small fake.

#include <cstdint>
#include <functional>
#include <string>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::xuhai {

class VoyageHost {
  public:
    virtual ~VoyageHost() = default;
    virtual Dict& state() = 0;
    virtual SeededRandom& rng() = 0;
    // The battle rules bring an expedition enemy to the catalogue and set its power; the
    // tutorial's current task id. Both default to the game's installed hooks (none: the
    // catalogue's power, no task).
    virtual void calibrate_enemy(Dict enemy);
    virtual std::string current_tutorial_task();
    // A task metric; 0 without the tasks.
    virtual int64_t task_metric(const std::string& /*metric*/) { return 0; }
    // Runs of a route recorded so far.
    virtual int64_t exploration_count(const std::string& /*route_id*/) { return 0; }
    // The run written into the state without a file write, then a synchronous save.
    virtual void write_active_run(Dict& /*run*/) {}
    virtual bool save_game() { return true; }
    // The save of a change already made in memory: `answered` gets a host to go on with
    // (this one; the game's is made afresh in the later frame its save worker answers in)
    // and whether the save was written, `put_back` run before it when not.
    using SaveAnswer = std::function<void(VoyageHost& host, bool saved)>;
    virtual void save_game_in_background(std::function<void()> put_back, SaveAnswer answered) {
        const bool saved = save_game();
        if (!saved && put_back) put_back();
        if (answered) answered(*this, saved);
    }
};

// The game's answers for every voyage host, set once when the game installs the feature.
struct VoyageHooks {
    std::function<void(Dict)> calibrate_enemy;
    std::function<std::string()> current_tutorial_task;
};
void set_voyage_hooks(VoyageHooks hooks);

}  // namespace veltmar::xuhai
