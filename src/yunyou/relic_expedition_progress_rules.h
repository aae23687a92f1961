#pragma once

// Each expedition run takes a sequence number from the relic collection when it starts, and
// the collection remembers the highest sequence settled, so a run is settled once however
// often its settlement is retried, resumed or abandoned. Results carry a normalised deep
// copy of the collection for the caller to store.

#include <string>

#include "core/value.h"

namespace veltmar::yunyou {

inline constexpr int64_t RULE_VERSION = 1;
inline constexpr const char* ROUTE_IDS[] = {"qingming", "suiyun", "xuanguan",
                                            "yunxing",  "jiehuo", "guixu"};

// {collection, run}: the run's keys run_sequence, route_id, relic_progress_version,
// relic_effects, relic_attempt_consumed.
Dict begin_run(const Dict& collection, const std::string& route_id, const Dict& effects);
bool eligible_run(const Dict& run);
// {collection, duplicate}; the outcome does not change the answer.
Dict prepare_settlement(const Dict& collection, const Dict& run, bool success);

}  // namespace veltmar::yunyou
