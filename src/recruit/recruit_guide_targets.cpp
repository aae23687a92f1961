#include "recruit/recruit_guide_targets.h"

#include "engine/control.h"
#include "shell/game_host.h"

namespace veltmar::recruit {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        // Closing once the new disciple has been shown.
        {"recruit_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             if (a.game.recruit_transition_running()) return nullptr;
             return a.pick(a.surface, {"CloseButton"});
         }},
    };
}

}  // namespace veltmar::recruit
