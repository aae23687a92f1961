#pragma once

// The market's stand-in for the rewarded ads when no ad service is offered.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "registry/rewarded_ad_service.h"

namespace veltmar::account {

// The desktop build has no ad network: every request is a watched ad at once, and the
// quota is kept for the run only.
class DesktopRewardedAds : public registry::RewardedAdService {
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

}  // namespace veltmar::account
