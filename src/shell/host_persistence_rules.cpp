#include "shell/host_persistence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "people/person_rules.h"
#include "platform/clock.h"
#include "platform/process_memory.h"
#include "platform/worker_thread.h"
#include "sect/lifespan_death_rules.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

namespace veltmar::shell {

class AutosaveWorker : public platform::WorkerThread<AutosaveResult> {};

HostPersistence::HostPersistence() = default;
HostPersistence::~HostPersistence() = default;

namespace {

int64_t unix_now() {
    return platform::unix_time();
}

void show_tip(Host& host, const std::string& text) {
    show_small_tip(host, text, SAVE_TIP_COLOUR);
}

template <class Step, class... Args>
void run_module_step(Host& host, Step registry::FeatureModule::*step, Args&&... args) {
    for (const registry::FeatureModule* m : host.modules)
        if (m->*step) (m->*step)(host, std::forward<Args>(args)...);
}

Array roster_of(Host& host) {
    return default_roster(host);
}

Array copy_person_list(const Value& v, bool deep) {
    Array out;
    Array list = v.as_array();
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(deep ? e.duplicate(true) : e);
    return out;
}

Dict copy_person_table(const Dict& table, bool deep, bool lists) {
    Dict out;
    for (const auto& [k, v] : table) {
        if (lists && v.is_array())
            out.set(k, Value(copy_person_list(v, deep)));
        else
            out.set(k, deep ? v.duplicate(true) : v);
    }
    return out;
}

Dict build_payload(Host& host, bool deep, const Dict* state_override) {
    Dict p;
    p.set("version", SAVE_FORMAT_VERSION);
    p.set("saved_at_unix", unix_now());
    if (state_override)
        p.set("state", Value(state_override->duplicate(true)));
    else
        p.set("state", Value(deep ? host.roster.state.duplicate(true) : host.roster.state));
    auto person = [deep](const Dict& d) { return Value(deep ? d.duplicate(true) : d); };
    p.set("leader", person(host.roster.leader));
    p.set("members", Value(copy_person_list(Value(host.roster.members), deep)));
    p.set("department_members",
          Value(copy_person_table(host.roster.department_members, deep, true)));
    p.set("department_leaders",
          Value(copy_person_table(host.roster.department_leaders, deep, false)));
    p.set("external_hall_unlocked", host.roster.external_hall_unlocked);
    p.set("external_hall_member", person(host.roster.external_hall_member));
    p.set("external_hall_prompt_shown", host.roster.external_hall_prompt_shown);
    p.set("inner_hall_unlocked", host.roster.inner_hall_unlocked);
    p.set("inner_hall_member", person(host.roster.inner_hall_member));
    p.set("inner_hall_prompt_shown", host.roster.inner_hall_prompt_shown);
    p.set("leader_guards", Value(copy_person_list(Value(host.roster.leader_guards), deep)));
    p.set("month_timer", host.month_timer);
    p.set("user_time_paused", host.user_time_paused);
    p.set("pending_yearly_stipend_shortfall",
          Value(host.pending_yearly_stipend_shortfall.duplicate(deep)));
    p.set("rng_state", static_cast<int64_t>(host.rng.state()));
    run_module_step(host, &registry::FeatureModule::save, p);
    return p;
}

constexpr int64_t BACKGROUND_SAVE_STEP_USEC = 2000;

// The waiting changes settled by their save's outcome: failed ones put back, newest first
// (each put back onto the state its own change left); the answers wait for the next poll, so
// no caller's continuation runs inside a save. True when anything was put back.
// A written save answers only the changes its copy held; those made after it was taken wait
// for the next write. A failed one puts back all of them, the later ones first.
bool settle_background_saves(HostPersistence& ps, bool saved) {
    ps.before_save_ran = false;
    std::vector<BackgroundSave> saves = std::move(ps.background_saves);
    ps.background_saves.clear();
    if (saved && ps.background_saves_copied < saves.size()) {
        const auto later = saves.begin() + static_cast<std::ptrdiff_t>(ps.background_saves_copied);
        ps.background_saves.assign(std::make_move_iterator(later),
                                   std::make_move_iterator(saves.end()));
        saves.erase(later, saves.end());
    }
    ps.background_save_started = false;
    ps.background_saves_copied = 0;
    ps.background_save_queued = false;
    bool put_back = false;
    if (!saved)
        for (auto it = saves.rbegin(); it != saves.rend(); ++it)
            if (it->put_back) {
                it->put_back();
                put_back = true;
            }
    for (BackgroundSave& b : saves)
        if (b.answered) ps.background_answers.emplace_back(std::move(b.answered), saved);
    return put_back;
}

void give_background_answers(HostPersistence& ps) {
    auto answers = std::move(ps.background_answers);
    ps.background_answers.clear();
    for (auto& [answer, saved] : answers) answer(saved);
}

// Their save being started: one that falls back to writing at once (no store, no thread)
// settles them by its own outcome, not a save inside it.
SaveProgress start_background_save(Host& host) {
    auto& ps = host.persistence;
    ps.background_save_started = true;
    ps.background_saves_copied = ps.background_saves.size();
    ps.background_save_starting = true;
    const SaveProgress progress = start_tracked_save(host);
    ps.background_save_starting = false;
    return progress;
}

// A synchronous path is about to touch the store: the changes waiting are written (or put
// back) first, so the next payload is built on what that save decided. True when a failed
// save put changes back.
bool finish_background_saves(Host& host) {
    auto& ps = host.persistence;
    bool put_back = false;
    while (!ps.background_saves.empty() && !ps.background_save_starting && !put_back) {
        SaveProgress progress = ps.background_save_started ? tracked_save_progress(host, true)
                                                           : start_background_save(host);
        if (progress == SaveProgress::WRITING) progress = tracked_save_progress(host, true);
        put_back = settle_background_saves(ps, progress == SaveProgress::SAVED);
    }
    return put_back;
}

// Every synchronous path settles the autosave before it touches the save store.
void settle_autosave(Host& host) {
    auto& ps = host.persistence;
    ps.gameplay_checkpoint_pending = false;
    ps.gameplay_checkpoint_steps_due = false;
    ps.autosave_fingerprint.reset();
    finish_gameplay_autosave(host, true);
}

}  // namespace

Array default_roster(const Host& host) {
    return sect::get_roster(host.roster);
}

Dict game_save_payload(Host& host, bool deep_copy) {
    return build_payload(host, deep_copy, nullptr);
}

const std::string& save_failure_reason(const Host& host) {
    return host.persistence.last_save_failure_reason;
}

Dict dictionary_from_save(const Value& value) {
    return value.is_dict() ? value.as_dict().duplicate(true) : Dict();
}

bool save_game(Host& host) {
    auto& ps = host.persistence;
    finish_background_saves(host);
    settle_autosave(host);
    ps.last_save_failure_reason.clear();
    if (host.roster.leader.empty()) {
        ps.last_save_failure_reason = S09_REASON;
        return false;
    }
    run_module_step(host, &registry::FeatureModule::before_save);
    Dict payload = game_save_payload(host, false);
    const bool written =
        ps.protected_save && ps.protected_save->write_save(host.save_path, payload);
    if (!written) {
        const std::string error = ps.protected_save ? ps.protected_save->error : std::string();
        ps.last_save_failure_reason = error.empty() ? std::string(S11_REASON) : error;
        if (!ps.save_warning_shown) {
            ps.save_warning_shown = true;
            show_tip(host, error.empty() ? std::string(S11_TIP) : error);
        }
        return false;
    }
    ps.save_warning_shown = false;
    host.has_loaded_save = true;
    ps.gameplay_save_snapshot_hash = gameplay_payload_hash(payload);
    ps.autosave_dirty_elapsed = -1.0;
    return true;
}

bool commit_state(Host& host, Dict candidate_state) {
    auto& ps = host.persistence;
    // The candidate was built on the live state, changes still waiting for their save
    // included: once those are put back it holds them still, and is not written.
    if (finish_background_saves(host)) {
        const std::string reason = ps.last_save_failure_reason;
        settle_autosave(host);
        ps.last_save_failure_reason = reason.empty() ? std::string(S13_REASON) : reason;
        return false;
    }
    settle_autosave(host);
    ps.last_save_failure_reason.clear();
    if (host.roster.leader.empty()) {
        ps.last_save_failure_reason = S12_REASON;
        return false;
    }
    Dict payload = build_payload(host, true, &candidate_state);
    const bool written =
        ps.protected_save && ps.protected_save->write_save(host.save_path, payload);
    if (!written) {
        const std::string error = ps.protected_save ? ps.protected_save->error : std::string();
        ps.last_save_failure_reason = error.empty() ? std::string(S13_REASON) : error;
        return false;
    }
    host.roster.state = candidate_state;
    run_module_step(host, &registry::FeatureModule::after_commit);
    host.has_loaded_save = true;
    ps.save_warning_shown = false;
    ps.gameplay_save_snapshot_hash = gameplay_payload_hash(payload);
    ps.autosave_dirty_elapsed = -1.0;
    return true;
}

bool load_game(Host& host) {
    auto& ps = host.persistence;
    // What waited for a save belongs to the game being replaced.
    if (ps.background_save_started) tracked_save_progress(host, true);
    ps.background_saves.clear();
    ps.background_answers.clear();
    ps.background_save_started = false;
    ps.background_saves_copied = 0;
    ps.before_save_ran = false;
    settle_autosave(host);
    if (!ps.protected_save) return false;
    Dict payload = ps.protected_save->read_save(host.save_path);
    if (payload.empty()) return false;

    reset_progress_calculation_caches(host);
    run_module_step(host, &registry::FeatureModule::migrate_payload, payload);
    Dict loaded_state = payload.get_dict("state");
    run_module_step(host, &registry::FeatureModule::migrate_state, loaded_state);
    const bool had_xuhai_attempts = loaded_state.has("xuhai_attempts");

    Dict state = fresh_host_state(host);
    for (const auto& [k, v] : loaded_state) state.set(k, v);
    host.roster.state = state;
    if (!had_xuhai_attempts) {
        const bool run_active = state.get_dict("xuhai_saved_run").get_bool("active", false);
        state.set("xuhai_attempts", run_active ? 1 : XUHAI_ATTEMPTS_PER_YEAR);
        state.set("xuhai_attempt_cap", XUHAI_ATTEMPT_CAP);
        state.set("xuhai_last_attempt_grant_year", state.get_int("year", 0));
    }

    sect::load_roster_containers(host.roster, payload);

    double timer = payload.get_float("month_timer", 0.0);
    if (!std::isfinite(timer)) timer = 0.0;
    host.month_timer = std::clamp(timer, 0.0, GAME_SECONDS_PER_MONTH);
    host.pending_yearly_stipend_shortfall =
        dictionary_from_save(payload.get("pending_yearly_stipend_shortfall"));
    host.user_time_paused = payload.get_bool("user_time_paused", false);
    host.is_time_paused = host.user_time_paused;
    if (const Value* rng = payload.find("rng_state"); rng && rng->is_int())
        host.rng.set_state(static_cast<uint64_t>(rng->as_int()));

    run_module_step(host, &registry::FeatureModule::load, static_cast<const Dict&>(payload));

    ensure_loaded_save_defaults(host);
    ps.gameplay_save_snapshot_hash = capture_gameplay_save_hash(host);

    run_module_step(host, &registry::FeatureModule::after_load);
    return true;
}

void ensure_loaded_save_defaults(Host& host) {
    Dict& state = host.roster.state;
    registry::run_load_defaults(host.modules, host, state);

    for (const auto& entry : roster_of(host)) {
        if (!entry.is_dict()) continue;
        Dict person = entry.as_dict();
        run_module_step(host, &registry::FeatureModule::load_person, person);
        // The dead keep their last stats and leave every functional roster.
        if (people::is_person_deceased(person)) {
            sect::restore_deceased_frozen_stats(person);
            sect::remove_person_from_functional_rosters(host.sect_host, person);
            continue;
        }
        run_module_step(host, &registry::FeatureModule::load_living_person, person);
    }
}

namespace {

// What was worked out from the state before it changed under it.
void reset_calculation_caches(Host& host) {
    ++host.progress_epoch;
    run_module_step(host, &registry::FeatureModule::reset_caches);
}

}  // namespace

void reset_progress_calculation_caches(Host& host) {
    reset_calculation_caches(host);
    host.immortal_blessing_ad_pending = false;
    ++host.immortal_blessing_ad_serial;
}

void begin_roster_calculation(Host& host) {
    sect::begin_roster_calculation(host.roster);
}

void end_roster_calculation(Host& host) {
    sect::end_roster_calculation(host.roster);
}

// ---- Autosave -------------------------------------------------------------------------

bool autosave_worker_running(const Host& host) {
    return host.persistence.autosave_worker != nullptr;
}

int64_t gameplay_payload_hash(const Dict& payload) {
    return GameplayFingerprint::complete(payload);
}

int64_t capture_gameplay_save_hash(Host& host) {
    return gameplay_payload_hash(game_save_payload(host, false));
}

AutosaveResult write_gameplay_snapshot(AuthenticatedSave& store, const std::string& path,
                                       const Dict& payload) {
    AutosaveResult result;
    result.fingerprint = gameplay_payload_hash(payload);
    result.saved = store.write_save(path, payload);
    return result;
}

void start_gameplay_autosave(Host& host) {
    auto& ps = host.persistence;
    ps.autosave_fingerprint.reset();
    if (ps.autosave_worker) return;
    ps.gameplay_checkpoint_steps_due = false;  // this save runs them
    if (host.roster.leader.empty() || !ps.protected_save ||
        !ps.protected_save->prepare(host.save_path)) {
        save_game(host);
        return;
    }
    if (!std::exchange(ps.before_save_ran, false))
        run_module_step(host, &registry::FeatureModule::before_save);
    Dict snapshot = ps.autosave_history_snapshot.capture(game_save_payload(host, false));
    auto worker = std::make_unique<AutosaveWorker>();
    AuthenticatedSave* store = ps.protected_save.get();
    std::string path = host.save_path;
    if (!worker->start([store, path, snapshot] {
            AutosaveResult result = write_gameplay_snapshot(*store, path, snapshot);
            // The save's buffers, freed on this thread, stay in its arena, which a
            // phone counts: handed back here, off the frames.
            platform::give_back_free_memory();
            return result;
        })) {
        save_game(host);
        return;
    }
    ps.autosave_worker = std::move(worker);
    ps.autosave_worker_seen = false;
    // Its end is polled in the frames to come: until then they differ (they do not count
    // towards the next scan).
    platform::note_work_left();
}

void finish_gameplay_autosave(Host& host, bool wait, bool report_failure) {
    auto& ps = host.persistence;
    // A checkpoint still making its copy over frames is what the caller waits for.
    if (wait && ps.gameplay_checkpoint_pending && !ps.autosave_worker) {
        ps.gameplay_checkpoint_pending = false;
        start_gameplay_autosave(host);
    }
    if (!ps.autosave_worker) return;
    if (!wait && !ps.autosave_worker->is_finished()) {
        platform::note_work_left();
        return;
    }
    AutosaveResult result = ps.autosave_worker->join();
    ps.autosave_worker.reset();
    if (std::exchange(ps.tracked_save_running, false)) ps.tracked_save_saved = result.saved;
    if (result.saved) {
        ps.gameplay_save_snapshot_hash = result.fingerprint;
        host.has_loaded_save = true;
        ps.save_warning_shown = false;
        ps.last_save_failure_reason.clear();
        ps.autosave_dirty_elapsed = -1.0;
        return;
    }
    const std::string error = ps.protected_save ? ps.protected_save->error : std::string();
    ps.last_save_failure_reason = error;
    if (report_failure && !ps.save_warning_shown) {
        ps.save_warning_shown = true;
        show_tip(host, error);
    }
    ps.autosave_dirty_elapsed = 0.0;
}

bool prepare_tracked_save(Host& host, int64_t budget_usec) {
    auto& ps = host.persistence;
    if (host.roster.leader.empty()) return true;
    HistorySaveSnapshot& copy = ps.autosave_history_snapshot;
    const Dict payload = game_save_payload(host, false);
    if (copy.needs_warm(host.roster.state)) {
        copy.warm(payload, budget_usec);
        return false;
    }
    return copy.warm_persons(payload, budget_usec);
}

SaveProgress start_tracked_save(Host& host) {
    auto& ps = host.persistence;
    settle_autosave(host);
    ps.tracked_save_running = false;
    ps.last_save_failure_reason.clear();
    start_gameplay_autosave(host);
    if (ps.autosave_worker) {
        ps.tracked_save_running = true;
        return SaveProgress::WRITING;
    }
    // Written here (no store, no thread): `save_game` told how it went.
    ps.tracked_save_saved = ps.last_save_failure_reason.empty();
    return ps.tracked_save_saved ? SaveProgress::SAVED : SaveProgress::FAILED;
}

SaveProgress tracked_save_progress(Host& host, bool wait) {
    auto& ps = host.persistence;
    if (ps.tracked_save_running) finish_gameplay_autosave(host, wait);
    if (ps.tracked_save_running) return SaveProgress::WRITING;
    return ps.tracked_save_saved ? SaveProgress::SAVED : SaveProgress::FAILED;
}

void save_in_background(Host& host, std::function<void()> put_back,
                        std::function<void(bool saved)> answered) {
    auto& ps = host.persistence;
    if (!host.autosave_ready || host.roster.leader.empty()) {
        const bool saved = save_game(host);
        if (!saved && put_back) put_back();
        if (answered) answered(saved);
        return;
    }
    ps.background_saves.push_back({std::move(put_back), std::move(answered)});
    ps.background_save_queued = true;
    platform::note_work_left();  // made by a tap between frames too
}

void commit_state_in_background(Host& host, Dict candidate_state, std::function<void()> put_back,
                                std::function<void(bool saved)> answered) {
    Dict replaced = host.roster.state;
    host.roster.state = std::move(candidate_state);
    run_module_step(host, &registry::FeatureModule::after_commit);
    Host* h = &host;
    save_in_background(
        host,
        [h, replaced, put_back = std::move(put_back)] {
            h->roster.state = replaced;
            run_module_step(*h, &registry::FeatureModule::after_commit);
            if (put_back) put_back();
        },
        std::move(answered));
}

bool background_saves_pending(const Host& host) {
    const auto& ps = host.persistence;
    return !ps.background_saves.empty() || !ps.background_answers.empty();
}

bool frame_writers_wait(const Host& host) {
    return host.claim_holds_time || background_saves_pending(host);
}

void poll_background_saves(Host& host, bool wait) {
    auto& ps = host.persistence;
    give_background_answers(ps);
    if (ps.background_saves.empty()) return;
    if (wait) {
        finish_background_saves(host);
        give_background_answers(ps);
        return;
    }
    if (std::exchange(ps.background_save_queued, false)) {
        platform::note_work_left();
        return;
    }
    if (!ps.background_save_started) {
        // An autosave already writing is let finish first: starting now would wait for it.
        if (ps.autosave_worker) {
            finish_gameplay_autosave(host, false);
            if (ps.autosave_worker) return;
        }
        // The save's copy of what changed is made a budget a frame first, and the modules'
        // steps before a save take a frame of their own: the world waits meanwhile.
        if (!prepare_tracked_save(host, BACKGROUND_SAVE_STEP_USEC)) return;
        if (!ps.before_save_ran) {
            run_module_step(host, &registry::FeatureModule::before_save);
            ps.before_save_ran = true;
            return;
        }
        if (start_background_save(host) == SaveProgress::WRITING) return;
    } else if (tracked_save_progress(host) == SaveProgress::WRITING) {
        return;
    }
    settle_background_saves(ps, ps.tracked_save_saved);
    give_background_answers(ps);
}

Dict capture_rollback_payload(Host& host) {
    return host.persistence.autosave_history_snapshot.capture(game_save_payload(host, false));
}

namespace {

// Puts `live` back to `copy` keeping its identity: keys added since go, every other key
// takes (a copy of) its value in `copy`.
void restore_record(Dict live, const Dict& copy) {
    std::vector<std::string> added;
    for (const auto& [key, value] : live)
        if (!copy.has(key)) added.push_back(key);
    for (const std::string& key : added) live.erase(key);
    for (const auto& [key, value] : copy) live.set(key, value.duplicate(true));
}

// The records of `live` (the state, each person) back to their copies in the same place of
// the rollback payload; containers of persons are walked.
void restore_tree(const Value& live, const Value& copy, bool record) {
    if (live.is_dict() && copy.is_dict()) {
        const Dict l = live.as_dict();
        const Dict c = copy.as_dict();
        if (record || l.has("registry_no")) {
            restore_record(l, c);
            return;
        }
        for (const auto& [key, value] : l)
            if (const Value* v = c.find(key)) restore_tree(value, *v, false);
    } else if (live.is_array() && copy.is_array()) {
        const Array l = live.as_array();
        const Array c = copy.as_array();
        if (l.size() != c.size()) return;
        for (size_t i = 0; i < l.size(); ++i) restore_tree(l[i], c[i], false);
    }
}

}  // namespace

void restore_rollback_payload(Host& host, const Dict& rollback) {
    const Dict live = game_save_payload(host, false);
    for (const auto& [key, value] : live)
        if (const Value* copy = rollback.find(key)) restore_tree(value, *copy, key == "state");
    // Only the caches: a blessing ad still showing keeps its answer.
    reset_calculation_caches(host);
}

void request_gameplay_checkpoint(Host& host, bool spread) {
    auto& ps = host.persistence;
    ps.gameplay_checkpoint_pending = true;
    if (spread) {
        ps.gameplay_checkpoint_steps_due = true;
        platform::note_work_left();
        return;
    }
    // The persons changed since the last copy (every person, the first time after a
    // loading) are copied a budget a frame first; with few, the save starts here (the
    // history lists' warm-up and the persons' copy are a step each).
    if (!ps.autosave_worker && (prepare_tracked_save(host, BACKGROUND_SAVE_STEP_USEC) ||
                                prepare_tracked_save(host, BACKGROUND_SAVE_STEP_USEC))) {
        ps.gameplay_checkpoint_pending = false;
        start_gameplay_autosave(host);
    } else {
        platform::note_work_left();
    }
}

void monitor_gameplay_autosave(Host& host, double delta) {
    auto& ps = host.persistence;
    // The payload is built only while the history cache has work to do, and not while an
    // offline claim's save warms the cache itself.
    if (!host.roster.leader.empty() && host.screen_mode != ScreenMode::LOADING &&
        !host.claim_holds_time && ps.autosave_history_snapshot.needs_warm(host.roster.state))
        ps.autosave_history_snapshot.warm(game_save_payload(host, false));
    // A write started earlier in this frame counts as running whether or not the worker has
    // already ended it: how fast it writes never moves the scans and saves a frame. One from
    // an earlier frame that has ended is collected, and the frame goes on as if none ran.
    struct SeenAtEnd {
        HostPersistence& ps;
        ~SeenAtEnd() { ps.autosave_worker_seen = ps.autosave_worker != nullptr; }
    } seen_at_end{ps};
    const bool was_writing = ps.autosave_worker != nullptr && !ps.autosave_worker_seen;
    finish_gameplay_autosave(host, false);
    // A change waiting for its own save: that save takes everything with it.
    if (!ps.background_saves.empty()) return;
    if (ps.gameplay_checkpoint_pending && (was_writing || ps.autosave_worker)) {
        platform::note_work_left();  // started once that write is in
    } else if (ps.gameplay_checkpoint_pending) {
        // A spread checkpoint runs the modules' steps before a save in a frame of their own
        // first (the save runs them again, finding little to do): what they change is then
        // copied with the rest, and counted before the powers the bar computes ahead.
        if (std::exchange(ps.gameplay_checkpoint_steps_due, false)) {
            run_module_step(host, &registry::FeatureModule::before_save);
            platform::note_work_left();
            return;
        }
        // The persons changed since the last copy are copied a budget a frame first: after
        // a month's end that is every person, too many for one frame.
        if (!prepare_tracked_save(host, BACKGROUND_SAVE_STEP_USEC)) {
            platform::note_work_left();
            return;
        }
        ps.gameplay_checkpoint_pending = false;
        start_gameplay_autosave(host);
    }
    if (!host.autosave_ready || host.roster.leader.empty()) {
        ps.autosave_fingerprint.reset();
        return;
    }
    if (was_writing || ps.autosave_worker) return;
    ps.autosave_scan_elapsed += delta;
    if (ps.autosave_dirty_elapsed >= 0.0) ps.autosave_dirty_elapsed += delta;
    if (!ps.autosave_fingerprint) {
        if (ps.autosave_scan_elapsed < AUTOSAVE_STATE_SCAN_INTERVAL) return;
        ps.autosave_fingerprint.emplace();
        ps.autosave_fingerprint->prepare(game_save_payload(host, false));
    }
    if (!ps.autosave_fingerprint->step(FINGERPRINT_STEP_BUDGET_USEC)) return;
    const int64_t current = ps.autosave_fingerprint->value();
    ps.autosave_fingerprint.reset();
    ps.autosave_scan_elapsed = 0.0;
    if (ps.gameplay_save_snapshot_hash == 0) {
        ps.gameplay_save_snapshot_hash = current;
        return;
    }
    if (current != ps.gameplay_save_snapshot_hash) {
        if (ps.autosave_dirty_elapsed < 0.0) ps.autosave_dirty_elapsed = 0.0;
        if (ps.autosave_dirty_elapsed >= AUTOSAVE_WRITE_DEBOUNCE) {
            if (prepare_tracked_save(host, BACKGROUND_SAVE_STEP_USEC)) {
                start_gameplay_autosave(host);
            } else {
                // Started as a checkpoint once its copy is ready.
                ps.gameplay_checkpoint_pending = true;
                platform::note_work_left();
            }
        }
    } else {
        ps.autosave_dirty_elapsed = -1.0;
    }
}

void persistence_on_host_exit(Host& host) {
    finish_background_saves(host);
    run_module_step(host, &registry::FeatureModule::on_exit);
    if (host.persistence.gameplay_checkpoint_pending)
        save_game(host);
    else
        finish_gameplay_autosave(host, true, false);
}

}  // namespace veltmar::shell
