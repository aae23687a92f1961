/*
 * Pins the combat formulas to worked numbers: attribute rates, protection, damage splitting and
 * the battle power built from a fighter's stats. Inputs are chosen at the base values, beyond the
 * caps and below zero, so a changed constant or a lost clamp shows up as a failed case. The power
 * tests check the total as well as the components and points it is made of.
 */
#include <gtest/gtest.h>

#include "battle/battle_power_rules.h"
#include "battle/combat_attribute_rules.h"

using namespace veltmar;
using namespace veltmar::battle;
using C = CombatAttributeRules;

TEST(CombatAttributes, RatesAndProtection) {
    Dict plain = C::rates(0, 0, Dict());
    EXPECT_DOUBLE_EQ(plain.get_float("crit_chance"), 0.05);
    EXPECT_DOUBLE_EQ(plain.get_float("dodge_chance"), 0.04);
    EXPECT_DOUBLE_EQ(plain.get_float("accuracy_rate"), 1.0);
    EXPECT_DOUBLE_EQ(plain.get_float("crit_resistance"), 0.0);
    EXPECT_DOUBLE_EQ(plain.get_float("artifact_speed_scale"), 1.08);
    // Gains over the base values are 0.15 crit, 0.27 dodge, 0.72 accuracy, 0.27 crit resistance
    // and 0.32 speed scale.
    Dict high = C::rates(900, 900, Dict());
    EXPECT_NEAR(high.get_float("crit_chance"), 0.20, 1e-12);
    EXPECT_NEAR(high.get_float("dodge_chance"), 0.31, 1e-12);
    EXPECT_NEAR(high.get_float("accuracy_rate"), 1.72, 1e-12);
    EXPECT_NEAR(high.get_float("crit_resistance"), 0.27, 1e-12);
    EXPECT_NEAR(high.get_float("artifact_speed_scale"), 1.40, 1e-12);
    Dict negative = C::rates(0, 0,
                             Dict{{"crit_chance", -1.0},
                                  {"dodge_chance", -1.0},
                                  {"accuracy_rate", -5.0},
                                  {"artifact_speed_percent", -3.0}});
    // The default of 1 makes a missing key fail; with a default of 0 it would pass as a clamped
    // rate.
    EXPECT_EQ(negative.get_float("crit_chance", 1), 0.0);
    EXPECT_EQ(negative.get_float("dodge_chance", 1), 0.0);
    EXPECT_EQ(negative.get_float("accuracy_rate", 1), 0.0);
    // The speed scale has its floor at 1.0, not at zero like the rates above: 1.08 - 3.0 is raised
    // to 1.0.
    EXPECT_EQ(negative.get_float("artifact_speed_scale"), 1.0);

    EXPECT_NEAR(C::protection_rates(1000, 1000, 0, 0).get_float("armor_penetration"), 0.25, 1e-12);
    // The attributes' 0.25 and the equipment's 0.7 make 0.95, which is cut to the cap of 0.8.
    EXPECT_DOUBLE_EQ(C::protection_rates(1000, 1000, 0, 0, Dict{{"armor_penetration", 0.7}})
                         .get_float("armor_penetration"),
                     0.8);
    EXPECT_NEAR(C::protection_rates(0, 0, 1000, 1000).get_float("damage_reduction"), 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(C::output_multiplier(300), 1.0);
    // 600 is twice the 300 that gives 1.0, and 2.378 is 2 to the power 1.25. The equipment
    // multiplier below gives a plain 2.0 for the same input.
    EXPECT_NEAR(C::output_multiplier(600), 2.378, 1e-3);
    EXPECT_DOUBLE_EQ(C::equipment_output_multiplier(600), 2.0);
}

TEST(CombatAttributes, PiercingSplitsAndResolution) {
    // The two rates add up: 0.25 + 0.25 removes half of 100. In the next case 0.6 + 0.5 is held at
    // 0.8, so 20 always remains of 100.
    EXPECT_DOUBLE_EQ(C::pierced_defense(100, 0.25, 0.25), 50.0);
    EXPECT_NEAR(C::pierced_defense(100, 0.6, 0.5), 20.0, 1e-9);
    struct Case {
        int64_t damage, shield;
        double rs, rp;
        int64_t want_shield, want_hp;
    } cases[] = {
        {1000, 800, 0.25, 0.25, 750, 0}, {1000, 300, 0.25, 0.25, 300, 450},
        {1000, 0, 0.25, 0.25, 0, 750},   {1000, 0, 0.8, 0.8, 0, 500},
        {1000, 0, -1.0, -1.0, 0, 1000},  {0, 100, 0.2, 0.2, 0, 0},
        {-50, 100, 0.2, 0.2, 0, 0},
    };
    // In the second row 1000 less 25% is 750, of which the shield takes 300 and health 450. Rates
    // of 0.8 are capped at 0.5, leaving 500; negative rates count as zero, and zero or negative
    // damage hurts nothing.
    for (const Case& c : cases) {
        auto s = C::split_protected_damage(c.damage, c.shield, c.rs, c.rp);
        EXPECT_EQ(s.shield_damage, c.want_shield) << c.damage << "/" << c.shield;
        EXPECT_EQ(s.hp_damage, c.want_hp) << c.damage << "/" << c.shield;
    }
    // Accuracy 0.4 above 1.0 takes 0.1 off the dodge. The next line shows the dodge cap of 0.9.
    EXPECT_NEAR(C::resolved_dodge(0.5, 1.4), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(C::resolved_dodge(0.95, 1.0), 0.9);
    EXPECT_NEAR(C::resolved_crit(0.3, 0.5), 0.2, 1e-12);
    // Negative resistance counts as none, so it cannot raise the crit chance.
    EXPECT_DOUBLE_EQ(C::resolved_crit(0.3, -1.0), 0.3);
    EXPECT_DOUBLE_EQ(C::resolved_crit(1.2, 0.0), 0.95);
}

TEST(BattlePower, WorkedExamples) {
    Dict simple =
        BattlePowerSystem::evaluate(Dict{{"attack", 100}, {"defense", 50}, {"max_hp", 1000}});
    // 100 attack + 50 defense + a tenth of 1000 max_hp = 250. Without a speed scale the interval
    // stays at 0.92 and adds no attack_speed power.
    EXPECT_DOUBLE_EQ(simple.get_float("raw"), 250.0);
    EXPECT_EQ(simple.get_int("total"), 250);
    EXPECT_DOUBLE_EQ(simple.get_float("attack_interval"), 0.92);
    EXPECT_EQ(simple.get_dict("components").get_float("attack_speed", 1), 0.0);
    EXPECT_EQ(simple.get_int("version"), 6);

    Dict empty = BattlePowerSystem::evaluate(Dict());
    EXPECT_EQ(empty.get_int("total", -1), 0);
    for (const auto& [k, v] : empty.get_dict("points")) EXPECT_EQ(v.as_int(-1), 0) << k;

    Dict rich{{"attack", 200},
              {"defense", 100},
              {"max_hp", 2000},
              {"crit_chance", 0.2},
              {"crit_damage_percent", 0.3},
              {"dodge_chance", 0.1},
              {"lifesteal_percent", 0.05},
              {"accuracy_rate", 1.2},
              {"crit_resistance", 0.1},
              {"armor_penetration", 0.1},
              {"damage_reduction", 0.1},
              {"artifact_speed_scale", 2.0},
              {"realm_pressure_resistance", 1}};
    Dict b = BattlePowerSystem::evaluate(rich);
    EXPECT_NEAR(b.get_float("attack_interval"), 0.72, 1e-12);
    EXPECT_NEAR(b.get_float("raw"), 801.11, 0.01);
    EXPECT_EQ(b.get_int("total"), 801);
    Dict points = b.get_dict("points");
    EXPECT_EQ(points.get_int("critical"), 41);
    EXPECT_EQ(points.get_int("accuracy"), 15);
    EXPECT_EQ(points.get_int("lifesteal"), 10);
    // Matches 200 attack x (0.92 / 0.72 - 1) = 55.6, rounded up.
    EXPECT_EQ(points.get_int("attack_speed"), 56);
    int64_t sum = 0;
    for (const auto& [k, v] : points) sum += v.as_int();
    // The rounded points must add up to the total exactly, so rounding each part may not leave the
    // sum a point off.
    EXPECT_EQ(sum, 801);
    EXPECT_EQ(BattlePowerSystem::total(rich), 801);

    // Needs a duplicate, since setting the key through a shared handle would change rich too.
    // Resistance is clamped to 0..2.
    Dict over = rich.duplicate();
    over.set("realm_pressure_resistance", 5);
    EXPECT_EQ(BattlePowerSystem::evaluate(over).get_int("pressure_resistance"), 2);
    over.set("realm_pressure_resistance", -3);
    EXPECT_EQ(BattlePowerSystem::evaluate(over).get_int("pressure_resistance"), 0);
}

TEST(BattlePower, DodgeFactorStaysFinite) {
    // Up to 0.6 the factor is d / (1 - d), so 0.6 gives 1.5. Beyond that it follows a straight
    // line with the curve's slope there, 6.25: 0.7 gives 1.5 + 0.625 = 2.125, and 1.0 gives 4.0
    // where the fraction would divide by zero.
    struct {
        double d, f;
    } rows[] = {{0.1, 0.111}, {0.2, 0.25},  {0.5, 1.0}, {0.6, 1.5},
                {0.7, 2.125}, {0.9, 3.375}, {1.0, 4.0}};
    for (auto r : rows) EXPECT_NEAR(BattlePowerSystem::dodge_power_factor(r.d), r.f, 1e-3) << r.d;
    Dict base{{"attack", 100}, {"defense", 100}, {"max_hp", 1000}};
    Dict pen = base.duplicate();
    // Above the cap of 0.8, hence 5.0 - 0.8 = 4.2 in the expected value; an uncapped 0.9 would
    // give 4.1.
    pen.set("armor_penetration", 0.9);
    EXPECT_NEAR(
        BattlePowerSystem::evaluate(pen).get_dict("components").get_float("armor_penetration"),
        100.0 * (5.0 / 4.2 - 1.0), 1e-9);
    Dict red = base.duplicate();
    // Counted as 0.5: 100 defense + 100 from max_hp, times 0.5 / 0.5, is 200. An uncapped 0.6
    // would give 300.
    red.set("damage_reduction", 0.6);
    EXPECT_NEAR(
        BattlePowerSystem::evaluate(red).get_dict("components").get_float("damage_reduction"),
        200.0, 1e-9);
}
