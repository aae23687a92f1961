/*
 * Builds the rules-side registry by including the feature list twice: first each line expands to a
 * declaration, then, inside the builder, to an add call, so modules are offered in the list's
 * order. The build runs once, on the first call, and prints registration errors to stderr without
 * stopping.
 */
#include <cstdio>

#include "shell/standard_features.h"

namespace veltmar {

#define FEATURE(name)                                \
    namespace name {                                 \
    const registry::FeatureModule& feature_module(); \
    }
#define RULES_FEATURE(name) FEATURE(name)
// Bound modules are declared in shell itself: people becomes shell::people_feature_module().
#define BOUND_FEATURE(name)                                 \
    namespace shell {                                       \
    const registry::FeatureModule& name##_feature_module(); \
    }
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
#undef BOUND_FEATURE

namespace shell {

const registry::FeatureRegistry& standard_feature_registry() {
    static const registry::FeatureRegistry standard = [] {
        registry::FeatureRegistry r;
#define FEATURE(name) r.add(name::feature_module());
#define RULES_FEATURE(name) FEATURE(name)
#define BOUND_FEATURE(name) r.add(name##_feature_module());
#include "shell/feature_list.h"
#undef FEATURE
#undef RULES_FEATURE
#undef BOUND_FEATURE
        for (const std::string& error : r.errors())
            std::fprintf(stderr, "veltmar: feature registration refused: %s\n", error.c_str());
        return r;
    }();
    return standard;
}

}  // namespace shell

}  // namespace veltmar
