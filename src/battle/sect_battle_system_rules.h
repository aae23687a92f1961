/*
 * Declares the rules as static functions over Dict and Array records, with SectBattleSystem
 * holding nothing but constants. The functions that return void write their results into the run,
 * fighter or state they receive by value, so those copies must share storage with the caller's
 * record. Queries mostly take const references, and a side is named by a string together with the
 * run that holds it. Whatever involves chance takes the caller's SeededRandom by reference, which
 * keeps one sequence of draws across a battle.
 */
#pragma once

// The static battle rules on a run and its fighters: side shields and formation side
// statistics, artifact scheduling and targeting, hit modifiers and enemy mechanics, and
// the rewards and statistics of a sect challenge. Fighters are the records held in the
// run's teams, changed in place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar {
// A forward declaration is enough because the rules only name the generator by reference; code
// that creates or draws from one needs its full definition.
class SeededRandom;
}

namespace veltmar::battle {

// No object is needed, since every member is static; anything that must last between two calls has
// to sit in the Dict passed in.
struct SectBattleSystem {
    static constexpr double PHYSIQUE_TO_HP = 10.0;
    static constexpr double FORMATION_DEFENSE_RATIO = 0.5;
    static constexpr double FORMATION_DODGE_RATIO = 0.75;
    // Valid indexes are 0 to 7, giving 12 at index 0 and 1500 at index 7. The size is fixed: a
    // ninth value would not compile, while a removed one would silently leave a zero at the end.
    static constexpr int REWARD_REALM_SPIRIT_CAPS[8] = {12, 45, 110, 230, 420, 700, 1050, 1500};

    // ---- teams, cards and side shields ------------------------------------------------
    static double card_bonus(const Dict& run, std::string_view key);
    static int64_t card_int_bonus(const Dict& run, std::string_view key);
    static Array all_fighters(const Dict& run);
    static bool side_has_alive(const Array& fighters);
    static std::string shield_key(std::string_view side, std::string_view suffix);
    static bool side_uses_formation(const Dict& run, std::string_view side);
    // Works from a list of fighters and not from the run, so it can be asked about a team without
    // any shield entry existing; leaving out percent passes 0.0.
    static int64_t side_shield_max(const Array& fighters, double percent = 0.0);
    static void initialize_side_shields(Dict run);
    static int64_t side_shield_current(const Dict& run, std::string_view side);
    static int64_t side_shield_capacity(const Dict& run, std::string_view side);
    static bool side_has_shield(const Dict& run, std::string_view side);
    static bool side_shield_active(const Dict& run, std::string_view side);
    // {before, after, absorbed, overflow}
    static Dict apply_side_shield_damage(Dict run, std::string_view side, int64_t damage);
    static int64_t restore_side_shield(Dict run, std::string_view side, int64_t amount);
    static bool side_alive(const Dict& run, std::string_view side);
    static void mark_side_defeated(Dict run, std::string_view side);
    static int64_t formation_defense(const Dict& run, std::string_view side);
    static double formation_damage_reduction(const Dict& run, std::string_view side);
    static double formation_dodge_chance(const Dict& run, std::string_view side);
    static int64_t formation_realm_index(const Dict& run, std::string_view side);

    // ---- scheduling and targeting ----------------------------------------------------------
    static double speed_scale(const Dict& run);
    static int64_t artifact_attack_count(const Dict& fighter, const Dict& run);
    // The run is optional here, unlike in the attack count and the cooldown: without it the
    // function sees an empty Dict.
    static double artifact_attack_interval(const Dict& fighter, const Dict& run = Dict());
    static double artifact_cooldown(const Dict& fighter, const Dict& run);
    static Array ready_formation_actors(const Dict& run);
    // Takes no generator, so the choice can vary only through the candidates, the actor and the
    // hit index, not through a draw from the battle's random sequence.
    static Dict select_formation_artifact_target(const Array& candidates, const Dict& actor,
                                                 int64_t hit_index);
    static int64_t target_stride_for_count(int64_t count, int64_t preferred);
    static int64_t int_gcd(int64_t a, int64_t b);
    static double formation_artifact_lane_offset(const Dict& actor, const Dict& target,
                                                 int64_t hit_index);

    // ---- hit modifiers and enemy mechanics ---------------------------------------------
    static void apply_card_stat_bonuses(Dict fighter, const Dict& run);
    static int64_t stage_command_points(const Dict& run);
    static void apply_enemy_mechanics(Dict fighter, const Dict& rival, bool boss_stage,
                                      int64_t slot);
    static void scale_fighter_stat(Dict fighter, std::string_view key, double scale);
    static void scale_fighter_hp(Dict fighter, double scale);
    static void scale_fighter_shield(Dict fighter, double scale);
    static double effective_crit_chance(const Dict& actor, const Dict& run);
    // Any draw advances the caller's generator, so adding, dropping or reordering rolls shifts the
    // outcome of later ones under the same seed.
    static bool roll_crit(const Dict& actor, const Dict& target, const Dict& run,
                          SeededRandom& rng);
    static bool roll_dodge(const Dict& actor, const Dict& target, const Dict& run,
                           SeededRandom& rng);
    static Dict select_auto_target(const Array& fighters, SeededRandom& rng);
    static Dict apply_guardian_shield(Dict run);
    static Dict lowest_hp_fighter(const Array& fighters, bool exclude_rescued = false);
    // Gives a position in the array passed in, so it is meaningful only for that same array in the
    // same order; the next function gives the record instead.
    static int64_t lowest_effective_survival_fighter_index(const Array& fighters);
    static Dict lowest_effective_survival_fighter(const Array& fighters);

    // ---- rewards and rival progress ------------------------------------------------------
    static Array defeated_rival_ids(Dict state);
    static bool is_rival_defeated(Dict state, const Dict& rival);
    static void mark_rival_defeated(Dict state, const Dict& rival);
    static int64_t rival_index(const Dict& rival);
    static int64_t stage_count(const Dict& rival);
    static std::string stage_name(int64_t stage_index);
    // The parameter hides the static function of the same name, so a body that needs the function
    // must call it as SectBattleSystem::stage_count.
    static bool is_final_stage(int64_t stage_index, int64_t stage_count);
    static int64_t reward_tier(const Dict& rival);
    static int64_t reward_spirit_cap(const Dict& rival);
    // Takes a fractional amount and gives a whole number, so this is where a fraction of a stone
    // is settled.
    static int64_t spirit_stone_value(double amount);
    // The base is not const, so do not count on it staying unchanged; use the returned Dict as the
    // merged result.
    static Dict merge_rewards(Dict base, const Dict& addition);
    static Dict first_clear_rewards(const Dict& rival);
    static Dict stage_process_rewards(const Dict& rival, int64_t stage_index, int64_t stage_count);
    static void accumulate_process_rewards(Dict run, int64_t stage_index);
    static Dict failure_consolation_rewards(const Dict& run);
    static Dict battle_stats(Dict run);
    static void add_stat(Dict run, std::string_view key, int64_t amount);
    static void record_stage_end(Dict run, bool success);
    static double lowest_player_hp_ratio(const Dict& run);
    static double side_remaining_score(const Array& fighters);
};

// Fighter helpers shared by the rules: a missing `alive` counts as alive.
bool fighter_alive(const Dict& fighter);
double fighter_hp_ratio(const Dict& fighter);
Array side_team(const Dict& run, std::string_view side);

}  // namespace veltmar::battle
