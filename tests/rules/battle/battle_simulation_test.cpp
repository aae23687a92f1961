/*
 * Plays sect battles without any screen and checks turn order, the winner on empty or undecided
 * stages, how command points are spent, and general invariants over many random fights. Fighters
 * and runs are plain Dicts whose handles share storage, so a fighter changed after it was put in a
 * team changes inside the run too, and the tests read results back through the same handles. Each
 * simulation gets its own seeded generator or a fixed seed, which makes every outcome repeatable.
 */
#include <gtest/gtest.h>

#include "battle/battle_attack_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/random.h"

using namespace veltmar;
using namespace veltmar::battle;
using S = SectBattleSystem;

namespace {

// Builds a fighter at full health: hp also fills max_hp, and the id joins side and index, as in
// "enemy_1". Crit, dodge and similar rates are left unset, so a test that needs them must add
// them. Each call makes its own buffs and battle_flags, so fighters share none.
Dict racer(const std::string& side, int64_t index, int64_t speed, int64_t hp = 1000) {
    return Dict{{"id", side + "_" + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"speed", speed},
                {"attack", 100},
                {"defense", 100},
                {"hp", hp},
                {"max_hp", hp},
                {"alive", true},
                {"buffs", Array()},
                {"battle_flags", Dict()}};
}

// A random side of 0..5 fighters with varied stats, drawn from `gen`.
Array random_team(SeededRandom& gen, const std::string& side, int64_t count) {
    Array team;
    for (int64_t i = 0; i < count; ++i) {
        // Drawn in a statement of its own, before the speed. Two draws among the arguments of one
        // call would have no fixed order in C++, and the teams could then differ between
        // compilers.
        int64_t hp = gen.randi_range(50, 5000);
        Dict f = racer(side, i, gen.randi_range(1, 300), hp);
        f.set("attack", gen.randi_range(1, 800));
        f.set("defense", gen.randi_range(0, 800));
        f.set("crit_chance", gen.randf_range(0.0, 0.6));
        f.set("crit_damage_percent", gen.randf_range(0.0, 0.8));
        f.set("dodge_chance", gen.randf_range(0.0, 0.5));
        f.set("accuracy_rate", gen.randf_range(0.8, 1.6));
        f.set("damage_reduction", gen.randf_range(0.0, 0.6));
        f.set("lifesteal_percent", gen.randf_range(0.0, 0.3));
        f.set("battle_realm_index", gen.randi_range(0, 9));
        if (gen.randf() < 0.3)
            f.set("battle_flags", Dict{{"regen_percent", gen.randf_range(0.0, 0.1)}});
        // Lowers only hp, so about a fifth of the fighters start wounded against an unchanged
        // max_hp. The lower bound of 1 means that none starts dead.
        if (gen.randf() < 0.2) f.set("hp", gen.randi_range(1, hp));
        team.push_back(f);
    }
    return team;
}

}  // namespace

TEST(HeadlessBattle, TurnOrderAndSkips) {
    Dict p = racer("player", 0, 50), e = racer("enemy", 0, 50), p1 = racer("player", 1, 50);
    Dict fast = racer("enemy", 1, 90);
    // The teams are listed out of order to show that array position does not matter. Speed 90 goes
    // first; among the three at speed 50 the player side comes before the enemy, and a lower index
    // before a higher one.
    Dict run{{"player_team", Array{p1, p}}, {"enemy_team", Array{e, fast}}};
    refresh_battle_turn_order(run);
    EXPECT_EQ(run.get_array("turn_order"), (Array{"enemy_1", "player_0", "player_1", "enemy_0"}));
    // A fighter that falls before its turn is skipped within the same call.
    next_sect_battle_actor(run);
    // Reaches the run through the shared handle. player_0 is still in the stored order, so the
    // next call has to pass over it and return player_1.
    p.set("alive", false);
    EXPECT_EQ(next_sect_battle_actor(run).get_string("id"), "player_1");
    EXPECT_EQ(next_sect_battle_actor(run).get_string("id"), "enemy_0");
    EXPECT_EQ(next_sect_battle_actor(run).get_string("id"), "enemy_1");  // a new round
    // The order was rebuilt for the new round from living fighters only: four at the start, less
    // player_0.
    EXPECT_EQ(run.get_array("turn_order").size(), 3u);
}

TEST(HeadlessBattle, EmptySidesAndTies) {
    SeededRandom rng(1);
    Dict lonely{{"player_team", Array()}, {"enemy_team", Array{racer("enemy", 0, 5)}}};
    EXPECT_FALSE(simulate_sect_battle_stage(lonely, rng));
    Dict alone{{"player_team", Array{racer("player", 0, 5)}}, {"enemy_team", Array()}};
    EXPECT_TRUE(simulate_sect_battle_stage(alone, rng));
    Dict none{{"player_team", Array()}, {"enemy_team", Array()}};
    EXPECT_TRUE(simulate_sect_battle_stage(none, rng));  // equal scores go to the player
    // Neither side has fighters, as in the tie above, but the enemy's 5 points of side shield now
    // outweigh the player's nothing.
    Dict shielded{{"player_team", Array()},       {"enemy_team", Array()},
                  {"enemy_uses_formation", true}, {"enemy_shield_current", 5},
                  {"enemy_shield_max", 5},        {"player_uses_formation", false}};
    EXPECT_FALSE(simulate_sect_battle_stage(shielded, rng));
    // At the turn limit the remaining score plus the side shield decides.
    Dict tank_p = racer("player", 0, 5, 100000), tank_e = racer("enemy", 0, 5, 100000);
    // With attack 1 against 100000 hp nobody can fall within 10 turns, so the stage has to be
    // decided by score.
    tank_p.set("attack", 1);
    tank_e.set("attack", 1);
    tank_e.set("shield", 100);
    Dict stall{{"player_team", Array{tank_p}}, {"enemy_team", Array{tank_e}}};
    bool won = simulate_sect_battle_stage(stall, rng, 10);
    EXPECT_EQ(S::battle_stats(stall).get_int("turn_count"), 10);
    // The 100-point shield on the enemy tank enters the comparison as 65 points of health. The
    // tanks' hp is read after the battle, through the handles the run shares.
    EXPECT_EQ(won, tank_p.get_float("hp") >= tank_e.get_float("hp") + 65.0);
}

TEST(HeadlessBattle, CommandPolicy) {
    // Two player racers of 1000 hp against one enemy, in a run of two stages. The formation flag
    // is set before initialize_side_shields, so the player side has a shield when the shields are
    // set up.
    auto base = [](int64_t points) {
        Dict run =
            SectBattleTemplate::make_run(Dict{{"command_points", points}, {"max_stages", 2}});
        run.set("player_team", Array{racer("player", 0, 10), racer("player", 1, 10)});
        run.set("enemy_team", Array{racer("enemy", 0, 10)});
        run.set("player_uses_formation", true);
        S::initialize_side_shields(run);
        return run;
    };
    // A low shield is refilled by a quarter of its capacity.
    Dict low = base(2);
    low.set("player_shield_current", 300);
    apply_simulated_battle_command(low);
    // The refill adds 500, a quarter of a capacity of 2000: 300 + 500 = 800.
    EXPECT_EQ(low.get_int("player_shield_current"), 800);
    EXPECT_EQ(low.get_int("command_points"), 1);
    EXPECT_EQ(S::battle_stats(low).get_int("command_spent"), 1);

    // A broken formation reads as an empty shield: every turn spends a point on a refill
    // that restores nothing, and no rescue, guard or strong is given until the points are gone.
    Dict broken = base(2);
    broken.set("player_shield_current", 0);
    broken.set("player_formation_broken", true);
    // Stages count from zero, so index 1 of 2 is the last one, where strong could be given. The
    // fighter cut to 100 of 1000 hp below likewise gives the rescue something to act on.
    broken.set("stage_index", 1);
    Dict hurt = broken.get_array("player_team")[1].as_dict();
    hurt.set("hp", 100);
    apply_simulated_battle_command(broken);
    EXPECT_EQ(broken.get_int("command_points"), 1);
    EXPECT_EQ(broken.get_int("player_shield_current"), 0);
    EXPECT_EQ(hurt.get_int("hp"), 100);
    EXPECT_FALSE(hurt.get_dict("battle_flags").get_bool("rescued"));
    apply_simulated_battle_command(broken);
    // Third call with two points to start from: it finds none left and spends nothing, which keeps
    // command_spent at 2.
    apply_simulated_battle_command(broken);
    EXPECT_EQ(broken.get_int("command_points"), 0);
    EXPECT_EQ(S::battle_stats(broken).get_int("command_spent"), 2);
    EXPECT_EQ(hurt.get_int("hp"), 100);
    EXPECT_FALSE(simulated_team_has_strong(broken.get_array("player_team")));

    // Guard below 0.48 survival; strong only on the final stage and only once.
    Dict guard = base(2);
    // Survival is judged per fighter: 400 of 1000 is 0.4, under the limit, while the team as a
    // whole still holds 1400 of 2000, or 0.7. The guard then grants 250, a quarter of that
    // fighter's max_hp.
    guard.get_array("player_team")[0].as_dict().set("hp", 400);
    apply_simulated_battle_command(guard);
    EXPECT_EQ(guard.get_array("player_team")[0].as_dict().get_int("shield"), 250);
    Dict final_stage = base(3);
    final_stage.set("stage_index", 1);
    apply_simulated_battle_command(final_stage);
    // The first call takes the points from 3 to 2 and marks the team; the second finds the mark
    // and keeps its point.
    apply_simulated_battle_command(final_stage);
    EXPECT_EQ(final_stage.get_int("command_points"), 2);
    EXPECT_TRUE(simulated_team_has_strong(final_stage.get_array("player_team")));
    Dict none = base(0);
    // A nearly empty shield would call for a refill, but without points no command is given.
    none.set("player_shield_current", 1);
    apply_simulated_battle_command(none);
    EXPECT_EQ(S::battle_stats(none).get_int("command_spent"), 0);
}

// A thousand seeded battles of random sides: health stays in bounds, battles end within
// their turn limit, a side left without fighters loses, and the same seed repeats the
// same battle.
TEST(HeadlessBattle, ThousandSeededBattlesKeepInvariants) {
    // One generator makes all sides, settings and battle seeds. Adding or removing a single draw
    // shifts everything after it and so changes the later battles.
    SeededRandom gen(20261231);
    int player_wins = 0;
    for (int b = 0; b < 1000; ++b) {
        // Adds the battle's number to any failure message, so a failing case can be found again
        // under the fixed seed.
        SCOPED_TRACE(b);
        int64_t np = gen.randi_range(0, 5), ne = gen.randi_range(0, 5);
        Dict run = SectBattleTemplate::make_run(Dict{{"command_points", gen.randi_range(0, 3)},
                                                     {"max_stages", gen.randi_range(1, 3)},
                                                     {"stage_index", gen.randi_range(0, 2)}});
        run.set("player_team", random_team(gen, "player", np));
        run.set("enemy_team", random_team(gen, "enemy", ne));
        run.set("player_uses_formation", gen.randf() < 0.5);
        run.set("enemy_uses_formation", gen.randf() < 0.5);
        run.set("player_formation_shield_percent", gen.randf_range(0.0, 0.5));
        S::initialize_side_shields(run);
        int64_t max_turns = gen.randi_range(1, 200);
        uint64_t seed = gen.next_u64();
        // Has to be a deep copy taken before the first simulation. A plain copy would share the
        // fighters, and the repeat would start from a battle already fought.
        Dict copy = run.duplicate(true);

        SeededRandom rng(seed);
        bool won = simulate_sect_battle_stage(run, rng, max_turns);
        SeededRandom again(seed);
        EXPECT_EQ(simulate_sect_battle_stage(copy, again, max_turns), won);
        EXPECT_EQ(copy, run);
        // Equal generator states show that both runs drew equally often, which equal results alone
        // would not prove.
        EXPECT_EQ(rng.state(), again.state());

        EXPECT_LE(S::battle_stats(run).get_int("turn_count"), max_turns);
        bool player_left = S::side_has_alive(run.get_array("player_team"));
        bool enemy_left = S::side_has_alive(run.get_array("enemy_team"));
        // When both sides or neither still have fighters, the score decides, so nothing is
        // asserted here for those cases.
        if (player_left != enemy_left) {
            EXPECT_EQ(won, player_left);
        }
        if (np == 0 && ne > 0 && !S::side_has_shield(run, "player")) {
            EXPECT_FALSE(won);
        }
        if (ne == 0 && np > 0) {
            EXPECT_TRUE(won);
        }
        for (const Value& v : S::all_fighters(run)) {
            Dict f = v.as_dict();
            int64_t hp = f.get_int("hp"), max_hp = f.get_int("max_hp");
            EXPECT_GE(hp, 0);
            EXPECT_LE(hp, max_hp);
            EXPECT_EQ(f.get_bool("alive"), hp > 0);
        }
        for (const char* side : {"player", "enemy"}) {
            if (!S::side_has_shield(run, side)) continue;
            EXPECT_GE(S::side_shield_current(run, side), 0);
            EXPECT_LE(S::side_shield_current(run, side), S::side_shield_capacity(run, side));
        }
        EXPECT_GE(run.get_int("command_points"), 0);
        player_wins += won;
    }
    // The seed is fixed, so the count is the same on each run and the wide band cannot fail by
    // chance.
    EXPECT_GT(player_wins, 200);  // both sides win their share of random battles
    EXPECT_LT(player_wins, 800);
}
