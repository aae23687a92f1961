#pragma once

// The relic collection's effects as the rest of the game reads them: the summed effects of
// the state's collection (cached until the collection changes), who the collection counts
// as a member, and the monthly dividend. The people and sect rules reach these through
// `people::RelicEffects`, which this feature offers.

#include <cstdint>

#include "core/value.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::daily {

// What the effects below are computed from; the yunyou module offers it
// (`host.features.provide<RelicEffectsSource>`), a test may offer its own. Without one the
// collection gives no effects.
class RelicEffectsSource {
  public:
    virtual ~RelicEffectsSource() = default;
    // The summed effects of a collection record (its `version` and its `entries` map).
    virtual Dict relic_effects(const Dict& collection) = 0;
    virtual bool blessing_active() = 0;
    virtual int64_t total_monthly_martial_points(bool include_blessing) = 0;
    // The offline reward's time-weighted factors over [from, to): `passive_exp`,
    // `spirit_products`, `role_income_dividend`, each (1 + the relic effect in force) x 1.05
    // inside a blessing. Empty (the default) leaves the offline reward the blessing's share.
    virtual Dict offline_multipliers(const Dict& /*state*/, int64_t /*from_unix*/,
                                     int64_t /*to_unix*/) {
        return {};
    }
    // Drops the economy periods an offline claim at `from_unix` no longer needs.
    virtual void prune_economy_periods(Dict& /*collection*/, int64_t /*from_unix*/) {}
};

// The effect cache: a deep copy of the `entries` map it was computed from, and the live map
// it was read from with its change counts (an unmoved map skips the compare); the people a
// comparison previews as members. The feature's fields; emptied with the derived caches.
struct RelicEffectCache {
    Dict entries_cache;
    Dict entries_seen;
    uint64_t entries_stamp = 0;
    int64_t version_cache = -1;
    Dict values_cache;
    Array preview_people;

    // Forgets the computed effects (the previews stay).
    void clear();
};

Dict relic_collection_effects(Host& host);
// Membership is identity with a seat of the roster (read through the roster calculation
// scope when one is open) or with a previewed person.
bool relic_collection_member(Host& host, const Dict& person);
int64_t relic_monthly_dividend(Host& host, bool include_blessing = true);

}  // namespace veltmar::daily
