#pragma once

// The relic collection's record (`state.relic_collection`, version 3) and its rules:
// copies handed in set each relic's rank 0..5, the ranks add up to the sect-wide effects,
// and every change records an economy period for the offline reward. Nothing here saves:
// callers work on a deep copy of the state and commit it.
//
// Kept as written: one collect raises one rank (it consumes exactly the copies that rank
// needs, the tapped item first); a record of a newer version is left untouched and reads as
// unsupported (no ranks, no effects).

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::yunyou {

inline constexpr int64_t COLLECTION_VERSION = 3;

inline constexpr const char* COLLECT_SOURCE_FIRST = "请先将珍品放入宝库，再点击收藏";
inline constexpr const char* COLLECT_ITEM_MOVED = "这件藏品已移动或不存在，请重新打开详情";
inline constexpr const char* COLLECT_NEWER = "收藏数据来自更新版本，请更新游戏";
inline constexpr const char* COLLECT_FULL = "已满五阶，可出售多余藏品";
inline constexpr const char* COLLECT_EXPEDITION = "请结束当前远征后再收藏";
inline constexpr const char* COLLECT_TUTORIAL = "请先完成当前物品引导";

// Non-numbers and non-finite numbers read as `fallback`; numbers cut toward zero and
// clamped to 0..ceiling.
int64_t clamped_whole(const Value& v, int64_t fallback = 0, int64_t ceiling = 2147483647);

Dict normalize(const Value& source, int64_t now = -1);
bool supported(const Dict& collection);
int64_t copies(const Dict& collection, const std::string& id);
int64_t rank(const Dict& collection, const std::string& id);
int64_t remaining(const Dict& collection, const std::string& id);
std::string rank_label(int64_t level);
std::string progress_text(const Dict& collection, const std::string& id);
Dict effects(const Dict& collection);
void record_economy_period(Dict& collection, int64_t now);
void prune_economy_periods(Dict& collection, int64_t from_unix);

std::string storage_key(const std::string& source);
// The live item record (the first with that instance id), or empty.
Dict owned_item(const Dict& state, const std::string& source, const std::string& instance_id);
bool busy(const Dict& state);
// Rows {source, instance_id, quantity} to consume for the next rank, or empty.
Array collection_plan(const Dict& state, const std::string& source, const std::string& instance_id);
bool has_available_collection(const Dict& state);
Dict collect(Dict& state, const std::string& source, const std::string& instance_id,
             int64_t now = -1);
void apply_combat_stats(Dict stats, const Dict& values);
// Time-weighted means of (1 + economy bonus) x the blessing factor over [from, to).
Dict offline_multipliers(const Dict& state, int64_t from_unix, int64_t to_unix);

}  // namespace veltmar::yunyou
