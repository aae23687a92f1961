#include "registry/feature_module.h"

namespace veltmar::character {

// The character detail keeps nothing in the save of its own: the log lives in each person.
const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "character";
        return m;
    }();
    return module;
}

}  // namespace veltmar::character
