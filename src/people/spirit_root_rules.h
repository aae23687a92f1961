#pragma once

// Spirit roots (灵根): the tier 0..7 a person holds in `mentorship_index`, the four tables it
// scales, the lines that explain a tier, and the pity counters of special recruit rolls.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

inline constexpr int SPIRIT_ROOT_TIER_COUNT = 8;

inline constexpr std::array<std::string_view, 8> MENTORSHIP_TIERS = {
    "残脉灵根", "杂灵根", "玄灵根", "地煞灵根", "天罡灵根", "太初灵根", "万法道根", "鸿蒙祖根"};
inline constexpr std::string_view RETIRED_MENTORSHIP_NAME = "紫霄灵根";
inline constexpr std::string_view RETIRED_MENTORSHIP_REPLACEMENT = "太初灵根";

inline constexpr std::array<double, 8> SPIRIT_ROOT_CULTIVATION_MULTIPLIERS = {
    0.75, 0.85, 1.0, 1.18, 1.4, 1.68, 2.02, 2.45};
inline constexpr std::array<double, 8> SPIRIT_ROOT_GROWTH_MULTIPLIERS = {0.72, 0.82, 0.94, 1.08,
                                                                         1.24, 1.42, 1.64, 1.9};
inline constexpr std::array<int, 8> SPIRIT_ROOT_MENTAL_BONUSES = {0, 3, 8, 15, 24, 36, 52, 72};
inline constexpr std::array<double, 8> SPIRIT_ROOT_INCOME_MULTIPLIERS = {0.85, 0.92, 1.0,  1.1,
                                                                         1.22, 1.36, 1.53, 1.75};

// Every lookup clamps the tier to 0..7.
int clamp_spirit_root_tier(int64_t tier);
double spirit_root_cultivation_multiplier(int64_t tier);
double spirit_root_growth_multiplier(int64_t tier);
int spirit_root_mental_bonus(int64_t tier);
double spirit_root_income_multiplier(int64_t tier);
std::string mentorship_tier_name(int64_t tier);
// The person's root tier: `mentorship_index` (default 0) clamped.
int person_spirit_root_tier(const Dict& person);

// "残脉灵根", "修行经验 -25%", "四维成长 -28%", "灵石产出 -15%" ...
std::vector<std::string> spirit_root_bonus_lines(int64_t tier);
// The tier name when `mentorship_index` lies in 0..7, else the stored `mentorship`
// (default "无") with the retired name replaced.
std::string mentorship_display_name(const Dict& person);

// Pity counters of special recruit rolls, kept in the state's `recruit_spirit_root_pity`.
struct PityRange {
    int tier;
    int64_t low;
    int64_t high;
};
inline constexpr std::array<PityRange, 4> SPIRIT_ROOT_PITY_RANGES = {
    {{4, 3, 10}, {5, 10, 30}, {6, 20, 50}, {7, 50, 100}}};

// The tier after pity for a natural roll, advancing and resetting the counters. Without a
// generator fresh targets take the range midpoint.
int roll_spirit_root_pity(Dict state, SeededRandom* rng, int natural_tier);

}  // namespace veltmar::people
