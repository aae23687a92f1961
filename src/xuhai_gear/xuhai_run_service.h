#pragma once

// What the gear, loot and cargo screens ask of the expedition run (the run and map feature,
// src/xuhai, implements it and offers it with `host.features.provide<XuhaiRunService>`).
// The run record is the record of the expedition dialog: the run keys its Parts share
// (`route`, `formation_id`, `equipment`, the supports, `cargo_items`, `safe_items`, the loot
// keys, the shield and time values, `relic_effects`, `defeated_encounters`, ...). Nothing of
// src/xuhai_gear includes src/xuhai; the run reaches this folder through XuhaiGearService.
// Without the service the preparation page still works; entering says the route is not open.

#include <cstdint>
#include <string>

#include "core/value.h"
#include "shell/shell_services.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar {
class Control;
}

namespace veltmar::xuhai_gear {

// The route's map screen built ahead under the expedition dialog, hidden; the dialog's
// clearing of its pages keeps it.
inline constexpr const char* MAP_SCREEN_AHEAD = "MapScreenAhead";

struct XuhaiRunService : shell::OpenRun {
    virtual ~XuhaiRunService() = default;

    // The expedition attempts left (the state's `xuhai_attempts`, seeded and clamped 0..5).
    virtual int64_t attempts_remaining(shell::GameHost& game) = 0;
    // The highest realm ever reached admits the route; else the message of its realm.
    virtual bool route_unlocked(shell::GameHost& game, const std::string& route_id) = 0;
    virtual std::string route_unlock_message(const std::string& route_id) = 0;

    // The map selection, opened again with the formation (the preparation page's back).
    virtual void open_map_select(shell::GameHost& game, const std::string& formation_id) = 0;
    // Frees the expedition dialog and ends its dialog pause.
    virtual void close_and_end_pause(shell::GameHost& game) = 0;
    // The entry tests passed: the run checks again (safe box within its capacity, entry
    // value, route, attempts), sets up the run keys on the same record, writes the return
    // lists, commits the new run consuming an attempt and draws the map. A failed commit
    // leaves `item_detail_source` at "xuhai_prep" and the page as it was.
    virtual void start_map(shell::GameHost& game, Dict& run, const std::string& formation_id,
                           const Dict& route) = 0;

    // Writes the open box back and the run into the state's `xuhai_saved_run` (and the run's
    // `quality_pity` into the state's); with `flush` a save follows, a background checkpoint
    // when `background`. Nothing after settlement or without a route, node or time.
    virtual void save_active_run(shell::GameHost& game, Dict& run, bool flush, bool background) = 0;
    // The same into `state` (a candidate of a transactional move), no file write.
    virtual void write_active_run(Dict& /*run*/, Dict& /*state*/) {}
    // The preparation page of `route` shows on the dialog: its map may be built ahead.
    virtual void prepare_map(shell::GameHost& /*game*/, Control* /*dialog*/,
                             const Dict& /*route*/) {}
    // Shows the map again (leaving a loot box or the hold view).
    virtual void draw_map(shell::GameHost& game, Dict& run, bool background_checkpoint) = 0;
    // Whether a run is under way and its save at once are the shell's `OpenRun`.
    // The state holds a run left open that can be taken up again (active, with a route and
    // time left), the one the resume prompt offers.
    virtual bool has_saved_run(shell::GameHost& /*game*/) { return false; }
};

}  // namespace veltmar::xuhai_gear
