#pragma once

// The red dots of the three facility buildings and the facility tutorial's metrics, read
// on a preview copy so that looking never normalises the live state; and the grant of one
// task reward item.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::facilities {

// The keys the tests and `ensure` read: `funds` and copies of the facility record, the
// treasury and the two older furnace lists (the whole state while herbs await migration).
Dict preview_state(const Dict& state);
// {"CaveWorld", "ForgePavilion", "AlchemyPavilion"} as booleans.
Dict facility_notice_flags(const Dict& state, const Array& roster, int64_t now);

bool tutorial_available_in_state(Dict& tested, const Array& roster, std::string_view metric,
                                 int64_t now);
bool tutorial_available(const Dict& state, const Array& roster, std::string_view metric,
                        int64_t now);
// -1 for a metric the task system counts itself.
int64_t tutorial_progress(Dict& state, const Array& roster, std::string_view metric, int64_t now);

bool grant_item(Dict& state, const std::string& definition_id, SeededRandom& rng, int64_t now);

}  // namespace veltmar::facilities
