#pragma once

// What the expedition's run rules ask of the game: the gear host (state, generator,
// formations, the relic state commit), saving, the relic run bookkeeping, the task
// counters, notices and the calendar. The module's adapter answers it from the host; tests
// answer it with a small fake.

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"
#include "xuhai/xuhai_relic_progress.h"
#include "xuhai_gear/xuhai_gear_host.h"

namespace veltmar::xuhai {

class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual xuhai_gear::GearHost& gear() = 0;
    Dict& state() { return gear().state(); }

    // A synchronous save of the whole game; false when it failed (the host reports it).
    virtual bool save_game() = 0;
    // The save of a change already made in memory: `answered` gets a host to go on with
    // (this one; the game's is made afresh in the later frame its save worker answers in)
    // and whether the save was written, `put_back` run before it when not.
    using SaveAnswer = std::function<void(RunHost& host, bool saved)>;
    virtual void save_game_in_background(std::function<void()> put_back, SaveAnswer answered) {
        const bool saved = save_game();
        if (!saved && put_back) put_back();
        if (answered) answered(*this, saved);
    }
    // The reason of the last failed save or commit ("" after a success).
    virtual std::string save_failure_reason() { return ""; }
    // A background save of a snapshot; a host without one saves at once.
    virtual bool offers_checkpoint() { return false; }
    virtual void request_gameplay_checkpoint() { save_game(); }
    // The relic collection into the candidate, then the candidate written and adopted; a
    // host without it is committed by hand (the live state swapped, saved, put back).
    virtual bool offers_relic_commit() { return true; }
    virtual bool commit_relic_expedition(const Dict& candidate, const Dict& collection) = 0;
    // The same commit written off the frame: the candidate is live at once and `answered`
    // follows; a failed write makes the state it replaced live again and runs `put_back`
    // first. This host commits here and answers at once.
    virtual void commit_relic_expedition_in_background(const Dict& candidate,
                                                       const Dict& collection,
                                                       std::function<void()> put_back,
                                                       SaveAnswer answered) {
        const bool saved = commit_relic_expedition(candidate, collection);
        if (!saved && put_back) put_back();
        if (answered) answered(*this, saved);
    }
    // The relic feature's run bookkeeping; null while that feature is absent.
    virtual RelicRunProgress* relic_progress() { return nullptr; }

    // The realm (0..7) of the most advanced living person of the roster.
    virtual int strongest_living_realm() { return 0; }
    virtual void increment_task_metric(const std::string& /*metric*/, int64_t /*amount*/) {}
    virtual void refresh_task_shortcut() {}
    // The expedition's one-button notice ("知道了"), titled.
    virtual void show_notice(const std::string& /*message*/, const std::string& /*title*/) {}
    // Clears the player's own time pause: the calendar runs on during a voyage.
    virtual void resume_world_time_for_activity() {}
};

}  // namespace veltmar::xuhai
