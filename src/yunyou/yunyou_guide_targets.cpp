/*
 * Answers the guide for `yunyou_dialog`; metrics other than `yunyou_dispatches` get a present but
 * null target, not an empty optional.
 */
#include "yunyou/yunyou_guide_targets.h"

#include "engine/control.h"

namespace veltmar::yunyou {

std::vector<shell::GuideTarget> guide_targets() {
    return {
        {"yunyou_dialog",
         [](shell::GuideAsk& a) -> std::optional<Control*> {
             if (a.metric() != "yunyou_dispatches") return nullptr;
             return a.pick(a.surface, {}, {"确认出发", "一键派遣"});
         }},
    };
}

}  // namespace veltmar::yunyou
