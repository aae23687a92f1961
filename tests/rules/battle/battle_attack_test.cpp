/*
 * Checks single blows between fighters and the healing at the start of a turn against numbers
 * worked out by hand. Fighters are plain dictionaries placed in a run, and an attack changes them
 * and the run in place, so results are read back from the same handles. Because an attack draws
 * from the generator, most tests first read the coming draws from a copy and then attack with the
 * untouched original. The expected values repeat the rules' roundings step by step, so a change in
 * draw order or rounding shows up here.
 */
#include <gtest/gtest.h>

#include "battle/battle_attack_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"
#include "core/random.h"

using namespace veltmar;
using namespace veltmar::battle;
using S = SectBattleSystem;

namespace {

// The defaults switch chance off: full accuracy, no dodge, no critical hits, realm 0 on both
// sides. Each test then turns on only what it is about.
Dict fighter(const char* side, int64_t index, int64_t attack, int64_t defense, int64_t hp) {
    return Dict{{"id", std::string(side) + "_" + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"attack", attack},
                {"defense", defense},
                {"hp", hp},
                {"max_hp", hp},
                {"speed", 10},
                {"alive", true},
                {"accuracy_rate", 1.0},
                {"dodge_chance", 0.0},
                {"crit_chance", 0.0},
                {"battle_realm_index", 0},
                {"buffs", Array()},
                {"battle_flags", Dict()}};
}

// The three draws of a landed hit, read ahead on a copy of the generator.
struct Draws {
    double dodge, spread, crit;
};
// The generator is copied, so the caller's one does not move. The draws must be taken in the order
// dodge, spread, critical, or the later two would be matched to the wrong numbers.
Draws peek(const SeededRandom& rng) {
    SeededRandom copy = rng;
    Draws d;
    d.dodge = copy.randf();
    d.spread = copy.randf_range(0.9, 1.1);
    d.crit = copy.randf();
    return d;
}

}  // namespace

TEST(AttackResolution, BaseDamageByRealmGap) {
    EXPECT_NEAR(balanced_battle_base_damage(100, 100, 0), 440.0, 1e-9);
    // Against the 440 of equal realms, the gaps 1 to 4 leave 72, 42, 18 and 3.24 percent.
    EXPECT_NEAR(balanced_battle_base_damage(100, 100, 1), 316.8, 1e-9);
    EXPECT_NEAR(balanced_battle_base_damage(100, 100, 2), 184.8, 1e-9);
    EXPECT_NEAR(balanced_battle_base_damage(100, 100, 3), 79.2, 1e-9);
    EXPECT_NEAR(balanced_battle_base_damage(100, 100, 4), 14.256, 1e-9);
    // Even a defense a thousand times the attack lets 18 percent of the attack through.
    EXPECT_NEAR(balanced_battle_base_damage(1000, 1000000, 0), 180.0, 1e-9);
    // A negative gap counts as no gap, and the result does not fall below 1.
    EXPECT_DOUBLE_EQ(balanced_battle_base_damage(100, 100, -2),
                     balanced_battle_base_damage(100, 100, 0));
    EXPECT_DOUBLE_EQ(balanced_battle_base_damage(1, 1e12, 9), 1.0);
}

// The target's 100000 health outlasts 40 hits of at most about 774. The attacker heals at least 32
// per hit, so it regains its missing 500 well before the loop ends.
TEST(AttackResolution, LandedHitCritAndLifesteal) {
    SeededRandom rng(42);
    Dict actor = fighter("enemy", 0, 100, 50, 1000);
    actor.set("crit_chance", 0.5);
    actor.set("crit_damage_percent", 0.5);
    actor.set("lifesteal_percent", 0.1);
    actor.set("hp", 500);
    Dict target = fighter("player", 0, 50, 100, 100000);
    target.set("damage_reduction", 0.2);
    Dict run{{"player_team", Array{target}}, {"enemy_team", Array{actor}}};
    for (int i = 0; i < 40; ++i) {
        Draws d = peek(rng);
        int64_t hp_before = target.get_int("hp"), actor_hp = actor.get_int("hp");
        Dict r = perform_sect_battle_attack(actor, target, run, rng);
        // Damage is rounded after the spread, after the critical factor and after the reduction.
        // With spread 1.0 a critical hit goes 440, 880, 704 and heals 70; rounding once at the end
        // could differ by a point.
        int64_t dmg = std::max<int64_t>(1, round_to_int(440.0 * d.spread));
        bool crit = d.crit < 0.5;
        if (crit) dmg = round_to_int(static_cast<double>(dmg) * 2.0);
        int64_t hp_part = round_to_int(static_cast<double>(dmg) * 0.8);
        EXPECT_FALSE(r.get_bool("dodge"));
        EXPECT_EQ(r.get_bool("crit"), crit);
        EXPECT_EQ(r.get_int("hp_damage"), hp_part);
        EXPECT_EQ(target.get_int("hp"), hp_before - hp_part);
        // Healing is taken from the health actually removed and is cut to what the attacker is
        // missing.
        int64_t heal = std::min<int64_t>(1000 - actor_hp, round_to_int(hp_part * 0.1));
        EXPECT_EQ(r.get_int("heal"), heal);
        EXPECT_EQ(actor.get_int("hp"), actor_hp + heal);
        EXPECT_EQ(r.get_string("float_text"), (crit ? "会心 -" : "-") + std::to_string(hp_part));
    }
    EXPECT_EQ(actor.get_int("hp"), 1000);                             // lifesteal never above max
    EXPECT_EQ(S::battle_stats(run).get_int("player_crit_count"), 0);  // enemy crits are not counted
}

TEST(AttackResolution, DodgeChangesNothing) {
    // The generator is moved on until its next dodge draw is below 0.9, so with a dodge chance of
    // 0.95 this blow is sure to miss.
    SeededRandom rng(1);
    while (peek(rng).dodge >= 0.9) rng.randf();
    Dict actor = fighter("player", 0, 100, 50, 1000);
    actor.set("buffs", Array{"strong"});
    Dict target = fighter("enemy", 0, 50, 100, 1000);
    target.set("dodge_chance", 0.95);
    Dict run{{"player_team", Array{actor}}, {"enemy_team", Array{target}}};
    // The copy must be deep: the fighters inside a shallow one would be shared with run and change
    // with it.
    Dict before = run.duplicate(true);
    Dict r = perform_sect_battle_attack(actor, target, run, rng);
    EXPECT_TRUE(r.get_bool("dodge"));
    EXPECT_EQ(r.get_string("float_text"), "回避");
    EXPECT_EQ(r.get_int("damage", -1), 0);
    EXPECT_EQ(run, before);  // the strong buff waits for the next landed hit
}

TEST(AttackResolution, SideShieldAbsorbsThenBreaks) {
    SeededRandom rng(5);
    Dict actor = fighter("enemy", 0, 100, 50, 1000);
    actor.set("lifesteal_percent", 0.5);
    Dict a = fighter("player", 0, 10, 100, 3000), b = fighter("player", 1, 10, 40, 1000);
    a.set("damage_reduction", 0.1);
    b.set("damage_reduction", 0.3);
    Dict run{{"player_team", Array{a, b}},
             {"enemy_team", Array{actor}},
             {"player_uses_formation", true},
             {"enemy_uses_formation", true}};
    // Formation values are weighted by health: reduction (0.1 * 3000 + 0.3 * 1000) / 4000 = 0.15,
    // and a mean defense of 85, of which half, rounded, is 43. The shield amounts are set by hand
    // only after this call.
    S::initialize_side_shields(run);
    run.set("player_shield_current", 600);
    run.set("enemy_shield_current", 100);  // room for lifesteal to refill
    Draws d = peek(rng);
    Dict r = perform_sect_battle_attack(actor, b, run, rng);
    // The formation's defense (43) and reduction (weighted 0.15) stand in for the fighter's.
    double base = balanced_battle_base_damage(100, 43, 0);
    int64_t dmg = std::max<int64_t>(1, round_to_int(base * d.spread));
    int64_t reduced = round_to_int(static_cast<double>(dmg) * 0.85);
    // A bigger hit would break the shield and make the checks below describe another case, so the
    // test stops here.
    ASSERT_LE(reduced, 600);
    EXPECT_EQ(r.get_int("shield_damage"), reduced);
    EXPECT_EQ(r.get_int("hp_damage"), 0);
    EXPECT_EQ(S::side_shield_current(run, "player"), 600 - reduced);
    EXPECT_EQ(S::battle_stats(run).get_int("player_shield_absorbed"), reduced);
    // Lifesteal refills the attacker's own side shield while it holds.
    EXPECT_EQ(S::side_shield_current(run, "enemy"), 100 + r.get_int("heal"));
    EXPECT_EQ(actor.get_int("hp"), 1000);

    // A shield smaller than the hit is emptied and the formation breaks.
    run.set("player_shield_current", 5);
    Dict r2 = perform_sect_battle_attack(actor, b, run, rng);
    EXPECT_EQ(r2.get_int("shield_damage"), 5);
    EXPECT_GT(r2.get_int("hp_damage"), 0);
    EXPECT_TRUE(run.get_bool("player_formation_broken"));
    EXPECT_FALSE(S::side_shield_active(run, "player"));
    EXPECT_EQ(r2.get_int("damage"), r2.get_int("shield_damage") + r2.get_int("hp_damage"));
}

TEST(AttackResolution, GuardsAndBuffs) {
    SeededRandom rng(9);
    // The rescue guard applies to the player side while its shield holds, up to its time.
    Dict actor = fighter("enemy", 0, 100, 50, 1000);
    Dict p = fighter("player", 0, 10, 100, 1000);
    // The clock stands exactly at the guard's end, which still counts as guarded; the hit is then
    // multiplied by 0.65. As above, the formation defends with half of 100.
    Dict run{{"player_team", Array{p}},       {"enemy_team", Array{actor}},
             {"player_uses_formation", true}, {"enemy_uses_formation", false},
             {"battle_clock", 3.0},           {"player_rescue_guard_until", 3.0}};
    S::initialize_side_shields(run);
    Draws d = peek(rng);
    Dict r = perform_sect_battle_attack(actor, p, run, rng);
    int64_t dmg =
        std::max<int64_t>(1, round_to_int(balanced_battle_base_damage(100, 50, 0) * d.spread));
    EXPECT_EQ(r.get_int("shield_damage"), std::max<int64_t>(1, round_to_int(dmg * 0.65)));

    // A strong buff raises one landed hit and is used up.
    Dict hero = fighter("player", 0, 100, 50, 1000);
    hero.set("buffs", Array{"strong"});
    Dict foe = fighter("enemy", 0, 10, 100, 100000);
    Dict run2{{"player_team", Array{hero}}, {"enemy_team", Array{foe}}};
    Draws d2 = peek(rng);
    Dict r2 = perform_sect_battle_attack(hero, foe, run2, rng);
    // The factor 1.3 goes in before the only rounding, so a spread of 1.0 gives 572.
    EXPECT_EQ(r2.get_int("hp_damage"), round_to_int(440.0 * 1.3 * d2.spread));
    EXPECT_TRUE(hero.get_array("buffs").empty());

    // An attacker with no health left strikes but steals nothing; a killed target ends at 0.
    Dict ghost = fighter("enemy", 0, 100000, 50, 1000);
    // Full lifesteal with no health left must not bring the attacker back. The damage reported is
    // the 50 the victim had, not the size of the blow.
    ghost.set("hp", 0);
    ghost.set("lifesteal_percent", 1.0);
    Dict victim = fighter("player", 0, 10, 1, 50);
    Dict run3{{"player_team", Array{victim}}, {"enemy_team", Array{ghost}}};
    Dict r3 = perform_sect_battle_attack(ghost, victim, run3, rng);
    EXPECT_EQ(r3.get_int("hp_damage"), 50);
    EXPECT_EQ(victim.get_int("hp", -1), 0);
    EXPECT_FALSE(victim.get_bool("alive", true));
    EXPECT_EQ(r3.get_int("heal", -1), 0);
    EXPECT_EQ(ghost.get_int("hp"), 0);
}

// Healing is a share of the maximum, 1000 * 0.045 = 45, cut to the missing health. A fighter at 0
// is not revived, and a share that would round to nothing, 10 * 0.001, still heals 1.
TEST(AttackResolution, RegenerationAtTurnStart) {
    Dict f{{"hp", 500}, {"max_hp", 1000}, {"battle_flags", Dict{{"regen_percent", 0.045}}}};
    EXPECT_EQ(apply_sect_battle_turn_start_effects(f), 45);
    EXPECT_EQ(f.get_int("hp"), 545);
    f.set("hp", 990);
    EXPECT_EQ(apply_sect_battle_turn_start_effects(f), 10);
    EXPECT_EQ(apply_sect_battle_turn_start_effects(f), 0);  // full
    f.set("hp", 0);
    EXPECT_EQ(apply_sect_battle_turn_start_effects(f), 0);
    Dict tiny{{"hp", 1}, {"max_hp", 10}, {"battle_flags", Dict{{"regen_percent", 0.001}}}};
    EXPECT_EQ(apply_sect_battle_turn_start_effects(tiny), 1);
}
