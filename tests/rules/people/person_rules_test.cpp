/*
 * Checks how person records are created, compared and brought up to the current balance. Most
 * tests build a small record, let a rule change it in place and read the fields back; a deep copy
 * taken beforehand shows when a rule must leave the record alone. A null host is passed where the
 * result must not depend on a random draw.
 */
#include "people/person_rules.h"

#include <gtest/gtest.h>

#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

TEST(PersonRecord, DefaultsFillOnlyMissingKeys) {
    Dict fresh = make_person();
    EXPECT_EQ(fresh.get_int("monthly_stipend"), 20);
    EXPECT_EQ(fresh.get_string("gender"), "男");
    EXPECT_FALSE(fresh.has("breakthrough_gate_step"));
    // Two new persons must not hold the same traits array, or a talent given to one would appear
    // on the other.
    EXPECT_FALSE(make_person().get_array("traits").same(fresh.get_array("traits")));
}

TEST(PersonRecord, SamenessByRegistryNumber) {
    Dict a{{"registry_no", 5}, {"name", "甲"}};
    Dict b{{"registry_no", 5}, {"name", "乙"}};
    Dict c{{"registry_no", 6}, {"name", "甲"}};
    EXPECT_TRUE(same_person_identity(a, b));
    EXPECT_FALSE(same_person_identity(a, c));
    EXPECT_FALSE(same_person_identity(a, Dict()));
    // The number -1 does not identify anyone: two different outsiders carrying it stay distinct,
    // while a deep copy of one still matches it.
    Dict outsider1{{"registry_no", -1}, {"name", "丙"}};
    Dict outsider2{{"registry_no", -1}, {"name", "丁"}};
    EXPECT_FALSE(same_person_identity(outsider1, outsider2));
    EXPECT_TRUE(same_person_identity(outsider1, outsider1.duplicate(true)));
    // A matching name is not enough when only one side has a registry number.
    EXPECT_FALSE(
        same_person_identity(Dict{{"name", "甲"}}, Dict{{"registry_no", 5}, {"name", "甲"}}));
}

// Each old factor is divided by the old base for its spirit root, 0.975 here, to recover the
// personal roll, which is then applied to the new base 1.08.
TEST(PersonRecord, GrowthFactorsMigrateKeepingThePersonalRoll) {
    Dict p{{"mentorship_index", 3},
           {"stat_growth_factors",
            Dict{{"vitality", 0.975}, {"attack", 1.02}, {"defense", 2.0}, {"speed", 0.5}}},
           {"spirit_root_balance_version", 1}};
    ensure_stat_growth_factors(p, nullptr);
    Dict f = p.get_dict("stat_growth_factors");
    EXPECT_NEAR(f.get_float("vitality"), 1.08, 1e-12);
    EXPECT_NEAR(f.get_float("attack"), 1.08 * (1.02 / 0.975), 1e-12);  // about 1.1298
    // The roll is held between 0.9 and 1.1: 2.0 / 0.975 is about 2.05 and becomes 1.1, and 0.5 /
    // 0.975 is about 0.51 and becomes 0.9.
    EXPECT_NEAR(f.get_float("defense"), 1.08 * 1.1, 1e-12);
    EXPECT_NEAR(f.get_float("speed"), 1.08 * 0.9, 1e-12);
    EXPECT_EQ(p.get_int("spirit_root_balance_version"), 2);
    // Migrating twice would compound the change: 1.08 / 0.975 is about 1.108, held to 1.1, which
    // would lift vitality to 1.188.
    Dict once = p.duplicate(true);
    ensure_stat_growth_factors(p, nullptr);
    EXPECT_EQ(p, once);
}

TEST(PersonRecord, FreshGrowthFactorsAreDrawnWithinTheRoll) {
    PersonRulesHost host;
    // A factors field that is not a table is replaced by four new draws, each within 4% of the
    // base 1.9, so from 1.824 to 1.976.
    Dict p{{"mentorship_index", 7}, {"stat_growth_factors", "broken"}};
    ensure_stat_growth_factors(p, &host);
    for (const char* key : {"vitality", "attack", "defense", "speed"}) {
        double v = p.get_dict("stat_growth_factors").get_float(key);
        EXPECT_GE(v, 1.9 * 0.96);
        EXPECT_LE(v, 1.9 * 1.04);
    }
    // With no host there is no roll, and each factor is exactly the base for its root, 0.94 at
    // index 2.
    Dict mid{{"mentorship_index", 2}};
    ensure_stat_growth_factors(mid, nullptr);
    EXPECT_NEAR(mid.get_dict("stat_growth_factors").get_float("attack"), 0.94, 1e-12);
}

TEST(PersonRecord, SpiritRootBalanceMigration) {
    // Both attributes move by the same shift for the root's index, here 44: 40 becomes 84 and 10
    // becomes 54. The stored root name is renewed as well.
    Dict p{{"mentorship_index", 7},
           {"comprehension", 40},
           {"initiative", 10},
           {"mentorship", "紫霄灵根"}};
    migrate_person_spirit_root_balance(p, nullptr);
    EXPECT_EQ(p.get_int("comprehension"), 84);
    EXPECT_EQ(p.get_int("initiative"), 54);
    EXPECT_EQ(p.get_string("mentorship"), "鸿蒙祖根");
    EXPECT_EQ(p.get_int("spirit_root_balance_version"), 2);
    migrate_person_spirit_root_balance(p, nullptr);  // a second load changes nothing
    EXPECT_EQ(p.get_int("comprehension"), 84);

    Dict low{{"mentorship_index", 1}, {"initiative", 1}};
    migrate_person_spirit_root_balance(low, nullptr);
    EXPECT_EQ(low.get_int("initiative"), 1);  // 1 + 3 - 4 = 0, raised to 1

    // A deceased person's record is left wholly untouched, without even a version mark.
    Dict dead{{"mentorship_index", 7}, {"comprehension", 40}, {"deceased", true}};
    Dict before = dead.duplicate(true);
    migrate_person_spirit_root_balance(dead, nullptr);
    EXPECT_EQ(dead, before);
}

// Without a lifespan the trait gets an attack bonus instead, so it has a bonus but none that
// counts towards longevity.
Dict trait(const char* name, int tier, double lifespan = 0) {
    Dict bonuses;
    if (lifespan > 0)
        bonuses.set("lifespan", lifespan);
    else
        bonuses.set("attack", 10);
    return Dict{{"name", name}, {"tier", tier}, {"bonuses", bonuses}};
}

// The leader must end up with the strong longevity talent without gaining an extra trait. A record
// that already has it stays as it is.
TEST(PersonRecord, LeaderLongevity) {
    if (!talent_catalog_loaded()) GTEST_SKIP() << "talent catalogue not available";
    Dict keeps{{"traits",
                Array{trait("延寿仙姿", 4, 20000), trait("a", 0), trait("b", 1), trait("c", 2)}}};
    Dict before = keeps.duplicate(true);
    ensure_leader_longevity(keeps, nullptr);
    EXPECT_EQ(keeps, before);

    // A weaker lifespan trait gives up its own slot, index 1, even though b at index 2 has the
    // lower tier 0.
    Dict small{
        {"traits", Array{trait("a", 1), trait("寿比松鹤", 2, 2000), trait("b", 0), trait("c", 3)}}};
    ensure_leader_longevity(small, nullptr);
    EXPECT_EQ(small.get_array("traits").get_dict(1).get_string("name"), "延寿仙姿");
    EXPECT_EQ(small.get_array("traits").get_dict(2).get_string("name"), "b");

    // With no lifespan trait, the lowest tier gives way; b and c tie at tier 1, and the earlier
    // one, b, is replaced.
    Dict none{{"traits", Array{trait("a", 2), trait("b", 1), trait("c", 1), trait("d", 3)}}};
    ensure_leader_longevity(none, nullptr);
    EXPECT_EQ(none.get_array("traits").get_dict(1).get_string("name"), "延寿仙姿");
    EXPECT_EQ(none.get_array("traits").get_dict(2).get_string("name"), "c");
}

}  // namespace
}  // namespace veltmar::people
