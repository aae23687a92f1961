/*
 * Shows the sect's active people as a scrolling list of buttons and passes the chosen id to the
 * caller, or lets that person take pills. The row handlers share one flag, so the list yields at
 * most one pick, and they reach the popup through a weak reference. The pill path runs its use
 * inside a facility transaction and refreshes the screen afterwards.
 */
#include <algorithm>
#include <memory>

#include "engine/containers.h"
#include "facilities/facility_module.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "people/cultivation_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

// The encounters' roster picker is not part of the game yet; this plain list of the sect's
// active people stands in for it wherever a facility asks for a person.
ui::SecondaryPopup* open_person_picker(shell::GameHost& game,
                                       const std::vector<std::string>& exclude,
                                       std::function<void(const std::string&)> on_pick) {
    ui::DialogStack& stack = game.dialogs();
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, "FacilityPersonPicker");
    // When no popup can be mounted the caller gets null and on_pick never runs.
    if (!popup) return nullptr;
    popup->configure("选择弟子", 620);
    Control* c = popup->content_root();
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("PersonScroll");
    scroll->set_rect(Rect2(12, 0, 468, 530));
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("PersonList");
    list->add_theme_constant_override("separation", 8);
    list->set_custom_minimum_size({468, 0});
    // Ownership of the list moves into the scroll container and then into the popup, so this plain
    // pointer is kept for adding rows below.
    VBoxContainer* rows = scroll->add_child(std::move(list));
    c->add_child(std::move(scroll));
    // The handlers can run after the popup is gone; they check this reference before closing it.
    WeakRef<Node> weak = popup->weak_ref<Node>();
    // One flag serves all rows, so a press on a second row after a pick does nothing.
    auto picked = std::make_shared<bool>(false);
    auto pick = std::make_shared<std::function<void(const std::string&)>>(std::move(on_pick));
    ui::DialogStack* s = &stack;
    int shown = 0;
    for (const Dict& p : active_people(sect::get_roster(game.host().roster))) {
        const std::string id = registry_text(p);
        // Exclusion compares text, so the caller's ids must have the form registry_text gives.
        if (std::find(exclude.begin(), exclude.end(), id) != exclude.end()) continue;
        // The caption joins name, realm label and post with full-width spaces; a person without a
        // name shows as 弟子.
        std::string caption = p.get_string("name", "弟子") + "\u3000" +
                              people::jianghu_full_label(p.get_int("jianghu_level_index"),
                                                         p.get_int("jianghu_sublevel_index")) +
                              "\u3000" + p.get_string("member_post");
        auto b = ui::make_button(caption, {468, 58});
        b->set_name("Person" + id);
        // A long name or post is cut at the button's edge, keeping the row at 468 wide.
        b->clip_text = true;
        b->pressed.connect([s, weak, picked, pick, id] {
            if (*picked) return;  // one pick per picker
            *picked = true;
            // The pick may open the next popup in the same slot: close this one first.
            if (Node* n = weak.get()) s->close_dialog_node(n);
            if (*pick) (*pick)(id);
        });
        rows->add_child(std::move(b));
        ++shown;
    }
    // The count is taken after exclusion, so the notice also appears when active people exist but
    // all of them are excluded.
    if (shown == 0) {
        auto l =
            ui::make_label(shell::authored_text("facilities.picker_empty"), 24, HAlign::Center);
        l->set_custom_minimum_size({468, 80});
        rows->add_child(std::move(l));
    }
    TextureButton* close = popup->add_texture_button("CloseButton", "关闭", ui::CANCEL_BUTTON_IMAGE,
                                                     Rect2(135, 540, 222, 70));
    // This closes the popup without calling on_pick or setting the flag.
    close->pressed.connect([s, weak] {
        if (Node* n = weak.get()) s->close_dialog_node(n);
    });
    ui::finish_secondary_popup(stack, popup);
    return popup;
}

void choose_pill_consumer(shell::GameHost& game, const Dict& item, bool maximum) {
    // The callback outlives this call, so it holds its own Dict and a weak reference to the game,
    // and does nothing if the game is gone.
    const Dict entry = item;
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    open_person_picker(game, {}, [game_ref, entry, maximum](const std::string& id) {
        auto* g = static_cast<shell::GameHost*>(game_ref.get());
        if (!g) return;
        Host& host = g->host();
        const Dict person = find_person(sect::get_roster(host.roster), id);
        PillUseResult use;
        TransactionOptions options;
        // Pills used decide this answer and the reason is ignored, so a run that stops part way
        // still counts as one to save.
        options.saves = [&use](const std::string&) { return use.count > 0; };
        TransactionResult r = run_facility_transaction(
            host,
            [&] {
                // The full result stays in use for the saves check and the tip, while the
                // transaction sees only the reason. An entry without a tier counts as tier 1.
                use = use_pills(host.roster.state, sect::get_roster(host.roster), id,
                                static_cast<int>(entry.get_int("pill_kind")),
                                static_cast<int>(entry.get_int("tier", 1)),
                                items::instance_id_text(entry.get("instance_id")), maximum,
                                &host.people_host, facility_now(host));
                return use.reason;
            },
            options);
        if (r.reason.empty())
            if (Node* detail = g->dialogs().dialog("item_detail_dialog"))
                g->dialogs().close_dialog_node(detail);
        // The tip appears on success and refusal alike; only its wording and colour differ.
        g->show_small_tip(pill_consumer_tip(person.get_string("name"), use.count,
                                            entry.get_string("name"), maximum, r.reason),
                          r.reason.empty() ? shell::TIP_INK_COLOUR : REFUSAL_TIP_COLOUR);
        g->refresh_resource_hud();
        redraw_open_treasury(*g);
        if (!r.reason.empty()) return;
        // The role card is redrawn only after a success, and only for a record that has a registry
        // number.
        if (person.has("registry_no")) g->refresh_role_card(person);
    });
}

}  // namespace veltmar::facilities
