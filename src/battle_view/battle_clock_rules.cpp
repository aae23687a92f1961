/*
 * Keeps a battle's clock, cooldowns, flight counts and result in the run dictionary, and derives
 * launch plans and texts from it. A loop is reset first; after that the clock advances by scaled
 * steps, ready fighters are picked against next_ready_time and their flight limits, and each
 * launch and return is booked by a matching pair of mark calls. Ending a battle marks a loser
 * where needed and then stores the win flag. Functions that change a run or fighter take the Dict
 * by value and write through it, so they rely on copies sharing their contents.
 */
#include "battle_view/battle_clock_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/utf8.h"

namespace veltmar::battle_view {

using battle::SectBattleSystem;
using battle::SectBattleTemplate;

double battle_speed_scale(const Dict& run) {
    return SectBattleSystem::speed_scale(run);
}

double battle_step(const Dict& run, double frame_seconds) {
    return std::max(frame_seconds, 0.0) * battle_speed_scale(run);
}

double advance_battle_clock(Dict run, double frame_seconds) {
    double step = battle_step(run, frame_seconds);
    run.set("battle_clock", run.get_float("battle_clock", 0.0) + step);
    return step;
}

void initialize_battle_speed(Dict run, double default_speed) {
    if (!run.get_bool("battle_default_speed_applied")) {
        // Only exactly 2 or 3 is taken over as a default; 2.5 gives 1.
        double s = default_speed == 2.0 || default_speed == 3.0 ? default_speed : 1.0;
        run.set("battle_speed", std::clamp(s, 1.0, 3.0));
        run.set("battle_default_speed_applied", true);
    }
    // Runs on every call, also when the default was applied earlier, so a stored speed outside 1
    // to 3 is pulled back in.
    run.set("battle_speed", std::clamp(run.get_float("battle_speed", 1.0), 1.0, 3.0));
}

int next_battle_speed(double current) {
    // Rounding comes before the step: 1.4 counts as 1 and goes to 2, while 2.5 counts as 3 and
    // wraps to 1.
    int s = static_cast<int>(std::lround(std::clamp(current, 1.0, 3.0)));
    return s >= 3 ? 1 : s + 1;
}

bool BattleWait::tick(double step) {
    // A finished wait stays finished and is not counted down further. A wait of 0.03 with ticks of
    // 0.016 leaves 0.014 after the first and ends on the second.
    if (remaining <= 0.0 && started) return true;
    started = true;
    remaining -= std::max(0.0, step);
    return remaining <= 0.0;
}

// ---- readiness and waves ------------------------------------------------------------------

double earliest_ready_time(const Dict& run) {
    double best = std::numeric_limits<double>::infinity();
    for (const char* side : {"player", "enemy"}) {
        if (!SectBattleSystem::side_alive(run, side)) continue;
        for (const Value& v : battle::side_team(run, side)) {
            Dict f = v.as_dict();
            if (!battle::fighter_alive(f)) continue;
            // A fighter without next_ready_time counts as ready from time 0.
            best = std::min(best, f.get_float("next_ready_time", 0.0));
        }
    }
    return best;
}

// Splits a wave into launches spread over the window. Seven candidates with a window of 0.84 and
// at most 5 batches get size 2, hence 4 batches, 0.28 s apart, the last at 0.84 s.
LaunchBatchPlan artifact_launch_batch_plan(int64_t n, double stagger_window, int64_t max_batches) {
    n = std::max<int64_t>(0, n);
    if (n <= 1) return {n, 1, 0.0, 0.0};
    // Two or more candidates are split into at least two batches, even when max_batches is 1.
    int64_t batches = std::min(n, std::max<int64_t>(2, max_batches));
    int64_t size = (n + batches - 1) / batches;
    // Rounding the size up can use fewer batches than planned, so they are counted again; the
    // delay must be based on the real count for the last launch to land at the window's end.
    int64_t actual = (n + size - 1) / size;
    double window = std::clamp(stagger_window, 0.0, 0.99);
    double delay = window / static_cast<double>(std::max<int64_t>(1, actual - 1));
    return {actual, size, delay, delay * static_cast<double>(actual - 1)};
}

FormationLoopParams formation_loop_params(const Dict& run) {
    Dict loop = SectBattleTemplate::loop_config(run);
    Dict art = SectBattleTemplate::artifact_config(run);
    FormationLoopParams p;
    p.max_waves =
        std::max<int64_t>(1, loop.get_int("max_waves", SectBattleTemplate::MAX_LOOP_WAVES));
    // The stagger window and batch limit are passed on as configured, because
    // artifact_launch_batch_plan bounds them itself. The wave, guard and instance counts are held
    // at 1 or more.
    p.launch_ready_actors_together = loop.get_bool("launch_ready_actors_together", true);
    p.launch_stagger_window =
        loop.get_float("launch_stagger_window", SectBattleTemplate::ARTIFACT_LAUNCH_STAGGER_WINDOW);
    p.launch_max_batches =
        loop.get_int("launch_max_batches", SectBattleTemplate::ARTIFACT_LAUNCH_MAX_BATCHES);
    p.wait_for_active_artifact_guard =
        std::max<int64_t>(1, loop.get_int("wait_for_active_artifact_guard",
                                          SectBattleTemplate::WAIT_FOR_ACTIVE_ARTIFACT_GUARD));
    p.post_wave_delay = loop.get_float("post_wave_delay", SectBattleTemplate::POST_WAVE_DELAY);
    p.cleanup_artifact_frames = std::max<int64_t>(
        0, loop.get_int("cleanup_artifact_frames", SectBattleTemplate::CLEANUP_ARTIFACT_FRAMES));
    p.instances_per_actor = std::max<int64_t>(
        1, art.get_int("instances_per_actor", SectBattleTemplate::ARTIFACT_INSTANCES_PER_ACTOR));
    // A missing setting means after_return; any other text turns this off.
    p.cooldown_after_return = art.get_string("cooldown_starts", "after_return") == "after_return";
    return p;
}

void reset_fighter_cooldowns(Dict f) {
    f.set("next_ready_time", 0.0);
    // A negative start is the mark for "no cooldown", on which cooldown_mask_reveal hides the
    // mask.
    f.set("artifact_cooldown_start_time", -1.0);
    f.set("artifact_cooldown_duration", 0.0);
    f.set("artifact_cooldown_waiting_for_launch", false);
}

int64_t reset_formation_loop(Dict run) {
    SectBattleTemplate::apply_to_run(run);
    bool resuming = run.get_bool("tournament_resuming");
    // Clock and cooldowns are reset or kept together, since next_ready_time is a point on
    // battle_clock. A clock set back to 0 beside a kept ready time of 40 would hold that fighter
    // for 40 battle seconds.
    if (!resuming) {
        run.set("battle_clock", 0.0);
        for (const Value& v : SectBattleSystem::all_fighters(run))
            reset_fighter_cooldowns(v.as_dict());
    }
    // Flight counts are cleared even on a resume: the total and the per-fighter map have to start
    // out in agreement.
    run.set("active_artifacts", 0);
    run.set("active_artifact_actor_counts", Dict());
    run.set("battle_cancelled", false);
    return resuming ? std::max<int64_t>(0, run.get_int("tournament_wave", 0)) : 0;
}

void reset_direct_loop(Dict run) {
    run.set("battle_clock", 0.0);
    run.set("active_artifacts", 0);
    run.set("battle_cancelled", false);
    for (const Value& v : SectBattleSystem::all_fighters(run)) reset_fighter_cooldowns(v.as_dict());
}

// ---- artifacts in flight --------------------------------------------------------------------

std::string actor_artifact_id(const Dict& f) {
    std::string id = f.get_string("id");
    if (!id.empty()) return id;
    // Without an id the key is built from side and index, such as "player_0", so a fighter must
    // keep both while its artifact is in flight.
    return f.get_string("side", "player") + "_" + std::to_string(f.get_int("index", 0));
}

Dict active_artifact_counts(Dict run) {
    const Value* v = run.find("active_artifact_actor_counts");
    if (v && v->is_dict()) return v->as_dict();
    Dict fresh;
    // Stores the new map in the run at once, so that later marks find the same one. Even a mere
    // count query can therefore add this key.
    run.set("active_artifact_actor_counts", fresh);
    return fresh;
}

int64_t active_artifact_count_for_actor(Dict run, const std::string& id) {
    return std::max<int64_t>(0, active_artifact_counts(run).get_int(id, 0));
}

// Raises the fighter's count and the run's total together. Each call needs one
// mark_actor_artifact_inactive with the same id, or the fighter stays at its limit and drops out
// of later waves.
void mark_actor_artifact_active(Dict run, const std::string& id) {
    Dict counts = active_artifact_counts(run);
    counts.set(id, std::max<int64_t>(0, counts.get_int(id, 0)) + 1);
    run.set("active_artifacts", std::max<int64_t>(0, run.get_int("active_artifacts", 0)) + 1);
}

void mark_actor_artifact_inactive(Dict run, const std::string& id) {
    run.set("active_artifacts", std::max<int64_t>(0, run.get_int("active_artifacts", 0) - 1));
    Dict counts = active_artifact_counts(run);
    int64_t left = counts.get_int(id, 0) - 1;
    if (left > 0)
        counts.set(id, left);
    else
        counts.erase(id);
}

Array wave_launch_candidates(Dict run, const FormationLoopParams& params) {
    Array ready = SectBattleSystem::ready_formation_actors(run);
    // The cut to one fighter comes before the limit check: if the first ready one is at its limit,
    // the wave is empty and no other takes its place.
    if (!params.launch_ready_actors_together && ready.size() > 1) ready = ready.slice(0, 1);
    Array out;
    for (const Value& v : ready)
        if (active_artifact_count_for_actor(run, actor_artifact_id(v.as_dict())) <
            params.instances_per_actor)
            out.push_back(v);
    return out;
}

void start_artifact_cooldown(Dict f, const Dict& run) {
    double clock = run.get_float("battle_clock", 0.0);
    double duration = SectBattleSystem::artifact_cooldown(f, run);
    f.set("artifact_cooldown_start_time", clock);
    f.set("artifact_cooldown_duration", duration);
    // At clock 12.5 with a cooldown of 3 the fighter is ready again at 15.5. The flag set below is
    // what lets cooldown_mask_reveal show the progress.
    f.set("next_ready_time", clock + duration);
    f.set("artifact_cooldown_waiting_for_launch", true);
}

// ---- the direct duel ----------------------------------------------------------------------------

Array direct_duel_queue(const Dict& run, int64_t round) {
    Array players = battle::side_team(run, "player"), enemies = battle::side_team(run, "enemy");
    if (players.empty() || enemies.empty()) return Array();
    Dict p = players.get_dict(0), e = enemies.get_dict(0);
    bool player_first = p.get_float("speed", 0.0) >= e.get_float("speed", 0.0);
    // With equal speeds the player strikes first in round 1 and the enemy in round 2.
    if (round % 2 == 0) player_first = !player_first;
    return player_first ? Array{p, e} : Array{e, p};
}

// ---- ending -------------------------------------------------------------------------------------

bool decide_battle_by_score(Dict run) {
    bool player = SectBattleSystem::side_alive(run, "player");
    bool enemy = SectBattleSystem::side_alive(run, "enemy");
    if (player && enemy) {
        double ps = SectBattleSystem::side_remaining_score(battle::side_team(run, "player")) +
                    static_cast<double>(SectBattleSystem::side_shield_current(run, "player"));
        double es = SectBattleSystem::side_remaining_score(battle::side_team(run, "enemy")) +
                    static_cast<double>(SectBattleSystem::side_shield_current(run, "enemy"));
        // The loser is marked before the result is stored, because store_battle_result looks only
        // at which sides are alive. If one side has already fallen, no scores are compared.
        SectBattleSystem::mark_side_defeated(run, ps >= es ? "enemy" : "player");
    }
    return store_battle_result(run);
}

bool decide_battle_as_retreat(Dict run) {
    if (SectBattleSystem::side_alive(run, "enemy"))
        SectBattleSystem::mark_side_defeated(run, "player");
    return store_battle_result(run);
}

bool store_battle_result(Dict run) {
    // Both sides down counts as a loss.
    bool win =
        SectBattleSystem::side_alive(run, "player") && !SectBattleSystem::side_alive(run, "enemy");
    run.set("battle_result", Dict{{"win", win}});
    return win;
}

// ---- texts -------------------------------------------------------------------------------------

namespace {
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    // Text made up solely of these blanks yields an empty string. Only ASCII blanks are cut; a
    // full-width space stays.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
std::string printf_text(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
}  // namespace

std::string battle_stage_line(const Dict& run) {
    int64_t index = run.get_int("stage_index", 0);
    std::string name = run.get_string("stage_name");
    if (name.empty()) name = SectBattleSystem::stage_name(index);
    return printf_text("第 %d/%d 战  %s", static_cast<int>(index + 1),
                       static_cast<int>(run.get_int("max_stages", 1)), name.c_str());
}

std::string battle_header_text(const Dict& run) {
    // The stage line stands in only when "battle_subtitle" is absent. A subtitle that is present
    // but empty falls through to the title.
    std::string subtitle = run.get_string("battle_subtitle", battle_stage_line(run));
    if (run.get_bool("show_battle_subtitle", true) && !subtitle.empty()) return subtitle;
    return run.get_string("battle_title", "宗门挑战");
}

std::string enemy_bar_title(const Dict& run) {
    std::string name = run.get_bool("xuhai_battle")
                           ? run.get_string("xuhai_enemy_display_name")
                           : run.get_dict("rival_sect").get_string("name", "敌宗");
    name = trim(name);
    const std::string tail = "宗门";
    // The first test counts characters and the others bytes, as the suffix takes 6 bytes in UTF-8.
    // "青云宗门" becomes "青云", while a name that is just "宗门" is kept whole.
    if (utf8_length(name) > 2 && name.size() >= tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        name.erase(name.size() - tail.size());
    return name;
}

int fit_header_font_size(const std::string& text, float width,
                         const std::function<float(const std::string&, int)>& measure) {
    int size = 36;
    while (size > 16 && measure(text, size) > width - 12.0f) --size;
    // At 16 the text may still be too wide; the caller gets that size all the same.
    return size;
}

std::string command_label_text(const Dict& run) {
    return printf_text("掌门令：%d", static_cast<int>(run.get_int("command_points", 0)));
}

std::string speed_label_text(const Dict& run) {
    return printf_text("%dX", static_cast<int>(std::lround(battle_speed_scale(run))));
}

// A gap of 150 gives a shift of 90. In a boss battle the same gap would need 250 but gets the
// minimum of 260, which applies even when the gap is already wide enough. Overlapping teams have a
// negative gap, which adds to the shift.
float team_separation_shift(float enemy_bottom, float player_top, bool boss) {
    float gap = player_top - enemy_bottom;
    float required = boss ? 400.0f : 240.0f;
    float shift = std::max(0.0f, required - gap);
    return boss ? std::max(shift, 260.0f) : shift;
}

}  // namespace veltmar::battle_view
