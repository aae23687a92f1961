#pragma once

// The host: the game state record, the rosters, the seeded generator, the month clock
// and the services every feature reaches through it. Kept small and free of SDL; each
// feature keeps its own host-side fields in a struct of its own owned here.

#include <functional>
#include <string>

#include "core/random.h"
#include "core/value.h"
#include "people/people_host.h"
#include "people/portrait_rules.h"
#include "registry/feature_module.h"
#include "sect/sect_people_rules.h"
#include "sect/sect_roster.h"
#include "shell/feature_slots.h"
#include "shell/host_persistence.h"

namespace veltmar::shell {

// ROLL is declared for completeness and never entered.
enum class ScreenMode { LOADING, ROLL, NAME_SECT, MAIN, SECT_HOME };

inline constexpr double GAME_SECONDS_PER_MONTH = 10.0;

class Host;

// The people rules' view of the host.
class HostPeople : public sect::SectPeopleHost {
  public:
    explicit HostPeople(Host& host);
    void show_small_tip(const std::string& text, const std::string& color) override;
    void show_notice(const std::string& text) override;
    // Facility levels feed monthly experience through the facilities' service.
    int64_t department_exp_bonus(const std::string& department) override;
    // Warehouse comprehension, cave seats and refinement stars, through the same service.
    int64_t warehouse_comprehension_bonus(const Dict& person) override;
    double cave_multiplier(const Dict& person) override;
    double cave_monthly_multiplier(const Dict& person, double month_seconds) override;
    Dict cave_seat(const Dict& person) override;
    Dict refinement_bonuses(const Dict& person) override;
    // The battle rules' formulas, through the battle feature's service.
    Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                      int64_t initiative, int64_t vitality, const Dict& equipment) override;
    int64_t sect_battle_power(const Dict& person) override;
    void apply_enemy_combat_balance(const Dict& person, Dict stats) override;
    // The breakthrough rule's feedback goes to the breakthrough feature's screens.
    bool batch_breakthrough_ui_deferred() override;
    std::string batch_breakthrough_selection(int64_t registry_no) override;
    void open_funds_supply_dialog() override;
    bool open_breakthrough_result_dialog(const Dict& person, bool succeeded,
                                         const Array& rows) override;
    void refresh_after_breakthrough(const Dict& person, bool sync_attributes) override;
    // Counted by the tasks, which refresh the task shortcut.
    void increment_task_metric(std::string_view metric, int64_t amount) override;
    // Each own person's monthly experience, reported to the world ranking.
    void record_ranking_exp(const Dict& person, int64_t amount) override;
    // The person's life log, dated by the game calendar.
    void add_person_experience(Dict person, const std::string& tier_name, const std::string& name,
                               const std::string& desc, const std::string& color) override;
    // The relic collection's members, effects and the comparison's preview people.
    bool is_relic_collection_member(const Dict& person) override;
    Dict relic_collection_effects() override;
    void set_relic_preview_people(const Array& people) override;

  private:
    Host& host_;
};

// The sect rules' view of the host.
class HostSect : public sect::PeopleSectHost {
  public:
    explicit HostSect(Host& host);
    void set_monthly_ui_dirty() override;
    void run_advance_point(registry::AdvancePoint point,
                           registry::MonthlyAdvance& advance) override;
    bool feature_unlock_blocks_time() override;
    void mark_autosave_dirty() override;
    bool save_game() override;
    // The encounter feature's rewarded-ad supply of spirit stones.
    bool open_funds_supply_offer(std::function<void()> completion) override;
    void queue_annual_bulletin(int64_t stipend_paid) override;
    void refresh_resource_hud() override;
    void increment_task_metric(std::string_view name, int64_t amount) override;
    void refresh_formation_dialog_deferred() override;
    void remove_from_host_selections(int64_t registry_no) override;
    int64_t relic_monthly_dividend() override;

  private:
    Host& host_;
};

class Host {
  public:
    // A host over the standard registry (`shell/feature_list.h`), or over `registry`
    // (tests); every module's `install` step runs here.
    Host();
    explicit Host(const registry::FeatureRegistry& registry);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The one set of seat containers; the sect rules, the people rules and persistence all
    // read and write these same records.
    sect::SectRoster roster;
    Dict pending_yearly_stipend_shortfall;
    Array pending_monthly_point_gains;

    // Clock and pause.
    double month_timer = 0.0;
    bool user_time_paused = false;
    bool reward_flight_active = false;
    // A claim paid in memory waits for its save, which may yet put it back: the world waits.
    bool claim_holds_time = false;
    bool is_time_paused = false;
    bool monthly_ui_dirty = false;
    ScreenMode screen_mode = ScreenMode::LOADING;

    SeededRandom rng;
    // The seed the generator started from this run; named streams derive from it.
    uint64_t seed = 0;
    void seed_generator(uint64_t root_seed) {
        seed = root_seed;
        rng.seed(root_seed);
    }
    uint64_t stream_seed(std::string_view stream) const {
        return SeededRandom::derive_seed(seed, stream);
    }

    // Saving.
    std::string save_path;
    bool has_loaded_save = false;
    bool autosave_ready = false;

    // Calculation caches shared by the feature rules; emptied on load.
    int64_t progress_epoch = 0;
    bool immortal_blessing_ad_pending = false;
    int64_t immortal_blessing_ad_serial = 0;
    people::PeopleCaches people_caches;
    // The portrait bag the leader and recruits are dealt from.
    people::PortraitDeck portraits;

    shell::HostPersistence persistence;

    // The feature modules, walked in registry order, and their fields and services.
    const registry::FeatureRegistry& modules;
    shell::FeatureSlots features;

    // The adapters the people and sect rules take as their host.
    shell::HostPeople people_host;
    shell::HostSect sect_host;

    // Where small tips go once a screen exists (text, colour); stderr until then.
    std::function<void(const std::string&, const std::string&)> small_tip_sink;
    // The main screen's year-end bulletin and resource bar, once a screen exists. Without
    // one the bulletin is still queued in the state, so the next screen shows it.
    std::function<void(int64_t)> annual_bulletin_sink;
    std::function<void()> resource_hud_sink;
};

// Sends a small tip through the host's sink.
void show_small_tip(Host& host, const std::string& text, const std::string& colour = "#3b2a14");

// Time is stopped by the player's pause and a reward flight (the flows that also stop it
// come with their features).
void sync_time_pause_state(Host& host);
bool world_time_stopped(const Host& host);
// Whether this frame's world clock, moved by `delta`, ends a month.
bool month_ends_this_frame(const Host& host, double delta);
// Whether a frame has room for work that may come in any frame (a cache read ahead, a scan):
// no heavy moment in it, and no month's end.
bool frame_has_room(const Host& host, double delta);

// The world clock of one frame in MAIN or SECT_HOME with time running: adds `delta`,
// sets the day, runs at most one monthly advance. Returns whether a month passed.
bool advance_world_clock(Host& host, double delta);

// A fresh copy of the default table: the shell's keys and every module's slice.
Dict fresh_host_state(const Host& host);

// A new game's state and rosters: a fresh START_STATE copy and empty seats, the leader
// kept. Used by founding a sect and by the save deletion.
void reset_rosters_and_clock(Host& host);

// Founding a sect, after the name was checked: a fresh state named `sect_name`, the
// caches emptied, the daily-reward and tutorial keys of a new game, the leader's first
// experience entry, the default facility, product and warehouse levels, the task metrics,
// the leader's reputation and experience, and empty seats.
void found_sect(Host& host, const std::string& sect_name, int64_t unix_now);

// Rolls a leader into the host (registry number 1).
Dict roll_host_leader(Host& host);

}  // namespace veltmar::shell

// Every layer names the host and its screen modes as the root's.
namespace veltmar {
using shell::GAME_SECONDS_PER_MONTH;
using shell::Host;
using shell::ScreenMode;
}  // namespace veltmar
