/*
 * Tells the guide which control to point at in the encounter dialog and in the settings lesson,
 * judged afresh from the surface at each ask.
 */
#include "xunyuan/xunyuan_guide_targets.h"

#include "engine/control.h"

namespace veltmar::xunyuan {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        {"xunyuan_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             return a.pick(a.surface, {"SettlementConfirmButton", "CloseResultButton"});
         }},
        // The settings lesson: the funds multiplier's row, its fifth option, then the save.
        {"notice_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             // Other notice dialogs, and other tasks on this one, get no target from this entry.
             if (a.name() != "XunyuanSettingsDialog" || a.metric() != "xunyuan_settings_saved")
                 return std::nullopt;
             Dict draft = a.surface->get_meta("draft_settings").as_dict();
             const int64_t funds = draft.get_int("xunyuan_funds_multiplier", 1);
             // The draft decides, not the saved setting. Until it holds 5, the target is the funds
             // row's button, or Option5 once that row is active; at 5 it moves to the confirm
             // button.
             if (funds != 5)
                 return a.surface->get_meta("_active_multiplier_key").str() ==
                                "xunyuan_funds_multiplier"
                            ? a.pick(a.surface, {"Option5"})
                            : a.pick(a.surface, {"xunyuan_funds_multiplierButton"});
             return a.pick(a.surface, {"ConfirmButton"});
         }},
    };
}

}  // namespace veltmar::xunyuan
