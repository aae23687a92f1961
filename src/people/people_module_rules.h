#pragma once

// The people as a feature module. The people know the host only through `PeopleHost`; the
// shell, which holds both, binds the module to the host's own (`shell/base_modules_rules.cpp`).

#include "people/people_host.h"
#include "registry/feature_module.h"

namespace veltmar::people {

// The module whose steps reach the host through `people_of`; `quiet_frame` says whether a
// frame has room for reading ahead (no heavy moment, no month's end in it).
registry::FeatureModule people_module(PeopleHost& (*people_of)(Host&),
                                      bool (*quiet_frame)(const Host&, double delta));

}  // namespace veltmar::people
