/*
 * Tells the tutorial guide which control to point at on four facility surfaces. Each entry pairs a
 * surface name with a callback, which answers from the metric asked for, the nodes of the surface
 * or the host's live roster state. A callback returns a control, nullptr when it has none to
 * offer, or std::nullopt, which only the popup entry uses. For spirit products and facility cards
 * the materials or funds are tested first, so the guide does not lead to an upgrade the player
 * cannot pay for.
 */
#include "facilities/facility_guide_targets.h"

#include "engine/control.h"
#include "facilities/facility_rules.h"
#include "facilities/spirit_product_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace veltmar::facilities {

namespace {

// The facility of a card can rise a level for the funds held now.
bool facility_action_possible(const Dict& state, const sect::SectRoster& roster,
                              const std::string& id) {
    // An unknown id gives an empty dict and ends at the first test, before its department or cost
    // is asked for.
    Dict facility = facility_by_id(id);
    if (facility.empty() ||
        !facility_department_unlocked(roster, facility.get_string("department")))
        return false;
    const int level = facility_level(state, id);
    // Level 100 is the ceiling, so the cost is worked out only for levels below it; funds equal to
    // the cost are enough.
    if (level >= 100) return false;
    return facility_upgrade_cost(facility, level) <= state.get_int("funds", 0);
}

}  // namespace

std::vector<shell::GuideTarget> guide_targets() {
    using shell::GuideAsk;
    return {
        {"SectFacilityDialog",
         [](GuideAsk& a) -> std::optional<Control*> {
             const std::string& metric = a.metric();
             if (metric == "cave_residents") return a.pick(a.surface, {"AutoAssign", "Seat0"});
             if (metric == "cave_upgrades") return a.pick(a.surface, {"Upgrade"});
             if (metric == "refinement_stars" || metric == "refinement_attempts")
                 return a.pick(a.surface, {"StartRefine", "CharacterPicker"});
             if (metric == "alchemy_enqueued") return a.pick(a.surface, {"BrewButton"});
             if (metric == "alchemy_claimed") return a.pick(a.surface, {"Claim"});
             return nullptr;
         }},
        // The halls' confirmations; a spirit product's upgrade only while its materials are
        // held (the popup's own confirm button is the guide's).
        {"notice_dialog",
         [](GuideAsk& a) -> std::optional<Control*> {
             const std::string& metric = a.metric();
             if (metric == "cave_upgrades" || metric == "alchemy_enqueued" ||
                 metric == "refinement_stars" || metric == "refinement_attempts")
                 return a.pick(a.surface, {"ConfirmUpgrade", "ConfirmBrew", "Character_*"},
                               {"选择", "确认"});
             if (metric == "spirit_product_upgrades") {
                 std::string type = a.name();
                 const std::string end = "UpgradeDialog";
                 // The popup's name carries the product type in front: "spirit_fieldUpgradeDialog"
                 // has 25 characters, and dropping the last 13 leaves "spirit_field".
                 if (type.size() >= end.size()) type = type.substr(0, type.size() - end.size());
                 if (!spirit_product_upgrade_available(a.game.host().roster.state, type))
                     return nullptr;
             }
             return std::nullopt;
         }},
        {"spirit_product_dialog",
         [](GuideAsk& a) -> std::optional<Control*> {
             const Dict& state = a.game.host().roster.state;
             // The order is the priority: with both the vein and the spring upgradable, the vein's
             // button is returned.
             for (const char* type : {"spirit_vein", "spirit_field", "spirit_spring"}) {
                 const char* card = std::string_view(type) == "spirit_field"    ? "SpiritFieldCard"
                                    : std::string_view(type) == "spirit_spring" ? "SpiritSpringCard"
                                                                                : "SpiritVeinCard";
                 // The cast gives null for a missing node or one that is not a Control, so the
                 // button is tested before it is returned.
                 auto* button = dynamic_cast<Control*>(
                     a.surface->get_node(std::string("ProductCards/") + card + "/UpgradeButton"));
                 if (a.usable(button) && spirit_product_upgrade_available(state, type))
                     return button;
             }
             return nullptr;
         }},
        {"facility_dialog",
         [](GuideAsk& a) -> std::optional<Control*> {
             Host& h = a.game.host();
             return a.find_button(a.surface, [&](Control* n) {
                 if (n->get_name() != "ActionButton") return false;
                 Node* card = n->get_parent();
                 const std::string id =
                     card ? shell::guide_text(card->get_meta("facility_id")) : std::string();
                 // A card without a parent or without its facility_id gives an empty id and is
                 // passed over.
                 return !id.empty() && facility_action_possible(h.roster.state, h.roster, id);
             });
         }},
    };
}

}  // namespace veltmar::facilities
