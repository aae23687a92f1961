/*
 * Builds the default battle template and run record, and brings partial or stored runs up to that
 * shape. make_run lays overrides over the defaults and hands the result to apply_to_run, which
 * merges the run's own template over a fresh one. The config readers repeat that merge on each
 * call, so they also work on a run that has not been filled. For a run read from a save,
 * sanitize_stored_run comes first: it may erase bad entries, and the later merge supplies their
 * defaults.
 */
#include "battle/battle_template_rules.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_catalog.h"

namespace veltmar::battle {

Dict empty_rewards() {
    return Dict{{"funds", 0},      {"recruit_jade", 0}, {"aptitude_jade", 0},
                {"sect_power", 0}, {"martial_exp", 0},  {"promotion_credential", ""}};
}

Dict SectBattleTemplate::template_record() {
    Dict scene{{"design_size", DESIGN_SIZE},
               {"enemy_formation_rect", ENEMY_FORMATION_RECT},
               {"player_formation_rect", PLAYER_FORMATION_RECT}};
    Dict loop{{"type", "formation_waves"},
              {"start_delay", START_DELAY},
              {"max_waves", MAX_LOOP_WAVES},
              {"post_wave_delay", POST_WAVE_DELAY},
              {"launch_ready_actors_together", true},
              {"launch_stagger_window", ARTIFACT_LAUNCH_STAGGER_WINDOW},
              {"launch_max_batches", ARTIFACT_LAUNCH_MAX_BATCHES},
              {"wait_for_active_artifact_guard", WAIT_FOR_ACTIVE_ARTIFACT_GUARD},
              {"cleanup_artifact_frames", CLEANUP_ARTIFACT_FRAMES}};
    Dict attack_count{{"source", "SectBattleSystem.artifact_attack_count"},
                      {"base", ARTIFACT_ATTACK_COUNT_BASE},
                      {"jianghu_level_index_multiplier", ARTIFACT_ATTACK_COUNT_REALM_BONUS},
                      {"min", ARTIFACT_ATTACK_COUNT_MIN},
                      {"max", ARTIFACT_ATTACK_COUNT_MAX}};
    Dict cooldown{{"source", "SectBattleSystem.artifact_cooldown"},
                  {"base_seconds", ARTIFACT_COOLDOWN_BASE},
                  {"speed_ratio_weight", ARTIFACT_COOLDOWN_SPEED_RATIO_WEIGHT},
                  {"min_seconds", ARTIFACT_COOLDOWN_MIN},
                  {"max_seconds", ARTIFACT_COOLDOWN_MAX},
                  {"starts", "after_return"}};
    // The cooldown start is written both here and inside the cooldown record, so a change to one
    // needs the same change in the other.
    Dict artifact{{"instances_per_actor", ARTIFACT_INSTANCES_PER_ACTOR},
                  {"attack_count", attack_count},
                  {"cooldown", cooldown},
                  {"cooldown_starts", "after_return"},
                  {"release_delay", ARTIFACT_RELEASE_DELAY}};
    Dict modules{{"scene_controller", SCENE_CONTROLLER_PATH},
                 {"run_factory", RUN_FACTORY_PATH},
                 {"system", SYSTEM_PATH},
                 {"artifact_flight", ARTIFACT_FLIGHT_PATH}};
    return Dict{{"id", TEMPLATE_ID},  {"scene_path", TEAM_BATTLE_SCENE_PATH},
                {"modules", modules}, {"scene", scene},
                {"loop", loop},       {"artifact", artifact}};
}

Dict SectBattleTemplate::battle_stats() {
    return Dict{{"any_player_fallen", false},
                {"player_crit_count", 0},
                {"player_shield_absorbed", 0},
                {"command_spent", 0},
                {"turn_count", 0},
                {"player_artifact_hit_count", 0},
                {"enemy_artifact_hit_count", 0},
                {"lowest_final_hp_ratio", 1.0}};
}

Dict SectBattleTemplate::merge_template(const Dict& base, const Dict& addition) {
    // The deep copy keeps the nested records of base unchanged. Records present on both sides
    // merge key by key; anything else from addition replaces the base value whole. An addition of
    // loop with max_waves 40 gives 40 waves and keeps the start_delay of 1.0.
    Dict out = base.duplicate(true);
    for (const auto& [key, value] : addition) {
        const Value* mine = out.find(key);
        if (mine && mine->is_dict() && value.is_dict())
            out.set(key, merge_template(mine->as_dict(), value.as_dict()));
        else
            out.set(key, value);
    }
    return out;
}

Dict SectBattleTemplate::make_run(const Dict& overrides) {
    std::string stage0 = SectBattleCatalog::stage_names().get_string(0, "外门试探");
    Dict run{{"battle_template", template_record()},
             {"use_direct_battle_loop", false},
             {"hide_formations", false},
             {"hide_command_buttons", true},
             {"hide_zoom_controls", false},
             {"hide_speed_button", false},
             {"show_battle_subtitle", true},
             {"rival_sect", Dict()},
             {"stage_index", 0},
             {"stage_name", stage0},
             {"max_stages", 1},
             {"cards", Array()},
             {"command_points", 2},
             {"rewards", empty_rewards()},
             {"process_rewards", empty_rewards()},
             {"evaluation_rewards", empty_rewards()},
             {"evaluations", Array()},
             {"battle_stats", battle_stats()},
             {"battle_speed", 1.0},
             {"win_count", 0},
             {"player_people", Array()}};
    // Overrides replace whole top-level values, so a partial rewards record loses the other reward
    // keys. A partial battle_template is different, because apply_to_run then merges it over the
    // full template.
    for (const auto& [key, value] : overrides) run.set(key, value);
    apply_to_run(run);
    return run;
}

// Dict is a shared handle, so the caller's run changes although it is passed by value. Values
// already in the run win over the defaults, and a second call therefore changes no setting.
void SectBattleTemplate::apply_to_run(Dict run) {
    const Value* tpl = run.find("battle_template");
    if (!tpl || !tpl->is_dict())
        run.set("battle_template", template_record());
    else
        run.set("battle_template", merge_template(template_record(), tpl->as_dict()));
    const Value* stats = run.find("battle_stats");
    if (!stats || !stats->is_dict()) run.set("battle_stats", battle_stats());
    // Tests only that the key is present: a value of another type stays as it is, unlike
    // battle_template and battle_stats, which are replaced when they are not records.
    auto fill = [&](const char* key, Value v) {
        if (!run.has(key)) run.set(key, std::move(v));
    };
    fill("process_rewards", empty_rewards());
    fill("evaluation_rewards", empty_rewards());
    fill("evaluations", Array());
    fill("cards", Array());
    fill("battle_speed", 1.0);
    fill("formation_zoom_percent", 50.0);
    fill("win_count", 0);
    fill("use_direct_battle_loop", false);
}

Dict SectBattleTemplate::template_for_run(const Dict& run) {
    const Value* tpl = run.find("battle_template");
    if (tpl && tpl->is_dict()) return merge_template(template_record(), tpl->as_dict());
    return template_record();
}

std::string SectBattleTemplate::scene_path_for_run(const Dict& run) {
    std::string path = template_for_run(run).get_string("scene_path");
    if (path != TEAM_BATTLE_SCENE_PATH) {
        // A missing path has already been filled by the merge, so an empty one was stored that way
        // and is replaced without a message.
        if (!path.empty())
            std::fprintf(stderr, "battle: ignoring unknown battle layout '%s'\n", path.c_str());
        return TEAM_BATTLE_SCENE_PATH;
    }
    return path;
}

namespace {
// The result comes from a fresh merge, so setting a key in it does not change the run. It is empty
// when the run has overwritten the section with something other than a record.
Dict section(const Dict& run, const char* key) {
    Value v = SectBattleTemplate::template_for_run(run).get(key);
    return v.is_dict() ? v.as_dict() : Dict();
}
}  // namespace

Dict SectBattleTemplate::scene_config(const Dict& run) {
    return section(run, "scene");
}
Dict SectBattleTemplate::loop_config(const Dict& run) {
    return section(run, "loop");
}
Dict SectBattleTemplate::artifact_config(const Dict& run) {
    return section(run, "artifact");
}

Rect2 SectBattleTemplate::enemy_formation_rect(const Dict& run) {
    Value v = scene_config(run).get("enemy_formation_rect");
    // A stored rect that is held as another type, such as an array, is not converted; the constant
    // is used.
    return v.type() == Value::Type::Rect2 ? v.as_rect2() : ENEMY_FORMATION_RECT;
}
Rect2 SectBattleTemplate::player_formation_rect(const Dict& run) {
    Value v = scene_config(run).get("player_formation_rect");
    return v.type() == Value::Type::Rect2 ? v.as_rect2() : PLAYER_FORMATION_RECT;
}

bool SectBattleTemplate::sanitize_stored_run(Dict run) {
    bool mended = false;
    const Value* tpl = run.find("battle_template");
    if (!tpl || !tpl->is_dict()) return false;  // apply_to_run gives a fresh template
    // t, and the nested records taken from it below, are handles to the run's own data, so setting
    // a key here mends the run itself.
    Dict t = tpl->as_dict();
    if (t.has("scene_path") && t.get_string("scene_path") != TEAM_BATTLE_SCENE_PATH) {
        t.set("scene_path", TEAM_BATTLE_SCENE_PATH);
        mended = true;
    }
    auto clamp_int = [&](Dict sec, const char* key, int64_t lo, int64_t hi) {
        const Value* v = sec.find(key);
        // A missing key needs no mending, since the template merge supplies it.
        if (!v) return;
        if (!v->is_number()) {
            // Erasing lets the merge bring back the template's default. v points into sec, so it
            // must not be read after this.
            sec.erase(key);
            mended = true;
            return;
        }
        int64_t n = v->as_int();
        int64_t c = std::clamp(n, lo, hi);
        // A number with a fractional type is rewritten as an integer even when it is in range. For
        // max_waves, 500 becomes 90, 5.0 becomes 5, and an integer 5 stays without counting as
        // mended.
        if (!v->is_int() || c != n) {
            sec.set(key, c);
            mended = true;
        }
    };
    if (const Value* loop = t.find("loop"); loop && loop->is_dict()) {
        Dict l = loop->as_dict();
        clamp_int(l, "max_waves", 1, MAX_LOOP_WAVES);
        clamp_int(l, "launch_max_batches", 1, ARTIFACT_LAUNCH_MAX_BATCHES);
        clamp_int(l, "wait_for_active_artifact_guard", 1, WAIT_FOR_ACTIVE_ARTIFACT_GUARD);
        clamp_int(l, "cleanup_artifact_frames", 0, CLEANUP_ARTIFACT_FRAMES);
    }
    if (const Value* art = t.find("artifact"); art && art->is_dict()) {
        Dict a = art->as_dict();
        // A stored run may have up to four instances, although the template itself gives one.
        clamp_int(a, "instances_per_actor", 1, 4);
        if (const Value* ac = a.find("attack_count"); ac && ac->is_dict()) {
            Dict c = ac->as_dict();
            // The lower bound is 1, not the template's minimum of 3, so a stored 2 is kept.
            clamp_int(c, "min", 1, ARTIFACT_ATTACK_COUNT_MAX);
            clamp_int(c, "max", 1, ARTIFACT_ATTACK_COUNT_MAX);
        }
    }
    if (mended) std::fprintf(stderr, "battle: stored run template mended on load\n");
    return mended;
}

}  // namespace veltmar::battle
