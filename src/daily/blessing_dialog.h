#pragma once

// The immortal blessing dialog (仙门赐福): the seven boosts, the countdown while blessed and
// the claim by one rewarded video. The host runs the claim and refreshes it once a second.

#include <cstdint>

#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::account {
class RewardedAdService;
}

namespace veltmar::daily {

inline constexpr Vector2 BLESSING_DIALOG_SIZE{668, 1230};
inline constexpr int BLESSING_BOOST_COUNT = 7;

class ImmortalBlessingDialog : public Control {
  public:
    const char* class_name() const override { return "ImmortalBlessingDialog"; }
    ImmortalBlessingDialog();

    Signal<> claim_requested;
    Signal<> close_requested;
    // The daily hint's source; none: no hint.
    account::RewardedAdService* ads = nullptr;

    void apply_state(bool is_active, int64_t remaining, bool pending = false);

  private:
    void build();
};

}  // namespace veltmar::daily
