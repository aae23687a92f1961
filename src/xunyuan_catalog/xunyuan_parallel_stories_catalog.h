#pragma once

// The parallel stories: one row for each of the 140 base templates, in base-pool order,
// told again as a twin story (assets/data/xunyuan_parallel_stories.json). Row i pairs
// with base template i; the twin is "parallel_" + the row's id.

#include <cstddef>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_parallel_stories {

inline constexpr size_t ROW_COUNT = 140;

// The XunyuanParallelStory records in row order: `id`, `name`, `focus`, `subject`,
// `entry`, `actions` (three captions), `followup_actions` and `followup_context`
// {transition, text} on the rows whose template has a second node, `battle_context`
// {action, result} on the rows whose template fights. Built afresh on every call: a caller
// may change what it gets. A part a row lacks is an empty list or record.
Array all();

}  // namespace veltmar::xunyuan_catalog::xunyuan_parallel_stories
