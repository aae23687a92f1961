#pragma once

// One hit of any battle (dodge, damage, crit, the shield/health split, lifesteal), the
// regeneration at the start of an action, and the headless turn order and simulation
// of a whole stage with its command policy.

#include <cstdint>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::battle {

// Damage of the realm-gap rule before bonuses and spread; at least 1, unrounded.
double balanced_battle_base_damage(double attack, double defense, int64_t gap);
int64_t battle_side_realm_index(const Dict& run, const char* side);
// AttackResult: damage, shield_damage, hp_damage, crit, dodge, heal, float_text. Draws
// from `rng` in the order dodge, damage spread, crit.
Dict perform_sect_battle_attack(Dict actor, Dict target, Dict run, SeededRandom& rng);
// Health restored by regeneration when the actor begins an action.
int64_t apply_sect_battle_turn_start_effects(Dict actor);

// ---- headless stage -----------------------------------------------------------------------
void refresh_battle_turn_order(Dict run);
Dict next_sect_battle_actor(Dict run);
Dict find_battle_fighter_by_id(const Dict& run, const std::string& id);
bool simulate_sect_battle_stage(Dict run, SeededRandom& rng, int64_t max_turns = 180);
void apply_simulated_battle_command(Dict run);
bool spend_simulated_command(Dict run);
void apply_simulated_strong(Dict run);
bool simulated_team_has_strong(const Array& fighters);

}  // namespace veltmar::battle
