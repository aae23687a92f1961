#pragma once

// The supply a rewarded ad grants when the player lacks spirit stones (灵石), 玄晶 or sect
// tokens (宗门令): 200 tokens, 100 玄晶, or spirit stones by the tier of the strongest
// living member's step (20 tiers of 11 steps, the last of 10).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan {

// The funds of each tier come from assets/data/xunyuan_ad_funds_tiers.json, read once; a
// malformed file is reported on stderr and supplies no funds.
inline constexpr const char* XUNYUAN_AD_FUNDS_TIER_PATH = "data/xunyuan_ad_funds_tiers.json";
inline constexpr int64_t XUNYUAN_AD_FUNDS_TIER_COUNT = 20;
inline constexpr int64_t XUNYUAN_AD_TOKEN_REWARD = 200;
inline constexpr int64_t XUNYUAN_AD_JADE_REWARD = 100;

// The three resources the popup supplies ("funds", "recruit_jade", "aptitude_jade").
bool is_supplied_resource(std::string_view key);
// 灵石, 玄晶, 宗门令 (the key itself otherwise).
std::string supplied_resource_name(std::string_view key);

struct AdFundsTierTable {
    std::vector<int64_t> funds;  // by tier 0..19
    std::string error;  // empty when every tier read; else what is wrong, and `funds` is empty
};
// One whole number per tier, never falling from one tier to the next.
AdFundsTierTable read_xunyuan_ad_funds_tiers(const Value& data);

int xunyuan_ad_funds_tier_for_small_level(int64_t step);
int64_t xunyuan_ad_funds_reward_for_small_level(int64_t step);
// The amount of one ad: the two jades fixed, anything else the funds of the step's tier.
int64_t xunyuan_ad_resource_reward(std::string_view key, int64_t strongest_step);

}  // namespace veltmar::xunyuan
