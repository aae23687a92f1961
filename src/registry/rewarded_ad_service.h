#pragma once

// What the market needs of the rewarded-ad service: ask for an ad by placement, and report
// a reward once it is granted and saved. The daily quota counts a watched ad only when its
// reward is confirmed, so a reward that is dropped (popup gone, game reloaded, save failed)
// never uses up the day's quota. The account's ad service offers this interface; without it
// the market uses the desktop stand-in (`account/desktop_rewarded_ads.h`).

#include <functional>
#include <string>

namespace veltmar::registry {

class RewardedAdService {
  public:
    virtual ~RewardedAdService() = default;
    // `done` runs once, later or at once, with whether the reward was earned and a receipt.
    // `still_wanted` (may be empty) is asked when the ad ends: false means the caller drops
    // the answer, so the ad is neither granted nor counted.
    virtual void request(const std::string& placement,
                         std::function<void(bool earned, std::string receipt)> done,
                         std::function<bool()> still_wanted) = 0;
    // The reward of `receipt` was granted and saved; it now counts for the day.
    virtual void confirm_reward_received(const std::string& receipt) = 0;
    // Ads still countable today for the placement.
    virtual int remaining_today(const std::string& placement) = 0;
};

}  // namespace veltmar::registry
