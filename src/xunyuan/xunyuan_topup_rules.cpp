#include "xunyuan/xunyuan_topup_rules.h"

#include <algorithm>

namespace veltmar::xunyuan {

bool is_supplied_resource(std::string_view key) {
    return key == "funds" || key == "recruit_jade" || key == "aptitude_jade";
}

std::string supplied_resource_name(std::string_view key) {
    if (key == "funds") return "灵石";
    if (key == "recruit_jade") return "玄晶";
    if (key == "aptitude_jade") return "宗门令";
    return std::string(key);
}

int xunyuan_ad_funds_tier_for_small_level(int64_t step) {
    constexpr int64_t tiers = static_cast<int64_t>(XUNYUAN_AD_FUNDS_REWARD_TIERS.size());
    if (tiers <= 1) return 0;
    const int64_t s = std::clamp<int64_t>(step, 0, 218);
    return static_cast<int>(std::min<int64_t>(tiers - 1, s * tiers / 219));
}

int64_t xunyuan_ad_funds_reward_for_small_level(int64_t step) {
    return XUNYUAN_AD_FUNDS_REWARD_TIERS[static_cast<size_t>(
        xunyuan_ad_funds_tier_for_small_level(step))];
}

int64_t xunyuan_ad_resource_reward(std::string_view key, int64_t strongest_step) {
    if (key == "aptitude_jade") return XUNYUAN_AD_TOKEN_REWARD;
    if (key == "recruit_jade") return XUNYUAN_AD_JADE_REWARD;
    return xunyuan_ad_funds_reward_for_small_level(strongest_step);
}

}  // namespace veltmar::xunyuan
