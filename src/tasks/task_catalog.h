#pragma once

// The task catalogue (assets/data/task_catalog.json): the tutorial chain of 25 rows met one
// at a time, the 14 cycle rows that rotate once the chain is done, the four earlier orders
// of the chain (kept only to move an older save onto the current one), the formation-stone
// amounts by stage and the stage tables of the task rewards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::tasks {

inline constexpr const char* TASK_CATALOG_PATH = "data/task_catalog.json";
inline constexpr int TUTORIAL_TASK_COUNT = 25;
inline constexpr int CYCLE_TASK_COUNT = 14;

// The six flags of the tutorial-order migration; a state with the last is on the current
// order.
inline constexpr const char* TUTORIAL_MIGRATION_FLAGS[] = {
    "feature_tutorial_v1",     "expedition_equip_tutorial_v2", "formation_unlock_tutorial_migrated",
    "batch_tutorial_order_v3", "early_expedition_tutorial_v1", "direct_expedition_tutorial_v2"};

// Deep copies of rows; an empty record outside the chain.
Dict tutorial(int64_t index);
// Row (serial mod 14), the remainder taken non-negative.
Dict cycle(int64_t serial);
// The rows in their order (shared; never change them).
const std::vector<Dict>& tutorial_rows();
const std::vector<Dict>& cycle_rows();
// The earlier orders of the chain by name ("before_direct_expedition", ...).
std::vector<std::string> legacy_order(std::string_view name);
bool is_tutorial_id(std::string_view id);

// The formation stones of a task at a task stage (0..7); a task of no row gets the
// fallback clamped to 20..200.
int64_t formation_stone_reward(std::string_view task_id, int64_t realm, int64_t fallback);
// The funds of a -1 reward at a task stage.
int64_t stage_funds(int64_t stage);
// The quality name of a task stage: gray .. rainbow.
std::string stage_quality(int64_t stage);
// The stage item of a kind: starter_xuhai_support, stage_xuhai_support, stage_xuhai_cargo
// and stage_xuhai (any other kind).
std::string stage_item_id(std::string_view kind, int64_t stage, int64_t serial);

// Moves tutorial progress saved under an earlier order onto the current chain; returns at
// once after its first run on a state.
void migrate_tutorial_order(Dict& state);

}  // namespace veltmar::tasks
