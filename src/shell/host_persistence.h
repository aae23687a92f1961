#pragma once

// The host's persistence: the save payload, the synchronous save, the transactional
// commit, loading with its migrations and defaults, the background autosave, and the
// roster calculation scope. The steps of the features are their modules' steps, run in
// registry order at their places here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "shell/authenticated_save.h"
#include "shell/game_state_rules.h"
#include "shell/gameplay_fingerprint.h"
#include "shell/history_save_snapshot.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::shell {

inline constexpr double AUTOSAVE_STATE_SCAN_INTERVAL = 0.25;
inline constexpr double AUTOSAVE_WRITE_DEBOUNCE = 0.35;
inline constexpr const char* SAVE_TIP_COLOUR = "#c4723d";

inline constexpr const char* S09_REASON = "掌门数据未就绪，请重新进入游戏。[S09]";
inline constexpr const char* S11_REASON = "存档服务暂不可用，原存档已保留。[S11]";
inline constexpr const char* S11_TIP = "存档写入失败，上一份存档已保留。[S11]";
inline constexpr const char* S12_REASON = "存档数据未就绪，请重新进入游戏。[S12]";
inline constexpr const char* S13_REASON = "存档写入失败，物品和进度未改变。[S13]";

// A change made in memory whose save the save worker writes (see save_in_background).
struct BackgroundSave {
    std::function<void()> put_back;
    std::function<void(bool saved)> answered;
};

struct AutosaveResult {
    bool saved = false;
    int64_t fingerprint = 0;
};

// The one background writer. Joined before any other call reaches the save store.
class AutosaveWorker;

struct HostPersistence {
    HostPersistence();
    ~HostPersistence();
    HostPersistence(const HostPersistence&) = delete;
    HostPersistence& operator=(const HostPersistence&) = delete;

    std::unique_ptr<AuthenticatedSave> protected_save;

    std::string last_save_failure_reason;
    bool save_warning_shown = false;

    // Autosave.
    int64_t gameplay_save_snapshot_hash = 0;
    double autosave_scan_elapsed = 0.0;
    std::optional<GameplayFingerprint> autosave_fingerprint;
    double autosave_dirty_elapsed = -1.0;
    bool gameplay_checkpoint_pending = false;
    // A spread checkpoint's modules' steps before a save, still to run (see the monitor).
    bool gameplay_checkpoint_steps_due = false;
    std::unique_ptr<AutosaveWorker> autosave_worker;
    // The monitor has seen the running worker: one started since (earlier in this frame) is
    // not collected by this frame's monitor, however fast it writes.
    bool autosave_worker_seen = false;
    // A save whose outcome a caller waits for (start_tracked_save): writing, and how it ended.
    bool tracked_save_running = false;
    bool tracked_save_saved = false;
    HistorySaveSnapshot autosave_history_snapshot;
    // Changes waiting for their save (all written by one), whether it has started, and the
    // answers settled but not yet given.
    std::vector<BackgroundSave> background_saves;
    bool background_save_started = false;
    // How many of them the started save's copy holds: one made later waits for the next.
    size_t background_saves_copied = 0;
    bool background_save_starting = false;
    // The modules' steps before a save ran in the frame before its copy (the world waiting).
    bool before_save_ran = false;
    std::vector<std::pair<std::function<void(bool)>, bool>> background_answers;
    // A change queued since the last poll: its save's steps begin in the next frame, not in
    // the frame of the tap that made it.
    bool background_save_queued = false;
};

// Payload and saving.
Dict game_save_payload(Host& host, bool deep_copy = true);
bool save_game(Host& host);
const std::string& save_failure_reason(const Host& host);
// The transactional commit: writes a save of `candidate_state` and adopts it only once the
// write holds (then the modules' `after_commit`); false with the reason, nothing changed.
// Changes waiting for their save are settled first; when that save fails they are put back,
// and the candidate, built on them, is refused with the save's reason (never written).
bool commit_state(Host& host, Dict candidate_state);
bool load_game(Host& host);
Dict dictionary_from_save(const Value& value);
void ensure_loaded_save_defaults(Host& host);
void reset_progress_calculation_caches(Host& host);
Array default_roster(const Host& host);

// The halves of the roster calculation scope over the host's roster
// (`sect::RosterCalculationScope` is the guard).
void begin_roster_calculation(Host& host);
void end_roster_calculation(Host& host);

// A save of the payload as it stands, written on the save worker (a running autosave is
// waited for first); a store that cannot start one writes here and the outcome is known at
// once. The payload is what `save_game` would write.
enum class SaveProgress { WRITING, SAVED, FAILED };
// Makes the save's copy of what changed a budget at a time (its lists, then its persons):
// true once `start_tracked_save` would copy little.
bool prepare_tracked_save(Host& host, int64_t budget_usec);
SaveProgress start_tracked_save(Host& host);
// Where that save stands (its worker joined once done); SAVED or FAILED stay until the next.
SaveProgress tracked_save_progress(Host& host, bool wait = false);

// A change already made in memory, saved off the frame that made it as the offline claim
// is: the save worker writes it, `answered(true)` follows in a later frame; when the write
// fails `put_back` undoes the change first, then `answered(false)`. Meanwhile the world's
// time waits, so putting back loses nothing else, and a save that starts first settles it
// (a failed one is put back before the next payload is built). Without a worker (no store,
// the autosave not ready) it is saved here and answered at once.
void save_in_background(Host& host, std::function<void()> put_back,
                        std::function<void(bool saved)> answered);
// The transactional commit saved off its frame: `candidate_state` is the live state at once
// (then the modules' `after_commit`) and the save worker writes it; when the write fails the
// state the candidate replaced is live again and `put_back` runs, then `answered(false)`.
void commit_state_in_background(Host& host, Dict candidate_state, std::function<void()> put_back,
                                std::function<void(bool saved)> answered);
bool background_saves_pending(const Host& host);
// A change waiting for its save (a background one, or the offline claim's) may yet be put
// back, taking the state back with it: code the frame drives changes nothing meanwhile, as
// the player's taps wait (the shell's input hold).
bool frame_writers_wait(const Host& host);
// Each frame: warms the save's copy a budget at a time, starts its write, answers it once
// written. `wait` joins the worker.
void poll_background_saves(Host& host, bool wait = false);

// A copy of the payload for putting the game back, from the autosave's copy-on-write cache
// (only records changed since its last capture are copied), and the putting back: the state
// and every person take their copy's contents again, keeping their identities.
Dict capture_rollback_payload(Host& host);
void restore_rollback_payload(Host& host, const Dict& rollback);

// Autosave.
void monitor_gameplay_autosave(Host& host, double delta);
// With `spread`, the save starts in a later frame, once its copy of what changed has been
// made a budget a frame (after a month's end that is every person); a quit meanwhile saves.
void request_gameplay_checkpoint(Host& host, bool spread = false);
void start_gameplay_autosave(Host& host);
// With `wait`, the worker is joined, and a checkpoint asked for but not yet started is
// written first.
void finish_gameplay_autosave(Host& host, bool wait = false, bool report_failure = true);
bool autosave_worker_running(const Host& host);
// The worker's body: reaches nothing of the host.
AutosaveResult write_gameplay_snapshot(AuthenticatedSave& store, const std::string& path,
                                       const Dict& payload);
int64_t capture_gameplay_save_hash(Host& host);
int64_t gameplay_payload_hash(const Dict& payload);
// The host is being taken down: settle the last save.
void persistence_on_host_exit(Host& host);

}  // namespace veltmar::shell
