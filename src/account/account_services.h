#pragma once

// The account feature's host-side parts: the plug-in registry of the store and ad
// plug-ins, the model of the pause they share, the ad service with its ledger and
// diagnostics, and (on the Android paths) the account gate.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/account_gate_rules.h"
#include "account/rewarded_ad_rules.h"
#include "items/rewarded_ad_service.h"
#include "platform/plugin_registry.h"

namespace veltmar {
struct Host;
}

namespace veltmar::account {

// The market's view of the ad service: requests go through the real service and ledger;
// a receipt names the reward so that its analytics event is sent once it is saved.
class MarketAds : public items::RewardedAdService {
  public:
    explicit MarketAds(account::RewardedAdService*& ads) : ads_(ads) {}
    void request(const std::string& placement,
                 std::function<void(bool, std::string)> done) override;
    void confirm_reward_received(const std::string& receipt) override;
    int remaining_today(const std::string& placement) override;

  private:
    account::RewardedAdService*& ads_;
    int64_t serial_ = 0;
    std::map<std::string, std::optional<RewardReceipt>> receipts_;
};

struct AccountFields {
    platform::PluginRegistry plugins;
    SceneTree tree;
    GateFields desktop_gate;  // off the Android paths: always playing, the empty account
    std::unique_ptr<RewardedAdService> ads;
    RewardedAdService* ads_view = nullptr;
    MarketAds market_ads{ads_view};
    std::unique_ptr<AccountGate> gate;
    bool android = false;
};

AccountFields& account_fields(Host& host);
// `--platform android`: the run takes the Android paths with the simulated plug-ins.
void set_android_paths(bool on);
bool android_paths_on();
// Makes the plug-ins (the desktop simulations) and the ad service; the gate too when the
// run takes the Android paths.
void install_account_services(Host& host, bool android, const std::string& user_folder);

}  // namespace veltmar::account
