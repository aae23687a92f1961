#pragma once

// What a finished task pays: its rewards normalised (fives, the stage's formation stones),
// their text, the dry run of its items on a copy of the state, the payment with its undo,
// and the two claims, each paid, moved on and saved as one step or not at all.

#include <functional>
#include <string>

#include "core/value.h"
#include "tasks/task_rules.h"

namespace veltmar::tasks {

// Every dry run of item rewards draws from a fresh generator of this seed.
inline constexpr uint64_t TASK_DRY_RUN_SEED = 732451;
inline constexpr const char* RESOURCE_ORDER[] = {"funds", "recruit_jade", "aptitude_jade",
                                                 "formation_stone"};
inline constexpr const char* INVENTORY_FULL_TIP = "宝库空间不足，请整理后领取；任务奖励已保留";
inline constexpr const char* TUTORIAL_SAVE_FAILED_TIP = "保存失败，本次操作已回退，请重试";
inline constexpr const char* CYCLE_SAVE_FAILED_TIP = "保存失败，任务奖励仍可领取，请重试";

std::string resource_name(std::string_view key);

Dict normalized_task_rewards(TaskHost& host, const Dict& task);
// "灵石 × 2万、聚灵石 × 1"; empty for a task without rewards.
std::string task_reward_text(TaskHost& host, const Dict& task);
// The definition of the first item, or an empty record.
Dict task_reward_item_definition(const Dict& task);

// The items granted one by one on a copy of the state with the dry-run generator; the live
// state and the host's generator are untouched.
bool items_fit(TaskHost& host, const Dict& task);
// `items_fit`, showing the inventory-full tip when they do not.
bool can_grant_task_reward(TaskHost& host, const Dict& task);
// The items on the live state with the host's generator; on a failure everything (the
// generator too) is as before.
bool grant_task_items(TaskHost& host, const Dict& task);
// Pays resources and items into the live state; false (the tip shown) leaves it as in
// `copy` and the generator at `rng_state`, taken by the caller before it changed anything.
bool grant_task_reward(TaskHost& host, const Dict& task, const Dict& copy, uint64_t rng_state);

// The normalised rewards and, for items of known definitions, `items` with one copy of each
// definition (amount 1; the screens add icons and frames).
Dict task_settlement_rewards(TaskHost& host, const Dict& task);

// A claim, paid and moved on in memory and saved off the tap's frame: `done` gets the task
// that was paid once its save holds, or an empty record when nothing was claimed (not
// complete, not paid, or not saved: then the state, generator included, is as it was).
using ClaimDone = std::function<void(const Dict& claimed)>;
void claim_current_tutorial_task(TaskHost& host, ClaimDone done);
void claim_cycle_task(TaskHost& host, ClaimDone done);

}  // namespace veltmar::tasks
