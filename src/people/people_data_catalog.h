#pragma once

// Packaged data tables of the people rules (assets/data/*.json), read once per path.

#include <string_view>

#include "core/value.h"

namespace veltmar::people {

// The parsed table at a path relative to the packaged folder ("data/talents.json"), cached
// for the run. Null when the file is missing or malformed; the reason goes to stderr once.
Value people_data_table(std::string_view relative_path);

}  // namespace veltmar::people
