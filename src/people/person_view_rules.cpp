#include "people/person_view_rules.h"

#include <algorithm>
#include <cmath>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {

using Parts = std::vector<std::pair<Value, uint64_t>>;

// The typed reads of Dict::get_* on a value already found.
int64_t int_of(const Value* v, int64_t fallback) {
    return v ? v->as_int(fallback) : fallback;
}

bool bool_of(const Value* v, bool fallback) {
    return v ? v->as_bool(fallback) : fallback;
}

double float_of(const Dict& d, std::string_view key) {
    const Value* v = d.find(key);
    return v ? v->as_float(0.0) : 0.0;
}

const Dict* dict_of(const Value* v) {
    return v ? v->if_dict() : nullptr;
}

void remember(Parts* parts, const Value& container) {
    if (!parts) return;
    if (const Dict* d = container.if_dict())
        parts->emplace_back(container, d->version());
    else if (const Array* a = container.if_array())
        parts->emplace_back(container, a->version());
}

uint64_t version_of(const Value& container) {
    if (const Dict* d = container.if_dict()) return d->version();
    if (const Array* a = container.if_array()) return a->version();
    return 0;
}

struct TraitBases {
    double initiative = 0.0;
    double comprehension = 0.0;
    double lifespan = 0.0;
};

struct TraitSums {
    double initiative = 0.0;
    double comprehension = 0.0;
    double lifespan = 0.0;
    double income = 0.0;
    double speed = 0.0;

    // The same terms in the same order as trait_scaled_bonus and trait_percent_bonus.
    void add(std::string_view stat, double b, const TraitBases& base) {
        if (stat == "initiative")
            initiative += std::fabs(b) < 1.0 ? base.initiative * b : b;
        else if (stat == "comprehension")
            comprehension += std::fabs(b) < 1.0 ? base.comprehension * b : b;
        else if (stat == "lifespan")
            lifespan += std::fabs(b) < 1.0 ? base.lifespan * b : b;
        else if (stat == "spirit_stone_income_percent")
            income += b;
        else if (stat == "cultivation_speed_percent")
            speed += b;
    }
};

TraitSums trait_sums(const Dict& person, const TraitBases& bases, Parts* parts) {
    TraitSums sums;
    if (!parts) {
        if (const TraitBonusList* list = trait_bonus_list(person))
            for (const auto& [stat, b] : *list) sums.add(stat, b, bases);
        return sums;
    }
    // The walk trait_bonus_list makes, keeping each container it reads.
    const Value* t = person.find("traits");
    if (!t || !t->if_array()) return sums;
    remember(parts, *t);
    for (const Value& v : *t->if_array()) {
        const Dict* trait = v.if_dict();
        if (!trait) continue;
        remember(parts, v);
        const Value* b = trait->find("bonuses");
        const Dict* table = dict_of(b);
        if (!table) continue;
        remember(parts, *b);
        for (const auto& [stat, amount] : *table) sums.add(stat, amount.as_float(0.0), bases);
    }
    return sums;
}

int64_t record_int(const Dict* record, std::string_view key) {
    return record ? record->get_int(key, 0) : 0;
}

}  // namespace

int view_small_level(const PersonView& v) {
    if (v.bank_form) {
        int base = clamp_step(v.base_step);
        int64_t effective = cultivation_exp_for_step(base) + std::max<int64_t>(0, v.martial_exp);
        int reached = std::max(base, cultivation_step_for_exp(effective));
        int gate = cultivation_gate_step_for_step(base);
        if (is_breakthrough_gate(gate)) return std::min(reached, gate);
        return std::min(reached, MAX_JIANGHU_SMALL_LEVEL);
    }
    if (v.breakthrough_ready)
        return clamp_step(v.gate_numeric ? v.gate_step : cultivation_step_for_exp(v.martial_exp));
    return cultivation_step_for_exp(v.martial_exp);
}

PersonView read_person_view(const Dict& person, Parts* parts) {
    PersonView v;
    if (parts) parts->emplace_back(Value(person), person.version());
    v.empty = person.empty();
    v.registry_no = int_of(person.find("registry_no"), 0);
    v.deceased = !v.empty && bool_of(person.find("deceased"), false);
    v.vacant = bool_of(person.find("vacant"), false);
    v.encounter = bool_of(person.find("xunyuan_encounter"), false);
    const Value* tianji_exp = person.find("tianji_monthly_exp");
    v.tianji = tianji_exp && person.has("tianji_id");
    v.tianji_monthly_exp = int_of(tianji_exp, 0);
    if (const Value* post = person.find("member_post")) v.member_post = post->as_string();
    v.spirit_root_tier = clamp_spirit_root_tier(int_of(person.find("mentorship_index"), 0));

    v.bank_form = bool_of(person.find("cultivation_bank_model"), false);
    v.martial_exp = int_of(person.find("martial_exp"), 0);
    v.base_step = int_of(person.find("cultivation_base_step"), 0);
    const Value* ready = person.find("breakthrough_ready");
    v.breakthrough_ready = bool_of(ready, false);
    v.ready_stored_false = ready && ready->is_bool() && !ready->as_bool();
    v.ready_stored_true = ready && ready->is_bool() && ready->as_bool();
    const Value* gate = person.find("breakthrough_gate_step");
    v.has_gate_key = gate != nullptr;
    v.gate_numeric = gate && (gate->is_int() || gate->is_float() || gate->is_bool());
    v.gate_step = int_of(gate, 0);
    v.gate_stored_int = gate && gate->is_int();
    const Value* level = person.find("jianghu_level");
    v.jianghu_level_empty = !level || level->str().empty();
    v.small_level = view_small_level(v);

    int64_t dharma = person.has("dharma_level") ? int_of(person.find("dharma_level"), 0)
                                                : int_of(person.find("dharma_level_index"), 0);
    v.attribute_cap =
        BASE_ATTRIBUTE_DHARMA_CAPS[std::clamp<int64_t>(dharma, 0, DHARMA_LEVEL_COUNT - 1)];
    const Value* innate_value = person.find("facility_innate");
    const Dict* innate = dict_of(innate_value);
    if (innate) remember(parts, *innate_value);
    const Value* adjustment_value = person.find("recruit_innate_adjustment");
    const Dict* adjustment = dict_of(adjustment_value);
    if (adjustment) remember(parts, *adjustment_value);
    int64_t initiative = int_of(person.find("initiative"), 0);
    int64_t comprehension = int_of(person.find("comprehension"), 0);
    v.lifespan = int_of(person.find("lifespan"), 0);
    v.facility_lifespan = int_of(person.find("facility_lifespan"), 0);
    v.lifespan_sacrificed = int_of(person.find("lifespan_sacrificed"), 0);
    const Value* age_months = person.find("age_months");
    const Value* age = person.find("age");
    v.age_months = age_months ? age_months->as_int(0) : int_of(age, 0) * 12;
    v.age_stored_int = age && age->is_int();
    v.age_stored = v.age_stored_int ? age->as_int(0) : 0;
    TraitBases bases{static_cast<double>(initiative), static_cast<double>(comprehension),
                     static_cast<double>(v.lifespan)};
    TraitSums traits = trait_sums(person, bases, parts);
    v.lifespan_trait_bonus = static_cast<int64_t>(std::round(traits.lifespan));
    v.trait_income_percent = traits.income;
    v.trait_speed_percent = traits.speed;
    int64_t value = initiative + record_int(innate, "initiative") +
                    static_cast<int64_t>(std::round(traits.initiative)) -
                    record_int(adjustment, "initiative");
    v.initiative = std::clamp<int64_t>(value, 1, v.attribute_cap);
    v.comprehension_sum = comprehension + record_int(innate, "comprehension") +
                          static_cast<int64_t>(std::round(traits.comprehension)) -
                          record_int(adjustment, "comprehension");

    const Value* arts = person.find("martial_arts");
    if (arts && arts->if_array()) {
        remember(parts, *arts);
        for (const Value& entry : *arts->if_array()) {
            const Dict* art = entry.if_dict();
            if (!art) continue;
            remember(parts, entry);
            v.art_exp_bonus += float_of(*art, "exp_bonus");
            v.art_point_bonus += float_of(*art, "point_bonus");
        }
    }
    return v;
}

bool PersonViewMemo::holds(const Dict& person, bool nested) const {
    if (parts.empty()) return false;
    const Dict* own = parts.front().first.if_dict();
    if (!own || !own->same(person) || own->version() != parts.front().second) return false;
    if (!nested) return true;
    for (size_t i = 1; i < parts.size(); ++i)
        if (version_of(parts[i].first) != parts[i].second) return false;
    return true;
}

void PersonViewMemo::record_person_version(const Dict& person) {
    if (!parts.empty()) parts.front().second = person.version();
}

PersonViewMemo* monthly_person_view(const Dict& person, PeopleHost* host, bool nested) {
    if (!host) return nullptr;
    PeopleCaches& caches = host->caches();
    if (!caches.monthly_department_cache_enabled) return nullptr;
    const void* id = person.identity();
    if (caches.last_view_identity != id) {
        caches.last_view = &caches.monthly_person_views[id];
        caches.last_view_identity = id;
    }
    PersonViewMemo& entry = *caches.last_view;
    if (!entry.holds(person, nested)) {
        entry.parts.clear();
        entry.view = read_person_view(person, &entry.parts);
    }
    entry.stamp = caches.person_view_clock;
    caches.person_views_touched = true;
    return &entry;
}

PersonView& person_view(const Dict& person, PeopleHost* host, PersonView& scratch,
                        PersonViewMemo** memo) {
    PersonViewMemo* entry = monthly_person_view(person, host);
    if (memo) *memo = entry;
    if (entry) return entry->view;
    scratch = read_person_view(person);
    return scratch;
}

void forget_person_view(const Dict& person, PeopleHost* host) {
    if (!host) return;
    PeopleCaches& caches = host->caches();
    if (caches.monthly_department_cache_enabled) {
        if (caches.last_view_identity == person.identity()) caches.forget_last_view();
        caches.monthly_person_views.erase(person.identity());
    }
}

}  // namespace veltmar::people
