/*
 * Checks the rules that drive a sect battle once its teams exist: the shield each side shares, the
 * order and timing of attacks, the changes made to hits and stats, and the rewards. The tests call
 * SectBattleSystem directly on small hand-made Dicts, without a host. Fighters and runs are shared
 * handles, so a test can change a fighter after placing it in a team, or read a result through its
 * own variable. Within a test, steps often build on the state left by earlier ones, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "battle/battle_catalog.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/random.h"

using namespace veltmar;
using namespace veltmar::battle;
using S = SectBattleSystem;

namespace {
// Sets alive to true whatever the health, so a fallen fighter needs alive cleared as well as hp 0.
// No ready time, shield or flags are set, which leaves those to the defaults of the rules under
// test.
Dict wounded_fighter(const char* side, int64_t index, int64_t hp, int64_t max_hp) {
    return Dict{{"id", std::string(side) + "_" + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"hp", hp},
                {"max_hp", max_hp},
                {"alive", true}};
}
}  // namespace

TEST(SideShields, CapacityLifecycleAndStatistics) {
    Array team{Dict{{"max_hp", 1000}, {"formation_shield_multiplier", 1.5}}, Dict{{"max_hp", 500}}};
    // Each fighter adds max_hp times its multiplier, or 1 without one: 1000 x 1.5 + 500 = 2000,
    // and the bonus of 0.1 makes 2200.
    EXPECT_EQ(S::side_shield_max(team, 0.1), 2200);
    // A negative bonus counts as none, and an empty team still yields 1, so the capacity is not
    // zero.
    EXPECT_EQ(S::side_shield_max(team, -1.0), 2000);
    EXPECT_EQ(S::side_shield_max(Array()), 1);

    Dict dead = wounded_fighter("enemy", 0, 0, 100);
    dead.set("alive", false);
    dead.set("next_ready_time", 5.0);
    Dict run{{"player_team", Array{wounded_fighter("player", 0, 100, 100)}},
             {"enemy_team", Array{dead}},
             {"hide_enemy_formation", true}};
    // Starts the stage afresh: shields are filled and the fallen stand up with their ready time
    // cleared. The hidden enemy formation gets no shield, yet its fighters are reset all the same.
    S::initialize_side_shields(run);
    EXPECT_EQ(run.get_int("player_shield_max"), 100);
    EXPECT_FALSE(run.has("enemy_shield_max"));
    EXPECT_TRUE(dead.get_bool("alive"));
    // The default of 1 would show up if the key were missing, so 0.0 has to be stored.
    EXPECT_EQ(dead.get_float("next_ready_time", 1), 0.0);
    EXPECT_EQ(S::side_shield_current(run, "enemy"), 0);
    // A side without a shield has 0 left but a capacity of 1, so a share worked out from the two
    // does not divide by zero. Restoring adds nothing to it.
    EXPECT_EQ(S::side_shield_capacity(run, "enemy"), 1);
    EXPECT_FALSE(S::side_shield_active(run, "enemy"));
    EXPECT_EQ(S::restore_side_shield(run, "enemy", 50), 0);

    run.set("player_shield_max", 1000);
    run.set("player_shield_current", 980);
    // Returns what was really added: 980 + 50 would pass the maximum of 1000, so only 20 counts.
    EXPECT_EQ(S::restore_side_shield(run, "player", 50), 20);
    run.set("player_shield_current", 200);
    // The shield takes what it has, 200 of 300, and the other 100 is reported as overflow for the
    // caller to deal with.
    Dict hit = S::apply_side_shield_damage(run, "player", 300);
    EXPECT_EQ(hit, (Dict{{"before", 200}, {"after", 0}, {"absorbed", 200}, {"overflow", 100}}));
    EXPECT_TRUE(run.get_bool("player_formation_broken"));
    // A broken formation cannot be refilled; the flag has to be cleared before the shield can be
    // used again.
    EXPECT_EQ(S::restore_side_shield(run, "player", 500), 0);
    run.set("player_formation_broken", false);
    run.set("player_shield_current", 50);
    // Negative damage counts as zero, so it does not heal the shield.
    EXPECT_EQ(S::apply_side_shield_damage(run, "player", -5).get_int("overflow", -1), 0);
    EXPECT_EQ(S::side_shield_current(run, "player"), 50);

    // Fallen fighters behind a holding shield: the side still stands.
    run.get_array("player_team")[0].as_dict().set("alive", false);
    EXPECT_TRUE(S::side_alive(run, "player"));
    // Defeat has to be marked explicitly here, because with 50 shield left the loss of the last
    // fighter does not end the side.
    S::mark_side_defeated(run, "player");
    EXPECT_FALSE(S::side_alive(run, "player"));

    // Side values are means weighted by max_hp, here 3000 against 1000, and a missing field counts
    // as 0. Damage reduction is 0.9 x 1000 / 4000 = 0.225, and dodge is 0.2 x 3000 / 4000 = 0.15
    // before its factor of 0.75.
    Dict stats{
        {"player_team", Array{Dict{{"defense", 100}, {"max_hp", 3000}, {"dodge_chance", 0.2}},
                              Dict{{"defense", 40},
                                   {"max_hp", 1000},
                                   {"jianghu_level_index", 4},
                                   {"damage_reduction", 0.9}}}}};
    // The weighted defence is (100 x 3000 + 40 x 1000) / 4000 = 85, and the expected 43 is half of
    // that, rounded. A side without fighters gives 1.
    EXPECT_EQ(S::formation_defense(stats, "player"), 43);
    EXPECT_EQ(S::formation_defense(stats, "enemy"), 1);
    EXPECT_NEAR(S::formation_dodge_chance(stats, "player"), 0.15 * 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(S::formation_damage_reduction(stats, "player"), 0.225);
    EXPECT_EQ(S::formation_realm_index(stats, "player"), 1);  // (0*3000 + 4*1000)/4000
}

// A stride must share no factor with the count, or stepping round the targets would skip some of
// them. With 9 targets the wanted stride 3 becomes 4, and with 12 it becomes 5; a single target
// needs no step and gets 0.
TEST(Scheduling, StridesTable) {
    const int64_t expected[12][2] = {{0, 0}, {1, 1}, {1, 2}, {3, 3}, {3, 2}, {5, 5},
                                     {3, 2}, {3, 3}, {4, 2}, {3, 3}, {3, 2}, {5, 5}};
    for (int64_t n = 1; n <= 12; ++n) {
        EXPECT_EQ(S::target_stride_for_count(n, 3), expected[n - 1][0]) << n;
        EXPECT_EQ(S::target_stride_for_count(n, 2), expected[n - 1][1]) << n;
    }
    // Two zeros give 1 instead of 0, and the sign of the arguments is dropped.
    EXPECT_EQ(S::int_gcd(0, 0), 1);
    EXPECT_EQ(S::int_gcd(-12, 18), 6);

    Array targets;
    // The targets are listed from 4 down to 0, so the expected sequences follow the index field
    // and not the place in the array.
    for (int64_t i = 4; i >= 0; --i) targets.push_back(wounded_fighter("enemy", i, 10, 10));
    auto strikes = [&](const char* side, int64_t index) {
        Dict actor{{"side", side}, {"index", index}};
        std::vector<int64_t> out;
        for (int64_t h = 0; h < 5; ++h)
            out.push_back(S::select_formation_artifact_target(targets, actor, h).get_int("index"));
        return out;
    };
    // Five hits on five targets strike each one once, two further on each time. Player 0 starts at
    // 0, player 1 at 3 and enemy 0 at 2, so attackers do not all open on the same target.
    EXPECT_EQ(strikes("player", 0), (std::vector<int64_t>{0, 2, 4, 1, 3}));
    EXPECT_EQ(strikes("player", 1), (std::vector<int64_t>{3, 0, 2, 4, 1}));
    EXPECT_EQ(strikes("enemy", 0), (std::vector<int64_t>{2, 4, 1, 3, 0}));
    for (const Value& v : targets) v.as_dict().set("alive", false);
    // With nobody alive the result is an empty Dict, which callers have to check before reading an
    // index from it.
    EXPECT_TRUE(S::select_formation_artifact_target(targets, Dict(), 0).empty());

    auto lane = [](const char* side, int64_t a, int64_t t, int64_t h) {
        return S::formation_artifact_lane_offset(Dict{{"side", side}, {"index", a}},
                                                 Dict{{"index", t}}, h);
    };
    EXPECT_EQ(lane("player", 0, 0, 0), -29);
    EXPECT_EQ(lane("player", 2, 1, 0), 38);
    EXPECT_EQ(lane("enemy", 6, 0, 0), 28);
    EXPECT_EQ(lane("player", 20, 0, 0), 62);
    // The hit number counts too: the same attacker and target give 38 for hit 0 and 0 for hit 3.
    EXPECT_EQ(lane("player", 2, 1, 3), 0);
}

TEST(Scheduling, TimingAndReadyOrder) {
    Dict run = SectBattleTemplate::make_run(Dict{{"battle_speed", 0.5}});
    // The speed is held between 1 and 3, so 0.5 becomes 1.0 and 5.0 becomes 3.0.
    EXPECT_EQ(S::speed_scale(run), 1.0);
    EXPECT_EQ(S::speed_scale(Dict{{"battle_speed", 5.0}}), 3.0);
    EXPECT_EQ(S::artifact_attack_count(Dict{{"jianghu_level_index", 9}}, run), 10);
    EXPECT_EQ(S::artifact_attack_count(Dict(), run), 3);
    Dict slow{{"artifact_speed_scale", 0.5}};
    EXPECT_DOUBLE_EQ(S::artifact_attack_interval(slow), 0.92);
    EXPECT_DOUBLE_EQ(S::artifact_cooldown(slow, run), 4.2);
    // The cooldown shortens as the scale rises, 4.2 at 0.5, 3.7 at 2.0 and 3.2 at 5.0. It also
    // depends on the run: at 2.0 an empty run gives 5.0.
    EXPECT_NEAR(S::artifact_cooldown(Dict{{"artifact_speed_scale", 2.0}}, run), 3.7, 1e-12);
    EXPECT_DOUBLE_EQ(S::artifact_cooldown(Dict{{"artifact_speed_scale", 5.0}}, run), 3.2);
    EXPECT_NEAR(S::artifact_attack_interval(Dict{{"artifact_speed_scale", 4.0}}), 0.39, 1e-12);
    EXPECT_DOUBLE_EQ(S::artifact_cooldown(Dict{{"artifact_speed_scale", 2.0}}, Dict()), 5.0);

    Dict e2 = wounded_fighter("enemy", 2, 10, 10), e1 = wounded_fighter("enemy", 1, 10, 10);
    Dict p = wounded_fighter("player", 0, 10, 10), late = wounded_fighter("player", 1, 10, 10);
    e2.set("speed", 30);
    e1.set("speed", 30);
    p.set("speed", 5);
    late.set("speed", 99);
    // Readiness has a small tolerance: at clock 1.0 a ready time of 1.0005 is let through and
    // 1.002 is not, whatever the speed of that fighter.
    p.set("next_ready_time", 1.0005);
    late.set("next_ready_time", 1.002);
    Dict order_run{
        {"battle_clock", 1.0}, {"player_team", Array{p, late}}, {"enemy_team", Array{e2, e1}}};
    Array ready = S::ready_formation_actors(order_run);
    ASSERT_EQ(ready.size(), 3u);
    // player_0 goes first although its speed is 5 against 30. The enemies tie on speed and go by
    // index, even though they were listed the other way round.
    EXPECT_EQ(ready[0].as_dict().get_string("id"), "player_0");
    EXPECT_EQ(ready[1].as_dict().get_string("id"), "enemy_1");
    EXPECT_EQ(ready[2].as_dict().get_string("id"), "enemy_2");
}

TEST(HitModifiers, EnemyMechanicsAndScaling) {
    // Gives a new Dict each time, because the mechanics change the fighter in place and would add
    // up on a shared one.
    auto base = [] {
        return Dict{{"attack", 100},
                    {"defense", 100},
                    {"speed", 100},
                    {"max_hp", 1000},
                    {"hp", 1000},
                    {"lifesteal_percent", 0.0},
                    {"artifact_speed_scale", 1.0}};
    };
    Dict f = base();
    S::apply_enemy_mechanics(f, Dict{{"tags", Array{"高攻", "爆发"}}}, false, 0);
    EXPECT_EQ(f.get_int("attack"), 122);
    Dict g = base();
    S::apply_enemy_mechanics(g, Dict{{"tags", Array{"续航", "消耗"}}}, false, 0);
    EXPECT_DOUBLE_EQ(g.get_float("lifesteal_percent"), 0.08);
    EXPECT_DOUBLE_EQ(g.get_dict("battle_flags").get_float("regen_percent"), 0.045);
    Dict r = base();
    S::apply_enemy_mechanics(r, Dict{{"tags", Array{"回复"}}}, false, 0);
    // This tag alone brings no lifesteal, unlike the pair tested above it.
    EXPECT_DOUBLE_EQ(r.get_float("lifesteal_percent"), 0.0);
    for (const char* tag : {"灼伤", "术法", "攻防", "强压", "均衡", "渡劫", "飞升"}) {
        Dict n = base();
        S::apply_enemy_mechanics(n, Dict{{"tags", Array{tag}}}, false, 0);
        Dict want = base();
        // battle_flags is created even when a tag changes no stat, so code after this step can
        // count on finding it.
        want.set("battle_flags", Dict());
        EXPECT_EQ(n, want) << tag;
    }
    Dict boss1 = base(), boss0 = base();
    S::apply_enemy_mechanics(boss1, Dict(), true, 1);
    S::apply_enemy_mechanics(boss0, Dict(), true, 0);
    // Boss bonuses grow with the stage, counted from 0: health gains 8% at stage 0 and 16% at
    // stage 1, and the shield multiplier 0.12 and 0.24.
    EXPECT_EQ(boss1.get_int("max_hp"), 1160);
    EXPECT_DOUBLE_EQ(boss1.get_float("formation_shield_multiplier"), 1.24);
    EXPECT_EQ(boss0.get_int("max_hp"), 1080);
    EXPECT_DOUBLE_EQ(boss0.get_float("formation_shield_multiplier"), 1.12);
    EXPECT_TRUE(boss0.get_dict("battle_flags").get_bool("boss"));

    Dict h{{"hp", 300}, {"max_hp", 1000}};
    S::scale_fighter_hp(h, 2.0);
    EXPECT_EQ(h.get_int("hp"), 600);
    EXPECT_EQ(h.get_int("max_hp"), 2000);
    Dict zero{{"hp", 0}, {"max_hp", 1000}};
    S::scale_fighter_hp(zero, 2.0);
    // Scaled health does not fall below 1, so a fighter at 0 comes out with 1.
    EXPECT_EQ(zero.get_int("hp"), 1);
    Dict sh;
    S::scale_fighter_shield(sh, 0.5);
    // The shield multiplier has a floor of 1.0, so a factor of 0.5 leaves it there.
    EXPECT_EQ(sh.get_float("formation_shield_multiplier"), 1.0);

    Dict card_run{
        {"cards",
         Array{Dict{{"effects", Dict{{"attack_percent", -0.5}, {"vitality_percent", 0.1}}}}}}};
    Dict c{{"attack", 100}, {"vitality", 50}, {"max_hp", 500}, {"hp", 20}};
    S::apply_card_stat_bonuses(c, card_run);
    // A negative card effect is ignored and the attack stays at 100. The vitality bonus is taken
    // from vitality but written to physique, 50 x 1.1 = 55, and it also raises max_hp to 550 and
    // fills hp up to it.
    EXPECT_EQ(c.get_int("attack"), 100);
    EXPECT_EQ(c.get_int("physique"), 55);
    EXPECT_EQ(c.get_int("max_hp"), 550);
    EXPECT_EQ(c.get_int("hp"), 550);
    EXPECT_EQ(S::stage_command_points(card_run), 2);
}

TEST(HitModifiers, RollsAndPicks) {
    // Crit 0.9 + flag 0.1 against no resistance crits at the 0.95 cap.
    Dict actor{
        {"side", "enemy"}, {"crit_chance", 0.9}, {"battle_flags", Dict{{"crit_bonus", 0.1}}}};
    EXPECT_DOUBLE_EQ(S::effective_crit_chance(actor, Dict()), 1.0);
    // A fixed seed makes the counts repeatable. The generator is shared by all checks of this
    // test, so an extra draw in one shifts the numbers of those after it.
    SeededRandom rng(3);
    int crits = 0;
    for (int i = 0; i < 2000; ++i) crits += S::roll_crit(actor, Dict(), Dict(), rng);
    // At the cap about 2000 x 0.95 = 1900 crits are expected; without the cap all 2000 would crit
    // and miss the band.
    EXPECT_GT(crits, 1850);
    EXPECT_LT(crits, 1950);

    // The side's weighted dodge stands in for the fighter's own while the shield holds.
    Dict target = wounded_fighter("player", 0, 100, 100);
    target.set("dodge_chance", 0.5);
    Dict run{
        {"player_team", Array{target}}, {"player_shield_current", 10}, {"player_shield_max", 10}};
    int dodges = 0;
    for (int i = 0; i < 4000; ++i) dodges += S::roll_dodge(Dict(), target, run, rng);
    // With one fighter the weighted dodge is its own 0.5, and the shield factor makes it 0.5 x
    // 0.75 = 0.375.
    EXPECT_NEAR(dodges / 4000.0, 0.375, 0.03);

    Array team{wounded_fighter("player", 0, 50, 100), wounded_fighter("player", 1, 90, 100)};
    for (const Value& v : team) v.as_dict().set("battle_flags", Dict{{"avoid", true}});
    // When every fighter is marked to be avoided, one of them is chosen anyway, so an attack still
    // finds a target.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(S::select_auto_target(team, rng).empty());
    for (const Value& v : team) v.as_dict().set("battle_flags", Dict{{"rescued", true}});
    EXPECT_EQ(S::lowest_hp_fighter(team, true).get_int("index"), 0);

    Dict a = wounded_fighter("player", 0, 500, 1000), b = wounded_fighter("player", 1, 500, 1250);
    // Health is judged against the maximum: both have 500, but 500 / 1250 is lower than 500 /
    // 1000. On an equal share, the next check, the earlier fighter is taken.
    EXPECT_EQ(S::lowest_effective_survival_fighter_index(Array{a, b}), 1);
    Dict c = wounded_fighter("player", 1, 500, 1000);
    EXPECT_EQ(S::lowest_effective_survival_fighter_index(Array{a, c}), 0);
    Dict guard_run{{"player_team", Array{a, b}}};
    Dict g = S::apply_guardian_shield(guard_run);
    EXPECT_EQ(g.get_int("index"), 1);
    // The gain fits a quarter of the chosen fighter's max_hp, 1250 / 4 = 312.5, rounded to 313. It
    // is written to the fighter itself, so it can be read through b.
    EXPECT_EQ(g.get_int("gain"), 313);
    EXPECT_EQ(b.get_int("shield"), 313);
    EXPECT_TRUE(b.get_dict("battle_flags").get_bool("guarded"));
}

TEST(StageRewards, TierAmounts) {
    // One realm outside the catalogue. The process list holds the spirit stones for each stage in
    // turn, so its length has to equal the number of stages.
    struct Row {
        int64_t realm, cap, stages, first_clear;
        std::vector<int64_t> process;
        int64_t final_jade;
    } rows[] = {{0, 12, 1, 14, {7}, 1},
                {1, 45, 1, 54, {29}, 1},
                {2, 110, 2, 260, {71, 140}, 2},
                {3, 230, 2, 550, {140, 290}, 2},
                {4, 420, 2, 1000, {270, 540}, 2},
                {5, 700, 3, 2500, {450, 910, 1300}, 3},
                {6, 1050, 3, 3700, {680, 1300, 2000}, 3},
                {7, 1500, 3, 5400, {970, 1900, 2900}, 3}};
    for (const Row& r : rows) {
        Dict rival{{"id", "outside"}, {"realm_index", r.realm}};
        SCOPED_TRACE(r.realm);
        EXPECT_EQ(S::reward_spirit_cap(rival), r.cap);
        EXPECT_EQ(S::stage_count(rival), r.stages);
        EXPECT_EQ(S::first_clear_rewards(rival).get_int("funds"), r.first_clear);
        for (int64_t s = 0; s < r.stages; ++s) {
            Dict p = S::stage_process_rewards(rival, s, r.stages);
            EXPECT_EQ(p.get_int("funds"), r.process[static_cast<size_t>(s)]);
            // Jade is paid on the last stage only; the stages before it give none.
            EXPECT_EQ(p.get_int("aptitude_jade"), s == r.stages - 1 ? r.final_jade : 0);
        }
    }
    // Bands of the catalogue: three rivals a band, the last two with their own.
    Array rivals = SectBattleCatalog::rivals();
    EXPECT_EQ(S::first_clear_rewards(rivals[8].as_dict()).get_int("aptitude_jade"), 1);
    EXPECT_EQ(S::first_clear_rewards(rivals[9].as_dict()).get_int("aptitude_jade"), 2);
    EXPECT_EQ(S::first_clear_rewards(rivals[18].as_dict()).get_int("aptitude_jade"), 3);
    EXPECT_EQ(S::first_clear_rewards(rivals[3].as_dict()).get_int("sect_power"), 12);
    EXPECT_EQ(S::first_clear_rewards(rivals[25].as_dict()).get_int("aptitude_jade"), 4);
    EXPECT_EQ(S::first_clear_rewards(rivals[25].as_dict()).get_int("sect_power"), 35);
    EXPECT_EQ(S::first_clear_rewards(rivals[2].as_dict()).get_string("promotion_credential"),
              "qi_refining_full");
    // The key is absent for a rival without a credential, so callers can test for its presence.
    EXPECT_FALSE(S::first_clear_rewards(rivals[0].as_dict()).has("promotion_credential"));

    EXPECT_EQ(S::spirit_stone_value(99.9), 99);
    EXPECT_EQ(S::spirit_stone_value(100), 100);
    // Amounts are cut down, never rounded up, and from 100 on they keep two leading digits: 101
    // becomes 100 and 1234 becomes 1200. Below 100 only the fraction is dropped.
    EXPECT_EQ(S::spirit_stone_value(101), 100);
    EXPECT_EQ(S::spirit_stone_value(0.9), 0);
    EXPECT_EQ(S::spirit_stone_value(1234), 1200);
    EXPECT_TRUE(S::is_final_stage(0, 1));
    // A stage count of 0 is treated like a single stage.
    EXPECT_TRUE(S::is_final_stage(0, 0));
    EXPECT_FALSE(S::is_final_stage(0, 2));
}

TEST(StageRewards, ProgressConsolationAndStatistics) {
    Dict state;
    Dict rival{{"id", "flying_sword_01"}};
    EXPECT_FALSE(S::is_rival_defeated(state, rival));
    // Asking about a rival already creates the list in the state, so this query is not free of
    // side effects.
    EXPECT_TRUE(state.get("sect_battle_defeated_rivals").is_array());
    S::mark_rival_defeated(state, rival);
    S::mark_rival_defeated(state, rival);
    S::mark_rival_defeated(state, Dict{{"id", ""}});
    EXPECT_EQ(state.get_array("sect_battle_defeated_rivals").size(), 1u);
    // An unknown id also gives 0, the index of the first rival, so 0 does not prove that the rival
    // was found.
    EXPECT_EQ(S::rival_index(Dict{{"id", "nowhere"}}), 0);

    Dict run{{"rival_sect", Dict{{"realm_index", 7}}}, {"max_stages", 3}, {"win_count", 2}};
    // The run starts without process_rewards; the first call creates them and the second adds to
    // them, 970 + 1900 = 2870.
    S::accumulate_process_rewards(run, 0);
    S::accumulate_process_rewards(run, 1);
    EXPECT_EQ(run.get_dict("process_rewards").get_int("funds"), 2870);
    Dict lost = S::failure_consolation_rewards(run);
    EXPECT_EQ(lost.get_int("funds"), 1000);
    EXPECT_EQ(lost.get_int("martial_exp"), 44);
    Dict first{{"rival_sect", Dict{{"realm_index", 7}}}, {"win_count", 0}};
    // A loss before any win still stores funds of 0, which the default of -1 tells apart from a
    // missing key, and still pays 20 experience.
    EXPECT_EQ(S::failure_consolation_rewards(first).get_int("funds", -1), 0);
    EXPECT_EQ(S::failure_consolation_rewards(first).get_int("martial_exp"), 20);

    Dict base = empty_rewards();
    base.set("promotion_credential", "kept");
    S::merge_rewards(base, Dict{{"funds", 5}});
    // Merging rewards that lack a credential must not wipe out the one already earned.
    EXPECT_EQ(base.get_string("promotion_credential"), "kept");
    EXPECT_EQ(base.get_int("funds"), 5);

    Dict fell = wounded_fighter("player", 1, 0, 100);
    fell.set("alive", false);
    Dict won{{"player_team", Array{wounded_fighter("player", 0, 100, 100), fell}}};
    // One fallen fighter is enough to set the flag and to bring the lowest ratio to 0, even on a
    // won stage.
    S::record_stage_end(won, true);
    EXPECT_TRUE(won.get_dict("battle_stats").get_bool("any_player_fallen"));
    EXPECT_EQ(won.get_dict("battle_stats").get_float("lowest_final_hp_ratio", 1), 0.0);
    Dict shielded = wounded_fighter("player", 0, 100, 100);
    shielded.set("shield", 40);
    EXPECT_DOUBLE_EQ(S::side_remaining_score(Array{shielded, fell}), 126.0);
}
