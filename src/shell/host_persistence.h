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

namespace veltmar {
class Host;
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

// What the relic glue below needs of the relic collection feature; that feature offers it
// as a service (`host.features.provide<RelicEffectsSource>`). Without one the collection
// gives no effects.
class RelicEffectsSource {
  public:
    virtual ~RelicEffectsSource() = default;
    // The summed effects of a collection record (its `version` and its `entries` map).
    virtual Dict relic_effects(const Dict& collection) = 0;
    virtual bool blessing_active() = 0;
    virtual int64_t total_monthly_martial_points(bool include_blessing) = 0;
    // The offline reward's time-weighted factors over [from, to): `passive_exp`,
    // `spirit_products`, `role_income_dividend`, each (1 + the relic effect in force) x 1.05
    // inside a blessing. Empty (the default) leaves the offline reward the blessing's share.
    virtual Dict offline_multipliers(const Dict& /*state*/, int64_t /*from_unix*/,
                                     int64_t /*to_unix*/) {
        return {};
    }
    // Drops the economy periods an offline claim at `from_unix` no longer needs.
    virtual void prune_economy_periods(Dict& /*collection*/, int64_t /*from_unix*/) {}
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

    // Relic effect cache: a deep copy of the `entries` map it was computed from, and the
    // live map it was read from with its change counts (an unmoved map skips the compare).
    Dict relic_effect_entries_cache;
    Dict relic_effect_entries_seen;
    uint64_t relic_effect_entries_stamp = 0;
    int64_t relic_effect_version_cache = -1;
    Dict relic_effect_values_cache;
    Array relic_preview_people;

    // Autosave.
    int64_t gameplay_save_snapshot_hash = 0;
    double autosave_scan_elapsed = 0.0;
    std::optional<GameplayFingerprint> autosave_fingerprint;
    double autosave_dirty_elapsed = -1.0;
    bool gameplay_checkpoint_pending = false;
    std::unique_ptr<AutosaveWorker> autosave_worker;
    HistorySaveSnapshot autosave_history_snapshot;
};

// Payload and saving.
Dict game_save_payload(Host& host, bool deep_copy = true);
bool save_game(Host& host);
const std::string& save_failure_reason(const Host& host);
bool commit_relic_state(Host& host, Dict candidate_state);
bool commit_relic_expedition(Host& host, Dict candidate_state, Dict candidate_collection);
bool load_game(Host& host);
Dict dictionary_from_save(const Value& value);
void ensure_loaded_save_defaults(Host& host);
void reset_progress_calculation_caches(Host& host);
Array default_roster(const Host& host);

// Relic glue (membership reads the roster calculation scope when one is open).
Dict relic_collection_effects(Host& host);
bool relic_collection_member(Host& host, const Dict& person);
// The halves of the roster calculation scope over the host's roster
// (`sect::RosterCalculationScope` is the guard).
void begin_roster_calculation(Host& host);
void end_roster_calculation(Host& host);
int64_t relic_monthly_dividend(Host& host, bool include_blessing = true);

// Autosave.
void monitor_gameplay_autosave(Host& host, double delta);
void request_gameplay_checkpoint(Host& host);
void start_gameplay_autosave(Host& host);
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
