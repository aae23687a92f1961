#include "shell/feature_module.h"

namespace veltmar::features {

// The character detail keeps nothing in the save of its own: the log lives in each person.
const shell::FeatureModule& character_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "character";
        return m;
    }();
    return module;
}

}  // namespace veltmar::features
