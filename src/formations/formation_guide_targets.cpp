/*
 * Picks the control the task guide points at while the formation list or the configuration dialog
 * is the current surface. One resolver is registered; it tries the confirmation button first, then
 * branches on the surface's name and on the task metric. Three local checks over the live roster
 * state (who can still be seated, what can be upgraded, what has members) choose between a card,
 * the upgrade button and the battle start. Nothing is changed here, and a null result means no
 * suitable control was found.
 */
#include "formations/formation_guide_targets.h"

#include <algorithm>
#include <cstdlib>

#include "battle/formation_rules.h"
#include "engine/control.h"
#include "formations/formation_dialog_rules.h"
#include "formations/formation_module.h"
#include "items/formation_catalog.h"
#include "people/person_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"

namespace veltmar::formations {

namespace {

// The formation list and its configuration: the confirmation first, then a card to seat, the
// upgrade, or the battle's start.
std::optional<Control*> formation_dialog_target(shell::GuideAsk& a) {
    Control* surface = a.surface;
    if (Control* confirm = a.pick(surface, {"ConfirmButton"})) return confirm;
    Host& h = a.game.host();
    Dict& state = h.roster.state;
    const std::string& metric = a.metric();
    battle::FormationHost& fh = host_formations(h);
    // Registry numbers that could still take a seat in the formation. A locked or full formation
    // gives an empty list: with a limit of 5 and 5 seated, free people in the roster do not count.
    // People without a number, already seated, vacant or deceased are passed over.
    auto candidates = [&](const std::string& id) {
        std::vector<int64_t> out;
        if (id.empty() || !state.get_dict("formations").get_dict(id).get_bool("unlocked"))
            return out;
        Array seated = battle::formation_registry_numbers(fh, id);
        if (static_cast<int64_t>(seated.size()) >= battle::formation_member_limit(fh, id))
            return out;
        for (const Value& v : sect::get_roster(h.roster)) {
            Dict p = v.as_dict();
            const int64_t no = p.get_int("registry_no", -1);
            if (no < 0 || seated.has(Value(no)) || people::is_person_vacant(p) ||
                people::is_person_deceased(p))
                continue;
            out.push_back(no);
        }
        return out;
    };
    // True when the formation is unlocked, below the top level and the stones cover the next step;
    // having exactly the cost is enough.
    auto upgradable = [&](const std::string& id) {
        Dict record = state.get_dict("formations").get_dict(id);
        if (id.empty() || !record.get_bool("unlocked")) return false;
        const int64_t level = record.get_int("level", 1);
        if (level >= items::MAX_LEVEL) return false;
        return state.get_int("formation_stone", 0) >=
               items::upgrade_stone_cost(items::formation_by_id(id), level);
    };
    auto configured = [&](const std::string& id) {
        return !battle::formation_configured_members(fh, id).empty();
    };
    if (surface->get_name() == "FormationConfigDialog") {
        std::string id = shell::guide_text(surface->get_meta("_formation_id"));
        if (id.empty()) id = state.get_string("active_formation_id");
        if (metric == "formation_upgrades")
            return upgradable(id) ? a.pick(surface, {"UpgradeButton"}, {"升级阵法"}) : nullptr;
        // A formation with nobody in it is sent to seating first under the remaining metrics too,
        // so the start button is pointed at only once there are members.
        if (metric == "formation_configurations" || !configured(id)) {
            const std::vector<int64_t> open = candidates(id);
            Control* free_card = nullptr;
            Control* seated_elsewhere = nullptr;
            // The search doubles as a walk: a card free of other formations ends it, while the
            // first one seated elsewhere is kept as second choice.
            a.find_button(surface, [&](Control* n) {
                if (n->get_name().rfind("RoleCard", 0) != 0) return false;
                // Skips the 8 letters of the prefix, so "RoleCard17" yields 17.
                const int64_t no = std::atoll(n->get_name().c_str() + 8);
                if (std::find(open.begin(), open.end(), no) == open.end()) return false;
                const std::string occupied =
                    occupied_formation_id(state.get_dict("formations"), id, no);
                if (occupied.empty()) {
                    free_card = n;
                    return true;
                }
                if (!seated_elsewhere) seated_elsewhere = n;
                return false;
            });
            return free_card ? free_card : seated_elsewhere;
        }
        return a.pick(surface, {"StartBattleButton"});
    }
    Control* chosen = nullptr;
    Control* fallback = nullptr;
    // The fallback is filled only for the general case, so an upgrade or configuration task
    // without a fitting card returns null.
    a.find_button(surface, [&](Control* n) {
        if (n->get_name() != "ConfigButton") return false;
        Node* card = n->get_parent();
        if (!card || !card->has_meta("_formation_id")) return false;
        const std::string id = shell::guide_text(card->get_meta("_formation_id"));
        if (metric == "formation_upgrades") {
            if (upgradable(id)) chosen = n;
        } else if (metric == "formation_configurations") {
            if (!candidates(id).empty()) chosen = n;
        } else if (configured(id)) {
            chosen = n;
        } else if (!fallback && !candidates(id).empty()) {
            fallback = n;
        }
        return chosen != nullptr;
    });
    return chosen ? chosen : fallback;
}

}  // namespace

std::vector<shell::GuideTarget> guide_targets() {
    return {{"formation_dialog", formation_dialog_target}};
}

}  // namespace veltmar::formations
