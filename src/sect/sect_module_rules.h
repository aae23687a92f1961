#pragma once

// The sect as a feature module. The sect knows the host only through its roster; the shell,
// which holds both, binds the module to the host's own (`shell/base_modules_rules.cpp`).

#include "registry/feature_module.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

// The module whose steps reach the host's roster through `roster_of`.
registry::FeatureModule sect_module(SectRoster& (*roster_of)(Host&));

}  // namespace veltmar::sect
