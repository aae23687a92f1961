// The relic collection's effects as the game reads them: membership, the cached effects and
// the dividend, and the cache emptied with the derived caches.

#include "daily/relic_effects_rules.h"

#include <gtest/gtest.h>

#include "registry/feature_module.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar::yunyou {
// Declared here by hand; the cache test at the end adds this module to a registry of its own.
const registry::FeatureModule& feature_module();
}

namespace veltmar::yunyou {
namespace {

class RelicEffectsTest : public ::testing::Test {
  protected:
    // The effects on their own: no feature steps.
    static const registry::FeatureRegistry& no_features() {
        // A function static, so the empty registry outlives every host built on it.
        static const registry::FeatureRegistry none;
        return none;
    }
    Host host{no_features()};

    void SetUp() override {
        // The leader is kept apart from the members, and the numbers 1 and 2 leave 9 free for a
        // preview person who is not on the roster.
        host.roster.state = Dict{{"year", 12}, {"month", 3}, {"funds", 500}};
        host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}, {"martial_exp", 10}};
        host.roster.members = Array{Value(Dict{{"registry_no", 2}, {"name", "苏青"}})};
    }
};

TEST_F(RelicEffectsTest, RelicMembershipIsIdentityAndTheDividendFloors) {
    // The handle points at the roster's own record, so it passes by identity, and the vacant flag
    // set on it later changes the roster too.
    Dict member = host.roster.members[0].as_dict();
    EXPECT_TRUE(daily::relic_collection_member(host, member));
    EXPECT_FALSE(daily::relic_collection_member(host, member.duplicate(true)))
        << "equal is not enough";
    Dict preview{{"registry_no", 9}};
    host.features.fields<daily::RelicEffectCache>().preview_people.push_back(Value(preview));
    EXPECT_TRUE(daily::relic_collection_member(host, preview));

    {
        // One scope opens on the roster and the other on the sect host, yet both raise the same
        // depth counter. The cached roster must survive until the outer one closes.
        sect::RosterCalculationScope outer(host.roster);
        sect::RosterCalculationScope inner(host.sect_host);
        EXPECT_EQ(host.roster.roster_calculation_depth, 2);
        EXPECT_TRUE(daily::relic_collection_member(host, member));
        EXPECT_FALSE(daily::relic_collection_member(host, member.duplicate(true)));
        EXPECT_TRUE(daily::relic_collection_member(host, preview))
            << "previews count in a scope too";
    }
    EXPECT_TRUE(host.roster.roster_calculation.empty());
    member.set("vacant", true);
    EXPECT_FALSE(daily::relic_collection_member(host, member));

    // Stands in for the relic rules: it counts how often effects are computed and keeps the last
    // collection it was given. The test changes its multiplier to tell a cached answer from a
    // fresh one.
    struct Relics : daily::RelicEffectsSource {
        double multiplier = 0.0;
        int effect_runs = 0;
        Dict seen;
        Dict relic_effects(const Dict& collection) override {
            ++effect_runs;
            seen = collection;
            return Dict{{"role_income_dividend", multiplier}};
        }
        bool blessing_active() override { return true; }
        int64_t total_monthly_martial_points(bool with_blessing) override {
            // The total with the blessing is far off on purpose: if the dividend were based on it,
            // the results would be near 1000 and not near 123.
            return with_blessing ? 9999 : 1234;
        }
    } relics;
    double& multiplier = relics.multiplier;
    const int& effect_runs = relics.effect_runs;
    host.features.provide<daily::RelicEffectsSource>(relics);
    EXPECT_EQ(daily::relic_monthly_dividend(host), 0);
    multiplier = 0.1;
    EXPECT_EQ(daily::relic_monthly_dividend(host), 0) << "cached until the collection changes";
    host.roster.state.set("relic_collection", Value(Dict{{"version", 2}}));
    // 1234 * 0.1 is 123.4, raised by the blessing's 5% to about 129.6 and cut to 129. Without the
    // blessing it is cut to 123.
    EXPECT_EQ(daily::relic_monthly_dividend(host), 129);
    EXPECT_EQ(daily::relic_monthly_dividend(host, false), 123);
    // One run for the missing collection and one for the new one; asking without the blessing
    // reuses the cached effects.
    EXPECT_EQ(effect_runs, 2);
    // The record keeps its entries as a map: a collect that changes one is seen, in place or
    // through a new record, and the source gets the map.
    Dict entries{{"loot_top_rainbow_9", Dict{{"natural_copies", 1}}}};
    host.roster.state.set("relic_collection", Value(Dict{{"version", 2}, {"entries", entries}}));
    multiplier = 0.2;
    // The version is still 2, so the cache cannot go by that number alone. 1234 * 0.2 = 246.8 is
    // cut to 246.
    EXPECT_EQ(daily::relic_monthly_dividend(host, false), 246);
    EXPECT_EQ(effect_runs, 3);
    EXPECT_EQ(relics.seen.get_dict("entries"), entries);
    // This map is shared with the stored record, so the edit happens in place and no new record is
    // set.
    entries.get_dict("loot_top_rainbow_9").set("natural_copies", 3);
    multiplier = 0.3;
    EXPECT_EQ(daily::relic_monthly_dividend(host, false), 370);
    EXPECT_EQ(daily::relic_monthly_dividend(host, false), 370);
    EXPECT_EQ(effect_runs, 4) << "an unmoved map is not computed again";
    // The source is a local object, so it is withdrawn before it goes out of scope.
    host.features.withdraw<daily::RelicEffectsSource>();
}

TEST(RelicEffectCacheReset, TheDerivedCachesForgetTheEffects) {
    // Registers this one feature, so the reset is tested without help from others.
    static const registry::FeatureRegistry only_relics = [] {
        registry::FeatureRegistry r;
        r.add(yunyou::feature_module());
        return r;
    }();
    Host host(only_relics);
    // Any value other than -1 would do; -1 is what the emptied cache holds.
    host.features.fields<daily::RelicEffectCache>().version_cache = 4;
    shell::reset_progress_calculation_caches(host);
    EXPECT_EQ(host.features.fields<daily::RelicEffectCache>().version_cache, -1);
}

}  // namespace
}  // namespace veltmar::yunyou
