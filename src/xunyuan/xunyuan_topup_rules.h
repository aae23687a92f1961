#pragma once

// The supply a rewarded ad grants when the player lacks spirit stones (灵石), 玄晶 or sect
// tokens (宗门令): 200 tokens, 100 玄晶, or spirit stones by the tier of the strongest
// living member's step (20 tiers of 11 steps, the last of 10).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltmar::xunyuan {

inline constexpr std::array<int64_t, 20> XUNYUAN_AD_FUNDS_REWARD_TIERS = {
    100000,   120000,   150000,   200000,   300000,   500000,  1000000,
    1500000,  2200000,  3000000,  4500000,  6000000,  7500000, 10000000,
    12000000, 15000000, 18000000, 22000000, 26000000, 30000000};
inline constexpr int64_t XUNYUAN_AD_TOKEN_REWARD = 200;
inline constexpr int64_t XUNYUAN_AD_JADE_REWARD = 100;

// The three resources the popup supplies ("funds", "recruit_jade", "aptitude_jade").
bool is_supplied_resource(std::string_view key);
// 灵石, 玄晶, 宗门令 (the key itself otherwise).
std::string supplied_resource_name(std::string_view key);

int xunyuan_ad_funds_tier_for_small_level(int64_t step);
int64_t xunyuan_ad_funds_reward_for_small_level(int64_t step);
// The amount of one ad: the two jades fixed, anything else the funds of the step's tier.
int64_t xunyuan_ad_resource_reward(std::string_view key, int64_t strongest_step);

}  // namespace veltmar::xunyuan
