#pragma once

// Curves over the cultivation step: the four body attributes, the expected mental
// attributes, age at generation and lifespan; and the displayed age and effective lifespan.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

class PeopleHost;

inline constexpr std::array<double, 8> CULTIVATION_STAT_REALM_FLOORS = {18,  42,  78,  116,
                                                                        154, 196, 238, 268};
inline constexpr std::array<double, 8> CULTIVATION_STAT_REALM_CAPS = {40,  76,  112, 150,
                                                                      190, 230, 266, 300};
inline constexpr double CULTIVATION_STAT_REALM_EXPONENT = 1.18;
inline constexpr int64_t CULTIVATION_STAT_MIN = 10;
inline constexpr int64_t CULTIVATION_STAT_MAX = 2000;

// Body attribute of the stored realm and sublevel. Ensures the growth factors first.
int64_t cultivation_stat_for_level(Dict person, std::string_view stat_key, PeopleHost* host,
                                   bool natural_only = false);
// Raises (never lowers) the four body attributes to their curve values.
void sync_level_scaled_stats(Dict person, PeopleHost* host);

int64_t expected_mental_stat_for_level(int64_t small_level, int64_t mentorship_index,
                                       bool is_leader);
// Expected value plus a draw of -4..8, clamped to 10..300.
int64_t mental_stat_for_level(int64_t small_level, int64_t mentorship_index, bool is_leader,
                              SeededRandom* rng);
// 22 (leader) or 16, + 2 x step, + a draw of 0..18.
int64_t age_for_level(int64_t small_level, bool is_leader, SeededRandom* rng);

// Draws `lifespan_factor` (0.92..1.08) once.
void ensure_lifespan_factor(Dict person, PeopleHost* host);
int64_t lifespan_for_level(Dict person, int64_t small_level, PeopleHost* host);
// Raises (never lowers) `lifespan` to its level value.
void sync_lifespan_for_level(Dict person, int64_t small_level, PeopleHost* host);
// sync_level_scaled_stats, then sync_lifespan_for_level at `step`, for a record whose realm
// and sublevel indices were just written from `step` (a level update).
void sync_level_for_step(Dict& person, int step, PeopleHost* host);

int64_t person_age_months(const Dict& person);
// One month older (age_months, and age in whole years); the deceased do not age.
void age_person_one_month(Dict person, PeopleHost* host);
int64_t displayed_age(const Dict& person);
int64_t effective_lifespan(const Dict& person, PeopleHost* host);

}  // namespace veltmar::people
