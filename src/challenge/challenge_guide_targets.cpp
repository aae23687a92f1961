/*
 * Points the guide at a challenge button in the rival dialog's slot.
 */
#include "challenge/challenge_guide_targets.h"

#include "engine/control.h"

namespace veltmar::challenge {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        // The rival in the middle of the carousel.
        {"sect_battle_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             if (Node* center = a.surface->get_node("CardsViewport/CardsLayer/CenterCard"))
                 return a.pick(center, {"ChallengeButton"});
             // Without a centre card the button is looked for from the whole surface.
             return a.pick(a.surface, {"ChallengeButton"});
         }},
    };
}

}  // namespace veltmar::challenge
