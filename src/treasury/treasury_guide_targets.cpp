/*
 * Finds the control that a guided lesson points at while one of two treasury dialogs is open.
 * guide_targets pairs each dialog name with a finder, and both finders branch on the lesson's
 * metric and judge an item by its definition. The detail finder first looks up the item named in
 * the dialog's item_context meta and asks pick for a button once that item is confirmed. The grid
 * finder walks the buttons itself and, for expedition gear, also hands drag_to a loadout slot.
 */
#include "treasury/treasury_guide_targets.h"

#include <cctype>

#include "engine/control.h"
#include "items/fangshi_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace veltmar::treasury {

namespace {

// An item's detail: buying it from the market, using a furnace or formation scroll, or
// fitting expedition gear into the slot the lesson wants.
std::optional<Control*> item_detail_target(shell::GuideAsk& a) {
    Control* surface = a.surface;
    Dict& state = a.game.host().roster.state;
    const std::string& metric = a.metric();
    Dict context = surface->get_meta("item_context").as_dict();
    if (metric == "market_purchases") {
        // Returning nullptr gives an optional that holds a null pointer, which is not the same as
        // an empty optional.
        if (context.get_string("source") != "market") return nullptr;
        // The purchase check gets a deep copy, so nothing it may write reaches the roster's state.
        // An empty reason means the slot can be bought.
        Dict copy = state.duplicate(true);
        if (!items::market_slot_purchase_reason(copy,
                                                static_cast<int>(context.get_int("slot_index", -1)))
                 .empty())
            return nullptr;
        return a.pick(surface, {}, {"购买"});
    }
    Dict entry;
    const std::string source = context.get_string("source");
    if (source == "return_storage") {
        const std::string key = context.get_string("storage_zone") == "safe"
                                    ? "xuhai_return_safe_items"
                                    : "xuhai_return_cargo_items";
        // There is no break, so if two records carry the same id the last one is used.
        for (const Value& v : state.get_array(key))
            if (items::instance_id_text(v.as_dict().get("instance_id")) ==
                shell::guide_text(context.get("instance_id")))
                entry = v.as_dict();
    } else if (source == "inventory") {
        const int64_t index = context.get_int("slot_index", -1);
        Array inv = state.get_array("inventory_items");
        if (index >= 0 && index < static_cast<int64_t>(inv.size())) {
            Dict e = inv.get_dict(index);
            // The slot index alone can point at a different item once the list has shifted, so the
            // id is compared too when the context carries one. Without an id the index decides.
            const bool id_matches =
                !context.has("instance_id") || shell::guide_text(context.get("instance_id")) ==
                                                   items::instance_id_text(e.get("instance_id"));
            if (e.get_int("quantity", 1) > 0 && id_matches) entry = e;
        }
    }
    // Reached with an empty entry when the source is unknown, the index is out of range, the id
    // differs or the quantity is zero.
    if (entry.empty()) return nullptr;
    Dict definition = items::inventory_entry_definition_from_entry(entry);
    const std::string category = definition.get_string("category");
    if ((metric == "smith_installed" && category == "refining_furnace") ||
        (metric == "furnace_installed" && category == "alchemy_material"))
        return a.pick(surface, {}, {"使用"});
    if (metric == "formations_unlocked" && category == "formation_complete") {
        const std::string formation = definition.get_string("formation_id");
        if (formation.empty() ||
            state.get_dict("formations").get_dict(formation).get_bool("unlocked"))
            return nullptr;
        return a.pick(surface, {}, {"解锁阵法"});
    }
    if ((metric == "xuhai_equipped_slots" || metric == "xuhai_prepared_slots") &&
        !a.loadout_slot(definition).empty())
        return a.pick(surface, {}, {"穿戴", "装备", "装配"});
    return nullptr;
}

// The treasury's grid: the item the lesson wants used, and for expedition gear the loadout
// slot the finger drags it to.
std::optional<Control*> inventory_target(shell::GuideAsk& a) {
    Control* surface = a.surface;
    Dict& state = a.game.host().roster.state;
    const std::string& metric = a.metric();
    Control* found = nullptr;
    Control* destination = nullptr;
    // The predicate records its result in found and destination, because one match may need two
    // controls. The return value of find_button is not used.
    a.find_button(surface, [&](Control* n) {
        Dict definition;
        if (n->get_name().rfind("TreasuryItem_", 0) == 0)
            definition =
                items::inventory_entry_definition_from_entry(n->get_meta("loot").as_dict());
        else if (const int64_t index = n->get_meta("inventory_slot_index", Value(-1)).as_int();
                 index >= 0)
            definition = items::inventory_entry_definition(state, static_cast<int>(index));
        // A control with neither the name prefix nor a slot index of 0 or more ends up here with
        // an empty definition and is passed over.
        if (definition.empty()) return false;
        const std::string category = definition.get_string("category");
        if ((metric == "smith_installed" && category == "refining_furnace") ||
            (metric == "furnace_installed" && category == "alchemy_material")) {
            found = n;
            return true;
        }
        if (metric == "formations_unlocked" && category == "formation_complete") {
            const std::string formation = definition.get_string("formation_id");
            if (!formation.empty() &&
                !state.get_dict("formations").get_dict(formation).get_bool("unlocked")) {
                found = n;
                return true;
            }
            return false;
        }
        if (metric == "xuhai_equipped_slots" || metric == "xuhai_prepared_slots") {
            const std::string slot = a.loadout_slot(definition);
            if (slot.empty()) return false;
            std::string name;
            // Turns a slot into its node name: "support_1" loses its first 8 characters and gives
            // "LoadoutSupport1", while "screen" gives "LoadoutScreen". Renaming those nodes breaks
            // the lookup.
            if (slot == "support_1" || slot == "support_2")
                name = "LoadoutSupport" + slot.substr(8);
            else
                name = "Loadout" + std::string(1, static_cast<char>(std::toupper(slot[0]))) +
                       slot.substr(1);
            auto* drop = surface->get_node_as<Control>(name);
            // An item whose slot control is not usable is skipped, so found and destination are
            // set together or not at all.
            if (!a.usable(drop)) return false;
            found = n;
            destination = drop;
            return true;
        }
        return false;
    });
    if (destination) a.drag_to(destination);
    return found;
}

}  // namespace

std::vector<shell::GuideTarget> guide_targets() {
    return {{"item_detail_dialog", item_detail_target}, {"inventory_dialog", inventory_target}};
}

}  // namespace veltmar::treasury
