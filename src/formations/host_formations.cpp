/*
 * Opens and refreshes the formation dialogs and decides which screen follows when one is left.
 * List and configuration share one slot of the dialog stack, so an opener first closes what is
 * there, then tries the layout and falls back to the code-built screen. The battle target is
 * deep-copied on opening and carried by the dialog's handlers, and its contents decide where
 * closing and going back lead. Handlers check a weak reference before they touch a dialog, and the
 * host must outlive them all.
 */
#include "formations/host_formations.h"

#include <cstdio>

#include "battle/formation_rules.h"
#include "engine/layout.h"
#include "formations/formation_config_dialog.h"
#include "formations/formation_dialog.h"
#include "formations/formation_placeholder_screens.h"
#include "formations/formation_screen_host.h"
#include "items/formation_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/secondary_popup.h"

namespace veltmar::formations {

void FormationScreenHost::open_notice(const std::string& text) {
    if (ui::DialogStack* stack = dialog_stack()) ui::open_notice_dialog(*stack, text);
}

namespace {

// At the first level the stack's dim overlay only blocks: the dialog draws its own backdrop.
void blank_base_overlay(ui::DialogStack& stack) {
    // Applies only to the lowest dialog; higher up the overlay keeps its dimming. It has to run
    // after the dialog is opened, so that the depth takes it into account.
    if (stack.depth() != 1) return;
    if (ColorRect* overlay = stack.dialog_overlay()) {
        overlay->show();
        // Fully transparent but still stopping the mouse, so taps beside the dialog neither pass
        // through nor dismiss it.
        overlay->color.a = 0.0f;
        overlay->mouse_filter = MouseFilter::Stop;
        overlay->set_meta("block_without_dismiss", true);
    }
}

void close_open_formation_dialog(ui::DialogStack& stack) {
    if (Node* open = stack.dialog(FORMATION_DIALOG_FIELD)) stack.close_dialog_node(open);
}

// The active formation if it is usable, otherwise the highest unlocked one; empty when none is
// unlocked, which callers must handle.
std::string battle_formation_for(FormationScreenHost& host) {
    Dict& state = host.state();
    std::string id = items::active_formation_id(state);
    if (id.empty() || !items::is_unlocked(state, id)) id = items::highest_unlocked_id(state);
    return id;
}

}  // namespace

ui::SecondaryPopup* open_formation_secondary_popup(ui::DialogStack& stack, const std::string& title,
                                                   float content_height) {
    if (Node* old = stack.dialog("notice_dialog")) stack.close_dialog_node(old);
    // The type has to be known before the layout is instanced, or the root would not be created as
    // a SecondaryPopup and the cast below would fail.
    ui::SecondaryPopup::register_layout_type();
    stack.begin_dialog_pause(true);
    Control* root = stack.root_layer();
    std::unique_ptr<ui::SecondaryPopup> popup;
    if (root) {
        LayoutResult made = instance_layout(ui::SECONDARY_POPUP_LAYOUT);
        // The type is checked before ownership is released, so a root of another type stays with
        // the result and is freed with it.
        if (made.ok && dynamic_cast<ui::SecondaryPopup*>(made.root.get()))
            popup.reset(static_cast<ui::SecondaryPopup*>(made.root.release()));
    }
    // Reached without a root layer or a usable layout. The pause begun above must be ended here,
    // or the game would stay paused with no popup to close.
    if (!popup) {
        stack.end_dialog_pause();
        return nullptr;
    }
    popup->set_name(title + "SecondaryDialog");
    if (ThemeRef theme = stack.host().game_theme()) popup->theme = theme;
    popup->top_level = true;
    popup->set_z_index(stack.dialog_layer_for_current_pause());
    popup->configure(title, content_height);
    // Registered while the pointer is still owned here, because the next line moves it into the
    // tree.
    stack.set_dialog("notice_dialog", popup.get());
    ui::SecondaryPopup* raw = root->add_child(std::move(popup));
    raw->center_on({750, 1334});
    return raw;
}

void open_formation_dialog(FormationScreenHost& host, const Dict& battle_target) {
    if (!host.feature_entry_allowed(FORMATION_FEATURE_ID)) return;
    ui::DialogStack* stack = host.dialog_stack();
    if (!stack) return;
    close_open_formation_dialog(*stack);
    battle::ensure_formations_state(host);
    Dict target = battle_target.duplicate(true);
    std::unique_ptr<FormationDialog> dialog = FormationDialog::from_layout();
    if (!dialog) {
        std::fprintf(stderr, "formations: %s unavailable; building the list in code\n",
                     FORMATION_DIALOG_SCENE_PATH);
        open_placeholder_formation_list(host, target);
        return;
    }
    // Taken before ownership moves to the stack; it may be used afterwards only if opening
    // succeeds.
    FormationDialog* raw = dialog.get();
    FormationScreenHost* h = &host;
    auto weak = raw->weak_ref<FormationDialog>();
    raw->close_requested.connect_bound(raw->life_token(), [h, weak, target] {
        FormationDialog* d = weak.get();
        ui::DialogStack* s = h->dialog_stack();
        if (!d || !s) return;
        // Tested before the general case, because a tournament target is not empty either and
        // would otherwise lead to the configuration.
        if (target.get_bool("tournament")) {
            s->close_dialog_node(d);
            h->open_tournament_invitation();
        } else if (!target.empty()) {
            s->close_dialog_node(d);
            // Leaving the list without choosing still goes on to the battle's configuration; only
            // when no formation is unlocked is the battle target given up.
            std::string id = battle_formation_for(*h);
            if (!id.empty())
                open_formation_config_dialog(*h, id, target);
            else
                h->leave_battle_target(target);
        } else {
            s->close_dialog_with_effect(d);
        }
    });
    raw->config_requested.connect_bound(raw->life_token(), [h, target](std::string id) {
        open_formation_config_dialog(*h, id, target);
    });
    if (!stack->open_dialog(FORMATION_DIALOG_FIELD, std::move(dialog))) return;
    // The back request leaves as the close button does (back to a launcher that opened it).
    stack->set_back_action(raw, [weak] {
        if (FormationDialog* d = weak.get()) d->close_requested.emit();
    });
    blank_base_overlay(*stack);
    // Filled only once the stack has accepted the dialog, and before the buttons are prepared, so
    // that buttons added by the setup are included.
    raw->setup(&host, target);
    ui::prepare_buttons_in_tree(raw);
}

void open_formation_config_dialog(FormationScreenHost& host, const std::string& formation_id,
                                  const Dict& battle_target) {
    if (!host.feature_entry_allowed(FORMATION_FEATURE_ID)) return;
    ui::DialogStack* stack = host.dialog_stack();
    if (!stack) return;
    // Checked before anything is closed, so a locked formation brings up a notice and leaves the
    // current dialog in place.
    if (!battle::formation_unlocked(host, formation_id)) {
        host.open_notice(battle::NOT_UNLOCKED_NOTICE);
        return;
    }
    close_open_formation_dialog(*stack);
    battle::ensure_formations_state(host);
    // Opening a configuration is enough to make the formation active, with no confirmation. It is
    // stored before the layout is tried, so it holds for the code-built screen too.
    host.state().set("active_formation_id", formation_id);
    Dict target = battle_target.duplicate(true);
    std::unique_ptr<FormationConfigDialog> dialog = FormationConfigDialog::from_layout();
    if (!dialog) {
        std::fprintf(stderr, "formations: %s unavailable; building the configuration in code\n",
                     FORMATION_CONFIG_DIALOG_SCENE_PATH);
        open_placeholder_formation_config(host, formation_id, target);
        return;
    }
    FormationConfigDialog* raw = dialog.get();
    raw->setup(&host, formation_id, target);
    FormationScreenHost* h = &host;
    auto weak = raw->weak_ref<FormationConfigDialog>();
    raw->back_requested.connect_bound(raw->life_token(), [h, weak, target, formation_id] {
        FormationConfigDialog* d = weak.get();
        ui::DialogStack* s = h->dialog_stack();
        if (!d || !s) return;
        s->close_dialog_node(d);
        // A tournament returns to the list with its target kept, so another formation can be
        // chosen for the same match.
        if (target.get_bool("tournament")) {
            open_formation_dialog(*h, target);
            return;
        }
        // The remaining targets name the screen they came from. An unrecognised answer opens the
        // plain list without a target.
        std::string where = config_back_target(target);
        if (where == "xuhai_prep")
            h->resume_xuhai_prep(formation_id);
        else if (where == "challenge")
            h->open_challenge_dialog();
        else if (where == "sect_battle")
            h->open_sect_battle_dialog();
        else
            open_formation_dialog(*h);
    });
    // Unlike the plain back route, this keeps the target, so the formation picked next is
    // configured for the same battle.
    raw->change_formation_requested.connect_bound(raw->life_token(), [h, weak, target] {
        FormationConfigDialog* d = weak.get();
        ui::DialogStack* s = h->dialog_stack();
        if (!d || !s) return;
        s->close_dialog_node(d);
        open_formation_dialog(*h, target);
    });
    raw->start_requested.connect_bound(raw->life_token(), [h, target](std::string id) {
        start_battle_from_formation_config(*h, target, id);
    });
    if (!stack->open_dialog(FORMATION_DIALOG_FIELD, std::move(dialog))) return;
    // The back request goes where the back button goes: the carousel, the list, the
    // expedition's preparation. A beast's fight hides that button: back only closes.
    stack->set_back_action(raw, [h, weak] {
        FormationConfigDialog* d = weak.get();
        ui::DialogStack* s = h->dialog_stack();
        if (!d || !s) return;
        if (battle_buttons(d->battle_target()).back_visible) {
            d->back_requested.emit();
            return;
        }
        // Read out before the close, since the dialog must not be used afterwards.
        const Dict target = d->battle_target();
        s->close_dialog_with_effect(d);
        h->leave_battle_target(target);
    });
    blank_base_overlay(*stack);
    ui::prepare_buttons_in_tree(raw);
}

// Only a successful upgrade passes the switch: having nothing to do is silent, and a shortage of
// stones shows a notice. Neither case touches the open dialog.
void upgrade_formation_from_screen(FormationScreenHost& host, const std::string& formation_id,
                                   const Dict& battle_target) {
    switch (battle::upgrade_formation(host, formation_id)) {
        case battle::UpgradeResult::NOTHING:
            return;
        case battle::UpgradeResult::STONES_SHORT:
            host.open_notice(battle::STONES_SHORT_NOTICE);
            return;
        case battle::UpgradeResult::UPGRADED:
            break;
    }
    host.refresh_resource_hud();
    host.show_small_tip(battle::UPGRADED_TIP, "#3b2a14");
    ui::DialogStack* stack = host.dialog_stack();
    Node* open = stack ? stack->dialog(FORMATION_DIALOG_FIELD) : nullptr;
    // A laid-out configuration is refreshed in place. Anything else, such as a code-built screen
    // or an empty slot, goes through the opener, which builds a new one.
    if (auto* config = dynamic_cast<FormationConfigDialog*>(open))
        config->refresh(false);
    else
        open_formation_config_dialog(host, formation_id, battle_target);
}

// Picks the refresh by the type of the open dialog. Code-built screens are plain controls that
// match neither cast, so they fall to the last branch and are rebuilt; with nothing open, nothing
// happens.
void refresh_open_formation_dialog(FormationScreenHost& host) {
    ui::DialogStack* stack = host.dialog_stack();
    Node* open = stack ? stack->dialog(FORMATION_DIALOG_FIELD) : nullptr;
    if (auto* config = dynamic_cast<FormationConfigDialog*>(open))
        config->refresh(true);
    else if (auto* list = dynamic_cast<FormationDialog*>(open))
        list->refresh();
    else if (open)
        refresh_placeholder_screen(host, open);
}

// Passes the host's answer on; false means the battle was refused, and the dialog must then stay
// open.
bool start_battle_from_formation_config(FormationScreenHost& host, const Dict& battle_target,
                                        const std::string& formation_id) {
    return host.start_sect_battle_from_formation_config(battle_target, formation_id);
}

}  // namespace veltmar::formations
