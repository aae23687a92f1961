// The live battle's clock, waves and endings on hand-made runs: the capped step, the
// speed, waits, batch plans, the artifacts in flight, the duel's order, the score decision,
// the retreat, the header texts and the leader's commands.

#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/battle_clock_rules.h"
#include "battle_view/battle_command_rules.h"
#include "battle_view/battle_start_gate_rules.h"

namespace veltmar::battle_view {
namespace {

using battle::SectBattleSystem;
using battle::SectBattleTemplate;

// max_hp is fixed at 100, so hp reads as a percentage in the ratio checks, and alive follows from
// hp so that a fighter made with 0 HP starts out fallen.
Dict fighter(const char* side, int64_t index, int64_t hp, int64_t speed = 10) {
    return Dict{{"id", std::string(side) + "_f" + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"hp", hp},
                {"max_hp", int64_t{100}},
                {"shield", int64_t{0}},
                {"speed", speed},
                {"alive", hp > 0}};
}

// Starts from a full template run, so loop settings and defaults are present, and replaces the
// teams. Dict and Array are shared handles: a fighter kept by a test is the same object as the one
// in the run, and changes made through either are seen by both.
Dict run_of(Array players, Array enemies) {
    Dict run = SectBattleTemplate::make_run();
    run.set("player_team", players);
    run.set("enemy_team", enemies);
    return run;
}

TEST(BattleClock, StepFollowsSpeedAndCountsALongFrameWhole) {
    Dict run = run_of(Array{fighter("player", 0, 50)}, Array{fighter("enemy", 0, 50)});
    struct Case {
        double speed, frame, step;
    } cases[] = {
        {1.0, 1.0 / 60.0, 1.0 / 60.0},
        {3.0, 1.0 / 60.0, 0.05},
        {7.0, 0.02, 0.06},  // clamped to 3
        {0.2, 0.02, 0.02},  // clamped to 1
        {2.0, -0.5, 0.0},
        {1.0, 30.0, 30.0},  // a hitch: its whole length, no cap
        {3.0, 5.0, 15.0},
    };
    // The step is the frame time, with negatives taken as 0, multiplied by the speed held between
    // 1 and 3: 7.0 at 0.02 s gives 3 * 0.02 = 0.06. The function returns that step and also adds
    // it to battle_clock.
    for (const Case& c : cases) {
        run.set("battle_speed", c.speed);
        // The cases share one run, so the clock goes back to 1.0 each time; otherwise earlier
        // steps would add up in the second check.
        run.set("battle_clock", 1.0);
        EXPECT_NEAR(advance_battle_clock(run, c.frame), c.step, 1e-12) << c.speed << " " << c.frame;
        EXPECT_NEAR(run.get_float("battle_clock"), 1.0 + c.step, 1e-12);
    }
}

TEST(BattleClock, WaitsCountBattleSecondsAndTakeAtLeastOneTick) {
    struct Case {
        // Ticks are the duration divided by speed / 60, rounded up: 0.18 s at speed 1 is 10.8, so
        // 11, and at speed 3 it is 3.6, so 4.
        double duration, speed;
        int ticks;
    } cases[] = {{0.18, 1.0, 11}, {0.18, 3.0, 4}, {0.001, 1.0, 1}, {0.65, 2.0, 20}};
    for (const Case& c : cases) {
        BattleWait w{c.duration};
        int ticks = 0;
        while (true) {
            // Counted before the call, so the tick that finishes the wait is included and the
            // smallest possible result is 1.
            ++ticks;
            if (w.tick(c.speed / 60.0)) break;
        }
        EXPECT_EQ(ticks, c.ticks) << c.duration << " at " << c.speed;
    }
}

TEST(BattleClock, DefaultSpeedAppliesOncePerRunAndTheButtonCycles) {
    Dict run = SectBattleTemplate::make_run();
    initialize_battle_speed(run, 3.0);
    EXPECT_EQ(run.get_float("battle_speed"), 3.0);
    run.set("battle_speed", 2.0);  // chosen during the battle: later stages keep it
    // The second call changes nothing because the run remembers that it was initialized. Without
    // that, each new stage would overwrite the player's choice.
    initialize_battle_speed(run, 3.0);
    EXPECT_EQ(run.get_float("battle_speed"), 2.0);
    Dict fresh = SectBattleTemplate::make_run();
    initialize_battle_speed(fresh, 2.5);  // not a stored speed: 1
    EXPECT_EQ(fresh.get_float("battle_speed"), 1.0);
    EXPECT_EQ(next_battle_speed(1.0), 2);
    EXPECT_EQ(next_battle_speed(2.0), 3);
    EXPECT_EQ(next_battle_speed(3.0), 1);
    // A value between the steps is treated as the nearest one: 2.6 acts as 3 and wraps round to 1.
    EXPECT_EQ(next_battle_speed(2.6), 1);
    run.set("battle_speed", 3.0);
    EXPECT_EQ(speed_label_text(run), "3X");
}

TEST(BattleClock, LaunchBatchPlans) {
    struct Case {
        // The batch size is n / 5 rounded up, the number of batches is n divided by that size,
        // rounded up, and the window is shared among the gaps between them. For 11: size 3, 4
        // batches, 3 gaps of 0.84 / 3 = 0.28.
        int64_t n, batches, size;
        double delay, last;
    } cases[] = {
        {0, 0, 1, 0.0, 0.0},    {1, 1, 1, 0.0, 0.0},   {2, 2, 1, 0.84, 0.84},
        {5, 5, 1, 0.21, 0.84},  {6, 3, 2, 0.42, 0.84}, {11, 4, 3, 0.28, 0.84},
        {20, 5, 4, 0.21, 0.84}, {-3, 0, 1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // With no batch or a single one there is no gap to divide the window by, so both delays
        // are 0; a negative count is planned like 0.
        LaunchBatchPlan p = artifact_launch_batch_plan(c.n, 0.84, 5);
        EXPECT_EQ(p.batch_count, c.batches) << c.n;
        EXPECT_EQ(p.batch_size, c.size) << c.n;
        EXPECT_NEAR(p.batch_delay, c.delay, 1e-9) << c.n;
        EXPECT_NEAR(p.last_launch_delay, c.last, 1e-9) << c.n;
    }
    // The window is kept below one second.
    EXPECT_NEAR(artifact_launch_batch_plan(2, 5.0, 5).batch_delay, 0.99, 1e-9);
}

TEST(BattleClock, ArtifactsInFlightLimitTheWaveAndNeverGoNegative) {
    Dict a = fighter("player", 0, 50, 20), b = fighter("player", 1, 50, 10);
    b.set("id", "");
    Dict e = fighter("enemy", 0, 50, 30);
    Dict run = run_of(Array{a, b}, Array{e});
    // The reset comes first because it prepares the clock, cooldowns and wave number that the loop
    // reads; a run that is not being resumed starts at wave 0.
    int64_t wave = reset_formation_loop(run);
    EXPECT_EQ(wave, 0);
    FormationLoopParams params = formation_loop_params(run);
    EXPECT_EQ(params.max_waves, 90);
    // This id is built from side and index, so it reads player_1 and not player_f1. The in-flight
    // counts use it as their key, so it must stay the same for a fighter through the battle.
    EXPECT_EQ(actor_artifact_id(b), "player_1");
    // Player side first, then speed.
    Array c = wave_launch_candidates(run, params);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(actor_artifact_id(c.get_dict(0)), "player_f0");
    // The enemy has the highest speed, 30, and still comes last: side is compared before speed.
    EXPECT_EQ(actor_artifact_id(c.get_dict(2)), "enemy_f0");
    mark_actor_artifact_active(run, "player_f0");
    c = wave_launch_candidates(run, params);
    ASSERT_EQ(c.size(), 2u);  // still in flight: not launched again
    EXPECT_EQ(actor_artifact_id(c.get_dict(0)), "player_1");
    mark_actor_artifact_inactive(run, "player_f0");
    // The second call finds nothing in flight. The total stays at 0 and the fighter's entry is
    // gone, so a landing reported twice cannot free a slot that was not taken.
    mark_actor_artifact_inactive(run, "player_f0");
    EXPECT_EQ(run.get_int("active_artifacts"), 0);
    EXPECT_FALSE(active_artifact_counts(run).has("player_f0"));
    // A value of the wrong type in the run is read as no artifacts in flight instead of failing.
    run.set("active_artifact_actor_counts", "broken");
    EXPECT_EQ(active_artifact_count_for_actor(run, "x"), 0);
    // Launching one at a time takes only the first ready fighter.
    run.get_dict("battle_template").get_dict("loop").set("launch_ready_actors_together", false);
    // The parameters are built again here because the setting was changed after the first ones
    // were made. Three fighters are ready at this point, yet one is returned.
    EXPECT_EQ(wave_launch_candidates(run, formation_loop_params(run)).size(), 1u);
}

TEST(BattleClock, CooldownsAndTheNextReadyFighter) {
    Dict a = fighter("player", 0, 50), e = fighter("enemy", 0, 50);
    Dict dead = fighter("enemy", 1, 0);
    // Earlier than the living fighters' times on purpose: it would win the minimum if fallen
    // fighters were counted.
    dead.set("next_ready_time", 0.5);
    Dict run = run_of(Array{a}, Array{e, dead});
    reset_formation_loop(run);
    run.set("battle_clock", 2.0);
    // The cooldown is stamped with the battle clock, not real time, so the ready time is 2.0 plus
    // the duration and passes faster at a higher battle speed. The fighter stays flagged as
    // waiting until the launch happens.
    start_artifact_cooldown(a, run);
    EXPECT_EQ(a.get_float("artifact_cooldown_start_time"), 2.0);
    EXPECT_NEAR(a.get_float("next_ready_time"), 2.0 + a.get_float("artifact_cooldown_duration"),
                1e-12);
    EXPECT_TRUE(a.get_bool("artifact_cooldown_waiting_for_launch"));
    e.set("next_ready_time", 7.5);
    // The dead fighter's time does not count.
    EXPECT_NEAR(earliest_ready_time(run), std::min(7.5, a.get_float("next_ready_time")), 1e-12);
    SectBattleSystem::mark_side_defeated(run, "enemy");
    SectBattleSystem::mark_side_defeated(run, "player");
    // With nobody left the result is infinity, so a caller has to test for it before using it as a
    // time to wait for.
    EXPECT_TRUE(std::isinf(earliest_ready_time(run)));
    // A resumed tournament round keeps its clock, cooldowns and wave.
    Dict resumed = run_of(Array{fighter("player", 0, 50)}, Array{fighter("enemy", 0, 50)});
    // This flag makes the reset keep the stored progress: it returns wave 40 instead of 0 and
    // leaves the clock at 33.0. Clearing the clock alone would put the ready time of 35.0 far into
    // the future.
    resumed.set("tournament_resuming", true);
    resumed.set("tournament_wave", 40);
    resumed.set("battle_clock", 33.0);
    resumed.get_array("player_team").get_dict(0).set("next_ready_time", 35.0);
    EXPECT_EQ(reset_formation_loop(resumed), 40);
    EXPECT_EQ(resumed.get_float("battle_clock"), 33.0);
    EXPECT_EQ(resumed.get_array("player_team").get_dict(0).get_float("next_ready_time"), 35.0);
}

TEST(BattleClock, DirectDuelOrder) {
    struct Case {
        int64_t player_speed, enemy_speed, round;
        const char* first;
    } cases[] = {{10, 10, 1, "player"},
                 {10, 10, 2, "enemy"},
                 {5, 9, 1, "enemy"},
                 {5, 9, 2, "player"},
                 {9, 5, 3, "player"}};
    for (const Case& c : cases) {
        Dict run = run_of(Array{fighter("player", 0, 50, c.player_speed)},
                          Array{fighter("enemy", 0, 50, c.enemy_speed)});
        Array q = direct_duel_queue(run, c.round);
        ASSERT_EQ(q.size(), 2u);
        // In odd rounds the faster fighter goes first and a tie goes to the player; even rounds
        // swap the order. Speeds 5 and 9 give the enemy round 1 and the player round 2.
        EXPECT_EQ(q.get_dict(0).get_string("side"), c.first) << c.round;
    }
    // A duel needs a living fighter on both sides; with one team empty the queue is empty rather
    // than holding a lone attacker.
    EXPECT_TRUE(direct_duel_queue(run_of(Array(), Array{fighter("enemy", 0, 1)}), 1).empty());
}

TEST(BattleClock, EndingsByScoreAndByRetreat) {
    // Equal scores: the player wins, the enemy side is marked defeated.
    Dict tie = run_of(Array{fighter("player", 0, 40)}, Array{fighter("enemy", 0, 40)});
    EXPECT_TRUE(decide_battle_by_score(tie));
    // The decision also marks the losing side as fallen, so later checks of side_alive agree with
    // the stored result although no HP was lost in a fight.
    EXPECT_FALSE(SectBattleSystem::side_alive(tie, "enemy"));
    EXPECT_TRUE(tie.get_dict("battle_result").get_bool("win"));
    // Shields count at 0.65, the side shield in full.
    Dict shielded = run_of(Array{fighter("player", 0, 40)}, Array{fighter("enemy", 0, 30)});
    // The fighter's shield adds 20 * 0.65 = 13, for a score of 43 against 40. Without the shield
    // the player would win 40 to 30.
    shielded.get_array("enemy_team").get_dict(0).set("shield", 20);  // 30 + 13 > 40
    EXPECT_FALSE(decide_battle_by_score(shielded));
    EXPECT_FALSE(SectBattleSystem::side_alive(shielded, "player"));
    // A decided battle stays as it is.
    Dict won = run_of(Array{fighter("player", 0, 5)}, Array{fighter("enemy", 0, 0)});
    EXPECT_TRUE(decide_battle_by_score(won));
    // Leaving mid-battle is a loss even when the player was ahead on score.
    Dict ahead = run_of(Array{fighter("player", 0, 90)}, Array{fighter("enemy", 0, 1)});
    // The scores of 90 and 1 are not compared; the player side is marked as fallen straight away.
    EXPECT_FALSE(decide_battle_as_retreat(ahead));
    EXPECT_FALSE(SectBattleSystem::side_alive(ahead, "player"));
    EXPECT_FALSE(ahead.get_dict("battle_result").get_bool("win"));
    // ...but a battle already won before the dialog went stays won.
    Dict over = run_of(Array{fighter("player", 0, 90)}, Array{fighter("enemy", 0, 0)});
    // The enemy has no one alive, so the battle is already decided and that result takes
    // precedence over the retreat.
    EXPECT_TRUE(decide_battle_as_retreat(over));
}

TEST(BattleClock, HeaderAndBarTexts) {
    Dict run = SectBattleTemplate::make_run();
    // The stage index counts from 0 while the text counts from 1, so index 1 of 3 is shown as 2/3.
    run.set("stage_index", 1);
    run.set("max_stages", 3);
    run.set("stage_name", "内门");
    EXPECT_EQ(battle_header_text(run), "第 2/3 战  内门");
    run.set("show_battle_subtitle", false);
    run.set("battle_title", "宗门挑战");
    EXPECT_EQ(battle_header_text(run), "宗门挑战");
    // The title set above is still in the run, so this also shows that a visible subtitle wins
    // over the title.
    run.set("show_battle_subtitle", true);
    run.set("battle_subtitle", "沧溟异兽巢穴");
    EXPECT_EQ(battle_header_text(run), "沧溟异兽巢穴");
    struct Case {
        const char* name;
        const char* title;
    } names[] = {{" 青云宗门 ", "青云"}, {"宗门", "宗门"}, {"天剑宗", "天剑宗"}};
    // Spaces at the ends are trimmed and the suffix 宗门 is removed, unless nothing would remain.
    // 天剑宗 ends in 宗 alone and is kept whole.
    for (const Case& c : names) {
        run.set("rival_sect", Dict{{"name", c.name}});
        EXPECT_EQ(enemy_bar_title(run), c.title) << c.name;
    }
    // The rival sect's name from the loop is still set; this flag makes the display name take its
    // place.
    run.set("xuhai_battle", true);
    run.set("xuhai_enemy_display_name", "赤鳞兽王");
    EXPECT_EQ(enemy_bar_title(run), "赤鳞兽王");
    // The title shrinks a step at a time, never below 16.
    auto measure = [](const std::string& t, int size) {
        return static_cast<float>(t.size()) * static_cast<float>(size) * 0.5f;
    };
    EXPECT_EQ(fit_header_font_size("短", 422, measure), 36);
    EXPECT_EQ(fit_header_font_size(std::string(300, 'x'), 422, measure), 16);
    int mid = fit_header_font_size(std::string(30, 'x'), 422, measure);
    // The usable width is 410, 12 less than the 422 passed in. Thirty letters measure 15 per size
    // step, so 27 gives 405 and fits while 28 gives 420, and the two checks together demand the
    // largest size that fits.
    EXPECT_LE(measure(std::string(30, 'x'), mid), 410.0f);
    EXPECT_GT(measure(std::string(30, 'x'), mid + 1), 410.0f);
}

TEST(BattleClock, TeamSeparation) {
    // What counts is the gap between the two positions: 300 is wide enough for a normal battle,
    // while 100 needs a shift of 140. A boss battle asks for more at the same gaps, 260 and 300.
    EXPECT_EQ(team_separation_shift(600, 900, false), 0.0f);
    EXPECT_EQ(team_separation_shift(700, 800, false), 140.0f);
    EXPECT_EQ(team_separation_shift(600, 900, true), 260.0f);  // a boss battle moves at least 260
    EXPECT_EQ(team_separation_shift(700, 800, true), 300.0f);
}

TEST(BattleCommands, PointsAndEffects) {
    Dict a = fighter("player", 0, 80), b = fighter("player", 1, 20);
    Dict run = run_of(Array{a, b}, Array{fighter("enemy", 0, 50)});
    run.set("command_points", 3);
    run.set("battle_clock", 5.0);
    // "strong" twice before anyone attacks: one buff each.
    EXPECT_TRUE(use_formation_battle_command(run, "strong"));
    EXPECT_TRUE(use_formation_battle_command(run, "strong"));
    // The second command passed over the fighter that already had the buff; otherwise one of them
    // would hold two and the other none.
    EXPECT_EQ(a.get_array("buffs").size(), 1u);
    EXPECT_EQ(SectBattleSystem::battle_stats(run).get_int("command_spent"), 2);
    // "rescue" takes the lowest HP ratio.
    EXPECT_TRUE(use_formation_battle_command(run, "rescue"));
    EXPECT_TRUE(b.get_dict("battle_flags").get_bool("rescued"));
    EXPECT_FALSE(a.get_dict("battle_flags").get_bool("rescued"));
    // The guard ends 2.4 battle seconds after the clock value of 5.0, so it lasts a shorter real
    // time at a higher battle speed.
    EXPECT_NEAR(run.get_float("player_rescue_guard_until"), 7.4, 1e-12);
    // The last point spent: nothing more, and the buttons go off.
    EXPECT_FALSE(battle_command_available(run));
    // A refused command returns false and leaves the points at 0 instead of going negative.
    EXPECT_FALSE(use_formation_battle_command(run, "strong"));
    EXPECT_EQ(run.get_int("command_points"), 0);
    // Every living fighter already rescued: all of them are candidates again.
    run.set("command_points", 2);
    a.get_dict("battle_flags").set("rescued", true);
    // At 10 of 100 HP this fighter now has the lowest ratio, so it is the one the rescue has to
    // choose.
    a.set("hp", 10);
    EXPECT_TRUE(use_formation_battle_command(run, "rescue"));
    // The rescued flag was set by hand above and proves nothing here; avoid is what shows that the
    // command reached this fighter.
    EXPECT_TRUE(a.get_dict("battle_flags").get_bool("avoid"));
    // An unknown id spends the point and does nothing else.
    EXPECT_TRUE(use_formation_battle_command(run, "thunder"));
    EXPECT_EQ(run.get_int("command_points"), 0);
}

TEST(BattleCommands, ShieldRestoresAQuarterUnlessBroken) {
    Dict run = run_of(Array{fighter("player", 0, 80)}, Array{fighter("enemy", 0, 50)});
    run.set("player_uses_formation", true);
    run.set("player_shield_max", 200);
    run.set("player_shield_current", 100);
    run.set("command_points", 2);
    EXPECT_TRUE(use_formation_battle_command(run, "shield"));
    // A quarter of the maximum of 200 is 50, so 100 becomes 150; the amount does not depend on the
    // current shield.
    EXPECT_EQ(run.get_int("player_shield_current"), 150);
    // A broken formation blocks the repair but not the command: it still returns true and costs
    // the point, so the return value says that a point was spent, not that the shield grew.
    run.set("player_formation_broken", true);
    run.set("player_shield_current", 0);
    EXPECT_TRUE(use_formation_battle_command(run, "shield"));  // spent, restores nothing
    EXPECT_EQ(run.get_int("player_shield_current"), 0);
    EXPECT_EQ(run.get_int("command_points"), 0);
    // A fallen player side cannot command.
    Dict lost = run_of(Array{fighter("player", 0, 0)}, Array{fighter("enemy", 0, 50)});
    lost.set("command_points", 2);
    EXPECT_FALSE(use_formation_battle_command(lost, "strong"));
    // The check for a living side comes before the payment, so both points are kept.
    EXPECT_EQ(lost.get_int("command_points"), 2);
}

TEST(StartGate, SettingsRangesDurationAndEmission) {
    StartGateSettings d = start_gate_settings();
    EXPECT_NEAR(d.total_duration(), 2.24, 1e-9);
    // Setting the hold to 0 takes 0.72 s off the total of 2.24, so the hold counts in full and an
    // explicit zero is respected rather than replaced by the default.
    EXPECT_NEAR(start_gate_settings(Dict{{"focus_hold_duration", 0.0}}).total_duration(), 1.52,
                1e-9);
    StartGateSettings wild = start_gate_settings(Dict{
        {"intro_duration", 9.0}, {"counter_clockwise_speed", 0.3}, {"center_intro_scale", 0.1}});
    EXPECT_EQ(wild.intro_duration, 2.0);
    // The speed has to stay negative to keep its direction, so a positive 0.3 becomes the slowest
    // permitted value, -0.005, and not its mirror image.
    EXPECT_EQ(wild.counter_clockwise_speed, -0.005);
    EXPECT_EQ(wild.center_intro_scale, 1.0);
    for (int k : {0, 1}) {
        auto pts = gate_emission_points(k);
        // The list holds two groups of 36, and their order matters to the checks below: the first
        // 36 lie on the inner circle, the rest are bounded in width.
        ASSERT_EQ(pts.size(), 72u);
        for (size_t i = 0; i < pts.size(); ++i) {
            Vector2 p = pts[i].position, dir = pts[i].direction;
            float r = std::sqrt(p.x * p.x + p.y * p.y);
            EXPECT_LT(r, GATE_EMISSION_RADIUS_MAX) << i;
            if (i >= 36) {
                EXPECT_LE(std::abs(p.x), 345.0f + 1e-3f) << i;
            }
            // Tangent: at right angles to the radius (inner points lie on a circle).
            if (i < 36) {
                // The dot product divided by the radius is the cosine of the angle between radius
                // and direction for a unit direction; 0 means a right angle.
                EXPECT_NEAR((p.x * dir.x + p.y * dir.y) / r, 0.0f, 1e-4f) << i;
            }
        }
        // Neighbouring emitters drift in opposite senses.
        if (k == 1) {
            auto even = gate_emission_points(0);
            Vector2 p0 = even[0].position, d0 = even[0].direction;
            // The sign of this cross product gives the sense of rotation about the centre.
            // Comparing the first point of emitters 0 and 1 is enough to show that they turn
            // opposite ways.
            float cross0 = p0.x * d0.y - p0.y * d0.x;
            float cross1 =
                pts[0].position.x * pts[0].direction.y - pts[0].position.y * pts[0].direction.x;
            EXPECT_GT(cross0, 0.0f);
            EXPECT_LT(cross1, 0.0f);
        }
    }
}

}  // namespace
}  // namespace veltmar::battle_view
