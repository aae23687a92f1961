/*
 * Works out how much one rewarded ad supplies for a resource key. The two jades are constants; any
 * other key turns the strongest step into a tier and looks up that tier's funds. The table is
 * loaded and checked at the first funds lookup and then kept, so later changes to the file have no
 * effect while the program runs.
 */
#include "xunyuan/xunyuan_topup_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/data_steps.h"
#include "platform/packaged_data.h"

namespace veltmar::xunyuan {

namespace {

const std::vector<int64_t>& funds_by_tier() {
    static const std::vector<int64_t> funds = [] {
        AdFundsTierTable t =
            read_xunyuan_ad_funds_tiers(platform::packaged_data_table(XUNYUAN_AD_FUNDS_TIER_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "ad supply: %s is malformed: %s\n", XUNYUAN_AD_FUNDS_TIER_PATH,
                         t.error.c_str());
        // A refused table supplies nothing rather than reading past its end.
        if (t.funds.empty()) t.funds.assign(XUNYUAN_AD_FUNDS_TIER_COUNT, 0);
        // A member of a local is not moved implicitly on return; without std::move the vector
        // would be copied.
        return std::move(t.funds);
    }();
    return funds;
}

}  // namespace

AdFundsTierTable read_xunyuan_ad_funds_tiers(const Value& data) {
    WholeNumberSteps steps = read_whole_number_steps(
        data, {"funds_by_tier", XUNYUAN_AD_FUNDS_TIER_COUNT, 0, "amount", "tier", "", false});
    return {std::move(steps.values), std::move(steps.error)};
}

bool is_supplied_resource(std::string_view key) {
    return key == "funds" || key == "recruit_jade" || key == "aptitude_jade";
}

std::string supplied_resource_name(std::string_view key) {
    if (key == "funds") return "灵石";
    if (key == "recruit_jade") return "玄晶";
    if (key == "aptitude_jade") return "宗门令";
    return std::string(key);
}

// Steps outside 0..218 are clamped first. Integer division then sets the tiers: step 10 gives 200
// / 219 = 0, step 11 gives 220 / 219 = 1, and step 218 gives 4360 / 219 = 19, the last tier.
int xunyuan_ad_funds_tier_for_small_level(int64_t step) {
    constexpr int64_t tiers = XUNYUAN_AD_FUNDS_TIER_COUNT;
    if (tiers <= 1) return 0;
    const int64_t s = std::clamp<int64_t>(step, 0, 218);
    return static_cast<int>(std::min<int64_t>(tiers - 1, s * tiers / 219));
}

int64_t xunyuan_ad_funds_reward_for_small_level(int64_t step) {
    return funds_by_tier()[static_cast<size_t>(xunyuan_ad_funds_tier_for_small_level(step))];
}

int64_t xunyuan_ad_resource_reward(std::string_view key, int64_t strongest_step) {
    if (key == "aptitude_jade") return XUNYUAN_AD_TOKEN_REWARD;
    if (key == "recruit_jade") return XUNYUAN_AD_JADE_REWARD;
    return xunyuan_ad_funds_reward_for_small_level(strongest_step);
}

}  // namespace veltmar::xunyuan
