#pragma once

// The host's persistence: the save payload, the synchronous save, the transactional
// commit, loading with its migrations and defaults, the background autosave, and the
// roster calculation scope. Steps that belong to other features are hooks that those
// features install; each does nothing until then.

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

// What persistence calls on other features. Every hook may be left empty.
struct PersistenceHooks {
    using HostFn = std::function<void(Host&)>;
    using PersonFn = std::function<void(Host&, Dict& person)>;

    std::function<void(Host&, const std::string& text, const std::string& colour)> show_tip;
    // The default table a load lays the saved state over.
    std::function<Dict(Host&)> start_state;
    // The people of the sect in roster order; the default walks the host's rosters.
    std::function<Array(Host&)> get_roster;

    // Loading, in the order `load_game` runs them.
    std::function<void(Host&, Dict& payload)> rewrite_copy_tree;
    std::function<void(Host&, Dict& loaded_state)> migrate_market_progression;
    HostFn repair_legacy_recruit_portraits;

    // Defaults after a load, in the order `ensure_loaded_save_defaults` runs them.
    HostFn ensure_leader_longevity;
    HostFn ensure_yunyou_state;
    std::function<Dict(Host&, const Dict& collection)> normalize_relic_collection;
    std::function<Dict(Host&)> default_warehouse_levels;
    HostFn ensure_spirit_products;
    std::function<void(Host&, bool generate_initial_market)> ensure_fangshi_state;
    HostFn ensure_formations_state;
    HostFn ensure_daily_reward_state;
    HostFn ensure_task_state;
    HostFn ensure_xunyuan_settings_state;
    HostFn ensure_xuhai_attempt_state;
    std::function<int64_t(Host&, const Dict& person)> person_realm;
    PersonFn ensure_personality;
    PersonFn migrate_trait_names;
    PersonFn remove_person_from_functional_rosters;
    PersonFn migrate_person_spirit_root_balance;
    PersonFn sync_level_scaled_stats;

    // Derived-progress caches of other features, emptied by the cache reset.
    HostFn clear_equipment_bonus_cache;
    HostFn disable_monthly_department_cache;
    HostFn clear_monthly_person_caches;
    HostFn clear_battle_display_caches;
    HostFn invalidate_department_post_cache;

    // After a commit: open expedition dialogs re-read their cargo views.
    HostFn refresh_expedition_views;

    // Relic glue.
    std::function<Dict(Host&, const Array& entries)> relic_effects;
    std::function<bool(Host&)> blessing_active;
    std::function<int64_t(Host&, bool include_blessing)> total_monthly_martial_points;

    // Leaving the tree: the battle camera setting is flushed first.
    HostFn flush_battle_camera_settings;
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
    PersistenceHooks hooks;

    std::string last_save_failure_reason;
    bool save_warning_shown = false;

    // Relic effect cache.
    Array relic_effect_entries_cache;
    int64_t relic_effect_version_cache = -1;
    Dict relic_effect_values_cache;
    Array relic_preview_people;

    // Roster calculation scope: registry number -> the live records with that number.
    int64_t roster_calculation_depth = 0;
    std::unordered_map<int64_t, std::vector<Dict>> roster_calculation_members;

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

// Relic glue and the roster calculation scope.
Dict relic_collection_effects(Host& host);
bool relic_collection_member(Host& host, const Dict& person);
int64_t relic_monthly_dividend(Host& host, bool include_blessing = true);
void begin_roster_calculation(Host& host);
void end_roster_calculation(Host& host);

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
