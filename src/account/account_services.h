#pragma once

// The account feature's host-side parts: the plug-in registry of the store and ad
// plug-ins, the model of the pause they share, the ad service with its ledger and
// diagnostics, and (on the Android paths) the account gate.
//
// These live for the whole run. On the Android paths the gate's service node owns them,
// since the gate loads and destroys the main screen (and with it the host); each host
// then only borrows them. Elsewhere every host makes its own.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/account_gate_rules.h"
#include "account/forum_flow_rules.h"
#include "account/rewarded_ad_rules.h"
#include "platform/plugin_registry.h"
#include "registry/rewarded_ad_service.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::account {

// The market's view of the ad service: requests go through the real service and ledger;
// a receipt names the reward so that its analytics event is sent once it is saved.
class MarketAds : public registry::RewardedAdService {
  public:
    explicit MarketAds(account::RewardedAdService*& ads) : ads_(ads) {}
    void request(const std::string& placement, std::function<void(bool, std::string)> done,
                 std::function<bool()> still_wanted) override;
    void confirm_reward_received(const std::string& receipt) override;
    int remaining_today(const std::string& placement) override;

  private:
    account::RewardedAdService*& ads_;
    int64_t serial_ = 0;
    std::map<std::string, std::optional<RewardReceipt>> receipts_;
};

struct AccountRuntime {
    platform::PluginRegistry plugins;
    SceneTree tree;
    GateFields desktop_gate;  // off the Android paths: always playing, the empty account
    std::unique_ptr<RewardedAdService> ads;
    std::unique_ptr<AccountGate> gate;
    bool android = false;
    std::string user_folder;
    // The red small tip of the ad service, shown by whichever game is current.
    std::function<void(const std::string&)> tip_sink;

    GateFields& gate_fields() { return gate ? gate->fields() : desktop_gate; }
};

// Makes the plug-ins (the desktop simulations) and the ad service. On the Android paths
// the ad service asks for the ad consent and waits for the gate, which the caller makes.
std::shared_ptr<AccountRuntime> make_account_runtime(bool android, const std::string& user_folder);

// The run's runtime while the gate's service node holds one; null otherwise.
void set_shared_runtime(std::shared_ptr<AccountRuntime> runtime);
std::shared_ptr<AccountRuntime> shared_runtime();

struct AccountFields {
    // The host made its own runtime (off the Android paths) and pumps it itself.
    bool own = false;
    std::shared_ptr<AccountRuntime> runtime;
    RewardedAdService* ads_view = nullptr;
    MarketAds market_ads{ads_view};
    // Declared after the runtime: it lets go of the plug-ins before they can go.
    std::unique_ptr<ForumFlow> forum_flow;
};

AccountFields& account_fields(Host& host);
// `--platform android`: the run takes the Android paths with the simulated plug-ins.
void set_android_paths(bool on);
// Adopts the shared runtime, or makes one of the host's own (desktop, always playing).
void install_account_services(Host& host, const std::string& user_folder);

}  // namespace veltmar::account
