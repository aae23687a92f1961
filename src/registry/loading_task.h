#pragma once

// A task of the loading screen, as a feature module hands it in: one step or a stepped job.

#include <functional>
#include <string>

namespace veltmar::registry {

enum class LoadingStep { ONE_STEP, EVENTS, WORLD, GOODS, RELICS, ROUTES, VISUALS, TEXTURE };

struct LoadingTask {
    std::string name;
    int total = 0;
    LoadingStep kind = LoadingStep::ONE_STEP;
    // One-step tasks: run once. Stepped tasks: one step, true when finished, and the units
    // done so far in `progress`.
    std::function<void()> action;
    std::function<bool(double& progress)> step;
};

}  // namespace veltmar::registry
