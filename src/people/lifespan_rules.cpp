#include "people/lifespan_rules.h"
#include "core/int_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/person_view_rules.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {

// What the level-scaled stats read of a person, once for all of them: the step's base, the
// growth factors, the recruit's innate origins and the attribute cap. Read in place (no
// handle's count is touched, so the reads of a record out of cache overlap): valid until
// the record is next written.
struct LevelStatInputs {
    double base = 0.0;
    const Dict* factors = nullptr;
    const Dict* origins = nullptr;
    int64_t cap = 0;
};

LevelStatInputs level_stat_inputs(Dict& person, PeopleHost* host) {
    ensure_stat_growth_factors(person, host);
    LevelStatInputs in;
    const Dict& record = person;
    int step = small_level_from_indices(record.get_int("jianghu_level_index", 0),
                                        record.get_int("jianghu_sublevel_index", 0));
    CultivationIndices idx = cultivation_indices_from_step(step);
    double p = idx.realm == 0 ? idx.sublevel / 8.0 : idx.sublevel / 29.0;
    double floor = CULTIVATION_STAT_REALM_FLOORS[idx.realm];
    double cap = CULTIVATION_STAT_REALM_CAPS[idx.realm];
    in.base = floor + (cap - floor) * std::pow(p, CULTIVATION_STAT_REALM_EXPONENT);
    if (const Value* f = record.find("stat_growth_factors")) in.factors = f->if_dict();
    if (const Value* o = record.find("recruit_innate_origin")) in.origins = o->if_dict();
    in.cap = base_attribute_cap(record);
    return in;
}

int64_t level_stat(const LevelStatInputs& in, std::string_view stat_key, bool natural_only) {
    double factor = in.factors ? in.factors->get_float(stat_key, 1.0) : 1.0;
    int64_t natural =
        std::clamp(round_to_int(in.base * factor), CULTIVATION_STAT_MIN, CULTIVATION_STAT_MAX);
    if (natural_only) return natural;
    if (in.origins) {
        const Value* origin = in.origins->find(stat_key);
        if (const Dict* o = origin ? origin->if_dict() : nullptr)
            natural =
                o->get_int("raw", 0) + std::max<int64_t>(0, natural - o->get_int("natural", 0));
    }
    return clamped_base_attribute_value(stat_key, natural, in.cap);
}

}  // namespace

int64_t cultivation_stat_for_level(Dict person, std::string_view stat_key, PeopleHost* host,
                                   bool natural_only) {
    return level_stat(level_stat_inputs(person, host), stat_key, natural_only);
}

void sync_level_scaled_stats(Dict person, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return;
    // Every stat is worked out before any is written: a write may move the record's entries
    // the inputs point into, and no stat reads another. The entries read are kept so that
    // each write finds its slot without a second lookup (one a write moved is looked up).
    std::array<int64_t, COMBAT_ATTRIBUTE_KEYS.size()> values{};
    std::array<const Value*, COMBAT_ATTRIBUTE_KEYS.size()> slots{};
    {
        const LevelStatInputs in = level_stat_inputs(person, host);
        const Dict& record = person;
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string_view key = COMBAT_ATTRIBUTE_KEYS[i];
            slots[i] = record.find(key);
            const int64_t stored = slots[i] ? slots[i]->as_int(0) : 0;
            int64_t value = std::max(stored, level_stat(in, key, false));
            values[i] = clamped_base_attribute_value(key, value, in.cap);
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
        person.at_known(COMBAT_ATTRIBUTE_KEYS[i], slots[i]) = values[i];
}

int64_t expected_mental_stat_for_level(int64_t small_level, int64_t mentorship_index,
                                       bool is_leader) {
    // The level's part, one per step, worked out once.
    static const std::array<int64_t, JIANGHU_TOTAL_RANK_COUNT> bases = [] {
        std::array<int64_t, JIANGHU_TOTAL_RANK_COUNT> out{};
        for (int step = 0; step < JIANGHU_TOTAL_RANK_COUNT; ++step) {
            double p = (step + 1) / 219.0;
            out[static_cast<size_t>(step)] =
                round_to_int(18.0 + (300.0 - 18.0) * std::pow(p, 1.12));
        }
        return out;
    }();
    int64_t value = bases[static_cast<size_t>(clamp_step(small_level))] + (is_leader ? 10 : 0) +
                    spirit_root_mental_bonus(mentorship_index);
    return std::clamp<int64_t>(value, 10, 300);
}

int64_t mental_stat_for_level(int64_t small_level, int64_t mentorship_index, bool is_leader,
                              SeededRandom* rng) {
    int64_t expected = expected_mental_stat_for_level(small_level, mentorship_index, is_leader);
    return std::clamp<int64_t>(expected + randi_or_mid(rng, -4, 8), 10, 300);
}

int64_t age_for_level(int64_t small_level, bool is_leader, SeededRandom* rng) {
    return (is_leader ? 22 : 16) + 2 * int64_t{clamp_step(small_level)} + randi_or_mid(rng, 0, 18);
}

void ensure_lifespan_factor(Dict person, PeopleHost* host) {
    if (person.has("lifespan_factor")) return;
    person.set("lifespan_factor", host_randf_range(host, 0.92, 1.08));
}

int64_t lifespan_for_level(Dict person, int64_t small_level, PeopleHost* host) {
    const Value* factor = std::as_const(person).find("lifespan_factor");
    if (!factor) {
        ensure_lifespan_factor(person, host);
        factor = std::as_const(person).find("lifespan_factor");
    }
    double p = clamp_step(small_level) / 218.0;
    double base = 100.0 + std::pow(p, 1.75) * 9900.0;
    return std::clamp<int64_t>(round_to_int(base * factor->as_float(1.0)), 80, 10000);
}

void sync_lifespan_for_level(Dict person, int64_t small_level, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return;
    // The entry read is written again (looked up afresh if drawing the factor moved it).
    const Value* stored = std::as_const(person).find("lifespan");
    const int64_t held = stored ? stored->as_int(0) : 0;
    const int64_t fresh = lifespan_for_level(person, small_level, host);
    person.at_known("lifespan", stored) = std::max(held, fresh);
}

int64_t person_age_months(const Dict& person) {
    if (person.has("age_months")) return person.get_int("age_months", 0);
    return person.get_int("age", 0) * 12;
}

void age_person_one_month(Dict person, PeopleHost* host) {
    if (person.empty()) return;
    PersonViewMemo* memo = monthly_person_view(person, host, false);
    if (!memo) {
        if (is_person_deceased(person)) return;
        int64_t months = person_age_months(person) + 1;
        person.set("age_months", months);
        person.set("age", months / 12);
        return;
    }
    PersonView& v = memo->view;
    if (v.deceased) return;
    int64_t months = v.age_months + 1;
    const size_t size_before = person.size();
    Value& age_slot = person.at_known("age_months", memo->age_slot);
    age_slot = months;
    memo->age_slot = &age_slot;
    // The years change once a year; the record already holds them the other months.
    const int64_t years = months / 12;
    if (!v.age_stored_int || v.age_stored != years) person.set("age", years);
    v.age_months = months;
    v.months_stored_int = true;
    v.age_stored_int = true;
    v.age_stored = years;
    if (person.size() != size_before) v.gate_last = false;  // a key was added after it
    memo->record_person_version(person);
}

int64_t displayed_age(const Dict& person) {
    int64_t months = person_age_months(person);
    // floor, also for a negative count
    return months >= 0 ? months / 12 : -((-months + 11) / 12);
}

int64_t effective_lifespan(const Dict& person, PeopleHost* host) {
    int64_t total = 0;
    if (PersonViewMemo* memo = monthly_person_view(person, host)) {
        const PersonView& v = memo->view;
        total = v.lifespan + v.lifespan_trait_bonus + v.facility_lifespan -
                std::max<int64_t>(0, v.lifespan_sacrificed);
    } else {
        int64_t lifespan = person.get_int("lifespan", 0);
        total = lifespan + trait_scaled_bonus(person, "lifespan", static_cast<double>(lifespan)) +
                person.get_int("facility_lifespan", 0) -
                std::max<int64_t>(0, person.get_int("lifespan_sacrificed", 0));
    }
    if (host && host->is_relic_collection_member(person))
        total += round_to_int(host->relic_collection_effects().get_float("lifespan_years", 0.0));
    return std::max<int64_t>(0, total);
}

}  // namespace veltmar::people
