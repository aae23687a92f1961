#pragma once

// The offline reward dialog (离线收益): what a claim would pay now, and the claim. It only
// shows a preview and forwards the claim; the host computes and pays.

#include "daily/daily_reward_rules.h"
#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::daily {

inline constexpr Vector2 OFFLINE_DIALOG_SIZE{668, 740};
inline constexpr double MAX_OFFLINE_HOURS = OFFLINE_REWARD_MAX_HOURS;

class OfflineRewardDialog : public Control {
  public:
    const char* class_name() const override { return "OfflineRewardDialog"; }
    OfflineRewardDialog();

    Signal<> claim_requested;
    void set_preview(const OfflineRewardPreview& preview);

  private:
    void build();
    void layout_cumulative_row();
};

}  // namespace veltmar::daily
