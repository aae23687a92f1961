#include "account/account_services.h"
#include "platform/clock.h"
#include "platform/config_file.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "platform/store_bridges.h"
#include "shell/feature_module.h"
#include "shell/host.h"

namespace veltmar::account {

AccountFields& account_fields(Host& host) {
    return host.features.fields<AccountFields>();
}

namespace {
bool android_paths = false;
}
void set_android_paths(bool on) {
    android_paths = on;
}
bool android_paths_on() {
    return android_paths || platform::is_android();
}

namespace {
std::string local_time_text() {
    platform::LocalDateTime t = platform::local_date_time();
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    return buf;
}

platform::ConfigFile packaged_config() {
    platform::ConfigFile config;
    platform::PathResult path = platform::resolve_packaged_path(CONFIG_PATH);
    if (!path.ok || !config.load(path.path).ok)
        fprintf(stderr, "[account] %s cannot be read; ads stay off\n",
                std::string(CONFIG_PATH).c_str());
    return config;
}
}  // namespace

void MarketAds::request(const std::string& placement, std::function<void(bool, std::string)> done) {
    if (!ads_) {
        if (done) done(false, {});
        return;
    }
    account::RewardedAdService* ads = ads_;
    ads->request(placement, [this, ads, placement, done](bool earned) {
        std::string id;
        if (earned) {
            id = placement + ":" + std::to_string(++serial_);
            receipts_[id] = ads->capture_reward_receipt(placement);
        }
        if (done) done(earned, id);
    });
}

void MarketAds::confirm_reward_received(const std::string& receipt) {
    auto it = receipts_.find(receipt);
    if (it == receipts_.end()) return;
    if (ads_ && it->second) ads_->confirm_reward_received(*it->second);
    receipts_.erase(it);
}

int MarketAds::remaining_today(const std::string& placement) {
    if (!ads_) return 0;
    DailyAdStatus s = ads_->daily_status(placement);
    if (!s.allowed) return 0;
    return s.cap > 0 ? s.cap - s.used : 99;
}

void install_account_services(Host& host, bool android, const std::string& user_folder) {
    AccountFields& f = account_fields(host);
    f.android = android;
    platform::FileSystem& fs = platform::real_file_system();
    platform::ConfigFile config = packaged_config();
    if (!f.plugins.has_singleton(platform::TAPTAP_BRIDGE))
        platform::register_simulated_bridges(f.plugins, fs, user_folder,
                                             config.get_string("ads", "provider") == "taku");
    f.tree.current = 1;
    f.tree.current_is_main = true;
    f.tree.processing[1] = true;
    AdServiceWorld w;
    w.config = config;
    w.plugins = &f.plugins;
    w.android = true;  // the simulated plug-ins answer on every platform
    w.consent_required = android;
    w.tree = &f.tree;
    w.fs = &fs;
    w.consent_path = platform::join_path(user_folder, AD_CONSENT_FILE);
    w.now_ms = [] { return platform::ticks_msec(); };
    Host* h = &host;
    w.show_tip = [h](const std::string& text) {
        if (h->small_tip_sink) h->small_tip_sink(text, "#c4233e");
    };
    f.ads = std::make_unique<RewardedAdService>(
        std::move(w),
        std::make_unique<DailyAdLedger>(
            platform::join_path(user_folder, "daily_rewarded_ads.cfg"), fs,
            [] { return platform::iso_date(platform::local_date_time()); }),
        std::make_unique<AdDiagnostics>(platform::join_path(user_folder, "ad_diagnostics.json"), fs,
                                        std::to_string(platform::unix_time()), local_time_text));
    f.ads_view = f.ads.get();
    host.features.provide<items::RewardedAdService>(f.market_ads);
    if (!android) {
        f.desktop_gate.access_allowed = true;
        f.ads->attach_gate(&f.desktop_gate);
    }
}

}  // namespace veltmar::account

namespace veltmar::features {
const shell::FeatureModule& account_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "account";
        m.install = [](Host& host) {
            account::install_account_services(host, account::android_paths_on(),
                                              platform::user_dir());
        };
        m.frame_tick = [](Host& host, double) {
            account::AccountFields& f = account::account_fields(host);
            f.plugins.drain();
            if (f.ads) f.ads->frame();
        };
        return m;
    }();
    return module;
}
}  // namespace veltmar::features
