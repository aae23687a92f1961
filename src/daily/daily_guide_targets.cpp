/*
 * Names the control the guide points at in the offline reward and sign-in dialogs, looked up on
 * the asking surface each time it is asked.
 */
#include "daily/daily_guide_targets.h"

#include "engine/control.h"

namespace veltmar::daily {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        {"offline_reward_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             return a.pick(a.surface, {"ClaimButton"});
         }},
        {"sign_in_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             return a.pick(a.surface, {"ClaimButton"}, {"领取", "签到"});
         }},
    };
}

}  // namespace veltmar::daily
