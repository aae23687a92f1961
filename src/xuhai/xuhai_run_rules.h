#pragma once

// The expedition run record: its saved copy, the transactional start that spends an
// attempt, the settlement that brings the haul home once, clearing; the yearly attempts and
// route unlocks as the expedition reads them; the per-route exploration counts. Every call
// works on the live run record (xuhai_gear/xuhai_live_run.h) and the host's state.

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"
#include "xuhai/xuhai_run_host.h"

namespace veltmar::xuhai {

inline constexpr int ATTEMPTS_PER_YEAR = 2;
inline constexpr int ATTEMPT_CAP = 5;
inline constexpr const char* ROUTE_COUNT_KEY = "xuhai_route_explorations";
// The tasks' count of runs set out on.
inline constexpr const char* EXPLORATIONS_METRIC = "xuhai_explorations";
inline constexpr const char* STARTER_ROUTE = "qingming";
inline constexpr const char* NO_ATTEMPTS_TITLE = "秘境次数不足";
inline constexpr const char* NO_ATTEMPTS_TEXT =
    "当前秘境挑战次数已不足，请次年再来，\n每年恢复两次，最多累计五次";

// ---- the saved run
// The saved form of the run at this moment: the four head fields, then every save key the
// record holds, sharing its values (store a deep copy).
Dict active_run_snapshot(const Dict& run);
// Nothing after the settlement or without a route, node or time; else the open box written
// back, the pity into the state, the snapshot into `xuhai_saved_run`, then with `flush` a
// save (a background checkpoint when `background` and the host offers one). A failed save
// is the host's to report.
// The open box written back and the run into `state`'s saved run (its pity beside it), no
// file write; false, with nothing written, after settlement or without a route, node or time.
bool write_active_run(Dict& run, Dict& state);
void save_active_run(RunHost& host, Dict& run, bool flush = true, bool background = false);
void store_pity(Dict& state, const Dict& snapshot);
void restore_pity(RunHost& host, Dict& run);
bool commit_expedition_state(RunHost& host, Dict candidate, const Dict& collection);
// Spends the attempt and saves the new run off the frame: false when there is no attempt
// (nothing changed); else `done(host, saved)` follows once the save is written or not. A
// failed save puts attempts, relics, route counts and the saved run back and shows "存档失败"
// first.
using CommitDone = std::function<void(RunHost& host, bool committed)>;
bool commit_new_run_and_consume_attempt(RunHost& host, Dict& run, CommitDone done = {});
// ok false: the commit failed and nothing changed. ok and duplicate: settled already.
Dict settle_expedition(RunHost& host, Dict& run, bool success);
// The run ended as a failure (given up; `abandoning` for a saved run) with its commit
// written off the frame: the settled state is live at once and `done(host, saved)` follows,
// in a later frame on a host with a save worker; a failed write puts the state and the
// run's settlement mark back first. Settled already: done at once, nothing written.
void fail_expedition_in_background(RunHost& host, Dict& run, bool abandoning, CommitDone done);
void clear_saved_run(RunHost& host, bool flush = true);
// An active saved run with a route and time left (what the resume prompt offers).
bool has_saved_run(const Dict& state);

// ---- attempts and unlocks
// The controller's seeding: cap 5, attempts clamped, a missing grant year set to this year
// (a stored one is left as it stands, even ahead of the calendar).
Dict& ensure_attempt_state(Dict& state);
int64_t attempts_remaining(RunHost& host);
int highest_realm_index(RunHost& host);
int route_required_realm(const Dict& route);
bool route_unlocked(RunHost& host, const Dict& route);
std::string route_unlock_message(const Dict& route);
// Every catalogue route's id to its unlocked flag, in catalogue order.
Dict route_unlocks(RunHost& host);

// ---- exploration counts
int64_t exploration_count(const Dict& state, const std::string& route_id);
Dict counts_after_start(const Dict& state, const std::string& route_id);

}  // namespace veltmar::xuhai
