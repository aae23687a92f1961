/*
 * Picks the control a guide points at on the market screen: the upgrade button for one metric,
 * otherwise the buy button of the first slot the market rules accept.
 */
#include "items/fangshi_guide_targets.h"

#include <cstdio>

#include "engine/control.h"
#include "items/fangshi_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace veltmar::items {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        // The market's upgrade, else the first slot that can be bought now.
        {"fangshi_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             if (a.metric() == "market_upgrades") return a.pick(a.surface, {"UpgradeButton"});
             Node* list = a.surface->get_node("ProductsScroll/ProductsList");
             if (!list) return nullptr;
             // The purchase check takes a mutable state and normalises it, so it runs on a deep
             // copy and leaves the live save alone.
             Dict copy = a.game.host().roster.state.duplicate(true);
             const int64_t slots = static_cast<int64_t>(copy.get_array("market_slots").size());
             for (int64_t i = 0; i < slots; ++i) {
                 char row[48];
                 // Row names count from one: slot 0 is ProductRow01.
                 std::snprintf(row, sizeof row, "ProductRow%02d/PurchaseButton",
                               static_cast<int>(i + 1));
                 auto* button = dynamic_cast<Control*>(list->get_node(row));
                 if (a.usable(button) &&
                     market_slot_purchase_reason(copy, static_cast<int>(i)).empty())
                     return button;
             }
             // This is an optional holding null, which is not the same as an empty optional.
             return nullptr;
         }},
    };
}

}  // namespace veltmar::items
