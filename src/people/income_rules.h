#pragma once

// A person's monthly spirit-stone income (credited to `funds`), monthly cultivation
// experience with every multiplier and the superiors' bonus, and the yearly stipend.
// "daily" in a name means per game month, "yearly" twelve months.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "people/immortal_blessing_rules.h"

namespace veltmar::people {

class PeopleHost;

inline constexpr std::array<double, 8> REALM_INCOME_BASES = {20,  60,   160,  360,
                                                             720, 1300, 2200, 3600};
inline constexpr std::array<double, 8> REALM_INCOME_CAPS = {60,   140,  320,  680,
                                                            1300, 2200, 3600, 5200};
inline constexpr int64_t MIN_EFFECTIVE_SPIRIT_INCOME = 10;
inline constexpr int64_t MAX_EFFECTIVE_SPIRIT_INCOME = 8000;
inline constexpr double IMMORTAL_BLESSING_MULTIPLIER = 1.0 + people::immortal_blessing::BONUS_RATE;
// The facility system credits cave seconds against this month length.
inline constexpr double SETTLED_EXP_MONTH_SECONDS = 10.0;

// The income rounding and clamp: clamp(spirit_stone_value(value), 10, 8000).
int64_t clamped_spirit_income(double value);

bool is_encounter_person(const Dict& person);
bool is_tianji_person(const Dict& person);
// A post that begins with 宗门亲传 (or the older 掌门护法).
bool is_leader_guard_post(std::string_view post);
// A leader-guard post or the leader post of any department.
bool is_leadership_post(std::string_view post, PeopleHost* host);
// A leadership post other than 掌门.
bool is_leadership_position(std::string_view post, PeopleHost* host);

double base_spirit_income_for_level(int64_t small_level);
int64_t spirit_income_for_level(int64_t initiative, int64_t mentorship_index, int64_t small_level,
                                bool is_department_leader, bool is_leader);

double trait_spirit_stone_income_bonus(const Dict& person);

// Monthly income without / with the immortal blessing (which may lift it to 8400).
int64_t base_effective_martial_points(const Dict& person, PeopleHost* host);
int64_t effective_martial_points(const Dict& person, PeopleHost* host,
                                 bool include_blessing = true);

int64_t cultivation_before_speed_trait(const Dict& person, PeopleHost* host);
int64_t base_effective_martial_exp_daily(const Dict& person, PeopleHost* host);
int64_t effective_martial_exp_daily(const Dict& person, PeopleHost* host,
                                    bool include_blessing = true, bool include_cave = true);
int64_t effective_martial_exp_yearly(const Dict& person, PeopleHost* host);
// The experience the monthly advance pays: without the instantaneous cave multiplier, with
// the cave seconds really spent this month.
int64_t settled_facility_exp(const Dict& person, PeopleHost* host);

// What the monthly advance pays a person: the income with the blessing and the settled
// experience, the same as effective_martial_points and then settled_facility_exp, with the
// person's view and post asked once for both.
struct MonthlyPay {
    int64_t points = 0;
    int64_t exp = 0;
};
MonthlyPay monthly_pay(const Dict& person, PeopleHost* host);

// Superiors' teaching, experience per month. Cached per registry number in the monthly pass.
int64_t leadership_exp_bonus(const Dict& person, PeopleHost* host);
// Empty for the leader (and without a host).
Dict direct_leader_for_person(const Dict& person, PeopleHost* host);
// The parent hall's leader when it counts besides the direct leader, else empty.
Dict parent_hall_leader_for_person(const Dict& person, const Dict& direct_leader, PeopleHost* host);

int64_t yearly_stipend_for_income(int64_t monthly_realm_income, bool is_department_leader,
                                  bool is_leader);
void ensure_stipend_factor(Dict person, PeopleHost* host);
// The stipend of every person: new, signed or levelled, by the one rule.
int64_t yearly_stipend_for_person(Dict person, PeopleHost* host);
// The same for a person whose step and posts the caller already knows.
int64_t yearly_stipend_at_level(Dict person, PeopleHost* host, int64_t small_level,
                                bool is_department_leader, bool is_leader);

}  // namespace veltmar::people
