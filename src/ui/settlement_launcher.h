#pragma once

// The host's launchers that turn what a feature granted into the shared result screen and
// wire its buttons to the reward flight. Only one result screen exists at a time.

#include <functional>
#include <memory>
#include <string>

#include "ui/reward_flight.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_host.h"

namespace veltmar::ui {

// The back request or a backdrop tap on a result screen that may be left: a dismiss.
void request_settlement_dismiss(Node* dialog);

class SettlementLauncher {
  public:
    explicit SettlementLauncher(SettlementHost& host);

    SettlementDialog* open_settlement_dialog(const Dict& data,
                                             std::function<void()> on_dismiss = {},
                                             std::function<void()> on_left_action = {},
                                             std::function<void()> on_right_action = {});
    void close_settlement_dialog();
    CanvasLayer* add_result_dialog_to_top_canvas(Control* screen);

    SettlementDialog* open_reward_settlement(const Dict& bundle,
                                             std::function<void()> on_dismiss = {},
                                             bool multi_row_rewards = false);
    SettlementDialog* open_ad_resource_settlement(const Dict& bundle);
    SettlementDialog* open_battle_settlement(bool success, const std::string& actor,
                                             const std::string& enemy,
                                             const std::string& place = {},
                                             const Dict& bundle = Dict(),
                                             std::function<void()> on_dismiss = {});
    void show_ad_reward_notice(const std::string& placement);
    void cleanup_battle_runtime_after_settlement() { host_.cleanup_battle_runtime(); }

    SettlementDialog* settlement_dialog() const;
    RewardFlight& flight() { return flight_; }
    SettlementHost& host() { return host_; }

  private:
    SettlementHost& host_;
    RewardFlight flight_;
    WeakRef<SettlementDialog> dialog_;
};

}  // namespace veltmar::ui
