/*
 * Derives a person's attributes in stages, from the stored value to combat figures. The base stage
 * adds facility, warehouse and talent bonuses, subtracts the recruit adjustment and clamps the six
 * main attributes to the cap of the person's dharma level. The total stage multiplies by the realm
 * coefficient, and the combat stage scales that again by a multiplier taken from the value before
 * the realm. Only comprehension is cached, in the host's caches, and only while the monthly cache
 * is enabled. Calls without a host work too, leaving out the warehouse bonus and the caches.
 */
#include "people/attribute_rules.h"

#include <algorithm>
#include <cmath>

#include "people/cultivation_rules.h"
#include "people/key_hint.h"
#include "people/people_host.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

bool is_six_attribute_key(std::string_view stat_key) {
    return std::find(SIX_ATTRIBUTE_KEYS.begin(), SIX_ATTRIBUTE_KEYS.end(), stat_key) !=
           SIX_ATTRIBUTE_KEYS.end();
}

// dharma_level wins whenever the key is present, even at 0; dharma_level_index is read only
// without it. The clamp matters because the result indexes the title, offset, multiplier and cap
// tables directly.
int dharma_level_for_person(const Dict& person) {
    static const KeyHint dharma_key("dharma_level");
    const Value* stored = dharma_key.find(person);
    int64_t level = stored ? stored->as_int(0) : person.get_int("dharma_level_index", 0);
    return static_cast<int>(std::clamp<int64_t>(level, 0, DHARMA_LEVEL_COUNT - 1));
}

std::string dharma_quality_title(const Dict& person) {
    return std::string(DHARMA_QUALITY_TITLES[dharma_level_for_person(person)]);
}

int dharma_battle_realm_offset(const Dict& person) {
    return DHARMA_BATTLE_REALM_OFFSETS[dharma_level_for_person(person)];
}

double dharma_innate_combat_multiplier(const Dict& person) {
    return DHARMA_INNATE_COMBAT_MULTIPLIERS[dharma_level_for_person(person)];
}

int64_t base_attribute_cap(const Dict& person) {
    return BASE_ATTRIBUTE_DHARMA_CAPS[dharma_level_for_person(person)];
}

// Keys outside the six pass through unchanged, zero and negatives included.
int64_t clamped_base_attribute_value(const Dict& person, std::string_view stat_key, int64_t value) {
    if (!is_six_attribute_key(stat_key)) return value;
    return std::clamp<int64_t>(value, 1, base_attribute_cap(person));
}

// For callers that already know the cap. It must be at least 1, since std::clamp needs its lower
// bound not to exceed the upper one.
int64_t clamped_base_attribute_value(std::string_view stat_key, int64_t value, int64_t cap) {
    return is_six_attribute_key(stat_key) ? std::clamp<int64_t>(value, 1, cap) : value;
}

namespace {

// A missing record, or one that is not a dictionary, counts as no change.
int64_t record_int(const Dict& person, std::string_view record_key, std::string_view key) {
    const Value* v = person.find(record_key);
    if (!v || !v->is_dict()) return 0;
    return v->as_dict().get_int(key, 0);
}

int64_t warehouse_bonus(const Dict& person, PeopleHost* host) {
    return host ? host->warehouse_comprehension_bonus(person) : 0;
}

// Talents scale the stored value alone, not the facility or warehouse additions. Stored 50,
// facility 10, a talent bonus of 5 and an adjustment of 8 make 57. The clamp comes last, so no
// bonus can lift the result over the cap.
int64_t uncached_base_attribute_value(const Dict& person, std::string_view key, PeopleHost* host) {
    int64_t b = person.get_int(key, 0);
    int64_t v = b + record_int(person, "facility_innate", key);
    if (key == "comprehension") v += warehouse_bonus(person, host);
    if (is_six_attribute_key(key)) v += trait_scaled_bonus(person, key, static_cast<double>(b));
    v -= record_int(person, "recruit_innate_adjustment", key);
    return clamped_base_attribute_value(person, key, v);
}

}  // namespace

// Comprehension takes the cached route; the rest are worked out afresh on each call.
int64_t base_attribute_value(const Dict& person, std::string_view stat_key, PeopleHost* host) {
    if (stat_key == "comprehension") return effective_comprehension(person, host);
    return uncached_base_attribute_value(person, stat_key, host);
}

// Tries the last person asked about first, which needs the same record at the same version. After
// that comes the monthly answer, found by registry_no without a version check, and then the full
// calculation.
int64_t effective_comprehension(const Dict& person, PeopleHost* host) {
    PeopleCaches* caches = host ? &host->caches() : nullptr;
    if (caches && caches->monthly_department_cache_enabled && caches->last_comprehension_record &&
        caches->last_comprehension_record->same(person) &&
        caches->last_comprehension_version == person.version())
        return caches->last_comprehension;
    int64_t registry_no = person.get_int("registry_no", 0);
    // People without a positive registry_no have no key for the monthly answers, so their value is
    // worked out and not stored.
    bool cached = caches && caches->monthly_department_cache_enabled && registry_no > 0;
    int64_t value = 0;
    const MonthlyAnswers* known = cached ? caches->monthly_answers.find(registry_no) : nullptr;
    if (known && known->effective_comprehension) {
        value = *known->effective_comprehension;
    } else {
        value = uncached_base_attribute_value(person, "comprehension", host);
        if (cached) caches->monthly_answers.at(registry_no).effective_comprehension = value;
    }
    if (cached) {
        // The remembered record is replaced only when it is a different one, while its version and
        // value are renewed each time. All three must agree for the shortcut at the top to hold.
        if (!caches->last_comprehension_record || !caches->last_comprehension_record->same(person))
            caches->last_comprehension_record = person;
        caches->last_comprehension_version = person.version();
        caches->last_comprehension = value;
    }
    return value;
}

int64_t effective_initiative(const Dict& person, PeopleHost* host) {
    return uncached_base_attribute_value(person, "initiative", host);
}

// Counts only the warehouse and talent bonuses, without the facility, the recruit adjustment or
// the cap, so it can differ from base_attribute_value. Stored 40 with a bonus of 6 reads "46
// (+6)"; a bonus of zero or less shows the stored value alone.
std::string comprehension_display_text(const Dict& person, PeopleHost* host) {
    int64_t b = person.get_int("comprehension", 0);
    int64_t bonus = warehouse_bonus(person, host) +
                    trait_scaled_bonus(person, "comprehension", static_cast<double>(b));
    if (bonus <= 0) return std::to_string(b);
    return std::to_string(b + bonus) + " (+" + std::to_string(bonus) + ")";
}

std::string initiative_display_text(const Dict& person) {
    int64_t b = person.get_int("initiative", 0);
    int64_t bonus = trait_scaled_bonus(person, "initiative", static_cast<double>(b));
    if (bonus <= 0) return std::to_string(b);
    return std::to_string(b + bonus) + " (+" + std::to_string(bonus) + ")";
}

// Realm 0 runs in a straight line over sublevels 0 to 8, so sublevel 4 is halfway. Later realms
// run within each phase from rank 1 at its start to rank 10 at its end; rank 4 is a third of the
// way.
double realm_attribute_coefficient_for_level(int64_t small_level) {
    CultivationIndices idx = cultivation_indices_from_step(small_level);
    if (idx.realm == 0) {
        double t = idx.sublevel / 8.0;
        return REALM_ATTRIBUTE_QI_START + (REALM_ATTRIBUTE_QI_END - REALM_ATTRIBUTE_QI_START) * t;
    }
    double start = REALM_ATTRIBUTE_PHASE_STARTS[idx.realm][idx.phase];
    double end = REALM_ATTRIBUTE_PHASE_ENDS[idx.realm][idx.phase];
    return start + (end - start) * (idx.rank - 1) / 9.0;
}

// A person with martial_exp or a pending breakthrough has the step worked out by
// current_small_level. Otherwise it comes from the two stored indices.
double realm_attribute_coefficient(const Dict& person) {
    int step = 0;
    if (person.has("martial_exp") || person.get_bool("breakthrough_ready", false))
        step = current_small_level(person);
    else
        step = small_level_from_indices(person.get_int("jianghu_level_index", 0),
                                        person.get_int("jianghu_sublevel_index", 0));
    return realm_attribute_coefficient_for_level(step);
}

namespace {

// Per talent: round(stored x the talent's bonus for the key).
int64_t per_trait_scaled(const Dict& person, std::string_view key, int64_t stored) {
    int64_t sum = 0;
    const Array traits = person.get_array("traits");  // a const walk is no change
    for (const Value& entry : traits) {
        if (!entry.is_dict()) continue;
        const Value* bonuses = entry.as_dict().find("bonuses");
        if (!bonuses || !bonuses->is_dict()) continue;
        double v = bonuses->as_dict().get_float(key, 0.0);
        // Rounded per talent before adding. Two talents of 0.1 on a stored 7 give 1 + 1 = 2, where
        // rounding their sum of 1.4 would give 1.
        sum += static_cast<int64_t>(std::round(static_cast<double>(stored) * v));
    }
    return sum;
}

}  // namespace

// Never below 1. The six go through the capped base value; other keys get the facility, adjustment
// and talent changes with no cap.
int64_t pre_realm_attribute_total(const Dict& person, std::string_view stat_key, PeopleHost* host) {
    if (is_six_attribute_key(stat_key))
        return std::max<int64_t>(1, base_attribute_value(person, stat_key, host));
    int64_t stored = person.get_int(stat_key, 0);
    int64_t v = stored + record_int(person, "facility_innate", stat_key) -
                record_int(person, "recruit_innate_adjustment", stat_key) +
                per_trait_scaled(person, stat_key, stored);
    return std::max<int64_t>(1, v);
}

// A six-attribute total of 120 before the realm, at coefficient 1.5, becomes 180. Other keys get
// only their talent bonuses, with neither a realm coefficient nor a floor.
int64_t total_stat(const Dict& person, std::string_view stat_key, PeopleHost* host) {
    if (is_six_attribute_key(stat_key)) {
        double v = static_cast<double>(pre_realm_attribute_total(person, stat_key, host)) *
                   realm_attribute_coefficient(person);
        return std::max<int64_t>(1, static_cast<int64_t>(std::round(v)));
    }
    int64_t stored = person.get_int(stat_key, 0);
    return stored + per_trait_scaled(person, stat_key, stored);
}

double combat_innate_value_scale() {
    return COMBAT_INNATE_VALUE_SCALE;
}

// Stays at 1 up to an innate value of 300, then grows faster than the value: 600 gives 2 to the
// power 1.25, about 2.38. The inner floor keeps a negative base out of pow, which would yield NaN
// with this exponent.
double combat_output_multiplier(double innate) {
    return std::max(1.0, std::pow(std::max(1.0, innate) / 300.0, 1.25));
}

// The same threshold of 300 but in direct proportion, so 600 gives 2.
double equipment_output_multiplier(double innate) {
    return std::max(1.0, std::max(1.0, innate) / 300.0);
}

double combat_attribute_output_multiplier(const Dict& person, std::string_view stat_key,
                                          PeopleHost* host) {
    return combat_output_multiplier(
        static_cast<double>(pre_realm_attribute_total(person, stat_key, host)));
}

double equipment_attribute_output_multiplier(const Dict& person, std::string_view stat_key,
                                             PeopleHost* host) {
    return equipment_output_multiplier(
        static_cast<double>(pre_realm_attribute_total(person, stat_key, host)));
}

// For the six attributes the realm coefficient enters once, through total_stat. The multiplier
// uses the value before the realm, so a higher realm does not also raise the curve.
int64_t combat_innate_stat(const Dict& person, std::string_view stat_key, PeopleHost* host) {
    double v = static_cast<double>(total_stat(person, stat_key, host)) * COMBAT_INNATE_VALUE_SCALE *
               combat_attribute_output_multiplier(person, stat_key, host);
    return std::max<int64_t>(1, static_cast<int64_t>(std::round(v)));
}

Dict character_combat_rates(const Dict& person, const Dict& equipment, PeopleHost* host) {
    auto pre = [&](std::string_view key) { return pre_realm_attribute_total(person, key, host); };
    if (!host) return PeopleHost::neutral_combat_rates();
    // The six values share one integer type, so swapping two would still compile. Their order has
    // to follow combat_rates.
    return host->combat_rates(pre("speed"), pre("defense"), pre("attack"), pre("comprehension"),
                              pre("initiative"), pre("vitality"), equipment);
}

// Adds up the matching entries, so several talents for one stat stack; a person without a bonus
// list gets 0.
double trait_percent_bonus(const Dict& person, std::string_view stat_key) {
    double sum = 0.0;
    if (const TraitBonusList* list = trait_bonus_list(person))
        for (const auto& [stat, b] : *list)
            if (stat == stat_key) sum += b;
    return sum;
}

namespace {

// Bonuses add rather than multiply: 0.1 and 0.2 give 0.3. Entries that are not dictionaries are
// passed over, and a missing key adds nothing.
double martial_art_sum(const Dict& person, std::string_view key) {
    double sum = 0.0;
    const Array martial_arts = person.get_array("martial_arts");  // a const walk is no change
    for (const Value& entry : martial_arts) {
        if (entry.is_dict()) sum += entry.as_dict().get_float(key, 0.0);
    }
    return sum;
}

}  // namespace

double martial_art_exp_bonus(const Dict& person) {
    return martial_art_sum(person, "exp_bonus");
}

double martial_art_point_bonus(const Dict& person) {
    return martial_art_sum(person, "point_bonus");
}

}  // namespace veltmar::people
