#pragma once

// The battle feature as the host sees it: its fields on the host (the run in progress,
// the pending encounter battle, the power caches) and the service it offers the people
// rules, the formations and the main screen. Registered by the `RULES_FEATURE(battle)`
// line of the host's list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "battle/battle_host.h"
#include "battle/sect_battle_power_rules.h"
#include "core/value.h"
#include "people/people_services.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::battle {

// The sect challenge and tournament flows the battle rules hand over to: the rival carousel,
// the formation configuration of a battle target and the tournament's start, round end and
// checkpoint. Offered by the challenge feature; without it the hooks keep their neutral
// answers.
class ChallengeFlowHooks {
  public:
    virtual ~ChallengeFlowHooks() = default;
    // The page behind the main screen's challenge tab (sect challenge and expedition).
    virtual void open_challenge_screen() = 0;
    virtual void open_rival_dialog() = 0;
    // The expedition's route map for a formation whose unlock was checked.
    virtual void open_xuhai_map_select(const std::string& formation_id) = 0;
    virtual void open_formation_config_dialog(const std::string& formation_id,
                                              const Dict& target) = 0;
    virtual void tournament_start(const Array& party) = 0;
    virtual void tournament_finish_round(bool success) = 0;
    virtual void tournament_checkpoint(Dict run) = 0;
};

// What other features ask of the battle rules.
class BattleService : public people::CombatFormulas {
  public:
    virtual int64_t sect_total_battle_power() = 0;
    virtual Array sorted_sect_battle_candidates(const std::string& mode) = 0;
    // The battle rules' view of the host.
    virtual BattleHost& battle_host() = 0;

    // The flows other features start: the formation dialog's start button, the rival
    // carousel and the tutorial's questions, the live battle's end of a stage.
    // True when the start went on; a refused start changes nothing.
    bool start_from_formation_config(const Dict& target, const std::string& formation_id);
    bool rival_unlocked(const Dict& rival);
    bool rival_defeated(const Dict& rival);
    bool has_available_challenge();
    int64_t max_unlocked_rival_index();
    void finish_stage(bool success);
};

// What the game's screens answer for the battle rules: the live battle dialog, the dialog
// slots and the screens a finished battle leads to. Offered by the battle screens' feature;
// without it every hook keeps its neutral answer.
class BattleScreenHooks {
  public:
    virtual ~BattleScreenHooks() = default;
    virtual void open_team_battle_dialog(Dict run) = 0;
    virtual void close_dialog(std::string_view slot) = 0;
    virtual void clear_battle_view_state() = 0;
    virtual void show_main_screen() = 0;
    virtual void refresh_resource_hud() = 0;
    virtual void open_reward_settlement(const Dict& rewards) = 0;
    // The end of a stage outside the tournament and the encounter duels.
    virtual void sect_battle_finish_stage(bool success) = 0;
    // A launcher's refusal, shown where the player must acknowledge it; false when the
    // screens cannot, and the rules fall back to a tip.
    virtual bool show_notice(const std::string& /*text*/) { return false; }
};

// The sect challenge's stage flow (next stage, run finish, settlement), offered by the
// challenge feature. The battle screens hand it every stage end; it takes only the runs of
// a sect challenge and answers false for any other, which the screens then settle as a
// single battle (the treasure-map beast, an expedition fight, a test run).
class SectBattleStageFlow {
  public:
    virtual ~SectBattleStageFlow() = default;
    virtual bool finish_stage(bool success) = 0;
    // A run left at the gate of its first stage, before any fight: dropped as if never
    // begun. False when the run is not the flow's.
    virtual bool cancel_unstarted_run() { return false; }
};

// The battle rules' host over the game's Host: state, generator, people rules and the
// battle slots. Screens and neighbouring features override the hooks they answer.
class HostBattle : public BattleHost {
  public:
    explicit HostBattle(Host& host) : host_(host) {}
    Dict state() override;
    SeededRandom& rng() override;
    people::PeopleHost* people_host() override;
    Dict sect_battle_run() override { return run_; }
    void set_sect_battle_run(Dict run) override { run_ = run; }
    Dict pending_xunyuan_battle() override { return pending_; }
    void set_pending_xunyuan_battle(Dict pending) override { pending_ = pending; }
    Dict npc_power_cache() override { return npc_power_cache_; }
    // The formation figures come from the formations feature when it is registered.
    Dict current_formation_run_info() override;
    Array formation_configured_members(const std::string& formation_id) override;
    bool formation_unlocked(const std::string& formation_id) override;
    std::string highest_unlocked_formation_id() override;
    Array roster_people() override;
    int64_t strongest_roster_small_level() override;
    // Handed to the challenge feature (`ChallengeFlowHooks`).
    void open_challenge_screen() override;
    void open_rival_dialog() override;
    void open_xuhai_map_select(const std::string& formation_id) override;
    void resume_prep_after_formation(const std::string& formation_id) override;
    void open_formation_config_dialog(const std::string& formation_id, const Dict& target) override;
    void tournament_start(const Array& party) override;
    void tournament_finish_round(bool success) override;
    void tournament_checkpoint(Dict run) override;
    void show_notice(const std::string& text) override;
    bool autosave_ready() override;
    bool save_game() override;
    // The screens' hooks, when the battle screens are registered.
    void open_team_battle_dialog(Dict run) override;
    void close_dialog(std::string_view slot) override;
    void clear_battle_view_state() override;
    void show_main_screen() override;
    void refresh_resource_hud() override;
    void open_reward_settlement(const Dict& rewards) override;
    void sect_battle_finish_stage(bool success) override;
    // The expedition's enemy catalogue, when the run and map feature offers it.
    Array xuhai_route_ids() override;
    Dict xuhai_level_range(int64_t route_tier) override;
    Dict xuhai_level_data(int64_t level) override;
    Dict xuhai_boss_data(int64_t route_tier, const std::string& boss_size,
                         const std::string& node_quality, const std::string& route_id) override;
    std::string xuhai_node_name(const std::string& route_id, const std::string& node_id) override;
    void resolve_xuhai_battle_result(bool success) override;
    int64_t xuhai_ship_shield_estimate(const std::string& formation_id,
                                       const Dict& equipment) override;
    // The pending record of the explored map (its `pending_id`), else the oldest of the map.
    Dict grant_pending_treasure_map_boss_rewards(const Dict& context, bool success) override;
    Dict refund_pending_treasure_map(const Dict& context) override;
    // The encounter rules, when the encounter feature is registered.
    Dict finish_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice,
                              const Dict& pending_result, bool won) override;
    std::string fixed_portrait_card_path(std::string_view gender, std::string_view seed) override;
    // The encounter flow's dialogs and bookkeeping, when the encounter feature is registered.
    void xunyuan_after_result(const Dict& person, const Dict& tpl, const Dict& choice,
                              const Dict& result) override;
    void open_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                      const std::string& node_id,
                                      const Dict& previous_choice) override;
    void open_xunyuan_result_dialog(const Dict& person, const Dict& tpl, const Dict& choice,
                                    const Dict& result) override;
    // Empties the run, the pending battle and the expedition power cache.
    void reset();

  private:
    Host& host_;
    Dict run_;
    Dict pending_;
    Dict npc_power_cache_;
};

struct BattleFields : BattleService {
    Host* host = nullptr;
    std::unique_ptr<HostBattle> adapter;
    SectBattlePowerCache power_cache;  // `battle_power_display_cache`
    int64_t sect_battle_power(const Dict& person) override;
    int64_t sect_total_battle_power() override;
    Array sorted_sect_battle_candidates(const std::string& mode) override;
    Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                      int64_t initiative, int64_t vitality, const Dict& equipment) override;
    void apply_enemy_combat_balance(const Dict& person, Dict stats) override;
    BattleHost& battle_host() override { return *adapter; }
};

BattleFields& battle_fields(Host& host);

// Load clamps of the battle keys: the defeated list holds distinct, non-empty ids; every
// run stored in the state (the tournament keeps its running battle) keeps the known
// layout and bounded loop counts.
void normalize_loaded_battle_state(Dict state);

}  // namespace veltmar::battle
