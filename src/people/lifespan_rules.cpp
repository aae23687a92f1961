#include "people/lifespan_rules.h"
#include "core/int_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/key_text.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/key_hint.h"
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

// The curve's value of the body attributes at a step, before the growth factor: worked out
// once per step.
double level_stat_base_at(int step) {
    static const std::array<double, JIANGHU_TOTAL_RANK_COUNT> bases =
        per_step_figures([](const CultivationIndices& idx, double p) {
            double floor = CULTIVATION_STAT_REALM_FLOORS[idx.realm];
            double cap = CULTIVATION_STAT_REALM_CAPS[idx.realm];
            return floor + (cap - floor) * std::pow(p, CULTIVATION_STAT_REALM_EXPONENT);
        });
    return bases[static_cast<size_t>(clamp_step(step))];
}

// The same at a realm and sublevel.
double level_stat_base(int64_t realm_index, int64_t sublevel_index) {
    return level_stat_base_at(small_level_from_indices(realm_index, sublevel_index));
}

LevelStatInputs level_stat_inputs(Dict& person, PeopleHost* host) {
    ensure_stat_growth_factors(person, host);
    LevelStatInputs in;
    const Dict& record = person;
    in.base = level_stat_base(record.get_int("jianghu_level_index", 0),
                              record.get_int("jianghu_sublevel_index", 0));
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

// The lifespan of a step for a person of lifespan factor `factor` (the step's part worked
// out once per step).
int64_t lifespan_at(int64_t small_level, const Value& factor) {
    static const std::array<double, JIANGHU_TOTAL_RANK_COUNT> bases = [] {
        std::array<double, JIANGHU_TOTAL_RANK_COUNT> out{};
        for (int s = 0; s < JIANGHU_TOTAL_RANK_COUNT; ++s) {
            double p = s / 218.0;
            out[static_cast<size_t>(s)] = 100.0 + std::pow(p, 1.75) * 9900.0;
        }
        return out;
    }();
    const double base = bases[static_cast<size_t>(clamp_step(small_level))];
    return std::clamp<int64_t>(round_to_int(base * factor.as_float(1.0)), 80, 10000);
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

namespace {

constexpr size_t COMBAT_KEY_COUNT = COMBAT_ATTRIBUTE_KEYS.size();

// Whether each combat key is clamped to the attribute cap (`clamped_base_attribute_value`).
constexpr std::array<bool, COMBAT_KEY_COUNT> COMBAT_KEY_CAPPED = [] {
    std::array<bool, COMBAT_KEY_COUNT> out{};
    for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i)
        out[i] = std::find(SIX_ATTRIBUTE_KEYS.begin(), SIX_ATTRIBUTE_KEYS.end(),
                           COMBAT_ATTRIBUTE_KEYS[i]) != SIX_ATTRIBUTE_KEYS.end();
    return out;
}();

// For each key length below 32, the one combat key of that length (-1: none, -2: several):
// a key of another length is none of them.
constexpr std::array<int8_t, 32> COMBAT_KEY_BY_LENGTH = [] {
    std::array<int8_t, 32> out{};
    out.fill(-1);
    for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i) {
        const size_t n = COMBAT_ATTRIBUTE_KEYS[i].size();
        out[n] = out[n] == -1 ? static_cast<int8_t>(i) : int8_t{-2};
    }
    return out;
}();
static_assert(std::all_of(COMBAT_ATTRIBUTE_KEYS.begin(), COMBAT_ATTRIBUTE_KEYS.end(),
                          [](std::string_view k) { return k.size() < 32; }));

// Past this many entries a dict is looked up key by key rather than walked.
constexpr size_t WALKED_DICT = 8;

// The values a small dict holds under the combat keys, in their order, read in one walk of
// its entries: a dict's keys are distinct, so each found is the one a lookup finds.
std::array<const Value*, COMBAT_KEY_COUNT> combat_entries(const Dict& d) {
    std::array<const Value*, COMBAT_KEY_COUNT> out{};
    if (d.size() > WALKED_DICT) {
        for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i) out[i] = d.find(COMBAT_ATTRIBUTE_KEYS[i]);
        return out;
    }
    for (const Dict::Entry& e : d) {
        const size_t n = e.first.size();
        const int8_t only = n < COMBAT_KEY_BY_LENGTH.size() ? COMBAT_KEY_BY_LENGTH[n] : -1;
        if (only >= 0) {
            if (same_text(e.first, COMBAT_ATTRIBUTE_KEYS[static_cast<size_t>(only)]))
                out[static_cast<size_t>(only)] = &e.second;
            continue;
        }
        if (only == -1) continue;
        for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i) {
            if (same_text(e.first, COMBAT_ATTRIBUTE_KEYS[i])) {
                out[i] = &e.second;
                break;
            }
        }
    }
    return out;
}

// A recruit's innate origin of one stat: get_int("raw", 0) and get_int("natural", 0).
void origin_parts(const Dict& o, int64_t& raw, int64_t& natural) {
    raw = 0;
    natural = 0;
    if (o.size() > WALKED_DICT) {
        raw = o.get_int("raw", 0);
        natural = o.get_int("natural", 0);
        return;
    }
    for (const Dict::Entry& e : o) {
        const std::string_view key = e.first;
        if (key == "raw")
            raw = e.second.as_int(0);
        else if (key == "natural")
            natural = e.second.as_int(0);
    }
}

}  // namespace

void sync_level_for_step(Dict& person, int step, PeopleHost* host) {
    static const KeyHint deceased_key("deceased");
    static const KeyHint factors_key("stat_growth_factors");
    static const KeyHint balance_key("spirit_root_balance_version");
    static const KeyHint origins_key("recruit_innate_origin");
    static const KeyHint lifespan_key("lifespan");
    static const KeyHint lifespan_factor_key("lifespan_factor");
    static_assert(COMBAT_KEY_COUNT == 4);
    static const KeyHint stat_keys[COMBAT_KEY_COUNT] = {
        KeyHint(COMBAT_ATTRIBUTE_KEYS[0]), KeyHint(COMBAT_ATTRIBUTE_KEYS[1]),
        KeyHint(COMBAT_ATTRIBUTE_KEYS[2]), KeyHint(COMBAT_ATTRIBUTE_KEYS[3])};
    const Dict& record = person;
    if (record.empty()) return;
    if (const Value* deceased = deceased_key.find(record); deceased && deceased->as_bool(false))
        return;
    // ensure_stat_growth_factors, whose record is then read in place.
    const Value* stored_factors = factors_key.find(record);
    const Value* balance =
        stored_factors && stored_factors->is_dict() ? balance_key.find(record) : nullptr;
    if (!balance || balance->as_int(0) < SPIRIT_ROOT_BALANCE_VERSION) {
        ensure_stat_growth_factors(person, host);
        stored_factors = factors_key.find(record);
    }
    // As sync_level_scaled_stats: every stat worked out before any is written.
    std::array<int64_t, COMBAT_KEY_COUNT> values{};
    std::array<const Value*, COMBAT_KEY_COUNT> slots{};
    {
        const double base = level_stat_base_at(step);
        std::array<const Value*, COMBAT_KEY_COUNT> factors{};
        if (const Dict* f = stored_factors ? stored_factors->if_dict() : nullptr)
            factors = combat_entries(*f);
        std::array<const Value*, COMBAT_KEY_COUNT> origins{};
        if (const Value* o = origins_key.find(record))
            if (const Dict* d = o->if_dict()) origins = combat_entries(*d);
        const int64_t cap = base_attribute_cap(record);
        const auto clamped = [&](size_t i, int64_t v) {
            return COMBAT_KEY_CAPPED[i] ? std::clamp<int64_t>(v, 1, cap) : v;
        };
        for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i) {
            slots[i] = stat_keys[i].find(record);
            const int64_t stored = slots[i] ? slots[i]->as_int(0) : 0;
            const double factor = factors[i] ? factors[i]->as_float(1.0) : 1.0;
            int64_t natural =
                std::clamp(round_to_int(base * factor), CULTIVATION_STAT_MIN, CULTIVATION_STAT_MAX);
            if (const Dict* o = origins[i] ? origins[i]->if_dict() : nullptr) {
                int64_t raw = 0;
                int64_t rolled_natural = 0;
                origin_parts(*o, raw, rolled_natural);
                natural = raw + std::max<int64_t>(0, natural - rolled_natural);
            }
            values[i] = clamped(i, std::max(stored, clamped(i, natural)));
        }
    }
    for (size_t i = 0; i < COMBAT_KEY_COUNT; ++i)
        person.at_known(COMBAT_ATTRIBUTE_KEYS[i], slots[i]) = values[i];
    // As sync_lifespan_for_level.
    const Value* lifespan = lifespan_key.find(record);
    const int64_t held = lifespan ? lifespan->as_int(0) : 0;
    const Value* factor = lifespan_factor_key.find(record);
    if (!factor) {
        ensure_lifespan_factor(person, host);
        factor = lifespan_factor_key.find(record);
    }
    person.at_known("lifespan", lifespan) = std::max(held, lifespan_at(step, *factor));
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
    return lifespan_at(small_level, *factor);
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
