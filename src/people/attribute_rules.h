#pragma once

// The six attributes: stored base values raised by pills, the warehouse and talents, cut by
// the recruit adjustment, capped by the dharma level and multiplied by the realm
// coefficient of the step; the dharma table and the combat rates built on them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

inline constexpr std::array<std::string_view, 6> SIX_ATTRIBUTE_KEYS = {
    "vitality", "attack", "defense", "speed", "initiative", "comprehension"};

inline constexpr int DHARMA_LEVEL_COUNT = 5;
inline constexpr std::array<int, 5> BASE_ATTRIBUTE_DHARMA_CAPS = {300, 500, 700, 900, 2000};
inline constexpr std::array<std::string_view, 5> DHARMA_QUALITY_TITLES = {"普通", "翘楚", "翘楚",
                                                                          "妖孽", "绝世"};
inline constexpr std::array<int, 5> DHARMA_BATTLE_REALM_OFFSETS = {0, 1, 1, 2, 2};
inline constexpr std::array<double, 5> DHARMA_INNATE_COMBAT_MULTIPLIERS = {1.0, 1.1, 1.2, 1.3, 2.0};

inline constexpr double REALM_ATTRIBUTE_QI_START = 1.0;
inline constexpr double REALM_ATTRIBUTE_QI_END = 1.8;
// Rows by realm 0..7 (row 0 is never read), columns by phase.
inline constexpr std::array<std::array<double, 3>, 8> REALM_ATTRIBUTE_PHASE_STARTS = {{
    {1.0, 1.0, 1.0},
    {1.95, 3.1, 4.2},
    {5.3, 7.2, 9.4},
    {11.8, 15.6, 19.6},
    {24.5, 31.0, 37.8},
    {46.0, 56.0, 66.0},
    {79.0, 90.0, 102.0},
    {116.0, 128.0, 140.0},
}};
inline constexpr std::array<std::array<double, 3>, 8> REALM_ATTRIBUTE_PHASE_ENDS = {{
    {1.8, 1.8, 1.8},
    {2.85, 4.0, 5.0},
    {7.0, 9.1, 11.5},
    {15.0, 19.0, 23.0},
    {30.0, 37.0, 44.0},
    {55.0, 65.0, 76.0},
    {89.0, 101.0, 112.0},
    {127.0, 139.0, 150.0},
}};
inline constexpr double COMBAT_INNATE_VALUE_SCALE = 8.0;

bool is_six_attribute_key(std::string_view stat_key);

// `dharma_level`, else the older `dharma_level_index`, clamped to 0..4.
int dharma_level_for_person(const Dict& person);
std::string dharma_quality_title(const Dict& person);
int dharma_battle_realm_offset(const Dict& person);
double dharma_innate_combat_multiplier(const Dict& person);

int64_t base_attribute_cap(const Dict& person);
// The six keys: clamped to 1..cap; other keys pass unchanged.
int64_t clamped_base_attribute_value(const Dict& person, std::string_view stat_key, int64_t value);
// The same with the cap known (`base_attribute_cap`), for a caller clamping several stats.
int64_t clamped_base_attribute_value(std::string_view stat_key, int64_t value, int64_t cap);

// Stored value + pills (+ warehouse for comprehension) + talents - recruit adjustment,
// clamped. The host gives the warehouse bonus and the monthly comprehension cache.
int64_t base_attribute_value(const Dict& person, std::string_view stat_key, PeopleHost* host);
int64_t effective_comprehension(const Dict& person, PeopleHost* host);
int64_t effective_initiative(const Dict& person, PeopleHost* host);
std::string comprehension_display_text(const Dict& person, PeopleHost* host);
std::string initiative_display_text(const Dict& person);

double realm_attribute_coefficient_for_level(int64_t small_level);
double realm_attribute_coefficient(const Dict& person);

int64_t pre_realm_attribute_total(const Dict& person, std::string_view stat_key, PeopleHost* host);
int64_t total_stat(const Dict& person, std::string_view stat_key, PeopleHost* host);
int64_t combat_innate_stat(const Dict& person, std::string_view stat_key, PeopleHost* host);
double combat_innate_value_scale();
// The combat rules' output multipliers: max(1, (max(1, total) / 300)^1.25), and ^1.0.
double combat_output_multiplier(double innate);
double equipment_output_multiplier(double innate);
double combat_attribute_output_multiplier(const Dict& person, std::string_view stat_key,
                                          PeopleHost* host);
double equipment_attribute_output_multiplier(const Dict& person, std::string_view stat_key,
                                             PeopleHost* host);
// crit_chance, dodge_chance, accuracy_rate, crit_resistance, artifact_speed_scale,
// armor_penetration, damage_reduction (the combat rules' formulas, through the host).
Dict character_combat_rates(const Dict& person, const Dict& equipment, PeopleHost* host);

// Sum of the talents' `bonuses`[key] (entries that are not records are skipped).
double trait_percent_bonus(const Dict& person, std::string_view stat_key);
double martial_art_exp_bonus(const Dict& person);
double martial_art_point_bonus(const Dict& person);

}  // namespace veltmar::people
