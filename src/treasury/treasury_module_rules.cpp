#include "registry/feature_module.h"

namespace veltmar::treasury {

// The treasury keeps nothing of its own in the save: the pages, the items and the ship's
// storages belong to the items rules, which normalise them.
const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "treasury";
        return m;
    }();
    return module;
}

}  // namespace veltmar::treasury
