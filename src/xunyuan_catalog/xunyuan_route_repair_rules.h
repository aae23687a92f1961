#pragma once

// The combat story route repair, one layer of the catalogue build: fixed allied fights
// against designed opponents, a sparring duel, clever non-violent solutions, two renamed
// parallel choices, allied battles, every battle enemy that is a designed roster id bound
// to it, realm texts from the indices, route texts of battles that lead on, and no battle
// fought behind formations. Rows and texts are assets/data/xunyuan_route_repair.json.

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

void repair_combat_story_routes(Array templates);

}  // namespace veltmar::xunyuan_catalog
