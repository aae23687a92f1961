#pragma once

// Packaged data tables (assets/data/*.json), read and parsed once per path for the run.

#include <string_view>

#include "core/value.h"

namespace veltmar::platform {

// The parsed table at a path relative to the packaged folder ("data/talents.json"). Null
// when the file is missing or malformed; the reason goes to stderr once.
Value packaged_data_table(std::string_view relative_path);

}  // namespace veltmar::platform
