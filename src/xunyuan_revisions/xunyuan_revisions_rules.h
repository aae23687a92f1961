#pragma once

// The story revision layers as the catalogue build runs them, in its order: story
// coherence, human battle stories, the authored revision, equipment copy, the concise
// revision (ending with the plain endings) and the story books. The module registers them
// with the catalogue before any catalogue is built.

#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::xunyuan_revisions {

xunyuan_catalog::CatalogRevisionLayers catalog_layers();
// True once the layers are registered with the catalogue (they are when the program starts;
// a caller naming this makes sure the module is linked into its program).
bool catalog_layers_registered();

}  // namespace veltmar::xunyuan_revisions
