#pragma once

// The live battle's time and bookkeeping, headless: battle seconds (tick time times the
// run's speed), the waits' accounting, the launch batches of a wave, the artifacts in
// flight per fighter, cooldowns, the duel's strike order, the decision of an undecided
// battle and of a retreat, and the header and bar texts. The screens drive these from
// fixed ticks, so a battle ends the same at any frame rate.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr int DIRECT_BATTLE_MAX_ROUNDS = 120;
inline constexpr double DIRECT_BATTLE_STRIKE_INTERVAL = 0.18;
inline constexpr double DIRECT_BATTLE_FINISH_DELAY = 0.45;
inline constexpr double FORMATION_BATTLE_FINISH_DELAY = 0.65;
inline constexpr double ARTIFACT_RELEASE_DELAY = 0.28;
inline constexpr double READY_EPSILON = 0.001;

// ---- speed and clock ------------------------------------------------------------------------
double battle_speed_scale(const Dict& run);
// max(frame time, 0) times the speed scale, however long the frame. The loops step on the
// tree's fixed ticks, whose catch-up after a stall the tree bounds itself.
double battle_step(const Dict& run, double frame_seconds);
// Adds the step to `battle_clock`; returns it.
double advance_battle_clock(Dict run, double frame_seconds);
// Once per run: the stored default speed (1..3, anything else 1), clamped, then flagged.
void initialize_battle_speed(Dict run, double default_speed);
// 1 -> 2 -> 3 -> 1 from the rounded speed.
int next_battle_speed(double current);

// A wait of `duration` battle seconds, counted down tick by tick.
struct BattleWait {
    double remaining = 0.0;
    bool started = false;
    // One tick of `step` battle seconds; true once the wait is over. A positive wait always
    // takes at least one tick.
    bool tick(double step);
};

// ---- readiness and waves -----------------------------------------------------------------------
// The smallest `next_ready_time` among living fighters of standing sides; infinity when none.
double earliest_ready_time(const Dict& run);

struct LaunchBatchPlan {
    int64_t batch_count = 0;
    int64_t batch_size = 1;
    double batch_delay = 0.0;
    double last_launch_delay = 0.0;
};
LaunchBatchPlan artifact_launch_batch_plan(int64_t candidates, double stagger_window,
                                           int64_t max_batches);

struct FormationLoopParams {
    int64_t max_waves = 90;
    bool launch_ready_actors_together = true;
    double launch_stagger_window = 0.84;
    int64_t launch_max_batches = 5;
    int64_t wait_for_active_artifact_guard = 360;
    double post_wave_delay = 0.03;
    int64_t cleanup_artifact_frames = 24;
    int64_t instances_per_actor = 1;
    bool cooldown_after_return = true;
};
FormationLoopParams formation_loop_params(const Dict& run);

// Clears the run's loop state for a fresh loop; a resumed tournament round keeps its clock
// and cooldowns. Returns the wave counter to start from.
int64_t reset_formation_loop(Dict run);
void reset_fighter_cooldowns(Dict fighter);
void reset_direct_loop(Dict run);

// ---- artifacts in flight
// -------------------------------------------------------------------------
std::string actor_artifact_id(const Dict& fighter);
Dict active_artifact_counts(Dict run);
int64_t active_artifact_count_for_actor(Dict run, const std::string& id);
void mark_actor_artifact_active(Dict run, const std::string& id);
void mark_actor_artifact_inactive(Dict run, const std::string& id);
// The fighters of a wave that may launch: all ready ones (or the first), less those at
// their limit of artifacts in flight.
Array wave_launch_candidates(Dict run, const FormationLoopParams& params);
// The cooldown that starts when an artifact comes home (or at launch).
void start_artifact_cooldown(Dict fighter, const Dict& run);

// ---- the direct duel
// ------------------------------------------------------------------------------ The round's
// strikers: the first fighter of each team, the faster first (the player on a tie), swapped in even
// rounds. Empty when a team is empty.
Array direct_duel_queue(const Dict& run, int64_t round);

// ---- ending
// -------------------------------------------------------------------------------------- Decides a
// battle in which both sides still stand by the remaining score (HP + 0.65 x shield of the living,
// plus the side shield); the player wins ties. The loser is marked defeated. Returns the win flag.
bool decide_battle_by_score(Dict run);
// A battle the player left before its end (the dialog went away, a back request): a retreat,
// and so a loss; the player side is marked defeated unless the enemy had already fallen.
bool decide_battle_as_retreat(Dict run);
// win = the player side stands and the enemy side does not; stored as `battle_result`.
bool store_battle_result(Dict run);

// ---- texts --------------------------------------------------------------------------------------
std::string battle_stage_line(const Dict& run);
std::string battle_header_text(const Dict& run);
// The enemy bar's title: the expedition's display name or the rival's; trimmed; a final
// "宗门" is cut from a name longer than two characters.
std::string enemy_bar_title(const Dict& run);
// From 36 down by one while the text is wider than `width` - 12, never below 16.
int fit_header_font_size(const std::string& text, float width,
                         const std::function<float(const std::string&, int)>& measure);
std::string command_label_text(const Dict& run);
std::string speed_label_text(const Dict& run);

// ---- team separation
// ----------------------------------------------------------------------------- How far the enemy
// cards move up so the teams keep their gap (a boss battle needs more).
float team_separation_shift(float enemy_bottom, float player_top, bool boss);

}  // namespace veltmar::battle_view
