#pragma once

// What the market needs of the rewarded-ad service: ask for an ad by placement, and report
// a reward once it is granted and saved. The daily quota counts a watched ad only when its
// reward is confirmed, so a reward that is dropped (popup gone, game reloaded, save failed)
// never uses up the day's quota. The platform's ad service offers this interface when it
// exists; until then the desktop stand-in below simulates a watched ad.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace veltmar::items {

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

// The desktop build has no ad network: every request is a watched ad at once, and the
// quota is kept for the run only.
class DesktopRewardedAds : public RewardedAdService {
  public:
    static constexpr int DAILY_QUOTA = 10;
    void request(const std::string& placement, std::function<void(bool, std::string)> done,
                 std::function<bool()> /*still_wanted*/) override {
        std::string receipt = placement + ":" + std::to_string(++serial_);
        pending_[receipt] = placement;
        bool earned = remaining_today(placement) > 0;
        if (done) done(earned, earned ? receipt : std::string());
    }
    void confirm_reward_received(const std::string& receipt) override {
        auto it = pending_.find(receipt);
        if (it == pending_.end()) return;  // each receipt counts once
        ++counted_[it->second];
        pending_.erase(it);
    }
    int remaining_today(const std::string& placement) override {
        return DAILY_QUOTA - counted_[placement];
    }
    int counted(const std::string& placement) { return counted_[placement]; }

  private:
    int64_t serial_ = 0;
    std::map<std::string, std::string> pending_;
    std::map<std::string, int> counted_;
};

}  // namespace veltmar::items
