/*
 * Serves the relic collection's summed effects, its membership test and the monthly dividend built
 * on them. Effects come from the feature's RelicEffectCache, which asks RelicEffectsSource again
 * when the collection's version or the content of its entries differs. The dividend reads its rate
 * through that same cache.
 */
#include "daily/relic_effects_rules.h"

#include <cmath>

#include "people/immortal_blessing_rules.h"
#include "people/person_rules.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

namespace veltmar::daily {

void RelicEffectCache::clear() {
    entries_cache = Dict();
    entries_seen = Dict();
    entries_stamp = 0;
    // A collection without a stored version reads as 1, so -1 forces the next read to recompute
    // even when its entries are empty.
    version_cache = -1;
    values_cache = Dict();
}

namespace {

// The change counts of an entries map and of each entry in it.
uint64_t relic_entries_stamp(const Dict& entries) {
    uint64_t stamp = entries.version();
    // The extra 1 makes an entry of version 0 count too: a map at version 5 with entries at 2 and
    // 0 gives 5 + 3 + 1 = 9.
    for (const auto& [id, entry] : entries)
        if (entry.is_dict()) stamp += entry.as_dict().version() + 1;
    return stamp;
}

}  // namespace

Dict relic_collection_effects(Host& host) {
    auto& ps = host.features.fields<RelicEffectCache>();
    const Dict collection = host.roster.state.get_dict("relic_collection");
    const Value* stored = collection.find("entries");
    const Dict entries = stored && stored->is_dict() ? stored->as_dict() : Dict();
    const int64_t version = collection.get_int("version", 1);
    const uint64_t stamp = relic_entries_stamp(entries);
    const bool unmoved =
        version == ps.version_cache && entries.same(ps.entries_seen) && stamp == ps.entries_stamp;
    if (!unmoved) {
        // A moved map with equal content keeps its values and just refreshes the two quick-check
        // fields below.
        if (version != ps.version_cache || !(entries == ps.entries_cache)) {
            // The copy must be deep, since entries edited in place would otherwise change the
            // cached side of the comparison too.
            ps.entries_cache = entries.duplicate(true);
            ps.version_cache = version;
            auto* relics = host.features.service<RelicEffectsSource>();
            ps.values_cache = relics ? relics->relic_effects(collection) : Dict();
        }
        ps.entries_seen = entries;
        ps.entries_stamp = stamp;
    }
    return ps.values_cache.duplicate(false);
}

bool relic_collection_member(Host& host, const Dict& person) {
    auto& ps = host.features.fields<RelicEffectCache>();
    if (person.empty() || people::is_person_deceased(person) || person.get_bool("vacant", false))
        return false;
    if (host.roster.roster_calculation_depth > 0) {
        if (sect::roster_contains_in_scope(host.roster, person)) return true;
    } else {
        for (const auto& candidate : shell::default_roster(host))
            if (candidate.is_dict() && candidate.as_dict().same(person)) return true;
    }
    for (const auto& preview : ps.preview_people)
        if (preview.is_dict() && preview.as_dict().same(person)) return true;
    return false;
}

int64_t relic_monthly_dividend(Host& host, bool include_blessing) {
    double multiplier = relic_collection_effects(host).get_float("role_income_dividend", 0.0);
    // The blessing scales the relic rate, so a zero rate pays nothing even while a blessing is
    // active.
    if (multiplier == 0.0) return 0;
    auto* relics = host.features.service<RelicEffectsSource>();
    if (include_blessing && relics && relics->blessing_active())
        multiplier *= 1.0 + people::immortal_blessing::BONUS_RATE;
    // Income is asked for without the blessing because the multiplier already holds it. With 250
    // points and a rate of 0.05, 12.5 is floored to 12.
    const int64_t income = relics ? relics->total_monthly_martial_points(false) : 0;
    return static_cast<int64_t>(std::floor(static_cast<double>(income) * multiplier));
}

}  // namespace veltmar::daily
