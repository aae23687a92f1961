#pragma once

// The seven-day sign-in (7天签到): one reward per calendar day of the device, from a
// schedule of seven days. The days of a cycle count claims, not dates; after seven claims a
// new cycle begins on a later date. Cycles 1 and 2 pay in full (cycle 2 draws its relics
// from the cheaper ones); from cycle 3 on the amounts are halved, rounding up, and the
// bonus of days 3 and 7 comes from weighted groups of ordinary loot and cheap relics.
//
// Kept as written: the device date is trusted; a date set back before the last claim
// refuses the claim until the date passes it again.

#include <cstdint>
#include <string>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::daily::sign_in {

inline constexpr int SIGN_IN_CYCLE_DAYS = 7;
inline constexpr const char* DATE_BEFORE_LAST = "设备日期早于上次签到日期，请校准时间后再试";
inline constexpr const char* ALREADY_CLAIMED = "今日签到奖励已领取";
inline constexpr const char* PICK_MISSING = "签到奖励未就绪，请重新打开";
inline constexpr const char* TREASURY_FULL = "宝库空间不足，请整理后领取；签到奖励已保留";
// The slot keys of the relic days: rows 2 (day 3) and 6 (day 7).
inline constexpr const char* RED_SLOT = "2";
inline constexpr const char* RAINBOW_SLOT = "6";

// Whether the state changed: keys filled, a new cycle begun, picks drawn. Draws only from
// `rng`.
bool ensure(Dict& state, SeededRandom& rng, int64_t today);
// A copy of the row `day_index` (clamped to 0..6): `recruit_jade`, `aptitude_jade`, then
// `pill_tier` and `pills`, or `relic_quality` and `relic_id` (the slot's pick).
Dict reward(const Dict& state, int day_index);
// On a candidate copy: {ok} or {ok false, reason}.
Dict grant(Dict& candidate, const Dict& reward, int64_t today);

// The catalogue's relics of a quality in order; `limited` keeps those priced within the
// quality's limit.
Array relic_pool(const std::string& quality, bool limited);
// The ordinary bonus items (orange, red and rainbow loot that is no relic) by id, in pool
// order; built once.
const Dict& ordinary_items();
Dict bonus_item(const std::string& id);
Array repeat_reward_pool(const std::string& group);
bool is_repeat_reward(const std::string& id);
bool ensure_repeat_reward(Dict& state, SeededRandom& rng, const std::string& key);

// The display row of a reward without its icon: {name, amount, quality, tier, and
// `relic_id` or `pill_tier`}; empty when the relic id names no item.
Dict bonus_display(const Dict& reward);
// 1 (gray) .. 8 (rainbow); 0 for an unknown quality.
int quality_tier(const std::string& quality);
// A schedule row of every day (the dialog's stand-in before the host's rows arrive): a
// relic row takes the first relic of its quality.
Dict schedule_row(int day_index);
// The tiers some schedule row pays pills of.
bool schedule_has_pill_tier(int tier);

}  // namespace veltmar::daily::sign_in
