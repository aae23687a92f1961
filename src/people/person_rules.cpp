/*
 * Supplies the draws, the default record, the identity checks and the load-time migrations for a
 * person, who is held as a Dict of named fields. Functions that change a person take the Dict by
 * value and write through it, so a copied Dict must share its storage with the caller's. Random
 * rolls go through the host's generator and settle on the middle of the range when there is none.
 * The spirit-root migration adjusts mental stats first and growth factors second, both gated by
 * one version number in the record. Leader longevity works on the trait list alone.
 */
#include "people/person_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/random.h"
#include "people/people_host.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

// ---- draws ------------------------------------------------------------------------------

int64_t randi_or_mid(SeededRandom* rng, int64_t from, int64_t to) {
    // Reversed bounds are accepted, so 5 to 2 draws from 2 to 5.
    if (to < from) std::swap(from, to);
    if (rng) return rng->randi_range(from, to);
    // Halves the distance instead of the sum, which could overflow for large bounds of the same
    // sign. An even count rounds down: 1 to 4 gives 2.
    return from + (to - from) / 2;
}

double randf_or_mid(SeededRandom* rng, double from, double to) {
    if (rng) return rng->randf_range(from, to);
    return (from + to) / 2.0;
}

int64_t host_randi_range(PeopleHost* host, int64_t from, int64_t to) {
    return randi_or_mid(host ? host->rng() : nullptr, from, to);
}

double host_randf_range(PeopleHost* host, double from, double to) {
    return randf_or_mid(host ? host->rng() : nullptr, from, to);
}

void reset_progress_calculation_caches(PeopleCaches& caches) {
    caches.clear_monthly();
    caches.monthly_person_views.clear();
    caches.person_view_pool.clear();
    ++caches.person_view_generation;
    // Empties each hint container in place, so person_view_hints keeps its own size.
    for (auto& hints : caches.person_view_hints) hints.clear();
    caches.forget_last_view();
    caches.normalized_equipment_bonus_cache.clear();
}

// ---- defaults ---------------------------------------------------------------------------

const Dict& person_defaults() {
    // Built once on first use and then shared by every caller, hence the const reference.
    static const Dict defaults = [] {
        Dict d;
        d.set("registry_no", int64_t{0});
        d.set("gender", "男");
        d.set("surname", "");
        d.set("given_name", "");
        d.set("name", "");
        d.set("post", "");
        d.set("member_post", "");
        d.set("jianghu_level_index", int64_t{0});
        d.set("jianghu_sublevel_index", int64_t{0});
        d.set("jianghu_level", "");
        d.set("martial_exp", int64_t{0});
        d.set("martial_exp_daily", int64_t{1});
        d.set("breakthrough_ready", false);
        d.set("breakthrough_grade_history", Array());
        d.set("age", int64_t{0});
        d.set("age_months", int64_t{0});
        d.set("lifespan", int64_t{0});
        d.set("facility_lifespan", int64_t{0});
        d.set("lifespan_sacrificed", int64_t{0});
        d.set("history_months", int64_t{0});
        d.set("sect_contribution_daily", int64_t{0});
        d.set("monthly_stipend", int64_t{20});
        d.set("initiative", int64_t{1});
        d.set("comprehension", int64_t{1});
        d.set("vitality", int64_t{1});
        d.set("attack", int64_t{1});
        d.set("defense", int64_t{1});
        d.set("speed", int64_t{1});
        d.set("mentorship_index", int64_t{0});
        d.set("mentorship", std::string(MENTORSHIP_TIERS[0]));
        d.set("dharma_level", int64_t{0});
        d.set("traits", Array());
        d.set("equipment", Array());
        d.set("martial_arts", Array());
        d.set("stats", Array());
        d.set("experiences", Array());
        d.set("deceased", false);
        d.set("vacant", false);
        return d;
    }();
    return defaults;
}

Dict make_person() {
    // The deep copy gives each person their own traits, equipment and other arrays; a shallow one
    // would share them with the defaults and so with every new person.
    return person_defaults().duplicate(true);
}

// ---- identity and markers -----------------------------------------------------------------

int64_t person_registry_no(const Dict& person) {
    return person.get_int("registry_no", 0);
}

bool same_person_identity(const Dict& a, const Dict& b) {
    if (a.empty() || b.empty()) return false;
    int64_t ra = a.has("registry_no") ? person_registry_no(a) : 0;
    int64_t rb = b.has("registry_no") ? person_registry_no(b) : 0;
    // Two positive numbers decide alone: 7 and 7 match even when other fields differ. If either is
    // missing or 0, the records must be the same object or equal in content.
    if (ra > 0 && rb > 0) return ra == rb;
    return a.same(b) || a == b;
}

bool is_person_deceased(const Dict& person) {
    return !person.empty() && person.get_bool("deceased", false);
}

bool is_person_vacant(const Dict& person) {
    return person.get_bool("vacant", false);
}

namespace {

// Whether `person` is the record the host holds as the sect leader (read where the host keeps
// it, without a handle of its own, when it can).
bool is_host_leader(const Dict& person, PeopleHost* host) {
    if (!host) return false;
    if (const Dict* kept = host->kept_leader()) return same_person_identity(*kept, person);
    return same_person_identity(host->leader(), person);
}

}  // namespace

bool is_leader_person(const Dict& person, PeopleHost* host) {
    if (person.empty()) return false;
    return is_host_leader(person, host) || person.get_string("member_post") == LEADER_POST;
}

// Takes the post from the caller instead of reading member_post from the record; the host's leader
// still matches whatever post is passed.
bool is_leader_person(const Dict& person, std::string_view member_post, PeopleHost* host) {
    if (person.empty()) return false;
    return is_host_leader(person, host) || member_post == LEADER_POST;
}

// ---- spirit-root migrations ---------------------------------------------------------------

void ensure_stat_growth_factors(Dict person, PeopleHost* host) {
    const Value* stored = std::as_const(person).find("stat_growth_factors");
    bool has_record = stored && stored->is_dict();
    // The version alone is not enough: a record stamped current but lacking its factors still gets
    // a fresh roll.
    if (has_record &&
        person.get_int("spirit_root_balance_version", 0) >= SPIRIT_ROOT_BALANCE_VERSION)
        return;
    int root = person_spirit_root_tier(person);
    double fresh_base = SPIRIT_ROOT_GROWTH_MULTIPLIERS[root];
    Dict factors;
    if (has_record) {
        // Older balance: keep the personal roll, swap the root part.
        Dict old_factors = stored->as_dict();
        // The base the older balance used for this tier; dividing by it isolates the personal
        // roll. At tier 2 it is 0.93, so a stored 0.9765 keeps a roll of 1.05 on the new base. A
        // missing key counts as a roll of 1.0, and the clamp holds outliers to 0.9 to 1.1.
        double old = 0.84 + root * 0.045;
        for (std::string_view key : COMBAT_ATTRIBUTE_KEYS) {
            double kept = old_factors.get_float(key, old) / std::max(0.01, old);
            factors.set(key, fresh_base * std::clamp(kept, 0.9, 1.1));
        }
    } else {
        // Without a generator the midpoint is 1.0, so every attribute gets exactly the tier's
        // base.
        for (std::string_view key : COMBAT_ATTRIBUTE_KEYS)
            factors.set(key, fresh_base * host_randf_range(host, 0.96, 1.04));
    }
    person.set("stat_growth_factors", factors);
    person.set("spirit_root_balance_version", int64_t{SPIRIT_ROOT_BALANCE_VERSION});
}

void migrate_person_spirit_root_balance(Dict person, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return;
    int root = person_spirit_root_tier(person);
    // Must run before ensure_stat_growth_factors, which stamps the version; afterwards this shift
    // would be skipped. The old bonus of 4 per tier comes off and the new one goes on, so tier 3
    // loses 12 and gains its table entry, with a floor of 1.
    if (person.get_int("spirit_root_balance_version", 0) < SPIRIT_ROOT_BALANCE_VERSION) {
        int64_t delta = SPIRIT_ROOT_MENTAL_BONUSES[root] - root * 4;
        for (const char* key : {"initiative", "comprehension"})
            person.set(key, std::max<int64_t>(1, person.get_int(key, 1) + delta));
    }
    // Refreshed on every call, even for records already at the current version, so the title
    // follows the tier.
    person.set("mentorship", std::string(MENTORSHIP_TIERS[root]));
    ensure_stat_growth_factors(person, host);
}

// ---- leader longevity ---------------------------------------------------------------------

namespace {

double entry_lifespan_bonus(const Dict& entry) {
    return entry.get_dict("bonuses").get_float("lifespan", 0.0);
}

}  // namespace

// Replaces at most one existing trait and never lengthens the list.
void ensure_leader_longevity(Dict leader, PeopleHost* host) {
    if (leader.empty()) return;
    if (host) host->ensure_person_trait_entries(leader);
    Array traits = leader.get_array("traits");
    int64_t longevity = -1;
    double longevity_bonus = 0.0;
    int64_t lowest = -1;
    int64_t lowest_tier = 0;
    for (size_t i = 0; i < traits.size(); ++i) {
        Dict entry = traits[i].as_dict();
        int64_t tier = entry.get_int("tier", 0);
        double bonus = entry_lifespan_bonus(entry);
        // One strong enough trait anywhere in the list ends the search with nothing changed.
        if (tier >= 4 && bonus >= 20000) return;
        if (bonus > 0 && bonus > longevity_bonus) {
            longevity = static_cast<int64_t>(i);
            longevity_bonus = bonus;
        }
        if (lowest < 0 || tier < lowest_tier) {
            lowest = static_cast<int64_t>(i);
            lowest_tier = tier;
        }
    }
    // A weaker lifespan trait gives way before the lowest tier does: with a tier 3 trait adding
    // 500 and a tier 1 trait adding none, the tier 3 one is replaced. Ties keep the earlier entry.
    int64_t replace = longevity >= 0 ? longevity : lowest;
    if (replace < 0) return;
    const Array& pool = character_trait_pool(4);
    for (const Value& definition : pool) {
        Dict def = definition.as_dict();
        if (def.get_string("stat") != "lifespan") continue;
        // The first lifespan definition in the tier 4 pool wins. Writing through the array handle
        // is what updates the leader, as nothing is set back on the record; with no such
        // definition the traits stay as they were.
        traits.set(replace, trait_entry_from_definition(4, def));
        return;
    }
}

}  // namespace veltmar::people
