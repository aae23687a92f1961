#pragma once

// Where the task guide points on this feature's screens.

#include <vector>

#include "shell/guide_targets.h"

namespace veltmar::formations {

std::vector<shell::GuideTarget> guide_targets();

}  // namespace veltmar::formations
