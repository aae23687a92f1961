#pragma once

// A person's life log (`experiences`): the entries the game writes as things happen to them.

#include <string>

#include "core/value.h"

namespace veltmar::people {

// `desc` gets "%d年%d月" of the state's date in front (year 0 and month 1 when missing). A
// missing or non-list log becomes a list first.
void append_person_experience(Dict person, const Dict& state, const std::string& tier_name,
                              const std::string& name, const std::string& desc,
                              const std::string& color);

}  // namespace veltmar::people
