#include "registry/feature_module.h"

namespace veltmar::xunyuan_popup {

// The encounter popup keeps nothing in the save: its pages show what the encounter flow
// resolved, and the flow saves.
const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xunyuan_popup";
        return m;
    }();
    return module;
}

}  // namespace veltmar::xunyuan_popup
