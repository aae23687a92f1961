#include <cstdio>

#include "shell/standard_features.h"

namespace veltmar {

namespace features {
#define FEATURE(name) const registry::FeatureModule& name##_module();
#define RULES_FEATURE(name) FEATURE(name)
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
}  // namespace features

namespace shell {

const registry::FeatureRegistry& standard_feature_registry() {
    static const registry::FeatureRegistry standard = [] {
        registry::FeatureRegistry r;
#define FEATURE(name) r.add(features::name##_module());
#define RULES_FEATURE(name) FEATURE(name)
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
        for (const std::string& error : r.errors())
            std::fprintf(stderr, "veltmar: feature registration refused: %s\n", error.c_str());
        return r;
    }();
    return standard;
}

}  // namespace shell

}  // namespace veltmar
