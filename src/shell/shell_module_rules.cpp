#include "shell/feature_module.h"

namespace veltmar::features {

// The shell's own steps stay in the host for now; the module carries its game side.
const shell::FeatureModule& shell_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "shell";
        return m;
    }();
    return module;
}

}  // namespace veltmar::features
