#pragma once

// The host's side of battles: rival progression and locks, the launchers that lead from
// the features into battles and back, the end of a stage with its evaluations and reward
// grant, and the encounter duel's start and finish. Everything goes through BattleHost,
// so the flows are tested with a fake host.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::battle {

class BattleHost;

// ---- rival progression and locks ----------------------------------------------------------
bool is_sect_battle_rival_defeated(BattleHost& host, const Dict& rival);
void mark_sect_battle_rival_defeated(BattleHost& host, const Dict& rival);
int64_t sect_battle_rival_index(const Dict& rival);
bool is_sect_battle_rival_next(BattleHost& host, const Dict& rival);
bool is_sect_battle_realm_unlocked(BattleHost& host, const Dict& rival);
bool is_sect_battle_rival_unlocked(BattleHost& host, const Dict& rival);
std::string sect_battle_unlock_requirement_label(const Dict& rival);
std::string sect_battle_lock_reason(BattleHost& host, const Dict& rival);
int64_t max_unlocked_sect_battle_rival_index(BattleHost& host);
bool has_available_sect_battle_challenge(BattleHost& host);
std::string sect_battle_rival_realm_label(const Dict& rival);

// ---- launchers --------------------------------------------------------------------------------
// The refusal of a start from a formation with nobody living seated, for every launcher.
inline constexpr const char* EMPTY_PARTY_NOTICE = "请先在阵法中配置至少 1 名出航门人。";
void open_challenge_dialog(BattleHost& host);
void open_sect_battle_dialog(BattleHost& host);
void open_xuhai_map_select(BattleHost& host);
void open_xuhai_prep_formation_config(BattleHost& host, const std::string& formation_id,
                                      const std::string& route_id);
void open_sect_battle_formation_config_dialog(BattleHost& host, const Dict& rival);
// True when the start went on to a battle or another screen; a refusal (empty party, a
// locked or beaten rival) shows its notice and changes nothing.
bool start_sect_battle_from_formation_config(BattleHost& host, const Dict& target,
                                             const std::string& formation_id);
void start_sect_battle_run(BattleHost& host, const Dict& rival, const Array& team);
void start_xuhai_enemy_battle(BattleHost& host, const Array& team, const std::string& formation_id,
                              const Dict& enemy, const Dict& equipment, double shield_percent,
                              const std::string& node_id, const Dict& ship_shield = Dict());
void apply_xuhai_equipment_substat_to_fighter(Dict fighter, const Dict& gear);
std::string xuhai_enemy_display_name(const Dict& enemy);
std::string xuhai_member_name(int64_t slot);
void start_treasure_map_boss_battle(BattleHost& host, const Dict& rival,
                                    const std::string& formation_id, const Array& team);
void resolve_treasure_map_boss_result(BattleHost& host, bool success);
// A treasure-map boss left at its start gate, before any blow: the map goes back to the
// treasury and nothing is granted or lost. False for any other run.
bool cancel_treasure_map_boss_at_gate(BattleHost& host);
// A treasure-map boss target whose formation screens were left before any battle: its map
// goes back to the treasury at once (a full one keeps it waiting for the next load). The
// refund's record; empty for any other target.
Dict hand_back_unfought_treasure_map(BattleHost& host, const Dict& target);

// ---- stage end, evaluation and grant ----------------------------------------------------------
void finish_sect_battle_stage(BattleHost& host, bool success);
Array evaluate_sect_battle_run(BattleHost& host, const Dict& run, bool success);
double average_player_team_max_hp(BattleHost& host, const Dict& run);
Dict sect_battle_evaluation_rewards(const Array& evaluations);
// BattleGrantResult: promotion_credential_added, promotion_credential.
Dict grant_sect_battle_rewards(BattleHost& host, const Dict& rewards);

// ---- encounter duels ---------------------------------------------------------------------------
void start_xunyuan_battle(BattleHost& host, const Dict& person, const Dict& enemy,
                          const Dict& context);
void finish_xunyuan_battle(BattleHost& host, bool success);

}  // namespace veltmar::battle
