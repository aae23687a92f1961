/*
 * Carries a voyage across the screen: arrivals, encounters, escapes, battles, failure, revival,
 * searching and extraction. The voyage rules change the run record and answer with a result; the
 * functions here turn that result into popups, redraws, saves and the next step. Callbacks fetch
 * the run anew through run_of, because a dialog may close between a press and its answer. Steps
 * that wait set encounter_transition_locked, which the map's button handlers check, and a cover
 * that swallows taps. A battle leaves through start_encounter_battle and comes back through
 * resolve_battle_result; a lost run ends in finalize_failure and a successful one in show_extract.
 */
#include "xuhai/xuhai_voyage_flow.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "account/rewarded_ad_button_view.h"
#include "account/rewarded_ad_rules.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_host.h"
#include "battle/battle_module.h"
#include "battle_view/battle_avatar_card.h"
#include "core/number_formatter.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "items/xuhai_item_catalog.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/node_util.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/widget_factory.h"
#include "xuhai/xuhai_encounter_popup.h"
#include "xuhai/xuhai_encounter_text_rules.h"
#include "xuhai/xuhai_flow.h"
#include "xuhai/xuhai_resume.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai {

using xuhai_gear::LiveRun;

namespace {

// Help stands above the encounter popup it explains, and the lock above both, so its cover takes
// the taps meant for either.
constexpr int ENCOUNTER_LAYER = 600;
constexpr int HELP_LAYER = 970;
constexpr int LOCK_LAYER = 1100;
constexpr double RESULT_WAIT = 1.85;

Control* voyage_child(Node* parent, const std::string& path) {
    return parent ? dynamic_cast<Control*>(parent->get_node(path)) : nullptr;
}

// A dialog that is still in memory but closing, or that another expedition dialog has replaced,
// does not count as live; late callbacks test this before touching the screen.
bool dialog_live(shell::GameHost& game, Control* dialog) {
    return dialog && !dialog->is_queued_for_deletion() && expedition_dialog(game) == dialog;
}

battle::BattleHost* battle_host(shell::GameHost& game) {
    auto* b = game.host().features.service<battle::BattleService>();
    return b ? &b->battle_host() : nullptr;
}

void remove_child_named(Control* dialog, const char* name) {
    if (Node* n = dialog->get_node(name)) {
        // queue_free leaves the node in the tree for now. Renaming it lets a new popup take the
        // name in the same frame and stops name lookups from returning the closing one.
        n->set_name(std::string(name) + "_closing");
        n->queue_free();
    }
}

// Runs `fn` with the dialog after `seconds`, if the dialog still lives.
void after(shell::GameHost& game, Control* dialog, double seconds,
           std::function<void(Control*)> fn) {
    // The delay outlasts this call, so the dialog is held weakly and tested again when the time is
    // up; a dialog closed meanwhile drops `fn` silently. Without a tween `fn` runs at once, so the
    // flow goes on rather than stall.
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    if (TweenRef t = create_tween(dialog)) {
        t->tween_interval(seconds);
        t->tween_callback([g, weak, fn] {
            if (Control* d = weak.get(); d && dialog_live(*g, d)) fn(d);
        });
    } else {
        fn(dialog);
    }
}

void next_frame(shell::GameHost& game, Control* dialog, std::function<void(Control*)> fn) {
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    // Gives the current redraw or button press time to end before `fn` runs. As with `after`, a
    // dialog gone by then means `fn` is skipped.
    game.call_deferred([g, weak, fn] {
        if (Control* d = weak.get(); d && dialog_live(*g, d)) fn(d);
    });
}

void save_now(shell::GameHost& game, Control* dialog, Dict& run) {
    GameRunHost host(game, dialog);
    save_active_run(host, run, true, false);
}

std::string player_name(shell::GameHost& game) {
    return game.host().roster.state.get_string("sect_name", encounter::DEFAULT_PLAYER);
}

// The boss's card the encounter shows, read as the battle's card of that boss reads it.
XuhaiEncounterPopup::BossCardMaker encounter_boss_card(shell::GameHost& game) {
    return [&game](const Dict& boss, Vector2 size) {
        // The card's extra fields go on a deep copy, so they do not end up in the run's pending
        // enemy. The defaults fill in for a boss that has no realm stored.
        Dict f = boss.duplicate(true);
        f.set("xuhai_boss", true);
        f.set("name", battle::xuhai_enemy_display_name(boss));
        f.set("jianghu_level", boss.get_string("realm_label", "炼气九重"));
        f.set("jianghu_level_index", boss.get_int("realm_index", 0));
        f.set("jianghu_sublevel_index", boss.get_int("sublevel_index", 2));
        std::unique_ptr<Control> card =
            battle_view::make_xuhai_boss_template_preview(game, f, size);
        // The realm fitted into the badge of a card this small does not read; the popup's own
        // realm line says it, so the card leaves out the badge and its words.
        if (Control* tpl = battle_view::battle_role_template_card(card.get()))
            for (const char* part : {"CharacterPreview/RealmTag", "CharacterPreview/LevelBadge"})
                if (auto* c = tpl->get_node_as<Control>(part)) c->hide();
        return card;
    };
}

std::string node_display_name(const Dict& route, const std::string& id) {
    Dict n = route_node(route, id);
    return n.empty() ? route.get_string("name", "秘境") : node_name(n);
}

// ---- the encounter's choices

// The choice's time is spent and saved, with what `choose` makes of the run; `then` goes on
// with the dialog once it holds.
void accept_choice(shell::GameHost& game, Control* dialog, XuhaiEncounterPopup* popup,
                   bool with_tool, std::function<void(Control*)> then,
                   const voyage::ChoiceMade& choose = {}) {
    Dict* run = run_of(game, dialog);
    // Besides a missing run or popup, this turns away a second press: the popup is closing, its
    // choice is already taken, or a transition is running.
    if (!run || !popup || popup->is_queued_for_deletion() || popup->choice_handled ||
        run->get_bool("encounter_transition_locked"))
        return;
    GameVoyageHost host(game, dialog);
    shell::GameHost* g = &game;
    auto weak = dialog->weak_ref<Control>();
    auto weak_popup = popup->weak_ref<XuhaiEncounterPopup>();
    // The answer can come after the dialog or popup has closed, so both are held weakly.
    // choice_handled is set here once the choice is accepted, which leaves the popup usable after
    // a refusal; running out of time is looked at first and leads to the failure page instead of
    // `then`.
    voyage::confirm_encounter_choice(
        host, *run, with_tool,
        [g, weak, weak_popup, then](const voyage::ChoiceResult& r) {
            Control* d = weak.get();
            if (!d || !dialog_live(*g, d)) return;
            if (r.time_failure) {
                show_time_failure(*g, d);
                return;
            }
            if (!r.accepted) {
                if (!r.tip.empty()) show_map_tip(*g, d, r.tip, false);
                return;
            }
            if (XuhaiEncounterPopup* p = weak_popup.get()) p->choice_handled = true;
            then(d);
        },
        choose);
}

void start_encounter_battle(shell::GameHost& game, Control* dialog, double factor,
                            const std::string& effect) {
    Dict* run = run_of(game, dialog);
    battle::BattleHost* bh = battle_host(game);
    if (!run || !bh) return;
    remove_child_named(dialog, ENCOUNTER_POPUP);
    LiveRun live(*run);
    Array members;
    // A member without an `alive` flag counts as alive; empty formation places and non-dictionary
    // entries are passed over.
    for (const Value& v : bh->formation_configured_members(live.formation_id()))
        if (v.is_dict() && !v.as_dict().empty() && v.as_dict().get_bool("alive", true))
            members.push_back(v);
    if (members.empty()) {
        // Nobody can fight, so the lock a caller may have set is lifted here; otherwise the map
        // would stay covered with no battle to end it.
        set_encounter_transition_lock(dialog, *run, false);
        show_map_tip(game, dialog, "当前阵法无可出战门人", false);
        return;
    }
    dialog->hide();
    GameVoyageHost host(game, dialog);
    // Support is joined first, then the player's modifier is written on the result. The clamp
    // holds the factor between 0.25 and 3.0, so 0.1 becomes 0.25.
    Dict enemy =
        rivals::activate_enemy_support_for_battle(host, *run, run->get_dict("pending_enemy"));
    enemy.set("player_combat_modifier", std::clamp(factor, 0.25, 3.0));
    enemy.set("player_combat_effect_name", effect);
    // The run keeps its own deep copy, apart from the one handed to the battle, and the save below
    // comes before the battle takes over.
    run->set("pending_enemy", enemy.duplicate(true));
    int64_t max = xuhai_gear::shield_max_value(*run);
    Dict ship{{"maximum", max}, {"current", xuhai_gear::shield_current_value(*run)}};
    save_now(game, dialog, *run);
    battle::start_xuhai_enemy_battle(
        *bh, members, live.formation_id(), enemy, run->get_dict("equipment"),
        run->get_float("shield_percent", 1.0), run->get_string("pending_encounter_node"), ship);
}

void show_escape(shell::GameHost& game, Control* dialog, const voyage::EscapeResult& r);

// Without the talisman the escape is resolved and shown at once. With it, the outcome is computed
// inside the charge's save step and shown by `spent` when the save answers, so a failed save
// reveals nothing of the escape.
void attempt_escape(shell::GameHost& game, Control* dialog, double chance, bool use_tool) {
    Dict* run = run_of(game, dialog);
    if (!run || run->get_bool("encounter_transition_locked")) return;
    if (!use_tool) {
        GameVoyageHost host(game, dialog);
        show_escape(game, dialog, voyage::resolve_escape(host, *run, chance, false, Dict()));
        return;
    }
    // The talisman's use and the escape it gives are saved together; they show once it holds.
    std::string slot = voyage::support_slot_for_kind(*run, "escape");
    shell::GameHost* g = &game;
    auto weak = dialog->weak_ref<Control>();
    // Filled by the step that changes the run and read by `spent`, which may run after this
    // function has returned; shared ownership keeps it alive between the two.
    auto result = std::make_shared<voyage::EscapeResult>();
    auto spent = [g, weak, slot, result](bool ok) {
        Control* d = weak.get();
        Dict* r = d && dialog_live(*g, d) ? run_of(*g, d) : nullptr;
        if (!r) return;
        if (!ok) {
            // The choice was confirmed with its time held back, so that time is given back and the
            // popup accepts a choice again.
            voyage::restore_deferred_encounter_time(*r);
            if (auto* popup = dynamic_cast<XuhaiEncounterPopup*>(d->get_node(ENCOUNTER_POPUP)))
                popup->choice_handled = false;
            show_map_tip(
                *g, d,
                slot.empty() ? "未携带可用遁空符" : "遁空符使用失败，请检查剩余次数或存档后重试",
                false);
            return;
        }
        show_escape(*g, d, *result);
    };
    // A missing talisman takes the same road as a failed save, so the held time is undone here
    // too.
    if (slot.empty()) {
        spent(false);
        return;
    }
    Dict talisman = run->get_dict(slot + "_item").duplicate(true);
    if (talisman.empty()) talisman = Dict{{"name", "遁空符"}};
    GameVoyageHost host(game, dialog);
    voyage::consume_escape_charge(
        host, *run, slot,
        [&host, chance, talisman, result](Dict& r) {
            // This step reaches the local host by reference, so it has to run before
            // attempt_escape returns. Erasing the held time makes its spending final, in the same
            // save as the charge.
            r.erase("deferred_encounter_time");
            *result = voyage::resolve_escape(host, r, chance, true, talisman);
        },
        spent);
}

void show_escape(shell::GameHost& game, Control* dialog, const voyage::EscapeResult& r) {
    Dict* run = run_of(game, dialog);
    if (!run) return;
    // The lock covers the wait in which the tip is read. On a failed escape it stays on into the
    // battle and is lifted by resolve_battle_result; on success the callback below lifts it before
    // looking for an encounter.
    set_encounter_transition_lock(dialog, *run, true);
    remove_child_named(dialog, ENCOUNTER_POPUP);
    if (r.success) draw_map(game, dialog);
    show_map_tip(game, dialog, r.tip, r.success);
    std::string landed = r.landed;
    bool success = r.success;
    after(game, dialog, RESULT_WAIT, [&game, success, landed](Control* d) {
        Dict* run = run_of(game, d);
        if (!run) return;
        if (!success) {
            start_encounter_battle(game, d, voyage::FAILED_ESCAPE_ATTACK, "仓促应战");
            return;
        }
        set_encounter_transition_lock(d, *run, false);
        if (!landed.empty()) {
            GameVoyageHost host(game, d);
            if (voyage::maybe_trigger_encounter(host, *run, landed, "active"))
                show_encounter_dialog(game, d, "active");
        }
    });
}

void show_encounter_help(Control* dialog) {
    // Any help popup still open is retired first, so pressing the help button again replaces it
    // rather than stacking a second.
    remove_child_named(dialog, ENCOUNTER_HELP_POPUP);
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name(ENCOUNTER_HELP_POPUP);
    popup->set_z_index(HELP_LAYER);
    ui::SecondaryPopup* p = dialog->add_child(std::move(popup));
    p->configure("遇敌", 400);
    if (Control* content = p->content_root()) {
        auto text = std::make_unique<RichTextLabel>();
        text->set_name("EncounterHelpText");
        text->set_rect(Rect2(Vector2(), content->get_size()));
        text->mouse_filter = MouseFilter::Ignore;
        text->add_theme_font_size_override("normal_font_size", 25);
        text->add_theme_color_override("default_color", Color::from_html("#2b1d10"));
        text->set_text(encounter::help_bbcode());
        content->add_child(std::move(text));
    }
    if (Label* hint = p->dismiss_hint()) hint->set_text("点击空白处关闭");
    p->center_on();
    auto weak = p->weak_ref<Control>();
    p->install_backdrop({750, 1334}, [weak] {
        if (Control* c = weak.get()) c->queue_free();
    });
}

// ---- the failure flow

void complete_failure_return_here(shell::GameHost& game, Control* dialog) {
    // Emptied first: a record without a route is ignored by save_active_run, so nothing that runs
    // during the closing can write the ended run back.
    if (Dict* run = run_of(game, dialog)) run->clear();
    game.dialogs().close_dialog_node(dialog);
    game.return_to_main_screen();
}

void finalize_failure(shell::GameHost& game, Control* dialog, bool show_result) {
    Dict* run = run_of(game, dialog);
    // The mark blocks a second settlement while this one is under way. It is taken off again on a
    // failed save, or the retry button would be turned away here.
    if (!run || run->get_bool("failure_finalizing")) return;
    run->set("failure_finalizing", true);
    GameRunHost host(game, dialog);
    Dict result = settle_expedition(host, *run, false);
    if (!result.get_bool("ok")) {
        // The settlement's save failed: nothing changed. Try again, or leave with the run
        // saved at its failure so the next start comes back to it.
        run->set("failure_finalizing", false);
        auto weak = dialog->weak_ref<Control>();
        shell::GameHost* g = &game;
        game.settlement_launcher().open_settlement_dialog(
            Dict{{"kind", "extraction_failure"},
                 {"description",
                  "失败结算保存未成功，保命本匣与原断点尚未改动。\n可重试，或先返回宗门，远征记录仍"
                  "会保留。"},
                 {"requires_action", true},
                 {"left_text", "返回宗门"},
                 {"right_text", "重试"},
                 {"show_video_icon", false}},
            {},
            [g, weak] {
                // Leave with the run saved at its failure reason: the next start resumes it.
                if (Control* d = weak.get()) {
                    if (Dict* r = run_of(*g, d)) r->clear();
                    g->dialogs().close_dialog_node(d);
                }
                g->show_main_screen();
            },
            [g, weak, show_result] {
                // The notice is closed before the retry, which may open a page of its own.
                g->settlement_launcher().close_settlement_dialog();
                if (Control* d = weak.get()) finalize_failure(*g, d, show_result);
            });
        return;
    }
    game.refresh_resource_hud();
    // show_result is false when the player has just given up on the failure page; the flow then
    // goes straight home without a second page.
    if (show_result) {
        auto weak = dialog->weak_ref<Control>();
        shell::GameHost* g = &game;
        std::string realm = run->get_dict("route").get_string("name", "当前秘境");
        ui::SettlementDialog* shown = game.settlement_launcher().open_settlement_dialog(
            Dict{{"kind", "extraction_failure"},
                 {"description", voyage::final_failure_description(*run)},
                 {"highlights", Array{Value(realm)}},
                 {"requires_action", false},
                 {"show_video_icon", false}},
            [g, weak] {
                if (Control* d = weak.get()) complete_failure_return_here(*g, d);
            });
        // If the page could not be opened, its closing callback will not come, so control falls
        // through to the return home below.
        if (shown) {
            // The last page stands over the route map the run ended on (a battle hid it).
            dialog->show();
            return;
        }
    }
    complete_failure_return_here(game, dialog);
}

void revive(shell::GameHost& game, Control* dialog, const std::string& popup_name,
            const std::string& reason) {
    Dict* run = run_of(game, dialog);
    if (!run || !voyage::revive_run(*run, reason)) return;
    remove_child_named(dialog, popup_name.c_str());
    // A battle hides the dialog, so it is shown again at full opacity before the map is drawn.
    dialog->show();
    dialog->modulate.a = 1.0f;
    if (auto* ads = game.host().features.service<account::RewardedAdService>())
        ads->confirm_current_reward("xuhai_revive");
    game.settlement_launcher().show_ad_reward_notice("xuhai_revive");
    draw_map(game, dialog);
    save_now(game, dialog, *run);
    // An arrival that used up the time stopped before its encounter check. After the revival that
    // check is made up for on the current node, one frame later and under the lock so no button
    // gets in between.
    if (reason == "time") {
        set_encounter_transition_lock(dialog, *run, true);
        next_frame(game, dialog, [&game](Control* d) {
            Dict* r = run_of(game, d);
            if (!r) return;
            set_encounter_transition_lock(d, *r, false);
            GameVoyageHost host(game, d);
            if (voyage::maybe_trigger_encounter(host, *r, r->get_string("current"), "passive"))
                show_encounter_dialog(game, d, "passive");
        });
    }
}

// The day's revives and ads under the failure page's two buttons; 复活 follows the ad
// service's day (disabled at its cap, 免广告复活 on a free day) and the pending revive.
void bind_revive_ad_status(shell::GameHost& game, ui::SettlementDialog* page) {
    auto* ads = game.host().features.service<account::RewardedAdService>();
    auto* row = page ? page->get_node_as<Control>("ActionRow") : nullptr;
    auto* revive = page ? page->get_node_as<BaseButton>("ActionRow/RightActionButton") : nullptr;
    if (!ads || !row || !revive) return;
    auto hint = std::make_unique<Label>();
    hint->set_name(account::AD_HINT_NAME);
    // Sits 4 below the button across the whole row: a button at y 10 and 60 high puts the hint at
    // y 74.
    hint->set_rect(
        {{0, revive->get_position().y + revive->get_size().y + 4}, {row->get_size().x, 32}});
    hint->horizontal_alignment = HAlign::Center;
    hint->vertical_alignment = VAlign::Center;
    hint->mouse_filter = MouseFilter::Ignore;
    hint->add_theme_font_size_override("font_size", 21);
    Label* shown = row->add_child(std::move(hint));
    account::bind_ad_status(page, revive, shown, {"xuhai_revive", "复活", "免广告复活", 25},
                            account::ad_status_source(*ads));
}

// The reason is recorded and saved before the player is asked. The guards keep a settled run, one
// being finalized or one whose page is already open from starting the flow again.
void show_failure_popup(shell::GameHost& game, Control* dialog, const std::string& popup_name,
                        const std::string& body, const std::string& reason) {
    Dict* run = run_of(game, dialog);
    if (!run || LiveRun(*run).settled() || run->get_bool("failure_finalizing") ||
        run->get_bool("failure_popup_open"))
        return;
    run->set("failure_reason", reason);
    save_now(game, dialog, *run);
    // One revival per run: after it, the next failure is settled at once and shown with its result
    // page.
    if (run->get_bool("revive_used")) {
        game.settlement_launcher().cleanup_battle_runtime_after_settlement();
        finalize_failure(game, dialog, true);
        return;
    }
    run->set("failure_popup_open", true);
    std::string sect = game.host().roster.state.get_string("sect_name", "本宗");
    std::string description =
        voyage::failure_description(game.host().roster.state, *run, reason, body);
    Array highlights{Value(sect)};
    if (reason != "time") {
        // Cuts the enemy's name out of the text between 被 and 击败, for highlighting: 被玄蛇击败 gives
        // 玄蛇. This relies on a battle description containing 被; without 击败 the rest of the text
        // would be taken. `size()` steps past all bytes of the character, not one position.
        std::string enemy = description.substr(description.find("被") + std::string("被").size());
        highlights.push_back(enemy.substr(0, enemy.find("击败")));
    }
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    std::string name = popup_name;
    ui::SettlementDialog* shown = game.settlement_launcher().open_settlement_dialog(
        Dict{{"kind", "extraction_failure"},
             {"description", description},
             {"highlights", highlights},
             {"requires_action", true},
             {"left_text", "放弃远征"},
             {"right_text", "复活"},
             {"keep_right_action_open", true},
             {"show_video_icon", true}},
        {},
        [g, weak] {
            // Giving up: the page and the battle's leftovers go first, then the open mark is
            // cleared and the run is settled without a result page.
            g->settlement_launcher().close_settlement_dialog();
            g->settlement_launcher().cleanup_battle_runtime_after_settlement();
            if (Control* d = weak.get()) {
                if (Dict* r = run_of(*g, d)) r->set("failure_popup_open", false);
                finalize_failure(*g, d, false);
            }
        },
        [g, weak, name, reason] {
            ui::SettlementDialog* sd = g->settlement_launcher().settlement_dialog();
            // A press while an ad is already asked for is ignored. Both buttons are disabled until
            // the answer, so the run cannot be given up while a revival is pending.
            if (!sd || sd->get_meta("revive_pending").as_bool()) return;
            sd->set_meta("revive_pending", true);
            auto buttons = [sd](bool on) {
                for (const char* p : {"ActionRow/LeftActionButton", "ActionRow/RightActionButton"})
                    if (auto* b = sd->get_node_as<BaseButton>(p)) b->set_disabled(!on);
            };
            buttons(false);
            auto weak_sd = sd->weak_ref<ui::SettlementDialog>();
            auto done = [g, weak, weak_sd, name, reason, buttons](bool ok) {
                ui::SettlementDialog* now = weak_sd.get();
                // An answer counts for the page that asked, while it is still the open one and
                // still waiting. A late or repeated answer finds the mark cleared or another page
                // and does nothing, so one ad gives at most one revival.
                if (!now || g->settlement_launcher().settlement_dialog() != now ||
                    !now->get_meta("revive_pending").as_bool())
                    return;
                now->set_meta("revive_pending", false);
                if (!ok) {
                    // The page stays open after a failed ad, so both buttons work again and the
                    // player may retry or give up.
                    for (const char* p :
                         {"ActionRow/LeftActionButton", "ActionRow/RightActionButton"})
                        if (auto* b = now->get_node_as<BaseButton>(p)) b->set_disabled(false);
                    auto* ads = g->host().features.service<account::RewardedAdService>();
                    g->show_small_tip(ads ? ads->failure_message() : "广告暂不可用", "#c4723d");
                    return;
                }
                g->settlement_launcher().cleanup_battle_runtime_after_settlement();
                g->settlement_launcher().close_settlement_dialog();
                if (Control* d = weak.get()) revive(*g, d, name, reason);
            };
            auto* ads = g->host().features.service<account::RewardedAdService>();
            if (!ads) {
                // Goes through the same failure path, which also takes off the pending mark and
                // enables the buttons.
                done(false);
                return;
            }
            ads->request("xuhai_revive", done);
        });
    if (shown) {
        bind_revive_ad_status(game, shown);
        dialog->show();
    }
}

}  // namespace

// ---------------------------------------------------------------- the voyage host

Dict& GameVoyageHost::state() {
    return game_.host().roster.state;
}
SeededRandom& GameVoyageHost::rng() {
    return game_.host().rng;
}
int64_t GameVoyageHost::task_metric(const std::string& metric) {
    return state().get_dict("task_metrics").get_int(metric);
}
int64_t GameVoyageHost::exploration_count(const std::string& route_id) {
    return xuhai::exploration_count(state(), route_id);
}
void GameVoyageHost::write_active_run(Dict& run) {
    GameRunHost host(game_, dialog_);
    // No file write here: the run is put into the state, and the rules save through save_game or
    // save_game_in_background.
    save_active_run(host, run, false);
}
bool GameVoyageHost::save_game() {
    GameRunHost host(game_, dialog_);
    return host.save_game();
}
void GameVoyageHost::save_game_in_background(std::function<void()> put_back, SaveAnswer answered) {
    // The answer comes in a later frame: its host is made then, over the dialog if it lives.
    shell::GameHost* game = &game_;
    // This host may be a local of the caller and gone by then, so the callback takes the game
    // pointer and a weak dialog instead of `this`. A host without a dialog, or whose dialog has
    // closed, answers with a null dialog.
    WeakRef<Control> dialog = dialog_ ? dialog_->weak_ref<Control>() : WeakRef<Control>();
    shell::save_in_background(game_.host(), std::move(put_back),
                              [game, dialog, answered = std::move(answered)](bool saved) {
                                  GameVoyageHost fresh(*game, dialog.get());
                                  if (answered) answered(fresh, saved);
                              });
}

// ---------------------------------------------------------------- arrival and encounters

void set_encounter_transition_lock(Control* dialog, Dict& run, bool locked) {
    // The mark on the run and the cover on the dialog are changed together: handlers read the
    // mark, the cover stops the taps. After a redraw that removed the cover, calling this with
    // true again restores it.
    run.set("encounter_transition_locked", locked);
    Node* old = dialog->get_node(TRANSITION_LOCK);
    if (!locked) {
        if (auto* c = dynamic_cast<Control*>(old)) {
            // The cover stays in the tree until the queue frees it, so it stops catching taps at
            // once.
            c->mouse_filter = MouseFilter::Ignore;
            remove_child_named(dialog, TRANSITION_LOCK);
        }
        return;
    }
    if (old) return;
    auto cover = std::make_unique<Control>();
    cover->set_name(TRANSITION_LOCK);
    cover->set_rect(Rect2(0, 0, 750, 1334));
    cover->mouse_filter = MouseFilter::Stop;
    cover->set_z_index(LOCK_LAYER);
    dialog->add_child(std::move(cover));
}

bool reject_exhausted_time_action(shell::GameHost& game, Control* dialog) {
    Dict* run = run_of(game, dialog);
    if (!run || !voyage::time_exhausted(*run)) return false;
    show_time_failure(game, dialog);
    return true;
}

void voyage_arrival(shell::GameHost& game, Control* dialog, const std::string& node_id) {
    Dict* run = run_of(game, dialog);
    if (!run) return;
    GameVoyageHost host(game, dialog);
    voyage::Arrival a = voyage::complete_node_arrival(host, *run, node_id);
    if (a.time_failure) {
        show_time_failure(game, dialog);
        return;
    }
    draw_map(game, dialog, true);
    if (Control* actions = voyage_child(dialog, "MapScreen/FixedHUD/SearchActions")) {
        // The row's resting place is read first, since it is the target the tween slides back to
        // from 28 below.
        Vector2 rest = actions->get_position();
        actions->set_position({rest.x, rest.y + 28});
        actions->modulate.a = 0;
        if (TweenRef t = create_tween(actions)) {
            t->tween_property(actions, "position", rest, 0.28)
                .set_trans(Transition::Cubic)
                .set_ease(Ease::Out);
            t->parallel().tween_property(actions, "modulate", Color(1, 1, 1, 1), 0.24);
        }
    }
    std::string mode = voyage::arrival_encounter(host, *run, a);
    if (!mode.empty()) show_encounter_dialog(game, dialog, mode);
}

void show_encounter_dialog(shell::GameHost& game, Control* dialog, const std::string& mode) {
    Dict* run = run_of(game, dialog);
    if (!run) return;
    // Lifts a lock left from the step that led here; the popup must take taps, and accept_choice
    // turns down choices while the mark is set.
    set_encounter_transition_lock(dialog, *run, false);
    remove_child_named(dialog, ENCOUNTER_POPUP);
    GameVoyageHost host(game, dialog);
    // When the rules open nothing, the run is still saved, so whatever they changed on the way is
    // kept.
    if (!voyage::open_encounter(host, *run, mode)) {
        save_now(game, dialog, *run);
        return;
    }
    save_now(game, dialog, *run);
    std::unique_ptr<XuhaiEncounterPopup> made = make_encounter_popup();
    if (!made) return;
    made->set_z_index(ENCOUNTER_LAYER);
    XuhaiEncounterPopup* popup = dialog->add_child(std::move(made));
    bool tool = !voyage::support_slot_for_kind(*run, "escape").empty();
    // The mode comes from the run, where the choices below also read it, not from the argument.
    std::string m = run->get_string("pending_encounter_mode", "active");
    popup->configure(run->get_dict("pending_enemy"), m, player_name(game), tool,
                     encounter_boss_card(game));
    if (run->get_int("pending_encounter_time_cost") > 0)
        if (auto* root = popup->get_node_as<Control>("PopupRoot")) {
            auto note = ui::make_label("选择行动消耗1航时", 26, HAlign::Center);
            note->set_name("TimeCostLabel");
            note->set_rect(Rect2(0, 832, root->get_size().x, 36));
            note->mouse_filter = MouseFilter::Ignore;
            note->add_theme_color_override("font_color", Color::from_html("#b3382a"));
            root->add_child(std::move(note));
        }
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    auto weak_popup = popup->weak_ref<XuhaiEncounterPopup>();
    // The choice is accepted first; after that the lock goes on for the way into battle. Being
    // stopped by the crew and attacking first differ in the combat factor and its label.
    popup->attack_requested.connect([g, weak, weak_popup] {
        Control* d = weak.get();
        if (!d) return;
        accept_choice(*g, d, weak_popup.get(), false, [g](Control* d) {
            Dict* r = run_of(*g, d);
            if (!r) return;
            bool passive = r->get_string("pending_encounter_mode") == "passive";
            set_encounter_transition_lock(d, *r, true);
            start_encounter_battle(*g, d, passive ? voyage::PASSIVE_ATTACK : voyage::ACTIVE_ATTACK,
                                   passive ? "后手应战" : "先机破阵");
        });
    });
    popup->bypass_requested.connect([g, weak, weak_popup] {
        Control* d = weak.get();
        if (!d) return;
        // The way round (or the flight from a crew that stopped the ship) is taken on the run
        // before the choice's save, so a save that holds its time holds it too.
        auto escape = std::make_shared<std::optional<voyage::EscapeResult>>();
        auto tip = std::make_shared<std::string>();
        accept_choice(
            *g, d, weak_popup.get(), false,
            [g, escape, tip](Control* d) {
                if (!run_of(*g, d)) return;
                // The two slots tell the cases apart: `escape` holds a value after a passive
                // encounter, and otherwise `tip` holds the line for sailing round.
                if (escape->has_value()) {
                    show_escape(*g, d, **escape);
                    return;
                }
                remove_child_named(d, ENCOUNTER_POPUP);
                draw_map(*g, d);
                show_map_tip(*g, d, *tip, true);
            },
            [escape, tip](VoyageHost& host, Dict& r) {
                if (r.get_string("pending_encounter_mode") == "passive")
                    *escape = voyage::resolve_escape(host, r, voyage::PASSIVE_ESCAPE_CHANCE, false,
                                                     Dict());
                else
                    *tip = voyage::bypass_encounter(r);
            });
    });
    popup->escape_tool_requested.connect([g, weak, weak_popup] {
        Control* d = weak.get();
        Dict* r = d ? run_of(*g, d) : nullptr;
        // The slot is looked up again, since the popup learned of the talisman when it was opened.
        if (!r || voyage::support_slot_for_kind(*r, "escape").empty()) return;
        // True holds the time back until the charge is saved; the talisman's escape is then tried
        // at a chance of 1.0.
        accept_choice(*g, d, weak_popup.get(), true,
                      [g](Control* d) { attempt_escape(*g, d, 1.0, true); });
    });
    popup->help_requested.connect([weak] {
        if (Control* d = weak.get()) show_encounter_help(d);
    });
}

void resume_post_battle_encounter(shell::GameHost& game, Control* dialog) {
    Dict* run = dialog ? run_of(game, dialog) : nullptr;
    // Pending says a follow-up is owed, queued that its frame is already booked, so a second call
    // before that frame does not book another.
    if (!run || !run->get_bool("followup_encounter_pending") ||
        run->get_bool("followup_encounter_queued"))
        return;
    run->set("followup_encounter_queued", true);
    set_encounter_transition_lock(dialog, *run, true);
    next_frame(game, dialog, [&game](Control* d) {
        Dict* r = run_of(game, d);
        if (!r) return;
        // Both marks go before the checks, so a follow-up is tried once, whatever comes of it.
        r->set("followup_encounter_queued", false);
        r->set("followup_encounter_pending", false);
        set_encounter_transition_lock(d, *r, false);
        if (LiveRun(*r).settled() || r->get_bool("failure_popup_open")) return;
        // The cost is set ahead of the check so that an encounter opened by it asks for one unit
        // of time. If none comes, the cost goes back to 0 and the run is saved.
        r->set("pending_encounter_time_cost", 1);
        GameVoyageHost host(game, d);
        if (voyage::maybe_trigger_encounter(host, *r, r->get_string("current"), "active")) {
            show_encounter_dialog(game, d, "active");
            return;
        }
        r->set("pending_encounter_time_cost", 0);
        save_now(game, d, *r);
    });
}

// ---------------------------------------------------------------- battle results

void resolve_battle_result(shell::GameHost& game, const Dict& battle_run, bool success) {
    Control* dialog = expedition_dialog(game);
    Dict* run = dialog ? run_of(game, dialog) : nullptr;
    if (!run || LiveRun(*run).current().empty()) {
        // No voyage on screen holds this battle: its saved run is brought back first, so the
        // outcome lands on the real run (settling an empty one would erase it and its safe
        // box); without a saved run the main screen shows.
        dialog = has_saved_run(game.host().roster.state) ? resume_saved_run(game, false) : nullptr;
        run = dialog ? run_of(game, dialog) : nullptr;
        if (!run) {
            game.settlement_launcher().cleanup_battle_runtime_after_settlement();
            game.show_main_screen();
            return;
        }
    }
    set_encounter_transition_lock(dialog, *run, false);
    // Wear is applied on both outcomes, before they part: the failure page or the rewards then
    // work on a run that already carries the battle's damage.
    voyage::apply_battle_wear(game.host().roster.state, *run, battle_run);
    if (!success) {
        // Writes the open loot box back before the failure flow saves or settles the run.
        xuhai_gear::sync_active_loot_box(*run);
        std::string enemy = battle_run.get_dict("xuhai_enemy").get_string("name", "秘境强敌");
        show_battle_failure(game, dialog, enemy);
        return;
    }
    GameVoyageHost host(game, dialog);
    GameRunHost run_host(game, dialog);
    Dict rewards = voyage::apply_battle_victory(host, &run_host.gear(), *run, battle_run);
    draw_map(game, dialog);
    game.refresh_resource_hud();
    save_now(game, dialog, *run);
    Dict enemy = battle_run.get_dict("xuhai_enemy");
    std::string node = battle_run.get_string("xuhai_node_id");
    Dict route = run->get_dict("route");
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    // The victory is saved before this page opens; its closing callback removes the battle's
    // leftovers and then looks for an owed encounter.
    ui::SettlementDialog* shown = game.settlement_launcher().open_battle_settlement(
        true, game.host().roster.state.get_string("sect_name", "本宗"),
        enemy.get_string("name", "秘境强敌"), node_display_name(route, node), rewards, [g, weak] {
            g->settlement_launcher().cleanup_battle_runtime_after_settlement();
            if (Control* d = weak.get()) resume_post_battle_encounter(*g, d);
        });
    if (shown) shown->set_meta("skip_reward_flight", true);
    dialog->show();
}

// The reason "time" matters later: revive makes an encounter check for it, and no enemy name is
// cut from its text.
void show_time_failure(shell::GameHost& game, Control* dialog) {
    show_failure_popup(game, dialog, TIME_FAILURE_POPUP,
                       "探索航时已经耗尽。看广告复活可恢复全部航时和100%阵盾，并保留当前远征进度；"
                       "放弃远征后，仅保命本匣与匣内物资能够带回。",
                       "time");
}

void show_battle_failure(shell::GameHost& game, Control* dialog, const std::string& enemy_name) {
    show_failure_popup(game, dialog, BATTLE_FAILURE_POPUP, voyage::battle_failure_body(enemy_name),
                       "battle");
}

// ---------------------------------------------------------------- extraction

void show_extract(shell::GameHost& game, Control* dialog) {
    Dict* run = run_of(game, dialog);
    if (!run || LiveRun(*run).settled()) return;
    // The open box is written back and the value added up before the settlement, so the page
    // reports the haul as it was carried; cargo and safe box both count.
    xuhai_gear::sync_active_loot_box(*run);
    int64_t value =
        xuhai_gear::cargo_value(run->get_array("cargo_items"), run->get_array("safe_items"));
    Dict route = run->get_dict("route");
    std::string realm = route.get_string("name", route.get_string("title", "当前秘境"));
    GameRunHost host(game, dialog);
    Dict result = settle_expedition(host, *run, true);
    // Nothing has been settled, so the dialog and the run stay and the player can press the
    // extraction button again.
    if (!result.get_bool("ok")) {
        show_secondary_notice(game, dialog, "归航记录保存失败，物品尚未结算，请重试撤离。",
                              "存档失败");
        return;
    }
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    // Shared by the result page and the duplicate case. The saved run is cleared even if the
    // dialog is gone, as clear_saved_run takes just the host; the live record is emptied before
    // the dialog closes.
    auto go_home = [g, weak] {
        GameRunHost h(*g, weak.get());
        clear_saved_run(h);
        if (Control* d = weak.get()) {
            if (Dict* r = run_of(*g, d)) r->clear();
            g->dialogs().close_dialog_node(d);
        }
        g->show_main_screen();
    };
    if (result.get_bool("duplicate")) {
        go_home();
        return;
    }
    game.refresh_resource_hud();
    std::string shown_value = NumberFormatter::compact(value);
    ui::SettlementDialog* shown = game.settlement_launcher().open_settlement_dialog(
        Dict{{"kind", "extraction_success"},
             {"description", "你成功从" + realm + "撤离，带回了价值" + shown_value + "灵石的物品"},
             {"highlights", Array{Value(realm), Value(shown_value)}},
             {"requires_action", true},
             {"left_text", "返回宗门"}},
        {}, [g, go_home] {
            g->settlement_launcher().close_settlement_dialog();
            go_home();
        });
    if (shown) shown->set_meta("reward_return_to_main", true);
}

// ---------------------------------------------------------------- the node's buttons

namespace {

void search_container(shell::GameHost& game, Control* dialog, Dict& run, const std::string& name) {
    shell::GameHost* g = &game;
    Control* d = dialog;
    Dict* r = &run;
    Dict here = route_node(r->get_dict("route"), r->get_string("current"));
    GameVoyageHost host(*g, d);
    auto weak = d->weak_ref<Control>();
    // The answer may come after a save, so it captures copies of the node and the name and finds
    // the dialog and run again.
    voyage::try_search(
        host, *r, here, name, [g, weak, here, name](VoyageHost&, const voyage::SearchResult& s) {
            Control* d = weak.get();
            if (!d || !dialog_live(*g, d) || !run_of(*g, d)) return;
            switch (s.step) {
                case voyage::SearchStep::TimeFailure:
                case voyage::SearchStep::ExhaustedFailure:
                    show_time_failure(*g, d);
                    return;
                case voyage::SearchStep::Refused:
                    show_map_tip(*g, d, s.tip, false);
                    return;
                case voyage::SearchStep::Encounter:
                    // A search can draw a crew that stops the ship; the map is drawn first as the
                    // popup stands on it.
                    draw_map(*g, d);
                    show_encounter_dialog(*g, d, "passive");
                    return;
                // What is left is an opened container: its loot page opens if the gear service is
                // there, otherwise the map is redrawn.
                default:
                    if (!s.tip.empty()) show_map_tip(*g, d, s.tip, s.tip_success);
                    if (auto* gear = g->host().features.service<xuhai_gear::XuhaiGearService>()) {
                        gear->show_loot(d, here, s.key, name);
                        return;
                    }
                    draw_map(*g, d, true);
                    return;
            }
        });
}

}  // namespace

// Rebuilds the row from scratch at each draw. Old buttons are detached at once, so the loop ends
// and new ones can take the same names; a current node the route does not know leaves the row
// empty.
void draw_node_actions(shell::GameHost& game, Control* dialog, Dict& run) {
    Control* row = voyage_child(dialog, "MapScreen/FixedHUD/SearchActions");
    if (!row) return;
    row->show();
    // A button may be the one whose press redraws the map: freed after this frame.
    while (row->get_child_count() > 0) ui::detach_and_free_deferred(row->get_child(0));
    Dict node = route_node(run.get_dict("route"), run.get_string("current"));
    if (node.empty()) return;
    std::vector<std::string> names = voyage::node_action_names(run, node);
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    int64_t count = static_cast<int64_t>(names.size());
    for (int64_t i = 0; i < count; ++i) {
        voyage::Rect r = voyage::search_action_button_rect(i, count);
        auto b = std::make_unique<TextureButton>();
        b->set_name("SearchAction_" + std::to_string(i));
        b->set_rect(Rect2(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                          static_cast<float>(r.h)));
        b->ignore_texture_size = true;
        b->stretch_mode = StretchMode::KeepAspectCentered;
        b->focus_mode = FocusMode::None;
        const char* art = "美术素材/UI控件/秘境地图/搜索按钮.png";
        b->set_texture_paths(art, art, art, art);
        auto label =
            ui::make_label(names[static_cast<size_t>(i)], count > 2 ? 27 : 29, HAlign::Center);
        label->set_name("Label");
        label->set_rect(Rect2(0, 0, static_cast<float>(r.w), static_cast<float>(r.h)));
        label->vertical_alignment = VAlign::Center;
        label->mouse_filter = MouseFilter::Ignore;
        label->add_theme_color_override("font_color", Color::from_html("#140c05"));
        b->add_child(std::move(label));
        TextureButton* raw = row->add_child(std::move(b));
        std::string name = names[static_cast<size_t>(i)];
        raw->pressed.connect([g, weak, name] {
            // Read at the press, not at the draw: the run may have been locked or set moving
            // since.
            Control* d = weak.get();
            Dict* r = d ? run_of(*g, d) : nullptr;
            if (!r || r->get_bool("encounter_transition_locked") || LiveRun(*r).moving()) return;
            if (name == voyage::EXTRACT_ACTION) {
                show_extract(*g, d);
                return;
            }
            search_container(*g, d, *r, name);
        });
    }
}

}  // namespace veltmar::xuhai

namespace veltmar::xuhai {

// Serves a press on a slot, from the map or the item popup. The refusal is asked for first; after
// that the kind picks the rule that works on the slot. Redraw, save and tip follow a successful
// use.
void use_support_slot(shell::GameHost& game, Control* dialog, const std::string& slot) {
    Dict* run = run_of(game, dialog);
    if (!run || run->get_bool("encounter_transition_locked") || LiveRun(*run).moving()) return;
    std::string kind = xuhai_gear::support_kind_of(run->get_dict(slot + "_item"));
    std::string refusal = voyage::slot_press_refusal(*run, slot);
    if (!refusal.empty()) {
        show_map_tip(game, dialog, refusal, false);
        return;
    }
    // An unlocking tool acts by searching: the sealed vault of this node goes through the same
    // path as its container buttons, which shows its own tips, so the steps below are skipped.
    if (kind == "unlock") {
        Dict here = route_node(run->get_dict("route"), run->get_string("current"));
        search_container(game, dialog, *run, voyage::sealed_vault_source(here));
        return;
    }
    GameVoyageHost host(game, dialog);
    voyage::SupportResult r;
    if (kind == "time_core") {
        r = voyage::use_time_core_slot(host.state(), *run, slot);
    } else if (kind == "scout") {
        r = voyage::use_scout_compass_slot(host, *run, slot);
    } else if (kind == "stealth") {
        r = voyage::use_stealth_lamp_slot(host.state(), *run, slot);
    } else if (kind == "repair") {
        GameRunHost run_host(game, dialog);
        r = voyage::use_repair_slot(run_host.gear(), *run, slot);
    }
    if (!r.ok) {
        if (!r.tip.empty()) show_map_tip(game, dialog, r.tip, false);
        return;
    }
    redraw_run_view(game, dialog, *run);
    save_now(game, dialog, *run);
    show_map_tip(game, dialog, r.tip, true);
}

void redraw_run_view(shell::GameHost& game, Control* dialog, Dict& run) {
    // While the storage screen is open it is the view to refresh: the open box is written back,
    // then its redraw is deferred, and the map is not drawn by this call.
    Node* storage = dialog->get_node("LoadoutFrame");
    if (storage && !storage->is_queued_for_deletion()) {
        xuhai_gear::sync_active_loot_box(run);
        if (auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>())
            gear->defer_redraw(game);
        return;
    }
    draw_map(game, dialog);
}

void draw_support_slots(shell::GameHost& game, Control* dialog, Dict& run) {
    Control* frame = voyage_child(dialog, "MapScreen/FixedHUD/BottomGroup/RealmFrame");
    if (!frame) return;
    auto weak = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    for (int n = 1; n <= 2; ++n) {
        std::string slot = "support_" + std::to_string(n);
        auto* button =
            dynamic_cast<BaseButton*>(frame->get_node("SupportSlot" + std::to_string(n)));
        if (!button) continue;
        // A slot button can outlive a redraw, unlike the search buttons, so the press is connected
        // once. A second connection would use the slot twice per press.
        if (!button->get_meta("voyage_connected").as_bool()) {
            button->set_meta("voyage_connected", true);
            button->pressed.connect([g, weak, slot] {
                if (Control* d = weak.get()) use_support_slot(*g, d, slot);
            });
        }
        Dict item = run.get_dict(slot + "_item");
        if (item.empty()) continue;
        int64_t charges = std::max<int64_t>(0, run.get_int(slot + "_charges"));
        std::string kind = xuhai_gear::support_kind_of(item);
        auto* count = dynamic_cast<Label*>(button->get_node("Count"));
        // Shows what is left over the full number, such as 2/3; repair slots show a compact figure
        // instead.
        if (kind == "escape" && count)
            count->set_text(std::to_string(charges) + "/" +
                            std::to_string(items::escape_max_uses(item)));
        if (kind == "repair") {
            if (count) count->set_text(NumberFormatter::compact(charges));
            if (xuhai_gear::shield_current_value(run) >= xuhai_gear::shield_max_value(run))
                button->set_disabled(true);
        }
    }
}

}  // namespace veltmar::xuhai
