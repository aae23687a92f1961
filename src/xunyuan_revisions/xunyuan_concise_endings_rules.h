#pragma once

// Long ending texts and their concise forms (assets/data/xunyuan_concise_endings.json),
// read by the concise revision.

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_concise_endings {

struct Tables {
    TextMap copy;
};
Tables parse(const Value& raw);
const Tables& tables();

}  // namespace veltmar::xunyuan_revisions::xunyuan_concise_endings
