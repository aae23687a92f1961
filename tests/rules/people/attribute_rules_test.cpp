/*
 * Pins how a person's record becomes usable attribute numbers. A stored value gains talent and
 * facility bonuses, is bounded by the dharma cap, and is then scaled by the realm coefficient and,
 * for combat, by an output multiplier. The tests build small records by hand and pass either a
 * null host or a PersonRulesHost that supplies the warehouse bonus and the monthly cache. Expected
 * values are written as sums or products where the order of these stages matters.
 */
#include "people/attribute_rules.h"

#include <cmath>

#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

TEST(AttributeRules, DharmaTable) {
    const int caps[] = {300, 500, 700, 900, 2000};
    const char* titles[] = {"普通", "翘楚", "翘楚", "妖孽", "绝世"};
    const double multipliers[] = {1.0, 1.1, 1.2, 1.3, 2.0};
    for (int level = 0; level < 5; ++level) {
        Dict p{{"dharma_level", level}};
        EXPECT_EQ(base_attribute_cap(p), caps[level]);
        EXPECT_EQ(dharma_quality_title(p), titles[level]);
        EXPECT_DOUBLE_EQ(dharma_innate_combat_multiplier(p), multipliers[level]);
    }
    // `dharma_level_index` is read when `dharma_level` is absent. A level past the table is held
    // to its last row, so 9 counts as 4.
    EXPECT_EQ(base_attribute_cap(Dict{{"dharma_level_index", 3}}), 900);
    EXPECT_EQ(dharma_level_for_person(Dict{{"dharma_level", 9}}), 4);
    EXPECT_EQ(dharma_battle_realm_offset(Dict{{"dharma_level", 3}}), 2);
}

TEST(AttributeRules, EffectiveValues) {
    // A stored 0 comes out as 1, and the null host is accepted.
    EXPECT_EQ(base_attribute_value(Dict{{"vitality", 0}}, "vitality", nullptr), 1);
    PersonRulesHost host;
    host.warehouse_bonus = 40;
    Dict p{{"comprehension", 280}};
    // 280 + 40 = 320 passes the level 0 cap of 300, so the effective value is cut while the
    // display text keeps the uncut sum.
    EXPECT_EQ(effective_comprehension(p, &host), 300);
    EXPECT_EQ(comprehension_display_text(p, &host), "320 (+40)");
    // Pills, talents (fraction and flat), and the recruit adjustment.
    Dict q{{"attack", 100},
           {"facility_innate", Dict{{"attack", 5}}},
           {"recruit_innate_adjustment", Dict{{"attack", 3}}},
           {"traits", Array{Dict{{"name", "a"}, {"bonuses", Dict{{"attack", 0.1}}}},
                            Dict{{"name", "b"}, {"bonuses", Dict{{"attack", 30}}}}}}};
    // The 0.1 is a fraction of the stored attack and adds 10, the 30 is flat, and the recruit
    // adjustment is subtracted: 142 in total.
    EXPECT_EQ(base_attribute_value(q, "attack", nullptr), 100 + 5 + 10 + 30 - 3);
    // The dharma cap cuts attack from 5000 to 300 but leaves lifespan alone.
    EXPECT_EQ(clamped_base_attribute_value(q, "attack", 5000), 300);
    EXPECT_EQ(clamped_base_attribute_value(q, "lifespan", 5000), 5000);
    Dict r{{"initiative", 50}, {"traits", Array{Dict{{"bonuses", Dict{{"initiative", 6}}}}}}};
    EXPECT_EQ(initiative_display_text(r), "56 (+6)");
    EXPECT_EQ(initiative_display_text(Dict{{"initiative", 50}}), "50");
}

// While the monthly caches run, a month answers by registry number; the record asked for last
// is answered again only while it is unchanged, so the same record renumbered (or any other
// record) gets its own number's answer.
TEST(AttributeRules, MonthlyComprehensionFollowsTheRecordItIsAskedFor) {
    PersonRulesHost host;
    host.cache_store.monthly_department_cache_enabled = true;
    Dict a{{"registry_no", 5}, {"comprehension", 100}};
    Dict b{{"registry_no", 6}, {"comprehension", 150}};
    EXPECT_EQ(effective_comprehension(a, &host), 100);
    EXPECT_EQ(effective_comprehension(a, &host), 100);
    EXPECT_EQ(effective_comprehension(b, &host), 150);
    a.set("comprehension", 120);  // the month keeps number 5's answer
    EXPECT_EQ(effective_comprehension(a, &host), 100);
    a.set("registry_no", 7);  // a number the month has not answered for
    EXPECT_EQ(effective_comprehension(a, &host), 120);
    // Number 6 was answered for `b`, so this record now gets 150 although its own comprehension is
    // 120.
    a.set("registry_no", 6);
    EXPECT_EQ(effective_comprehension(a, &host), 150);
    host.cache_store.clear_monthly();  // a new month reads afresh
    a.set("registry_no", 5);
    EXPECT_EQ(effective_comprehension(a, &host), 120);
    // With the cache off the record is read directly: 90, not the 120 just kept for number 5.
    host.cache_store.monthly_department_cache_enabled = false;
    a.set("comprehension", 90);
    EXPECT_EQ(effective_comprehension(a, &host), 90);
}

TEST(AttributeRules, RealmCoefficients) {
    struct Row {
        int step;
        double coefficient;
    };
    // Inside a realm's first steps the coefficient climbs by 0.1 a step (9 to 18: 1.95 + 9 x 0.1 =
    // 2.85). Crossing a gate adds more: 0.15 from 8 to 9, 0.25 from 18 to 19, 0.3 from 38 to 39.
    // The rows therefore sit on both sides of those gates.
    const Row rows[] = {{0, 1.0},    {4, 1.4},    {8, 1.8},     {9, 1.95},    {18, 2.85},
                        {19, 3.1},   {38, 5.0},   {39, 5.3},    {69, 11.8},   {99, 24.5},
                        {129, 46.0}, {159, 79.0}, {189, 116.0}, {199, 128.0}, {218, 150.0}};
    for (const Row& r : rows)
        EXPECT_NEAR(realm_attribute_coefficient_for_level(r.step), r.coefficient, 1e-9) << r.step;
    // Stored realm fields are used only without experience keys.
    EXPECT_NEAR(realm_attribute_coefficient(
                    Dict{{"jianghu_level_index", 1}, {"jianghu_sublevel_index", 0}}),
                1.95, 1e-9);
    // The mere presence of `martial_exp`, even at 0, makes experience decide: step 0 and 1.0
    // instead of the stored realm's 1.95.
    EXPECT_NEAR(realm_attribute_coefficient(Dict{{"jianghu_level_index", 1}, {"martial_exp", 0}}),
                1.0, 1e-9);
}

TEST(AttributeRules, TotalsAndMultipliers) {
    EXPECT_NEAR(combat_output_multiplier(600), std::pow(2.0, 1.25), 1e-12);
    EXPECT_DOUBLE_EQ(equipment_output_multiplier(600), 2.0);
    EXPECT_DOUBLE_EQ(combat_output_multiplier(100), 1.0);
    // Dharma level 4 lifts the cap to 2000, so an attack of 600 is not cut; the stored realm
    // fields stand for step 9.
    Dict p{{"attack", 600},
           {"dharma_level", 4},
           {"jianghu_level_index", 1},
           {"jianghu_sublevel_index", 0}};
    EXPECT_EQ(pre_realm_attribute_total(p, "attack", nullptr), 600);
    EXPECT_EQ(total_stat(p, "attack", nullptr), 1170);  // 600 x 1.95
    EXPECT_DOUBLE_EQ(combat_innate_value_scale(), 8.0);
    // The output multiplier comes from the 600 before the realm, not from 1170: 1170 x 8 x 2^1.25
    // rounds to 22262. The dharma multiplier of 2.0 has no part in this figure.
    EXPECT_EQ(combat_innate_stat(p, "attack", nullptr),
              static_cast<int64_t>(std::round(1170 * 8.0 * std::pow(2.0, 1.25))));
    Dict other{{"luck", 10}, {"traits", Array{Dict{{"bonuses", Dict{{"luck", 0.5}}}}}}};
    EXPECT_EQ(total_stat(other, "luck", nullptr), 15);
    EXPECT_EQ(pre_realm_attribute_total(Dict{{"luck", -5}}, "luck", nullptr), 1);
}

TEST(AttributeRules, BonusSumsSkipMalformedEntries) {
    // The bare 5 among the traits and the 7 in place of a bonus record add nothing and do not stop
    // the sum: 0.1 + 0.2 is still found.
    Dict p{{"traits", Array{Dict{{"bonuses", Dict{{"spirit_stone_income_percent", 0.1}}}}, 5,
                            Dict{{"bonuses", 7}},
                            Dict{{"bonuses", Dict{{"spirit_stone_income_percent", 0.2}}}}}},
           {"martial_arts", Array{Dict{{"exp_bonus", 0.25}}, Dict{{"exp_bonus", 0.05}}}}};
    EXPECT_NEAR(trait_percent_bonus(p, "spirit_stone_income_percent"), 0.3, 1e-12);
    EXPECT_NEAR(martial_art_exp_bonus(p), 0.3, 1e-12);
}

}  // namespace
}  // namespace veltmar::people
