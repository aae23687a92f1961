/*
 * Opens the roster picker for a facility and lets a chosen person take pills. The picker's
 * callbacks share a weak reference to it and a one-shot flag, and the chosen registry number
 * reaches the caller as text. For pills, the callback runs the use as a facility transaction, then
 * reports it in a tip and refreshes what is on screen.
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
#include "xunyuan/xunyuan_roster_picker_service.h"

namespace veltmar::facilities {

// A person for a facility (a cave seat, the refinement, a pill) through the encounters'
// roster picker; the pick closes the picker before the facility acts on it, so a popup the
// facility opens next takes the same slot.
Control* open_person_picker(shell::GameHost& game, const std::vector<std::string>& exclude,
                            std::function<void(const std::string&)> on_pick) {
    // Without the picker service nothing opens, the caller gets null and on_pick never runs.
    auto* pickers = game.host().features.service<xunyuan::RosterPickerService>();
    if (!pickers) return nullptr;
    // The callbacks are built before the picker exists, so they share this cell, which is filled
    // once the picker has opened.
    auto picker = std::make_shared<WeakRef<Control>>();
    auto picked = std::make_shared<bool>(false);
    auto pick = std::make_shared<std::function<void(const std::string&)>>(std::move(on_pick));
    xunyuan::RosterPickerRequest request;
    request.name = "FacilityPersonPicker";
    request.title = "选择弟子";
    request.excluded = exclude;
    request.picked = [pickers, picker, picked, pick](int64_t registry_no) {
        if (*picked) return;  // one pick per picker
        *picked = true;
        pickers->close_roster_picker(picker->get());
        if (*pick) (*pick)(std::to_string(registry_no));
    };
    // Closing without a choice only closes the picker; on_pick is not called.
    request.closed = [pickers, picker] { pickers->close_roster_picker(picker->get()); };
    Control* shown = pickers->open_roster_picker(std::move(request));
    if (shown) *picker = shown->weak_ref<Control>();
    return shown;
}

void choose_pill_consumer(shell::GameHost& game, const Dict& item, bool maximum) {
    // The pick arrives after this function may have returned, so the callback holds its own Dict
    // instead of the item reference.
    const Dict entry = item;
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    open_person_picker(game, {}, [game_ref, entry, maximum](const std::string& id) {
        auto* g = static_cast<shell::GameHost*>(game_ref.get());
        if (!g) return;
        Host& host = g->host();
        const Dict person = find_person(sect::get_roster(host.roster), id);
        PillUseResult use;
        TransactionOptions options;
        // Saving depends on the pills used, not on the reason passed in: 3 pills taken before a
        // refusal still answer true.
        options.saves = [&use](const std::string&) { return use.count > 0; };
        TransactionResult r = run_facility_transaction(
            host,
            [&] {
                use = use_pills(host.roster.state, sect::get_roster(host.roster), id,
                                static_cast<int>(entry.get_int("pill_kind")),
                                static_cast<int>(entry.get_int("tier", 1)),
                                items::instance_id_text(entry.get("instance_id")), maximum,
                                &host.people_host, facility_now(host));
                return use.reason;
            },
            options);
        // After a refusal the item's detail dialog stays open.
        if (r.reason.empty())
            if (Node* detail = g->dialogs().dialog("item_detail_dialog"))
                g->dialogs().close_dialog_node(detail);
        g->show_small_tip(pill_consumer_tip(person.get_string("name"), use.count,
                                            entry.get_string("name"), maximum, r.reason),
                          r.reason.empty() ? shell::TIP_INK_COLOUR : REFUSAL_TIP_COLOUR);
        // These refreshes also run after a refusal, because a result can carry both a reason and a
        // count above zero.
        g->refresh_resource_hud();
        redraw_open_treasury(*g);
        if (!r.reason.empty()) return;
        if (person.has("registry_no")) g->refresh_role_card(person);
    });
}

}  // namespace veltmar::facilities
