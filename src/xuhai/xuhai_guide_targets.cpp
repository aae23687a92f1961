#include "xuhai/xuhai_guide_targets.h"

#include "battle/formation_rules.h"
#include "engine/control.h"
#include "formations/formation_module.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "tasks/guide_rules.h"

namespace veltmar::xuhai {

namespace {

// On the map: a fight or the extraction's buttons, else the next node toward the nearest
// extraction point (nothing while the ship moves).
Control* extraction_step(shell::GuideAsk& a, Control* dialog) {
    if (Control* c = a.pick(dialog, {"AttackButton", "ExtractButton", "ConfirmButton"},
                            {"撤离", "立即撤离"}))
        return c;
    if (dialog->get_meta("moving").as_bool()) return nullptr;
    const std::string next = tasks::extraction_next_node(
        dialog->get_meta("route").as_dict(), shell::guide_text(dialog->get_meta("current")));
    if (next.empty()) return nullptr;
    return dialog->get_node_as<Control>("MapScreen/MapViewport/MapContent/Nodes/MapNode_" + next +
                                        "/HitArea");
}

// The expedition dialog: the map, the preparation page (the formation first when it has
// nobody seated), the entry, or the route list.
std::optional<Control*> xuhai_dialog_target(shell::GuideAsk& a) {
    Control* surface = a.surface;
    if (surface->has_meta("current")) return extraction_step(a, surface);
    if (surface->get_node("PrepScreen/EnterButton")) {
        Host& h = a.game.host();
        const std::string formation = shell::guide_text(surface->get_meta("formation_id"));
        const bool ready =
            !formation.empty() &&
            h.roster.state.get_dict("formations").get_dict(formation).get_bool("unlocked") &&
            !battle::formation_configured_members(formations::host_formations(h), formation)
                 .empty();
        return a.pick(
            surface->get_node(ready ? "PrepScreen/EnterButton" : "PrepScreen/FormationButton"),
            {"Action"});
    }
    if (Control* c = a.pick(surface, {"ConfirmEnterButton", "AttackButton"})) return c;
    if (Control* c = a.pick(surface, {"EnterButton"})) return c;
    if (a.metric().rfind("xuhai_", 0) == 0)
        return a.pick(surface, {"XuhaiChallengeButton", "QinglanButton"}, {"远征秘境", "沧溟秘境"});
    return a.pick(surface, {"SectChallengeButton"}, {"宗门挑战"});
}

}  // namespace

std::vector<shell::GuideTarget> guide_targets() {
    return {
        {"XuhaiResumePopup",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             return a.pick(a.surface, {"ResumeButton"});
         }},
        // The popups the voyage opens over its map.
        {"xuhai_dialog/*",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             // The entry's confirmations: the hold not emptied, the formation below the
             // advised power (a newcomer's first voyage meets it).
             if (a.name() == "StorageNotEmptyPopup" || a.name() == "LowPowerPopup")
                 return a.pick(a.surface, {"ConfirmEnterButton"});
             if (a.name() == "EncounterPopup") return a.pick(a.surface, {"AttackButton"});
             return nullptr;
         }},
        {"xuhai_dialog", xuhai_dialog_target},
    };
}

}  // namespace veltmar::xuhai
