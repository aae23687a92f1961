#pragma once

// The ad-view gifts dialog (道友厚礼), built in code: the lifetime and today's video counts,
// the gift table with each row's state, and three actions: claim every earned gift at once,
// the store forum, and copying the community group number. It reads the ad ledger through
// the rewarded-ad service every second and redraws only when something it shows changed.

#include <string>
#include <vector>

#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::daily {

inline constexpr Vector2 GIFTS_DIALOG_SIZE{732, 1280};

class DaoyouGiftsDialog : public Control {
  public:
    const char* class_name() const override { return "DaoyouGiftsDialog"; }
    DaoyouGiftsDialog();

    void setup(shell::GameHost* host);
    // Redraws what changed since the last redraw; `force` forgets the last one.
    void refresh(bool force = false);
    void claim();
    int redraws() const { return redraws_; }

  protected:
    void on_process(double delta) override;

  private:
    void build_rows();
    shell::GameHost* host_ = nullptr;
    std::vector<WeakRef<Label>> statuses_;
    Dict last_snapshot_;
    double clock_ = 0;
    int redraws_ = 0;
};

}  // namespace veltmar::daily
