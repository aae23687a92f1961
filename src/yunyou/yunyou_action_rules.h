#pragma once

// The player's yunyou actions: seat and unseat, fill a squad, send it away, buy the next
// squad, claim what came back. Each starts with `sync`, computes on a deep copy of the
// state taken after its checks, and commits the copy through the host's transactional
// save, so a failed save leaves the game as it was. Results carry `ok` and, on failure,
// `reason` (the tip to show); a claim adds `rewards` and `count`.

#include <cstdint>
#include <string>

#include "core/value.h"
#include "yunyou/yunyou_host.h"

namespace veltmar::yunyou {

inline constexpr const char* CANNOT_DEPART = "队伍不可出发";
inline constexpr const char* FILL_FIRST = "请先一键派遣补齐队伍，再确认出发";
inline constexpr const char* SEAT_FIRST = "请先配置角色";
inline constexpr const char* NEED_QUALIFIED = "至少需要一名境界达到本队等级的角色";
inline constexpr const char* SQUADS_FULL = "已达30队上限";
inline constexpr const char* NEED_REALM = "需有角色达到";
inline constexpr const char* FUNDS_SHORT = "灵石不足";
inline constexpr const char* NO_ROOM = "宝库空间不足，请整理后领取；奖励已保留";
inline constexpr const char* NOTHING_READY = "暂无可领取队伍";
inline constexpr const char* DISPATCH_METRIC = "yunyou_dispatches";

bool clear_assignment(YunyouHost& host, int64_t index, int64_t slot = -1);
bool assign(YunyouHost& host, int64_t index, int64_t slot, int64_t registry_no);
Dict autofill(YunyouHost& host, int64_t index);
Dict dispatch(YunyouHost& host, int64_t index, int64_t now = -1);
Dict expand(YunyouHost& host);
Dict claim(YunyouHost& host, int64_t index = -1, int64_t now = -1);
// Something to claim, a squad that can leave, or a seat a free qualified person could fill.
bool has_notice(YunyouHost& host, int64_t now = -1);

// Grants one stored reward on `state`; false when an item finds no room.
bool grant_reward(Dict& state, const Dict& reward);

}  // namespace veltmar::yunyou
