// The daily rewards' rules side: the load step that fills the daily-reward keys and draws
// the sign-in picks, and the service the task guide asks.

#include "daily/daily_reward_rules.h"
#include "daily/daily_reward_service.h"
#include "registry/feature_module.h"
#include "shell/host.h"

namespace veltmar::daily {
namespace {

struct HostDailyRewards : DailyRewardService {
    Host* host = nullptr;
    bool offline_reward_ready() override { return host && daily::offline_reward_ready(*host); }
};

}  // namespace

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "daily";
        m.ensure_loaded = [](Host& host) { daily::ensure_daily_reward_state(host); };
        // A new sect (also after a delete) owes no sign-in save and no claim of the last one.
        m.new_game = [](Host& host) {
            daily::DailyFields& f = daily::daily_fields(host);
            f.sign_in_rewards_need_save = false;
            f.offline_claim = daily::OfflineClaimInFlight();
        };
        // No save holds half a claim: the persons it still owes are paid first.
        m.before_save = [](Host& host) {
            daily::finish_offline_claim_payments(host, daily::daily_fields(host).offline_claim);
        };
        m.install = [](Host& host) {
            auto& service = host.features.fields<daily::HostDailyRewards>();
            service.host = &host;
            host.features.provide<daily::DailyRewardService>(service);
        };
        return m;
    }();
    return module;
}

}  // namespace veltmar::daily
