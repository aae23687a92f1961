/*
 * Runs a live battle as coroutines that share one run record and take turns on the physics tick.
 * The formation loop launches waves of artifact casts as separate tasks, then ticks the battle
 * clock until their count in `active_artifacts` drops to zero; the direct duel plays one strike
 * after another. Loops and casts stop through the shared `battle_cancelled` flag, which they test
 * again after their waits because the dialog, a side or the artifact may be gone by then. Both
 * loops finish in `end_live_battle`, while a retreat hands the result over itself; the session's
 * `finished` flag keeps the two from both doing so.
 */
#include "battle_view/battle_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "battle/battle_attack_rules.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/artifact_flight_effect.h"
#include "battle_view/battle_avatar_card.h"
#include "battle_view/battle_clock_rules.h"
#include "battle_view/battle_dialog.h"
#include "battle_view/damage_digit_effect.h"
#include "battle_view/formation_battle_field.h"
#include "core/int_math.h"
#include "engine/scene_tree.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace veltmar::battle_view {

using battle::SectBattleSystem;

namespace {

// The third miss in a row is played as a hit, so an artifact that cannot reach its target still
// makes progress.
constexpr int MISSES_BEFORE_ARRIVAL = 3;

// The shared stop signal: a cast that fells a side, an ending loop and a retreat each set it, and
// the other coroutines notice it at their next check.
bool cancelled(const BattleSession& s) {
    return s.run.get_bool("battle_cancelled");
}
bool both_sides_stand(const Dict& run) {
    return SectBattleSystem::side_alive(run, "player") &&
           SectBattleSystem::side_alive(run, "enemy");
}
// Any value other than "enemy" counts as the player's side, so the answer is then "enemy".
std::string other_side(const std::string& side) {
    return side == "enemy" ? "player" : "enemy";
}
std::string plus_text(int64_t n) {
    return "+" + std::to_string(n);
}

// A number over a fighter, at its live card anchor.
void show_float_over(BattleSession& s, Dict fighter, const std::string& text, bool crit) {
    // A closed field or an empty text shows nothing; callers need not test for either.
    FormationBattleField* field = s.ui.battle_field.get();
    if (!field || text.empty()) return;
    // `show_float` takes no position, so the point travels in the fighter's record and has to be
    // set before the call.
    fighter.set("formation_hit_position", point_record(battle_card_anchor(s, fighter)));
    field->show_float(fighter, text, crit);
}

battle::BattleHost& rules_host(BattleSession& s) {
    return battle::battle_fields(s.game->host()).battle_host();
}

}  // namespace

// Resumes after the next physics tick. The tree is looked up after the wait, and 1/60 s stands in
// when the game has no tree.
Task<double> battle_tick(std::shared_ptr<BattleSession> s) {
    co_await next_physics_tick();
    SceneTree* tree = s->game->get_tree();
    co_return tree ? tree->physics_step() : 1.0 / 60.0;
}

Task<> wait_battle_seconds(std::shared_ptr<BattleSession> s, double duration, bool advance_clock,
                           bool stop_on_cancel) {
    // Zero or a negative duration returns without giving up a tick.
    if (duration <= 0.0) co_return;
    BattleWait wait{duration};
    while (true) {
        // Tested before each tick, so a cancelled battle cuts the wait short unless the caller
        // asked for the full time.
        if (stop_on_cancel && cancelled(*s)) co_return;
        double real = co_await battle_tick(s);
        // Both branches give the step in battle time, but one also moves the run's clock. Casts
        // run beside the loop and must pass false, or the clock would advance more than once per
        // tick.
        double step =
            advance_clock ? advance_battle_clock(s->run, real) : battle_step(s->run, real);
        if (wait.tick(step)) co_return;
    }
}

Task<bool> wait_for_next_ready_actor(std::shared_ptr<BattleSession> s) {
    double earliest = earliest_ready_time(s->run);
    // Infinity means nobody has a ready time to wait for; without this test the loop below would
    // never reach it.
    if (std::isinf(earliest)) co_return false;
    // The epsilon accepts a clock that rounding has left a hair short of the ready time instead of
    // spending one more tick on it.
    while (s->run.get_float("battle_clock", 0.0) + READY_EPSILON < earliest && s->dialog_exists()) {
        if (cancelled(*s) || !both_sides_stand(s->run)) co_return false;
        request_battle_ui_refresh(*s);
        double real = co_await battle_tick(s);
        advance_battle_clock(s->run, real);
    }
    // A vanished dialog also gets here; the caller then goes back to its loop condition, which
    // ends the battle.
    co_return true;
}

// ---- the formation loop ------------------------------------------------------------------------

Task<> play_formation_battle_loop(std::shared_ptr<BattleSession> s) {
    // Each pass either launches the ready fighters or waits for the next one to become ready.
    // After the last pass the remaining casts are told to stop and given a limited number of ticks
    // to do so before the battle is decided.
    Dict run = s->run;
    int64_t wave = reset_formation_loop(run);
    FormationLoopParams params = formation_loop_params(run);
    s->loop_running = true;
    while (!cancelled(*s) && both_sides_stand(run) && wave < params.max_waves &&
           s->dialog_exists()) {
        // Counted before the readiness test, so a pass that only waits also uses up one of
        // `max_waves`.
        ++wave;
        if (SectBattleSystem::ready_formation_actors(run).empty()) {
            if (!co_await wait_for_next_ready_actor(s)) break;
            continue;
        }
        // The clock is noted once per wave, so cooldowns run from the wave's start and not from
        // each launch. With a noted clock of 10.0 and a cooldown of 4.0 a fighter is ready at
        // 14.0, even if its batch left at 10.6.
        double noted = run.get_float("battle_clock", 0.0);
        Array candidates = wave_launch_candidates(run, params);
        LaunchBatchPlan plan =
            artifact_launch_batch_plan(static_cast<int64_t>(candidates.size()),
                                       params.launch_stagger_window, params.launch_max_batches);
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (cancelled(*s)) break;
            Dict actor = candidates.get_dict(static_cast<int64_t>(i));
            SectBattleSystem::add_stat(run, "turn_count", 1);
            // Otherwise the cast itself starts the cooldown, once its artifact is done.
            if (!params.cooldown_after_return) {
                double cd = SectBattleSystem::artifact_cooldown(actor, run);
                actor.set("next_ready_time", noted + cd);
            }
            // Spawned, not awaited: the casts of a wave overlap, and the loop stays free to
            // advance the clock for them.
            spawn(battle_task_owner(*s->game), play_formation_artifact_cast(s, actor));
            // Pauses fall between batches only. With 6 candidates and a batch size of 3 there is a
            // wait after index 2; index 5 also ends a batch, but nothing follows it.
            bool batch_end = (static_cast<int64_t>(i) + 1) % plan.batch_size == 0;
            if (batch_end && i + 1 < candidates.size() && plan.batch_delay > 0.0) {
                co_await wait_battle_seconds(s, plan.batch_delay, true);
                if (!s->dialog_exists()) break;
            }
        }
        // Holds the next wave until this one's artifacts are done, ticking the clock meanwhile.
        // The guard bounds the number of ticks, so a count that never falls to zero cannot hang
        // the battle.
        for (int64_t guard = 0; run.get_int("active_artifacts", 0) > 0 &&
                                guard < params.wait_for_active_artifact_guard && s->dialog_exists();
             ++guard) {
            request_battle_ui_refresh(*s);
            if (cancelled(*s) || !both_sides_stand(run)) break;
            double real = co_await battle_tick(s);
            advance_battle_clock(run, real);
        }
        co_await wait_battle_seconds(s, params.post_wave_delay, true);
        // The checkpoint is taken only with no artifact counted as active, so it falls between
        // casts and not in the middle of one.
        if (run.get_bool("tournament") && run.get_int("active_artifacts", 0) == 0) {
            run.set("tournament_wave", wave);
            rules_host(*s).tournament_checkpoint(run);
        }
    }
    // Set even when the waves ran out without a winner: casts still in the air leave at their next
    // check, and the loop below gives them up to `cleanup_artifact_frames` ticks for it.
    run.set("battle_cancelled", true);
    for (int64_t f = 0;
         run.get_int("active_artifacts", 0) > 0 && f < params.cleanup_artifact_frames; ++f)
        co_await battle_tick(s);
    // Whatever did not finish in time is dropped from the counts before the ending.
    run.set("active_artifacts", 0);
    run.set("active_artifact_actor_counts", Dict());
    co_await end_live_battle(s, FORMATION_BATTLE_FINISH_DELAY);
}

// ---- one artifact cast -------------------------------------------------------------------------

Task<> play_formation_artifact_cast(std::shared_ptr<BattleSession> s, Dict actor) {
    // One fighter's turn: a single artifact flies out, strikes up to `hits` times, choosing a
    // target before each flight, and then returns home or fades. Until the artifact is marked
    // active the function may return early; after that it must leave through the end, since the
    // last line takes the mark off again and the wave loop waits for that.
    Dict run = s->run;
    std::string side = actor.get_string("side", "player");
    std::string foe = other_side(side);
    if (cancelled(*s) || !SectBattleSystem::side_alive(run, side)) co_return;
    int64_t healed = battle::apply_sect_battle_turn_start_effects(actor);
    if (healed > 0) show_float_over(*s, actor, plus_text(healed), false);
    FormationLoopParams params = formation_loop_params(run);
    std::string id = actor_artifact_id(actor);
    WeakRef<FormationBattleField> field_ref = s->ui.battle_field;
    // Tested before the mark below, so a refused cast leaves the active count untouched.
    if (!field_ref.valid() || !s->ui.effects_layer.valid() ||
        active_artifact_count_for_actor(run, id) >= params.instances_per_actor)
        co_return;
    actor.set("artifact_cooldown_waiting_for_launch", false);
    request_battle_ui_refresh(*s);
    mark_actor_artifact_active(run, id);

    Vector2 start = battle_card_anchor(*s, actor);
    actor.set("formation_hit_position", point_record(start));
    // Held weakly, because the artifact can be freed while the cast is suspended; that is why it
    // is checked again after each flight.
    WeakRef<BattleArtifact> artifact;
    if (BattleArtifact* a = field_ref.get()->launch_artifact(actor))
        artifact = a->weak_ref<BattleArtifact>();
    // A fighter with an attack count of zero still gets one strike.
    int64_t hits = std::max<int64_t>(1, SectBattleSystem::artifact_attack_count(actor, run));
    bool ended_battle = false, first_flight = true;
    int64_t made = 0, misses = 0;
    // Counts strikes that landed, not flights: a miss flies again with the same `made`, which also
    // feeds the choice of target and the lane.
    while (made < hits) {
        if (cancelled(*s) || !SectBattleSystem::side_alive(run, foe)) break;
        Dict target = SectBattleSystem::select_formation_artifact_target(
            battle::side_team(run, foe), actor, made);
        if (target.empty()) break;
        target.set("formation_hit_position", point_record(battle_card_anchor(*s, target)));
        double lane = SectBattleSystem::formation_artifact_lane_offset(actor, target, made);
        FormationBattleField* field = field_ref.get();
        if (!field || !artifact.valid()) break;
        bool hit = co_await field->fly_strike(artifact, target, first_flight, lane);
        first_flight = false;
        // The flight took many ticks, so everything tested before it is tested again before the
        // strike is applied.
        if (cancelled(*s) || !artifact.valid() || !field_ref.valid()) break;
        if (!hit) {
            std::string reason = artifact.get()->body.end_reason;
            if (reason == "cancelled") break;
            run.set("last_artifact_miss_reason", reason);
            run.set("last_artifact_miss_hit_index", made);
            run.set("last_artifact_miss_actor", id);
            SectBattleSystem::add_stat(run, side + "_artifact_miss_count", 1);
            // Misses 1 and 2 go back for another flight; miss 3 falls through and is resolved
            // below like a hit.
            if (++misses < MISSES_BEFORE_ARRIVAL) continue;
            SectBattleSystem::add_stat(run, "artifact_guidance_recovery_count", 1);
        }
        misses = 0;
        // No strike is spent here: `made` stays as it is and the next pass picks another target.
        if (!battle::fighter_alive(target)) continue;  // fell to another cast meanwhile
        Dict result = battle::perform_sect_battle_attack(actor, target, run, s->game->host().rng);
        SectBattleSystem::add_stat(run, side + "_artifact_hit_count", 1);
        target.set("formation_hit_position", point_record(battle_card_anchor(*s, target)));
        request_battle_ui_refresh(*s);
        field_ref.get()->play_hit(target, result.get_bool("crit"), result.get_string("float_text"),
                                  SectBattleSystem::speed_scale(run));
        if (result.get_int("heal", 0) > 0)
            show_float_over(*s, actor, plus_text(result.get_int("heal")), false);
        // The fall of the other side is announced through the shared flag, so the wave loop and
        // the other casts stop as well.
        if (!SectBattleSystem::side_alive(run, foe)) {
            run.set("battle_cancelled", true);
            ended_battle = true;
            break;
        }
        ++made;
        // No roaming after the last strike; the artifact goes straight to its way home.
        if (made < hits)
            co_await field_ref.get()->roam_between(
                artifact, target, SectBattleSystem::artifact_attack_interval(actor, run), lane);
        if (!field_ref.valid()) break;
    }
    // Home unless the battle is over; the artifact then fades where it is.
    if (FormationBattleField* field = field_ref.get(); field && artifact.valid()) {
        if (!cancelled(*s) && !ended_battle)
            co_await field->return_home(artifact, actor);
        else if (Node* parent = artifact.get()->get_parent())
            spawn(parent, fade_and_free(artifact, SectBattleSystem::speed_scale(run)));
    } else if (BattleArtifact* a = artifact.get()) {
        // The field is gone but the artifact is still there, so nothing is left to animate it and
        // it is freed at once.
        a->free_with_trail();
    }
    // Reached after a break as well, so a cast cut short still starts its cooldown.
    if (params.cooldown_after_return) {
        start_artifact_cooldown(actor, run);
        request_battle_ui_refresh(*s);
    }
    // Only a speed above 1 shortens the delay: a scale of 2 halves it, 0.5 leaves it whole.
    double release =
        ARTIFACT_RELEASE_DELAY / std::max(1.0, actor.get_float("artifact_speed_scale", 1.0));
    // The artifact still counts as active during this wait. The clock is left to the wave loop.
    co_await wait_battle_seconds(s, release, false);
    mark_actor_artifact_inactive(run, id);
}

// ---- the direct duel ---------------------------------------------------------------------------

Task<> play_direct_battle_loop(std::shared_ptr<BattleSession> s) {
    Dict run = s->run;
    // The mark is kept in the run, so a second start of the same run returns here and two loops
    // never strike in turn.
    if (run.get_bool("battle_loop_started")) co_return;
    run.set("battle_loop_started", true);
    reset_direct_loop(run);
    s->loop_running = true;
    for (int64_t round = 1; !cancelled(*s) && both_sides_stand(run) &&
                            round <= DIRECT_BATTLE_MAX_ROUNDS && s->dialog_exists();
         ++round) {
        Array queue = direct_duel_queue(run, round);
        if (queue.empty()) break;
        for (const Value& v : queue) {
            // A strike may fell the last fighter of a side, so the rest of the queue is dropped
            // without waiting for the round to end.
            if (cancelled(*s) || !both_sides_stand(run)) break;
            SectBattleSystem::add_stat(run, "turn_count", 1);
            co_await play_direct_battle_strike(s, v.as_dict());
            // The strike itself contains no wait; this interval sets the pace of the duel and
            // moves the battle clock.
            co_await wait_battle_seconds(s, DIRECT_BATTLE_STRIKE_INTERVAL, true);
        }
        request_battle_ui_refresh(*s);
    }
    co_await end_live_battle(s, DIRECT_BATTLE_FINISH_DELAY);
}

Task<> play_direct_battle_strike(std::shared_ptr<BattleSession> s, Dict actor) {
    Dict run = s->run;
    std::string side = actor.get_string("side", "player");
    if (cancelled(*s) || !SectBattleSystem::side_alive(run, side)) co_return;
    int64_t healed = battle::apply_sect_battle_turn_start_effects(actor);
    // The target is chosen among the fighters still standing; if none is left the strike ends
    // without an attack.
    Array living;
    for (const Value& v : battle::side_team(run, other_side(side)))
        if (battle::fighter_alive(v.as_dict())) living.push_back(v);
    Dict target = SectBattleSystem::select_formation_artifact_target(living, actor, 0);
    if (target.empty()) co_return;
    actor.set("formation_hit_position", point_record(battle_card_anchor(*s, actor)));
    target.set("formation_hit_position", point_record(battle_card_anchor(*s, target)));
    Control* mine = battle_card(*s, actor);
    Control* theirs = battle_card(*s, target);
    double speed = SectBattleSystem::speed_scale(run);
    if (mine && theirs) play_lunge(mine, theirs->get_position(), speed);
    Dict result = battle::perform_sect_battle_attack(actor, target, run, s->game->host().rng);
    // Refreshed at once instead of by request, so bars and defeated marks already show this strike
    // when the numbers and the hit animation start.
    refresh_formation_battle_ui(*s);
    if (healed > 0) show_float_over(*s, actor, plus_text(healed), false);
    show_float_over(*s, target, result.get_string("float_text"), result.get_bool("crit"));
    if (result.get_int("heal", 0) > 0)
        show_float_over(*s, actor, plus_text(result.get_int("heal")), false);
    animate_formation_avatar_hit(theirs, speed, result.get_bool("crit"));
    if (FormationBattleField* field = s->ui.battle_field.get())
        animate_battle_formation_hit(field->formation_art(target.get_string("side", "player")),
                                     speed);
    co_return;
}

// ---- the ending --------------------------------------------------------------------------------

Task<> end_live_battle(std::shared_ptr<BattleSession> s, double finish_delay) {
    Dict run = s->run;
    run.set("battle_cancelled", true);
    run.set("active_artifacts", 0);
    s->loop_running = false;
    // A newer dialog of the run took over, or a retreat handed the result over already.
    if (s->superseded || s->finished) co_return;
    // A dialog gone before the battle was decided is a retreat: the player left the field.
    bool win = s->dialog_exists() ? decide_battle_by_score(run) : decide_battle_as_retreat(run);
    if (s->dialog_exists()) refresh_formation_battle_ui(*s);
    // The cancel flag was set above, so a wait that stopped on it would end at once; the last
    // argument keeps the full delay.
    co_await wait_battle_seconds(s, finish_delay, false, false);
    // A retreat or a newer dialog may have come during the delay.
    if (s->superseded || s->finished) co_return;
    // Set before the hand-over, so a retreat arriving during or after it finds the battle finished
    // and does nothing.
    s->finished = true;
    battle::finish_sect_battle_stage(rules_host(*s), win);
}

void retreat_live_battle(std::shared_ptr<BattleSession> s) {
    if (!s || s->finished || s->superseded) return;
    Dict run = s->run;
    // Has to be read before the flag is cleared below, or leaving at the gate would look like
    // leaving a fight.
    const bool at_gate = run.get_bool("battle_waiting_for_start");
    run.set("battle_cancelled", true);
    run.set("active_artifacts", 0);
    run.set("battle_waiting_for_start", false);
    s->loop_running = false;
    // Marked before the dialog closes: a loop that wakes up later reaches `end_live_battle`, sees
    // this and does not hand over a second result.
    s->finished = true;
    shell::GameHost& game = *s->game;
    if (Control* d = s->ui.dialog.get()) game.dialogs().close_dialog_node(d);
    // Nothing fought yet: the first stage's gate left is a cancel, not a lost run, and a
    // treasure map's guardian left there hands the map back.
    if (at_gate && run.get_int("win_count", 0) == 0 && run.get_int("stage_index", 0) == 0) {
        // Either cancel that reports success ends the matter without a result. If neither applies,
        // leaving the gate is decided as a retreat like any other.
        if (auto* flow = game.host().features.service<battle::SectBattleStageFlow>();
            flow && flow->cancel_unstarted_run())
            return;
        if (battle::cancel_treasure_map_boss_at_gate(rules_host(*s))) return;
    }
    // The result is handed over now: nothing opened meanwhile can end up under it.
    const bool win = decide_battle_as_retreat(run);
    battle::finish_sect_battle_stage(rules_host(*s), win);
}

}  // namespace veltmar::battle_view
