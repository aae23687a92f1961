/*
 * Starts, saves and settles expedition runs, and keeps the yearly attempts, route unlocks and
 * per-route counts in the game state. A start spends an attempt and writes the run's snapshot into
 * the state. Later saves refresh that snapshot, and settlement builds a changed copy of the state
 * and erases the snapshot from it before the copy is committed. Dict values are shared handles, so
 * code that needs an independent copy takes a deep duplicate. Background saves may answer in a
 * later frame, so their callbacks hold handles and values instead of references to locals.
 */
#include "xuhai/xuhai_run_rules.h"

#include <algorithm>
#include <cstdio>

#include "shell/game_state_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai {

using xuhai_gear::LiveRun;

namespace {

// Indexed by realm 0..7; route_unlock_message clamps to that range before it looks a name up.
constexpr const char* REALM_NAMES[] = {"炼气", "筑基", "结丹", "元婴",
                                       "化神", "炼虚", "合体", "大乘"};
constexpr const char* SAVE_FAILED_TITLE = "存档失败";
constexpr const char* SAVE_FAILED_TEXT = "远征未开始，本次未消耗次数。";
constexpr const char* SAVE_FAILED_FALLBACK = "请保留游戏数据，并将此提示反馈给开发者。";

// Without the relic feature a run is numbered as an unsupported collection numbers it.
RelicRunProgress::Begun begin_relic_run(RunHost& host, const Dict& collection,
                                        const std::string& route_id, const Dict& effects) {
    if (RelicRunProgress* relics = host.relic_progress())
        return relics->begin_run(collection, route_id, effects);
    // The collection goes back unchanged and the run gets sequence 0, so the caller can copy the
    // same fields in both cases.
    RelicRunProgress::Begun b;
    b.collection = collection;
    b.run = Dict{{"run_sequence", 0},
                 {"route_id", route_id},
                 {"relic_progress_version", 0},
                 {"relic_effects", Dict()},
                 {"relic_attempt_consumed", true}};
    return b;
}

}  // namespace

// ---------------------------------------------------------------- the saved run

Dict active_run_snapshot(const Dict& run) {
    // LiveRun wants a mutable Dict; the cast is there to read the two ids, and the run is not
    // written here.
    LiveRun live(const_cast<Dict&>(run));
    Dict out = Dict::with_room(4 + xuhai_gear::RUN_SAVE_META_KEYS.size());
    out.set("active", true);
    out.set("version", xuhai_gear::RUN_SAVE_VERSION);
    out.set("route_id", live.route_id());
    out.set("formation_id", live.formation_id());
    // A key the run lacks is left out of the snapshot, not stored as null, so later has() checks
    // on the snapshot stay meaningful.
    for (std::string_view key : xuhai_gear::RUN_SAVE_META_KEYS)
        if (const Value* v = run.find(key)) out.set(key, *v);
    return out;
}

// Copies the pity record out of a run snapshot into the lasting state, so that it outlives the
// run. A snapshot without one leaves the state's record as it was; the deep copy keeps the two
// from sharing data.
void store_pity(Dict& state, const Dict& snapshot) {
    if (const Value* pity = snapshot.find("quality_pity"))
        state.set("quality_pity", pity->duplicate(true));
}

void restore_pity(RunHost& host, Dict& run) {
    Value stored = host.state().get("quality_pity", Value(Dict()));
    run.set("quality_pity", xuhai_gear::pity::normalize(stored, host.gear().rng()));
}

// Updates the state in memory and saves nothing itself. A run that is not saveable returns false
// with the state untouched. The loot box is synced before the snapshot is taken, so the snapshot
// sees the synced run.
bool write_active_run(Dict& run, Dict& state) {
    if (!LiveRun(run).saveable()) return false;
    xuhai_gear::sync_active_loot_box(run);
    Dict snapshot = active_run_snapshot(run);
    store_pity(state, snapshot);
    state.set(xuhai_gear::SAVED_RUN_KEY, snapshot.duplicate(true));
    return true;
}

// The snapshot is written into the state even when flush is false, because write_active_run is
// evaluated first; flush decides just whether a save follows. A background request falls back to a
// direct save when the host offers no checkpoint.
void save_active_run(RunHost& host, Dict& run, bool flush, bool background) {
    if (!write_active_run(run, host.state()) || !flush) return;
    if (background && host.offers_checkpoint())
        host.request_gameplay_checkpoint();
    else
        host.save_game();
}

// Makes the candidate the live state, or leaves the old one live and returns false. Without a
// relic commit the collection has to be put into the candidate here, and the old state's handle is
// kept so that a failed save can swap it back.
bool commit_expedition_state(RunHost& host, Dict candidate, const Dict& collection) {
    if (host.offers_relic_commit()) return host.commit_relic_expedition(candidate, collection);
    Dict remembered = host.state();
    candidate.set("relic_collection", collection);
    host.gear().set_state(candidate);
    if (!host.save_game()) {
        host.gear().set_state(remembered);
        return false;
    }
    return true;
}

// Returns false, without calling done, when no attempt is left. True means the start was handed to
// the save, not that it was written; that result reaches done. The live state is changed before
// the save, so everything touched is remembered first.
bool commit_new_run_and_consume_attempt(RunHost& host, Dict& run, CommitDone done) {
    Dict& state = ensure_attempt_state(host.state());
    if (state.get_int("xuhai_attempts") <= 0) {
        host.show_notice(NO_ATTEMPTS_TEXT, NO_ATTEMPTS_TITLE);
        return false;
    }
    xuhai_gear::sync_active_loot_box(run);
    // What a failed save puts back.
    const bool had_saved = state.has(xuhai_gear::SAVED_RUN_KEY);
    // Deep copies, since the live state is edited below and a shared handle would change along
    // with it.
    const Dict saved_before = state.get_dict(xuhai_gear::SAVED_RUN_KEY).duplicate(true);
    const Dict collection_before = state.get_dict("relic_collection").duplicate(true);
    const bool had_counts = state.has(ROUTE_COUNT_KEY);
    const Value counts_before = state.get(ROUTE_COUNT_KEY).duplicate(true);
    const bool had_index = run.has("route_exploration_index");
    const Value index_before = run.get("route_exploration_index");
    const int64_t attempts_before = state.get_int("xuhai_attempts");
    const bool had_metrics = state.get("task_metrics").is_dict();
    const Value explorations_before = state.get_dict("task_metrics").get(EXPLORATIONS_METRIC);

    std::string route_id = LiveRun(run).route_id();
    // Worked out before the new collection goes in: for a state without per-route counts, the
    // starter route's count is derived from the old collection's next_run_sequence.
    Dict counts = counts_after_start(state, route_id);
    RelicRunProgress::Begun begun =
        begin_relic_run(host, state.get_dict("relic_collection").duplicate(true), route_id,
                        run.get_dict("relic_effects"));
    state.set("relic_collection", begun.collection);
    state.set(ROUTE_COUNT_KEY, counts);
    run.set("route_exploration_index", counts.get_int(route_id));
    for (const char* key :
         {"run_sequence", "relic_progress_version", "relic_effects", "relic_attempt_consumed"})
        if (const Value* v = begun.run.find(key)) run.set(key, *v);
    // The check at the top guarantees at least 1 here, so the result cannot drop below 0.
    state.set("xuhai_attempts", attempts_before - 1);
    // Taken after the run has received its index and relic fields, so those among the saved keys
    // reach the snapshot.
    state.set(xuhai_gear::SAVED_RUN_KEY, active_run_snapshot(run).duplicate(true));
    // Counted with the start it belongs to, in the state the save writes.
    host.increment_task_metric(EXPLORATIONS_METRIC, 1);
    // The handles: the answer may come in a later frame, past this host.
    Dict live = state;
    Dict run_record = run;
    // Undoes the start key by key. A key that was absent before is erased, not set to a default:
    // if there was no task_metrics Dict the whole entry goes, and if it merely lacked the
    // explorations count, that one key goes.
    auto put_back = [=]() mutable {
        live.set("xuhai_attempts", attempts_before);
        if (!had_metrics)
            live.erase("task_metrics");
        else if (explorations_before.is_null())
            live.get_dict("task_metrics").erase(EXPLORATIONS_METRIC);
        else
            live.get_dict("task_metrics").set(EXPLORATIONS_METRIC, explorations_before);
        live.set("relic_collection", collection_before);
        if (had_counts)
            live.set(ROUTE_COUNT_KEY, counts_before);
        else
            live.erase(ROUTE_COUNT_KEY);
        if (had_index)
            run_record.set("route_exploration_index", index_before);
        else
            run_record.erase("route_exploration_index");
        run_record.set("relic_attempt_consumed", false);
        if (had_saved)
            live.set(xuhai_gear::SAVED_RUN_KEY, saved_before);
        else
            live.erase(xuhai_gear::SAVED_RUN_KEY);
        // With no earlier active run, the active equipment and supports entries are cleared and
        // the run's item details point back at preparation. If an earlier run was active, these
        // entries are left alone.
        if (!saved_before.get_bool("active")) {
            live.erase("xuhai_active_equipment");
            live.erase("xuhai_active_supports");
            run_record.set("item_detail_source", xuhai_gear::SOURCE_PREP);
        }
    };
    // On failure the notice is shown before done runs, on the host passed in with the answer,
    // because the one that started the save may be gone by then.
    host.save_game_in_background(put_back, [done](RunHost& h, bool saved) {
        if (!saved) {
            std::string reason = h.save_failure_reason();
            if (reason.empty()) reason = SAVE_FAILED_FALLBACK;
            h.show_notice(std::string(SAVE_FAILED_TEXT) + "\n" + reason, SAVE_FAILED_TITLE);
        }
        if (done) done(h, saved);
    });
    return true;
}

namespace {

// `abandoning`: the player gave the saved run up. That always ends it, even when the relic
// rules already count its sequence as settled; the duplicate only keeps the relic
// bookkeeping from moving twice.
// `commit` writes and adopts the settled state (false: nothing changed).
using SettleCommit = std::function<bool(Dict candidate, const Dict& collection)>;

// Works on a deep copy of the state, so the live state stays untouched until commit adopts the
// copy. The run itself is marked settled after commit returns true; a false commit gives ok false
// and leaves it unmarked, so settlement can be tried again.
Dict settle(RunHost& host, Dict& run, bool success, bool abandoning, const SettleCommit& commit) {
    if (LiveRun(run).settled() && !abandoning) return Dict{{"ok", true}, {"duplicate", true}};
    xuhai_gear::sync_active_loot_box(run);
    Dict candidate = host.state().duplicate(true);
    Dict snapshot = active_run_snapshot(run);
    // Must come before the saved run is erased from the candidate, since the snapshot may carry
    // newer pity than the state.
    store_pity(candidate, snapshot);
    RelicRunProgress* relics = host.relic_progress();
    Dict collection = candidate.get_dict("relic_collection");
    bool duplicate = false;
    if (relics) {
        RelicRunProgress::Prepared prepared =
            relics->prepare_settlement(collection, snapshot, success);
        collection = prepared.collection;
        duplicate = prepared.duplicate;
        if (duplicate && !abandoning) {
            run.set("relic_settlement_complete", true);
            return Dict{{"ok", true}, {"duplicate", true}};
        }
    }
    // Runs for failures too, with success passed on, and before the failure branch drops the
    // carried gear from the inventory.
    xuhai_gear::ExtractionStore stored = xuhai_gear::store_extracted_items(candidate, run, success);
    bool intro = false;
    // Looks through the returned items for a relic the first time one comes home. The intro_seen
    // flag is set on the collection being committed, so it is saved in the same write as the
    // settlement.
    if (success && relics && relics->supported(collection) && !collection.get_bool("intro_seen")) {
        for (const char* key : {"xuhai_return_cargo_items", "xuhai_return_safe_items"})
            for (const Value& v : candidate.get_array(key)) {
                Dict item = v.as_dict();
                std::string id = item.get_string("definition_id", item.get_string("id"));
                if (relics->is_relic(id)) intro = true;
            }
        if (intro) collection.set("intro_seen", true);
    }
    if (success) {
        candidate.set("xuhai_equipment_loadout", run.get_dict("equipment").duplicate(true));
        candidate.set("xuhai_equipment_lost", false);
        Dict metrics = candidate.get_dict("task_metrics");
        // A negative stored count is treated as 0 before adding: -2 becomes 1, and 4 becomes 5.
        metrics.set("xuhai_extractions",
                    std::max<int64_t>(0, metrics.get_int("xuhai_extractions")) + 1);
        candidate.set("task_metrics", metrics);
    } else {
        xuhai_gear::drop_active_equipment_from_inventory(candidate, run.get_dict("equipment"));
        xuhai_gear::drop_active_supports_from_inventory(candidate);
        candidate.set("xuhai_equipment_loadout", Dict());
        candidate.set("xuhai_equipment_lost", true);
    }
    candidate.erase("xuhai_active_equipment");
    candidate.erase("xuhai_active_supports");
    candidate.erase(xuhai_gear::SAVED_RUN_KEY);
    if (!commit(candidate, collection)) return Dict{{"ok", false}};
    // A background commit may still be unanswered at this point, which is why its put_back has to
    // restore this mark.
    run.set("relic_settlement_complete", true);
    host.refresh_task_shortcut();
    return Dict{{"ok", true},
                {"duplicate", duplicate},
                {"collection", collection},
                {"storage", Dict{{"stored_cargo", stored.stored_cargo},
                                 {"stored_safe", stored.stored_safe},
                                 {"stored", stored.stored_cargo + stored.stored_safe}}},
                {"intro", intro}};
}

Dict settle(RunHost& host, Dict& run, bool success, bool abandoning) {
    return settle(host, run, success, abandoning, [&host](Dict candidate, const Dict& collection) {
        return commit_expedition_state(host, std::move(candidate), collection);
    });
}

}  // namespace

Dict settle_expedition(RunHost& host, Dict& run, bool success) {
    return settle(host, run, success, false);
}

// Settles the run as failed and reports through done once: immediately for a duplicate, after
// settle when the host answers inside the commit, or from the later callback otherwise.
void fail_expedition_in_background(RunHost& host, Dict& run, bool abandoning, CommitDone done) {
    // An answer given inside the commit (a host that writes at once) waits for the
    // settlement's own steps after it.
    struct Answer {
        bool inside = true, given = false, saved = false;
    };
    // Shared with the callback, because a late answer arrives after this function has returned.
    auto answer = std::make_shared<Answer>();
    bool committing = false;
    Dict record = run;  // the run's handle: the answer may come in a later frame
    const bool was_marked = run.has("relic_settlement_complete");
    const Value mark_before = run.get("relic_settlement_complete");
    // The reference captures are sound because settle calls this lambda before returning; the
    // callbacks handed to the host capture by value instead.
    auto commit = [&](Dict candidate, const Dict& collection) {
        committing = true;
        if (!host.offers_relic_commit()) {
            answer->given = true;
            answer->saved = commit_expedition_state(host, std::move(candidate), collection);
            return answer->saved;
        }
        host.commit_relic_expedition_in_background(
            candidate, collection,
            [record, was_marked, mark_before]() mutable {
                if (was_marked)
                    record.set("relic_settlement_complete", mark_before);
                else
                    record.erase("relic_settlement_complete");
            },
            [answer, done](RunHost& h, bool saved) {
                if (answer->inside) {
                    answer->given = true;
                    answer->saved = saved;
                } else if (done) {
                    done(h, saved);
                }
            });
        // Unanswered counts as success for now, so settle goes on to mark the run. An immediate
        // failure returns false and settle stops with ok false; an immediate success returns true.
        return !answer->given || answer->saved;
    };
    const Dict result = settle(host, run, false, abandoning, commit);
    answer->inside = false;
    // The commit was never reached, so settle found the run already settled and there is no write
    // to wait for.
    if (!committing) {
        if (done) done(host, result.get_bool("ok"));
    } else if (answer->given && done) {
        done(host, answer->saved);
    }
}

// The pity record is lifted out of the snapshot first, since erasing the snapshot would lose it.
void clear_saved_run(RunHost& host, bool flush) {
    Dict& state = host.state();
    store_pity(state, state.get_dict(xuhai_gear::SAVED_RUN_KEY));
    state.erase(xuhai_gear::SAVED_RUN_KEY);
    if (flush) host.save_game();
}

// A remaining time of 0 still counts as a saved run; a missing time, a negative one or an empty
// route id does not.
bool has_saved_run(const Dict& state) {
    Dict saved = state.get_dict(xuhai_gear::SAVED_RUN_KEY);
    return saved.get_bool("active") && !saved.get_string("route_id").empty() &&
           saved.has("time_remaining") && saved.get_int("time_remaining") >= 0;
}

// ---------------------------------------------------------------- attempts and unlocks

Dict& ensure_attempt_state(Dict& state) {
    // Normalises the attempt fields in place and returns the same state. A missing count starts at
    // ATTEMPTS_PER_YEAR, and any count is held within 0..ATTEMPT_CAP. The grant year is set just
    // when absent, so an existing one is never moved forward here.
    state.set("xuhai_attempt_cap", ATTEMPT_CAP);
    state.set(
        "xuhai_attempts",
        std::clamp<int64_t>(state.get_int("xuhai_attempts", ATTEMPTS_PER_YEAR), 0, ATTEMPT_CAP));
    if (!state.has("xuhai_last_attempt_grant_year"))
        state.set("xuhai_last_attempt_grant_year", state.get_int("year", 0));
    return state;
}

// Reading the count also writes the normalised attempt fields into the live state.
int64_t attempts_remaining(RunHost& host) {
    return ensure_attempt_state(host.state()).get_int("xuhai_attempts");
}

int highest_realm_index(RunHost& host) {
    return std::clamp(
        shell::xuhai_highest_realm_reached(host.state(), host.strongest_living_realm()), 0, 7);
}

// The route definitions take precedence over the route's own unlock_realm, which serves ids they
// don't contain. A route without an id is treated as the starter route.
int route_required_realm(const Dict& route) {
    std::string id = route.get_string("id", STARTER_ROUTE);
    for (const RouteDefinition& s : route_definitions())
        if (s.id == id) return s.unlock_realm;
    return static_cast<int>(route.get_int("unlock_realm", 0));
}

bool route_unlocked(RunHost& host, const Dict& route) {
    return highest_realm_index(host) >= route_required_realm(route);
}

std::string route_unlock_message(const Dict& route) {
    char buf[160];
    // A required realm of 2, for example, names 结丹.
    std::snprintf(buf, sizeof buf, "宗门弟子达到过%s，才可解锁该地图",
                  REALM_NAMES[std::clamp(route_required_realm(route), 0, 7)]);
    return buf;
}

Dict route_unlocks(RunHost& host) {
    Dict out;
    for (const Value& v : route_options()) {
        Dict route = v.as_dict();
        out.set(route.get_string("id"), route_unlocked(host, route));
    }
    return out;
}

// ---------------------------------------------------------------- exploration counts

int64_t exploration_count(const Dict& state, const std::string& route_id) {
    if (const Value* stored = state.find(ROUTE_COUNT_KEY); stored && stored->is_dict())
        return std::max<int64_t>(0, stored->as_dict().get_int(route_id));
    // An older save without per-route counts: every earlier run was on the starter route.
    if (route_id != STARTER_ROUTE) return 0;
    // Takes the larger of two old records. With 3 explorations counted and next_run_sequence at 6,
    // the sequence gives 5 and the result is 5; with neither present it is 0.
    int64_t explorations = state.get_dict("task_metrics").get_int("xuhai_explorations");
    int64_t sequence = state.get_dict("relic_collection").get_int("next_run_sequence", 1) - 1;
    return std::max<int64_t>({0, explorations, sequence});
}

// Returns a new Dict and leaves the state alone. Without stored counts the starter route's derived
// count is written in as well, because once the Dict exists the old records are no longer
// consulted. With 5 derived runs, starting another route gives starter 5 and that route 1;
// starting the starter route gives 6.
Dict counts_after_start(const Dict& state, const std::string& route_id) {
    Dict counts;
    if (const Value* stored = state.find(ROUTE_COUNT_KEY); stored && stored->is_dict())
        counts = stored->as_dict().duplicate(true);
    else
        counts.set(STARTER_ROUTE, exploration_count(state, STARTER_ROUTE));
    counts.set(route_id, exploration_count(state, route_id) + 1);
    return counts;
}

}  // namespace veltmar::xuhai
