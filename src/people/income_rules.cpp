#include "people/income_rules.h"

#include <algorithm>
#include <cmath>

#include "core/int_math.h"
#include "core/number_formatter.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"

namespace veltmar::people {

namespace {

Dict host_leader(PeopleHost* host) {
    return host ? host->leader() : Dict();
}

int64_t leader_comprehension(PeopleHost* host) {
    Dict leader = host_leader(host);
    return leader.empty() ? 0 : effective_comprehension(leader, host);
}

// A seat counts as filled when it holds a living-or-dead person, not a vacancy.
bool seat_filled(const Dict& seat) {
    return !seat.empty() && !is_person_vacant(seat);
}

}  // namespace

int64_t clamped_spirit_income(double value) {
    return std::clamp(spirit_stone_value(value), MIN_EFFECTIVE_SPIRIT_INCOME,
                      MAX_EFFECTIVE_SPIRIT_INCOME);
}

bool is_encounter_person(const Dict& person) {
    return person.get_bool("xunyuan_encounter", false);
}

bool is_tianji_person(const Dict& person) {
    return person.has("tianji_id") && person.has("tianji_monthly_exp");
}

bool is_leader_guard_post(std::string_view post) {
    return std::string_view(post).starts_with(LEADER_GUARD_POST) ||
           post == LEGACY_LEADER_GUARD_POST;
}

bool is_leadership_post(std::string_view post, PeopleHost* host) {
    if (post.empty()) return false;
    if (is_leader_guard_post(post)) return true;
    return host && !host->department_for_leader_post(std::string(post)).empty();
}

bool is_leadership_position(std::string_view post, PeopleHost* host) {
    return post != LEADER_POST && is_leadership_post(post, host);
}

double base_spirit_income_for_level(int64_t small_level) {
    CultivationIndices idx = cultivation_indices_from_step(small_level);
    double p = idx.realm == 0 ? idx.sublevel / 8.0 : idx.sublevel / 29.0;
    double base = REALM_INCOME_BASES[idx.realm];
    double cap = REALM_INCOME_CAPS[idx.realm];
    return base * std::pow(cap / base, p);
}

int64_t spirit_income_for_level(int64_t initiative, int64_t mentorship_index, int64_t small_level,
                                bool is_department_leader, bool is_leader) {
    double realm = base_spirit_income_for_level(small_level);
    int64_t expected = expected_mental_stat_for_level(small_level, mentorship_index, is_leader);
    double dao = std::clamp(
        static_cast<double>(initiative) / static_cast<double>(std::max<int64_t>(1, expected)), 0.8,
        1.2);
    double role = is_leader ? 1.1 : (is_department_leader ? 1.08 : 1.0);
    return clamped_spirit_income(realm * dao * role *
                                 spirit_root_income_multiplier(mentorship_index));
}

double trait_spirit_stone_income_bonus(const Dict& person) {
    return trait_percent_bonus(person, "spirit_stone_income_percent");
}

double trait_cultivation_speed_bonus(const Dict& person) {
    return trait_percent_bonus(person, "cultivation_speed_percent");
}

int64_t leader_income_drive(const Dict& person, PeopleHost* host) {
    int64_t c = leader_comprehension(host);
    int64_t bonus = floor_div(c, 12);
    if (is_leadership_post(person.get_string("member_post"), host)) bonus += floor_div(c, 18);
    return bonus;
}

int64_t base_effective_martial_points(const Dict& person, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return 0;
    bool leader = is_leader_person(person, host);
    int64_t base =
        spirit_income_for_level(effective_initiative(person, host), person_spirit_root_tier(person),
                                current_small_level(person),
                                is_leadership_post(person.get_string("member_post"), host), leader);
    double percent = martial_art_point_bonus(person) + trait_spirit_stone_income_bonus(person);
    if (is_encounter_person(person) || leader)
        return clamped_spirit_income(static_cast<double>(base) * (1.0 + percent));
    int64_t drive = leader_income_drive(person, host);
    return clamped_spirit_income(static_cast<double>(base + drive) * (1.0 + percent));
}

int64_t effective_martial_points(const Dict& person, PeopleHost* host, bool include_blessing) {
    int64_t value = base_effective_martial_points(person, host);
    if (include_blessing && value > 0 && !is_encounter_person(person) && host &&
        host->immortal_blessing_active())
        value = round_to_int(static_cast<double>(value) * IMMORTAL_BLESSING_MULTIPLIER);
    return value;
}

int64_t cultivation_before_speed_trait(const Dict& person, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return 0;
    int64_t d = martial_exp_daily_for_comprehension(effective_comprehension(person, host),
                                                    person_spirit_root_tier(person),
                                                    is_leader_person(person, host));
    int64_t base = round_to_int(static_cast<double>(d) * (1.0 + martial_art_exp_bonus(person)));
    if (is_encounter_person(person)) return std::max<int64_t>(1, base);
    int64_t facility = host ? host->department_exp_bonus(host->person_department(person)) : 0;
    return std::max<int64_t>(1, base + facility + leadership_exp_bonus(person, host));
}

int64_t base_effective_martial_exp_daily(const Dict& person, PeopleHost* host) {
    return round_to_int(static_cast<double>(cultivation_before_speed_trait(person, host)) *
                        (1.0 + trait_cultivation_speed_bonus(person)));
}

int64_t effective_martial_exp_daily(const Dict& person, PeopleHost* host, bool include_blessing,
                                    bool include_cave) {
    if (person.empty() || is_person_deceased(person)) return 0;
    if (is_tianji_person(person)) return person.get_int("tianji_monthly_exp", 0);
    double base = static_cast<double>(base_effective_martial_exp_daily(person, host));
    double m = 1.0;
    if (host && host->is_relic_collection_member(person))
        m += host->relic_collection_effects().get_float("passive_exp", 0.0);
    if (include_blessing && !is_encounter_person(person) && host &&
        host->immortal_blessing_active())
        m *= IMMORTAL_BLESSING_MULTIPLIER;
    double cave = (include_cave && host) ? host->cave_multiplier(person) : 1.0;
    return round_to_int(base * m * cave);
}

int64_t effective_martial_exp_yearly(const Dict& person, PeopleHost* host) {
    return effective_martial_exp_daily(person, host) * 12;
}

int64_t settled_facility_exp(const Dict& person, PeopleHost* host) {
    double monthly = host ? host->cave_monthly_multiplier(person, SETTLED_EXP_MONTH_SECONDS) : 1.0;
    return round_to_int(
        static_cast<double>(effective_martial_exp_daily(person, host, true, false)) * monthly);
}

Dict direct_leader_for_person(const Dict& person, PeopleHost* host) {
    if (!host || person.empty() || is_leader_person(person, host)) return Dict();
    PeopleCaches& caches = host->caches();
    int64_t registry_no = person_registry_no(person);
    bool cached = caches.monthly_department_cache_enabled && registry_no > 0;
    if (cached) {
        auto it = caches.monthly_direct_leader_cache.find(registry_no);
        if (it != caches.monthly_direct_leader_cache.end()) return it->second;
    }
    auto remember = [&](Dict found) {
        if (cached) caches.monthly_direct_leader_cache[registry_no] = found;
        return found;
    };
    Dict leader = host->leader();
    std::string department = host->person_department(person);
    if (department.empty() || department == "掌门峰") return remember(leader);
    std::string parent = host->department_parent(department);
    Dict parent_leader = parent.empty() ? Dict() : host->department_leader_member(parent);
    if (is_leadership_position(person.get_string("member_post"), host))
        return remember(seat_filled(parent_leader) ? parent_leader : leader);
    Dict own = host->department_leader_member(department);
    if (seat_filled(own) && !same_person_identity(own, person)) return remember(own);
    if (seat_filled(parent_leader)) return remember(parent_leader);
    return remember(leader);
}

Dict parent_hall_leader_for_person(const Dict& person, const Dict& direct_leader,
                                   PeopleHost* host) {
    if (!host) return Dict();
    std::string department = host->person_department(person);
    if (department.empty()) return Dict();
    std::string parent = host->department_parent(department);
    if (parent.empty()) return Dict();
    Dict parent_leader = host->department_leader_member(parent);
    if (!seat_filled(parent_leader)) return Dict();
    if (!direct_leader.empty() && same_person_identity(parent_leader, direct_leader)) return Dict();
    return parent_leader;
}

int64_t leadership_exp_bonus(const Dict& person, PeopleHost* host) {
    if (!host || person.empty()) return 0;
    PeopleCaches& caches = host->caches();
    int64_t registry_no = person_registry_no(person);
    bool cached = caches.monthly_department_cache_enabled && registry_no > 0;
    if (cached) {
        auto it = caches.monthly_leadership_exp_bonus_cache.find(registry_no);
        if (it != caches.monthly_leadership_exp_bonus_cache.end()) return it->second;
    }
    int64_t bonus = 0;
    if (!is_leader_person(person, host)) {
        int64_t c = leader_comprehension(host);
        bonus = floor_div(c, 24);
        if (is_leadership_position(person.get_string("member_post"), host)) {
            bonus += floor_div(c, 10);
        } else {
            Dict direct = direct_leader_for_person(person, host);
            if (!direct.empty()) bonus += floor_div(effective_comprehension(direct, host), 14);
            Dict parent = parent_hall_leader_for_person(person, direct, host);
            if (!parent.empty()) bonus += floor_div(effective_comprehension(parent, host), 18);
        }
    }
    if (cached) caches.monthly_leadership_exp_bonus_cache[registry_no] = bonus;
    return bonus;
}

int64_t yearly_stipend_for_income(int64_t monthly_realm_income, bool is_department_leader,
                                  bool is_leader) {
    double post = is_leader ? 1.15 : (is_department_leader ? 1.08 : 1.0);
    return std::max<int64_t>(
        20, spirit_stone_value(static_cast<double>(monthly_realm_income) * 2.0 * post));
}

void ensure_stipend_factor(Dict person, PeopleHost* host) {
    if (person.has("stipend_factor")) return;
    person.set("stipend_factor", host_randf_range(host, 0.8, 1.2));
}

int64_t yearly_stipend_for_person(Dict person, PeopleHost* host) {
    ensure_stipend_factor(person, host);
    int64_t income = round_to_int(base_spirit_income_for_level(current_small_level(person)));
    int64_t base = yearly_stipend_for_income(
        income, is_leadership_post(person.get_string("member_post"), host),
        is_leader_person(person, host));
    return std::max<int64_t>(20, spirit_stone_value(static_cast<double>(base) *
                                                    person.get_float("stipend_factor", 1.0)));
}

}  // namespace veltmar::people
