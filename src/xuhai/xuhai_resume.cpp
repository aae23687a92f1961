/*
 * Offers the player an expedition left open in the saved state and carries out either answer. The
 * prompt pauses the game through the dialog stack: resuming hands that pause on to the expedition
 * dialog, while abandoning ends it once the settlement reports back. To resume, the saved record
 * is rebuilt into a run, poured into the run of a newly opened dialog and brought up to date, then
 * the map is drawn and whatever was waiting there is reopened. Abandoning sends the same rebuilt
 * run to the failure settlement with no dialog at all.
 */
#include "xuhai/xuhai_resume.h"

#include <memory>

#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "xuhai/xuhai_flow.h"
#include "xuhai/xuhai_resume_rules.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_flow.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"

namespace veltmar::xuhai {

namespace {

constexpr const char* UI_ART = "美术素材/UI控件/";

Dict& state_of(shell::GameHost& game) {
    return game.host().roster.state;
}

}  // namespace

bool has_resumable_run(shell::GameHost& game) {
    return has_saved_run(state_of(game));
}

void show_resume_prompt(shell::GameHost& game) {
    if (!has_resumable_run(game)) return;
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    // A prompt still on the root layer is found by its name; a second one would begin another
    // pause over it.
    if (!root || root->get_node(RESUME_POPUP)) return;
    stack.begin_dialog_pause(true);
    auto made = std::make_unique<ui::SecondaryPopup>();
    made->set_name(RESUME_POPUP);
    // The layer depends on the current pause, so the pause has to begin before this is asked.
    made->set_z_index(stack.dialog_layer_for_current_pause());
    ui::SecondaryPopup* p = root->add_child(std::move(made));
    const std::string body = "秘境远征尚未结束，是否继续探索？";
    p->configure("远征未竟", 170);
    p->center_on({750, 1334});
    p->install_backdrop({750, 1334}, {});
    if (Label* hint = p->dismiss_hint()) hint->hide();
    if (Label* l = p->add_body_label("BodyLabel", body, {12, 0, 468, 70}, HAlign::Center))
        l->vertical_alignment = VAlign::Center;
    TextureButton* resume = p->add_texture_button(
        "ResumeButton", "重回秘境", std::string(UI_ART) + "长通用按钮1.png", {14, 90, 222, 70});
    TextureButton* abandon = p->add_texture_button(
        "AbandonButton", "放弃远征", std::string(UI_ART) + "长通用按钮2.png", {256, 90, 222, 70});
    // The handlers hold the popup weakly because it may be gone by the time they run. The game is
    // held by plain pointer and must outlive the popup and a pending save.
    auto weak = p->weak_ref<ui::SecondaryPopup>();
    shell::GameHost* g = &game;
    auto disable = [weak] {
        if (ui::SecondaryPopup* pp = weak.get())
            for (const char* n : {"ResumeButton", "AbandonButton"})
                if (auto* b = dynamic_cast<BaseButton*>(pp->find_child(n, true)))
                    b->set_disabled(true);
    };
    auto close = [weak] {
        if (ui::SecondaryPopup* pp = weak.get()) {
            // The popup lingers until the queued free happens; renaming it releases RESUME_POPUP
            // at once, so it can't block a new prompt.
            pp->set_name(std::string(RESUME_POPUP) + "_closing");
            pp->queue_free();
        }
    };
    if (resume)
        resume->pressed.connect([g, weak, disable, close] {
            ui::SecondaryPopup* pp = weak.get();
            // Both buttons share this mark, so the first press wins and a later press of either is
            // ignored.
            if (!pp || pp->get_meta("handled").as_bool()) return;
            pp->set_meta("handled", true);
            disable();
            close();
            // The prompt's pause passes to the expedition dialog, which ends it on leaving.
            if (!resume_saved_run(*g)) {
                g->dialogs().end_dialog_pause();
                ui::open_notice_dialog(g->dialogs(), "远征记录已失效，已为你清理该断点。");
            }
        });
    if (abandon)
        abandon->pressed.connect([g, weak, disable, close] {
            ui::SecondaryPopup* pp = weak.get();
            if (!pp || pp->get_meta("handled").as_bool()) return;
            pp->set_meta("handled", true);
            disable();
            // Until the settlement reports back the popup stays up with dead buttons and the pause
            // holds.
            abandon_saved_run(*g, [g, close](bool ok) {
                close();
                g->dialogs().end_dialog_pause();
                g->refresh_resource_hud();
                if (!ok)
                    ui::open_notice_dialog(g->dialogs(),
                                           "放弃远征的记录保存失败，原远征仍可继续，请重试。");
            });
        });
}

Control* resume_saved_run(shell::GameHost& game, bool follow_up) {
    Dict& state = state_of(game);
    Dict record = state.get_dict(xuhai_gear::SAVED_RUN_KEY);
    if (!record.get_bool("active")) return nullptr;
    Dict restored = run_from_saved(state, record);
    auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>();
    // A record that rebuilds to nothing clears the saved run, and so does a missing gear service.
    if (restored.empty() || !gear) {
        GameRunHost host(game, nullptr);
        clear_saved_run(host);
        return nullptr;
    }
    // The rebuild comes first, so a rejected record leaves the open dialogs as they were.
    close_and_end_pause(game);
    Control* dialog = gear->open_expedition_dialog(game);
    Dict* run = dialog ? run_of(game, dialog) : nullptr;
    if (!run) return nullptr;
    // The dialog's own run is emptied and refilled in place, so no key of its fresh state lingers
    // among the saved ones.
    run->clear();
    for (const auto& e : restored) run->set(e.first, e.second);
    GameVoyageHost voyage(game, dialog);
    for (const Value& v : run->get_array("enemy_groups"))
        if (v.is_dict()) voyage.calibrate_enemy(v.as_dict());
    // Gear saved by an older build: migrated on the run, its record and the loadout; the
    // map's draw below saves it.
    Dict equipment = run->get_dict("equipment").duplicate(true);
    // The migration works on a copy. Only when it reports a change are the shield recomputed and
    // the run, the record and both loadout keys rewritten, each stored copy a separate duplicate.
    if (xuhai_gear::normalize_legacy_screen_in_equipment(equipment)) {
        run->set("equipment", equipment);
        GameRunHost run_host(game, dialog);
        xuhai_gear::refresh_equipped_ship_shield(run_host.gear(), *run);
        record.set("equipment", equipment.duplicate(true));
        // Read back after the refresh, so the record gets the shield values of the migrated gear.
        for (const char* k :
             {"shield_max_value", "shield_current_value", "shield_percent", "ship_shield_damage"})
            record.set(k, run->get(k).duplicate(true));
        state.set("xuhai_active_equipment", equipment.duplicate(true));
        state.set("xuhai_equipment_loadout", equipment.duplicate(true));
        state.set(xuhai_gear::SAVED_RUN_KEY, record);
    }
    xuhai_gear::calibrate_repair_supports(*run, state);
    game.dialogs().resume_world_time_for_activity();
    draw_map(game, dialog);
    if (!follow_up) return dialog;
    if (voyage::exhausted_after_revive(*run)) {
        show_time_failure(game, dialog);
        return dialog;
    }
    // A failure is checked before the pending enemy because a lost battle may still have one,
    // whose name the failure dialog shows.
    std::string reason = run->get_string("failure_reason");
    if (reason == "time") {
        show_time_failure(game, dialog);
    } else if (!reason.empty()) {
        show_battle_failure(game, dialog,
                            run->get_dict("pending_enemy").get_string("name", "秘境强敌"));
    } else if (!run->get_dict("pending_enemy").empty()) {
        show_encounter_dialog(game, dialog, run->get_string("pending_encounter_mode", "active"));
    } else if (run->get_bool("followup_encounter_pending")) {
        resume_post_battle_encounter(game, dialog);
    }
    return dialog;
}

void abandon_saved_run(shell::GameHost& game, std::function<void(bool saved)> done) {
    Dict& state = state_of(game);
    Dict record = state.get_dict(xuhai_gear::SAVED_RUN_KEY);
    Dict run = run_from_saved(state, record);
    GameRunHost host(game, nullptr);
    // With no run there is nothing to settle or retry, so the record is dropped and the caller is
    // told true.
    if (run.empty()) {
        clear_saved_run(host);
        if (done) done(true);
        return;
    }
    // The record's safe box comes home, the gear and supports in use are lost: the failure
    // settlement of the run as it was saved.
    fail_expedition_in_background(host, run, true, [done](RunHost&, bool saved) {
        if (done) done(saved);
    });
}

}  // namespace veltmar::xuhai
