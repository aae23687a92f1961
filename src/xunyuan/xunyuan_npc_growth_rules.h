#pragma once

// Encounter persons keep cultivating while the sect plays on: their realm step moves forward
// with game time toward a ceiling of their own, and their six attributes rise toward targets,
// both in steps every 40 game months at a phase of each identity. Everything is recomputed
// from the first origin, the identity and the game month, so the same person shows the same
// values all month. Nothing here runs on a timer: the growth is evaluated when a person is
// normalised for display or battle.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::xunyuan::npc_growth {

inline constexpr int VERSION = 2;
inline constexpr int REFRESH_MONTHS = 40;
inline constexpr const char* KEYS[6] = {"vitality", "attack",     "defense",
                                        "speed",    "initiative", "comprehension"};
inline constexpr std::array<int, 8> DURATION_MONTHS = {1200, 1800, 2400, 3600,
                                                       4800, 6600, 9000, 12000};
inline constexpr std::array<int, 9> CALENDAR_STEPS = {0, 9, 39, 69, 99, 129, 159, 189, 219};
inline constexpr std::array<double, 9> CALENDAR_YEARS = {0.0,   12.0,   80.0,   150.0, 250.0,
                                                         520.0, 1100.0, 2200.0, 3800.0};

int64_t stable_hash(std::string_view text);
// year × 12 + month − 1 of the state's calendar, at least 0.
int64_t month_of(const Dict& state);
// {checkpoint, duration, progress} of an identity at a game month.
Dict schedule(std::string_view identity, int64_t realm, int64_t month);
// The typical age in years at which a cultivator reaches a step.
double reference_year(int64_t step);
// {ceiling, sub, rate, gain}: the fixed row of a named character, else one of the identity.
Dict potential(const Dict& person, std::string_view identity);
// Stamps the origin once, then sets the realm and rank grown by the present game month.
void prepare(people::PeopleHost* host, Dict person, std::string_view identity);
// Raises the six attributes toward their targets and stamps `xunyuan_growth`.
void apply(people::PeopleHost* host, Dict person, std::string_view identity);

}  // namespace veltmar::xunyuan::npc_growth
