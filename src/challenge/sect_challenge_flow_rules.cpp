/*
 * Carries a sect battle run from the end of one stage to the next stage or to its settlement. The
 * run is a Dict held by the battle host: functions fetch it, change it and store it back, so a
 * change must be stored before another function or a deferred callback reads it. finish_stage
 * either leads through start_next_stage to a new team dialog or hands over to finish_run, which
 * settles rewards and opens the result. Closing that result reaches dismiss_result, which clears
 * the run.
 */
#include "challenge/sect_challenge_flow_rules.h"

#include <algorithm>

#include "battle/battle_catalog.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_host.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"

namespace veltmar::challenge {

namespace {

using battle::SectBattleSystem;

// Every stage or run end stops whatever battle loop still runs on the run.
Dict cancel_run(ChallengeFlowHost& host) {
    // An empty run is returned before anything is stored, so cancelling with no run active does
    // not leave behind a Dict holding only the cancel flags.
    Dict run = host.battle().sect_battle_run();
    if (run.empty()) return run;
    run.set("battle_cancelled", true);
    run.set("active_artifacts", 0);
    host.battle().set_sect_battle_run(run);
    return run;
}

// A missing key and a value that is not a Dict both give the empty reward set, so callers can
// merge or duplicate the result without checking it.
Dict rewards_or_empty(const Dict& run, const char* key) {
    const Value* v = run.find(key);
    return v && v->is_dict() ? v->as_dict() : battle::empty_rewards();
}

}  // namespace

bool SectChallengeFlow::takes_run(const Dict& run) {
    if (run.empty()) return false;
    // One set flag is enough to refuse the run, even if its rival is in the catalogue.
    for (const char* other : {"tournament", "xunyuan_battle", "treasure_map_boss", "xuhai_battle"})
        if (run.get_bool(other)) return false;
    return battle::SectBattleCatalog::is_catalog_rival(run.get_dict("rival_sect"));
}

void SectChallengeFlow::finish_stage(ChallengeFlowHost& host, bool success) {
    // A finished run, or one between two stages, hears only late reports of a battle that
    // was already cut off (its loop ends on the cancel): they change nothing.
    Dict current = host.battle().sect_battle_run();
    if (current.has("final_rewards") || current.has("pending_next_stage")) return;
    Dict run = cancel_run(host);
    if (run.empty()) return;
    SectBattleSystem::record_stage_end(run, success);
    if (!success) {
        finish_run(host, false);
        return;
    }
    SectBattleSystem::accumulate_process_rewards(run, run.get_int("stage_index", 0));
    run.set("win_count", run.get_int("win_count", 0) + 1);
    int64_t next = run.get_int("stage_index", 0) + 1;
    // With max_stages 3, a win at stage_index 0 gives next 1 and play goes on; a win at
    // stage_index 2 gives next 3 and finishes the run. A max_stages that is missing, zero or
    // negative counts as 1, so the first win ends it.
    if (next >= std::max<int64_t>(1, run.get_int("max_stages", 1))) {
        finish_run(host, true);
        return;
    }
    // The marker has to be stored before start_next_stage, because the default next_frame runs its
    // callback at once and that callback reads the run from the host.
    run.set("pending_next_stage", next);
    host.battle().set_sect_battle_run(run);
    start_next_stage(host);
}

void SectChallengeFlow::start_next_stage(ChallengeFlowHost& host) {
    host.close_dialog("sect_battle_card_dialog");
    host.close_dialog("sect_battle_team_dialog");
    // The callback keeps a bare pointer, so the host must outlive the wait for the next frame.
    ChallengeFlowHost* h = &host;
    host.next_frame([h] {
        Dict run = h->battle().sect_battle_run();
        // The run is fetched again inside the callback, since it may have been cleared while the
        // frame was pending; in that case no stage is opened.
        if (run.empty()) return;
        // Without a marker the stage follows from the index: stage_index 1 leads to stage 2.
        int64_t stage = run.has("pending_next_stage") ? run.get_int("pending_next_stage", 0)
                                                      : run.get_int("stage_index", 0) + 1;
        // While the marker is present finish_stage ignores reports, so erasing it lets the new
        // stage's own result count.
        run.erase("pending_next_stage");
        battle::SectBattleRunFactory::prepare_stage(h->battle(), run, stage);
        h->battle().set_sect_battle_run(run);
        h->battle().open_team_battle_dialog(run);
    });
}

void SectChallengeFlow::add_card_to_run(ChallengeFlowHost& host, const Dict& card) {
    Dict run = host.battle().sect_battle_run();
    Array cards = run.get_array("cards");
    cards.push_back(card.duplicate(true));
    run.set("cards", cards);
    host.battle().set_sect_battle_run(run);
}

// Treasure-map and xuhai runs are settled by their own resolvers and return early, before the
// challenge metrics, rewards and result popup. Other runs collect their rewards in one total,
// which is granted once and then kept as final_rewards.
void SectChallengeFlow::finish_run(ChallengeFlowHost& host, bool success) {
    Dict run = cancel_run(host);
    battle::BattleHost& bh = host.battle();
    if (run.get_bool("treasure_map_boss")) {
        cleanup_battle_runtime(host, false);
        battle::resolve_treasure_map_boss_result(bh, success);
        bh.set_sect_battle_run(Dict());
        return;
    }
    if (run.get_bool("xuhai_battle")) {
        // The expedition shows its own settlement and cleans up after it.
        bh.resolve_xuhai_battle_result(success);
        bh.set_sect_battle_run(Dict());
        return;
    }
    Dict total = battle::empty_rewards();
    host.increment_task_metric("sect_challenge_attempts", 1);
    SectBattleSystem::merge_rewards(total, rewards_or_empty(run, "process_rewards"));
    Array evaluations = battle::evaluate_sect_battle_run(bh, run, success);
    Dict evaluation_rewards = battle::sect_battle_evaluation_rewards(evaluations);
    run.set("evaluations", evaluations);
    run.set("evaluation_rewards", evaluation_rewards);
    Dict rival = run.get_dict("rival_sect");
    if (success) {
        battle::mark_sect_battle_rival_defeated(bh, rival);
        host.increment_task_metric("sect_challenges", 1);
        // A rewards Dict on the run takes precedence over the rival's first-clear rewards, even
        // when that Dict is empty.
        const Value* first = run.find("rewards");
        SectBattleSystem::merge_rewards(total, first && first->is_dict()
                                                   ? first->as_dict()
                                                   : SectBattleSystem::first_clear_rewards(rival));
        // Evaluation rewards are recorded on the run for both outcomes but join the total only on
        // a win.
        SectBattleSystem::merge_rewards(total, evaluation_rewards);
    } else {
        SectBattleSystem::merge_rewards(total, SectBattleSystem::failure_consolation_rewards(run));
    }
    // This sets the amount instead of adding to it, replacing any recruit_jade merged in above,
    // and it must come before the grant to be part of it.
    total.set("recruit_jade", success ? WIN_RECRUIT_JADE : 0);
    Dict grant = battle::grant_sect_battle_rewards(bh, total);
    run.set("final_rewards", total);
    run.set("grant_result", grant);
    // With 40 martial_exp in the total, a win gives each listed person 120 + 40 = 160 and a loss
    // 30 + 40 = 70.
    int64_t cultivation =
        (success ? WIN_CULTIVATION : LOSS_CULTIVATION) + total.get_int("martial_exp", 0);
    for (const Value& v : run.get_array("player_people"))
        if (v.is_dict()) host.apply_monthly_cultivation(v.as_dict(), cultivation);
    // The result dialog reads the run back from the host, so final_rewards must be stored by now;
    // it also makes finish_stage ignore later reports.
    bh.set_sect_battle_run(run);
    host.refresh_resource_hud();
    open_result_dialog(host, success);
}

void SectChallengeFlow::open_result_dialog(ChallengeFlowHost& host, bool success) {
    Dict run = host.battle().sect_battle_run();
    ChallengeResult result;
    result.success = success;
    result.rival_name = run.get_dict("rival_sect").get_string("name");
    if (result.rival_name.empty()) result.rival_name = "敌宗";
    result.sect_name = host.battle().state().get_string("sect_name");
    if (result.sect_name.empty()) result.sect_name = "本宗";
    result.rewards = rewards_or_empty(run, "final_rewards").duplicate(true);
    ChallengeFlowHost* h = &host;
    // A host may call the dismissal before open_result returns, as the default one does, so the
    // run can already be cleared when this call ends.
    host.open_result(result, [h] { dismiss_result(*h); });
}

void SectChallengeFlow::dismiss_result(ChallengeFlowHost& host) {
    cancel_run(host);
    // The battle dialogs close before the pause state is synced, so the sync runs after their
    // pause levels have ended.
    cleanup_battle_runtime(host, false);
    host.battle().set_sect_battle_run(Dict());
    host.sync_time_pause_state();
    host.show_main_screen();
}

void SectChallengeFlow::cleanup_battle_runtime(ChallengeFlowHost& host, bool include_result) {
    // Slots are closed before stray nodes are removed, because only closing a slot ends its pause
    // level.
    for (const char* slot : {"sect_battle_team_dialog", "sect_battle_card_dialog",
                             "sect_battle_member_dialog", "sect_battle_dialog"})
        host.close_dialog(slot);
    if (include_result) host.close_dialog("sect_battle_result_dialog");
    host.remove_battle_dialog_nodes(include_result);
    host.clear_battle_view_state();
}

}  // namespace veltmar::challenge
