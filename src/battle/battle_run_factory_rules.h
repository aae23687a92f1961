#pragma once

// Fighters and battle runs: the fighter record built from a person, the sect challenge
// run and its stages, the encounter duel run, the enemy side (team sizes, formation
// profile, light enemy persons and their scaling) and the expedition enemies.

#include <cstdint>
#include <string>
#include <vector>

#include "core/data_steps.h"
#include "core/value.h"

namespace veltmar::battle {

class BattleHost;

// The tables by enemy progression level 1..16 come from assets/data/enemy_progression.json,
// each read once; a malformed one is reported on stderr and gives zeros.
inline constexpr const char* ENEMY_PROGRESSION_PATH = "data/enemy_progression.json";
inline constexpr int ENEMY_PROGRESSION_LEVELS = 16;
using EnemyLevelTable = WholeNumberSteps;  // by level 1..16
// "member_counts": the team size of each level, rising from one level to the next.
EnemyLevelTable read_enemy_member_counts(const Value& data);
// "sect_formation_levels": the base formation level of catalogue rivals of each level, rising so
// a level's ceiling (the next base less one) stays at or above its base.
EnemyLevelTable read_sect_formation_levels(const Value& data);

// The names of catalogue rivals' enemies come from assets/data/fixed_enemy_names.json, each list
// read once; a malformed one is reported on stderr and names nobody.
inline constexpr const char* FIXED_ENEMY_NAMES_PATH = "data/fixed_enemy_names.json";
inline constexpr int FIXED_ENEMY_NAME_COUNT = 20;
struct EnemyNameTable {
    std::vector<std::string> names;
    std::string error;  // empty when every name read; else what is wrong, and `names` is empty
};
// "male_names": twenty names, none empty and none twice.
EnemyNameTable read_fixed_male_enemy_names(const Value& data);
// "female_names" likewise (a name may stand in both lists).
EnemyNameTable read_fixed_female_enemy_names(const Value& data);

// Team sizes and formation tiers of enemy progression levels 1..16.
struct EnemyTeamProgression {
    static int64_t level_for_realm(int64_t realm, int64_t sublevel);
    static int64_t members(int64_t level);
    static int64_t formation_tier_for_count(int64_t count);
};

struct SectBattleRunFactory {
    static constexpr const char* FORMATION_NAMES_BY_TIER[8] = {
        "聚气阵", "离火阵", "四象阵", "镇魔阵", "九宫阵", "星河大阵", "诛天古阵", "归墟阵"};
    static constexpr double TREASURE_BOSS_WORLD_SCALE[8] = {1.0, 1.5, 0.8, 1.0, 1.3, 1.5, 1.1, 1.0};

    static Dict create_run(BattleHost& host, const Dict& rival, const Array& team);
    static Dict create_xunyuan_duel_run(BattleHost& host, const Dict& person, const Dict& enemy,
                                        const Dict& context = Dict());
    static void prepare_stage(BattleHost& host, Dict run, int64_t stage_index);
    static Array build_team(BattleHost& host, const Array& team, const std::string& side,
                            const Dict& run = Dict());
    static Dict build_fighter(BattleHost& host, const Dict& person, const std::string& side,
                              int64_t index, const Dict& run = Dict());
    static void apply_formation_context(BattleHost& host, Dict run);
    static Dict character_combat_bonuses(BattleHost& host, const Dict& person);
    static std::string display_post(const Dict& person);

    // ---- enemy side ------------------------------------------------------------------------
    static Array generate_enemy_team(BattleHost& host, const Dict& rival, int64_t stage_index,
                                     const Array& player_team = Array(), int64_t stage_count = 0);
    static Dict make_light_enemy_person(BattleHost& host, const Dict& rival, int64_t stage_index,
                                        int64_t stage_count, int64_t slot, int64_t target_realm,
                                        int64_t target_sublevel);
    static int64_t fixed_enemy_team_count(const Dict& rival, int64_t stage_index,
                                          int64_t stage_count);
    static int64_t fixed_enemy_formation_tier(const Dict& rival, int64_t stage_index,
                                              int64_t stage_count);
    static int64_t enemy_progression_level(const Dict& rival);
    static int64_t enemy_formation_level(const Dict& rival, int64_t stage_index);
    static void apply_enemy_challenge_profile(BattleHost& host, Dict run, const Dict& rival,
                                              int64_t stage_index, int64_t stage_count);
    static bool is_catalog_rival(const Dict& rival);
    static Dict enemy_formation_bonuses(BattleHost& host, const Dict& rival, int64_t stage_index,
                                        int64_t stage_count);
    static std::string fixed_enemy_name(int64_t catalog_index, int64_t slot,
                                        const std::string& gender);
    // The cultivation step a rival's enemies start from.
    static int64_t rival_base_step(const Dict& rival);
    // The rival's difficulty (compressed for catalogue rivals) and a stage's scale of it.
    static double enemy_difficulty(const Dict& rival);
    static double enemy_stage_scale(const Dict& rival, int64_t stage_index);
    static int64_t enemy_dharma_tier(const Dict& rival, int64_t target_realm, int64_t slot,
                                     int64_t team_size, bool final_stage);

    // ---- expedition enemies ---------------------------------------------------------------------
    static Dict xuhai_rival(const Dict& enemy);
    static Array xuhai_enemy_team(BattleHost& host, const Dict& enemy);
    static void calibrate_xuhai_enemy(BattleHost& host, Dict enemy);
};

// The target step of a rival: realm 0 takes its sublevel; above, the realm's first step
// plus the ten-point sublevel spread over the realm's 30 steps.
int64_t rival_target_step(const Dict& rival);
// The first step of the phase holding the target step (realm 0: the target step).
int64_t rival_unlock_step(const Dict& rival);

}  // namespace veltmar::battle
