#pragma once

// Whether the player can finish a tutorial task right now, so that a lesson never points at
// something that cannot be done: enough tokens for the encounters, an item to learn a
// formation from, a rival to challenge, a reward waiting, and so on. It writes nothing; the
// tests that run market rules run them on a copy of the state.

#include "core/value.h"
#include "tasks/task_rules.h"

namespace veltmar::tasks {

// False for an empty task, a cycle task, a task of no chain row, a task whose entry is not
// yet open or that is already done; else the test of its row.
bool can_complete(TaskHost& host, const Dict& task);

// The tests the rows share, for the guide's own targets too.
bool living_roster(TaskHost& host);
bool encounter_affordable(TaskHost& host, int64_t encounters);
bool formation_item_to_learn(TaskHost& host);
bool formation_upgrade_available(const Dict& state);
bool configurable_formation(TaskHost& host);
bool market_upgrade_available(const Dict& state);
bool market_purchase_available(const Dict& state);
bool any_spirit_product_upgrade_available(const Dict& state);
bool facility_upgrade_available(TaskHost& host);
// The loadout slot an item would fill for the loadout tasks ("ship", "screen", "banner",
// "cargo", "support_1", "support_2"), or empty.
std::string guide_xuhai_slot(TaskHost& host, const Dict& definition, std::string_view metric);
bool expedition_equipment_available(TaskHost& host);

}  // namespace veltmar::tasks
