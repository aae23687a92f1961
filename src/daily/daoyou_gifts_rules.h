#pragma once

// Fellow-daoist gifts (道友厚礼): milestone gifts for rewarded videos watched over the
// account's whole life, and a repeat gift for every further ten after a hundred. The view
// count and the record of what was paid live in the account's ad ledger, outside the save;
// the rewards go into the game state. A claim spans both stores in three phases with a
// batch id, so no failure loses a gift or pays it twice:
//   1. build the batch and store it as pending in the ledger;
//   2. deliver it into a copy of the state, stamped with the batch id, and commit the copy;
//   3. close the ledger's record.
// A pending batch found later is delivered (or, when the state holds its id, only closed).
//
// Kept as written: the record belongs to the account, so the paid milestones outlive a new
// game; a batch pending when the save was deleted is delivered into the new game.

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"
#include "daily/daily_rewards_catalog.h"

namespace veltmar::daily::daoyou_gifts {

inline constexpr const char* NOTHING_TO_CLAIM = "暂无可领取奖励";
inline constexpr const char* RECORD_FAILED = "奖励记录保存失败，请重试";
inline constexpr const char* TREASURY_FULL = "宝库空间不足，请整理后领取；奖励已保留";
inline constexpr const char* SAVE_FAILED = "奖励保存失败，奖励已保留，请重试";
inline constexpr const char* CLOSE_FAILED =
    "奖励已到账，领取记录待确认，请再次点击领取；不会重复发放";
inline constexpr const char* RECEIPT_KEY = "daoyou_gift_receipt";

// The gifts part of the account's ledger entry.
class GiftLedger {
  public:
    virtual ~GiftLedger() = default;
    virtual int64_t lifetime(const std::string& account) = 0;
    // A deep copy of the account's gift record, empty when there is none.
    virtual Dict gifts(const std::string& account) = 0;
    // False, storing nothing, when the ledger could not be read or written.
    virtual bool store_gifts(const std::string& account, const Dict& gifts) = 0;
};

// The game side of a claim.
struct GiftWorld {
    std::function<Dict()> state;            // the live state
    std::function<bool(Dict)> commit;       // the transactional save of a candidate
    std::function<int64_t()> supply_funds;  // the spirit stones of one funds supply now
    std::function<std::string()> batch_id;  // a fresh id; empty when none can be made
};

int64_t repeat_count(int64_t lifetime_total);
bool available(GiftLedger& ledger, const std::string& account);
// {name, amount, and `resource` or `pill_tier`} in the order supply, 玄晶, 宗门令, 阵法石,
// pills.
Array reward_parts(const GiftRow& row);
// {ok, batches, rewards, pills} or {ok false, reason}.
Dict claim(GiftWorld& world, GiftLedger& ledger, const std::string& account);
// 32 lower-case hexadecimal digits of 16 secure random bytes; empty when the system's
// generator gives none.
std::string secure_batch_id();

}  // namespace veltmar::daily::daoyou_gifts
