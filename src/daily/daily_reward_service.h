#pragma once

// What other features ask of the daily rewards through the host: whether the offline reward
// waits with something in it (the welfare task's availability). Offered by the daily
// feature; without it the answer is no.

namespace veltmar::daily {

class DailyRewardService {
  public:
    virtual ~DailyRewardService() = default;
    virtual bool offline_reward_ready() = 0;
};

}  // namespace veltmar::daily
