/*
 * Scores people for sect battles and remembers the scores of members. A person's display combat
 * stats become a fighter-shaped record, the battle power system totals it, and the cache keeps
 * that total under the registry number. A look-up goes from cheap to dear: unchanged relic hash
 * and container marks, then the full content signature, then a fresh evaluation. Sect totals and
 * candidate lists over a roster use the same path after skipping vacant and deceased people.
 */
#include "battle/sect_battle_power_rules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/battle_power_rules.h"
#include "core/int_math.h"
#include "people/attribute_rules.h"
#include "people/combat_stats_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"

namespace veltmar::battle {

namespace {

// The result depends on the order in which values are mixed, so unordered content has to be summed
// first, as the Dict case below does.
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 1099511628211ull;
}

uint64_t mix_bytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool deceased_or_vacant(const Dict& p) {
    return p.get_bool("vacant") || people::is_person_deceased(p);
}

}  // namespace

uint64_t record_content_hash(const Value& v, uint64_t h) {
    // The type goes in before the payload, so Bool true and Int 1, which both mix in a 1, do not
    // feed the same sequence.
    h = mix(h, static_cast<uint64_t>(v.type()));
    switch (v.type()) {
        case Value::Type::Null:
            return h;
        case Value::Type::Bool:
            return mix(h, v.as_bool() ? 1 : 0);
        case Value::Type::Int:
            return mix(h, static_cast<uint64_t>(v.as_int()));
        case Value::Type::Float: {
            double d = v.as_float();
            uint64_t bits;
            // The bit pattern is hashed, so 0.0 and -0.0 count as different content although they
            // compare equal.
            std::memcpy(&bits, &d, sizeof bits);
            return mix(h, bits);
        }
        case Value::Type::String:
            return mix_bytes(h, v.str().data(), v.str().size());
        case Value::Type::Array: {
            // Read through a const handle: a non-const walk would count as a change.
            const Array a = v.as_array();
            // The length separates differently nested lists such as [[1], 2] and [[1, 2]], whose
            // leaves are the same.
            h = mix(h, a.size());
            for (const Value& e : a) h = record_content_hash(e, h);
            return h;
        }
        case Value::Type::Dict: {
            // Key order does not matter for content: combine entry hashes by sum.
            uint64_t acc = 0;
            Dict d = v.as_dict();
            // Each entry hash starts from the fixed seed and its key, not from h. Carrying a
            // running hash from entry to entry would make the key order count again.
            for (const auto& [k, e] : d)
                acc +=
                    record_content_hash(e, mix_bytes(1469598103934665603ull, k.data(), k.size()));
            return mix(mix(h, d.size()), acc);
        }
        default: {
            std::string text = v.debug_string();
            return mix_bytes(h, text.data(), text.size());
        }
    }
}

Dict sect_battle_power_input(const Dict& person, people::PeopleHost* host) {
    people::CombatStats s = people::character_display_combat_stats(person, host);
    // The three large stats are rounded to whole numbers while the rates stay fractional. Crit
    // damage is passed as the part above 1.5, so 2.0 becomes 0.5, and the speed bonus becomes a
    // scale, so 0.25 becomes 1.25.
    return Dict{{"attack", round_to_int(s.artifact_damage)},
                {"defense", round_to_int(s.battle_defense)},
                {"max_hp", round_to_int(s.health_value)},
                {"crit_chance", s.crit_chance},
                {"crit_damage_percent", s.crit_damage_percent - 1.5},
                {"dodge_chance", s.dodge_chance},
                {"accuracy_rate", s.accuracy_rate},
                {"crit_resistance", s.crit_resistance},
                {"armor_penetration", s.armor_penetration},
                {"damage_reduction", s.damage_reduction},
                {"lifesteal_percent", s.lifesteal_percent},
                {"artifact_speed_scale", 1.0 + s.artifact_speed_percent},
                {"realm_pressure_resistance", people::dharma_battle_realm_offset(person)}};
}

Dict sect_battle_power_breakdown(const Dict& person, people::PeopleHost* host) {
    return BattlePowerSystem::evaluate(sect_battle_power_input(person, host));
}

int64_t battle_power_signature(const Dict& person, const Dict& relic_effects) {
    uint64_t acc = 0;
    for (const auto& [k, e] : person) {
        // A change in these two entries leaves the signature alone. If the power ever came to
        // depend on one of them, it has to be taken off this line or the cache would return an
        // outdated power.
        if (k == "experiences" || k == "breakthrough_grade_history") continue;
        acc += record_content_hash(e, mix_bytes(1469598103934665603ull, k.data(), k.size()));
    }
    uint64_t h = mix(acc, record_content_hash(Value(relic_effects)));
    // Clearing the top bit keeps the signature non-negative after the cast.
    return static_cast<int64_t>(h & 0x7fffffffffffffffull);
}

int64_t SectBattlePowerCache::sect_battle_power(const Dict& person, people::PeopleHost* host) {
    // Without a host nobody counts as a member, and the power is computed at each call.
    return sect_battle_power(person, host, host && host->is_relic_collection_member(person));
}

int64_t SectBattlePowerCache::sect_battle_power(const Dict& person, people::PeopleHost* host,
                                                bool member) {
    return sect_battle_power(person, host, member,
                             host ? host->relic_collection_effects() : Dict());
}

int64_t SectBattlePowerCache::sect_battle_power(const Dict& person, people::PeopleHost* host,
                                                bool member, const Dict& relic_effects) {
    // Outsiders neither read nor fill the cache, so one who shares a registry number with a member
    // cannot receive or replace that member's entry.
    if (!member) return BattlePowerSystem::total(sect_battle_power_input(person, host));
    int64_t registry = person.get_int("registry_no", -1);
    // The marks cover the person's record alone, so the relic effects need their own hash for the
    // quick test.
    const uint64_t relic = record_content_hash(Value(relic_effects));
    auto it = entries_.find(registry);
    // The same record with every container at the version it had: its content, and so its
    // power, is unchanged without hashing it again.
    if (it != entries_.end() && it->second.relic == relic &&
        it->second.marks.hold_for(Value(person)))
        return it->second.power;
    int64_t signature = battle_power_signature(person, relic_effects);
    // The quick test failed but the content is equal, so the stored power stands. Refreshing the
    // relic hash and marks gives the next look-up a chance to pass without hashing the person.
    if (it != entries_.end() && it->second.signature == signature) {
        it->second.relic = relic;
        it->second.marks.record(Value(person), MARKS_LIMIT);
        return it->second.power;
    }
    int64_t power = BattlePowerSystem::total(sect_battle_power_input(person, host));
    if (it == entries_.end()) {
        // Room is made before the insertion because make_room may empty the whole map, which would
        // take a freshly added entry with it.
        if (entries_.size() >= limit_) make_room(host);
        it = entries_.emplace(registry, Entry{}).first;
    }
    it->second.signature = signature;
    it->second.power = power;
    it->second.relic = relic;
    it->second.marks.record(Value(person), MARKS_LIMIT);
    return power;
}

// With 512 entries and a roster of 300 the limit rises to 600 and nothing is dropped. With a
// roster of 200 it stays at 512 and the map is cleared.
void SectBattlePowerCache::make_room(people::PeopleHost* host) {
    // Twice the sect, read only when full: a sect larger than the first bound keeps its
    // persons between passes, and the dead go with the next clearing.
    limit_ = std::max(LIMIT, host ? 2 * host->roster().size() : size_t{0});
    if (entries_.size() >= limit_) entries_.clear();
}

int64_t sect_total_battle_power(const Array& roster, SectBattlePowerCache& cache,
                                people::PeopleHost* host) {
    int64_t total = 0;
    for (const Value& v : roster) {
        Dict p = v.as_dict();
        if (p.empty() || deceased_or_vacant(p)) continue;
        total += cache.sect_battle_power(p, host);
    }
    return total;
}

Array sorted_sect_battle_candidates(const Array& roster, SectBattlePowerCache& cache,
                                    people::PeopleHost* host, const std::string&) {
    return sorted_sect_battle_candidates(
        roster, [&](const Dict& p) { return cache.sect_battle_power(p, host); });
}

Array sorted_sect_battle_candidates(const Array& roster,
                                    const std::function<int64_t(const Dict&)>& power) {
    struct Scored {
        Dict person;
        int64_t score;
        int64_t registry;
    };
    std::vector<Scored> list;
    for (const Value& v : roster) {
        Dict p = v.as_dict();
        if (p.empty() || deceased_or_vacant(p)) continue;
        // A missing registry number reads as 0 here and so precedes positive numbers at equal
        // power, whereas the cache files it under -1.
        list.push_back({p, power(p), p.get_int("registry_no", 0)});
    }
    std::stable_sort(list.begin(), list.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.registry < b.registry;
    });
    Array out;
    for (const Scored& s : list) out.push_back(s.person);
    return out;
}

}  // namespace veltmar::battle
