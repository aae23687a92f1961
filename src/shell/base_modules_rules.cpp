// The people and the sect as feature modules, bound to the host's own people and roster:
// the two layers below the shell register without knowing the host.

#include "people/people_module_rules.h"
#include "sect/sect_module_rules.h"
#include "shell/host.h"

namespace veltmar::shell {

const registry::FeatureModule& people_feature_module() {
    static const registry::FeatureModule module = people::people_module(
        [](Host& host) -> people::PeopleHost& { return host.people_host; }, frame_has_room);
    return module;
}

const registry::FeatureModule& sect_feature_module() {
    static const registry::FeatureModule module =
        sect::sect_module([](Host& host) -> sect::SectRoster& { return host.roster; });
    return module;
}

}  // namespace veltmar::shell
