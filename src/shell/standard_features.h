#pragma once

// The standard registry: every feature of `shell/feature_list.h`, in its order.

#include "registry/feature_module.h"

namespace veltmar::shell {

// Refusals are told on stderr once; the registry test fails on any.
const registry::FeatureRegistry& standard_feature_registry();

}  // namespace veltmar::shell
