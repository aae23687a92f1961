#pragma once

// A packaged table's list of whole numbers that climbs step by step (amounts by tier, values
// by level), read whole or refused whole with the entry that is wrong.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar {

struct WholeNumberSteps {
    std::vector<int64_t> values;
    std::string error;  // empty when every entry read; else what is wrong, and `values` is empty
};

struct WholeNumberStepsShape {
    const char* key;       // the list's key in the table
    int64_t count;         // entries it must hold
    int64_t first;         // the number of its first entry (tier 0, level 1)
    const char* noun;      // what an entry is, in the count's error ("amount", "value")
    const char* unit;      // what an entry is numbered by ("tier", "level")
    std::string prefix;    // before the unit in an entry's error ("member_counts ")
    bool strictly_rising;  // each above the one below, not only at least it
};

WholeNumberSteps read_whole_number_steps(const Value& data, const WholeNumberStepsShape& shape);

}  // namespace veltmar
