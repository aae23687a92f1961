/*
 * Builds the runtime that holds the plug-ins, ad service and pause model, and installs it into a
 * game host as the account feature. A host takes the shared runtime if one has been published,
 * otherwise it makes a desktop one and pumps it from its own frame tick. MarketAds stands between
 * game code and the ad service and turns earned rewards into text receipts that are confirmed
 * later.
 */
#include "account/account_services.h"
#include "platform/clock.h"
#include "platform/config_file.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "platform/store_bridges.h"
#include "registry/feature_module.h"
#include "shell/host.h"

namespace veltmar::account {

AccountFields& account_fields(Host& host) {
    return host.features.fields<AccountFields>();
}

void set_android_paths(bool on) {
    platform::set_android_paths(on);
}

namespace {
// One slot for the whole process. Readers get a copy of the shared pointer, so a host keeps its
// runtime alive after the slot is cleared.
std::shared_ptr<AccountRuntime> shared;
}
void set_shared_runtime(std::shared_ptr<AccountRuntime> runtime) {
    shared = std::move(runtime);
}
std::shared_ptr<AccountRuntime> shared_runtime() {
    return shared;
}

namespace {
std::string local_time_text() {
    platform::LocalDateTime t = platform::local_date_time();
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    return buf;
}

// On failure it logs and still returns a config, so the caller goes on with one that has no
// settings loaded.
platform::ConfigFile packaged_config() {
    platform::ConfigFile config;
    platform::PathResult path = platform::resolve_packaged_path(CONFIG_PATH);
    if (!path.ok || !config.load(path.path).ok)
        fprintf(stderr, "[account] %s cannot be read; ads stay off\n",
                std::string(CONFIG_PATH).c_str());
    return config;
}
}  // namespace

void MarketAds::request(const std::string& placement, std::function<void(bool, std::string)> done,
                        std::function<bool()> still_wanted) {
    if (!ads_) {
        // Without an ad service the answer comes at once, inside this call, as not earned with an
        // empty receipt.
        if (done) done(false, {});
        return;
    }
    account::RewardedAdService* ads = ads_;
    ads->request(
        placement,
        [this, ads, placement, done](bool earned) {
            std::string id;
            if (earned) {
                // One serial counts for all placements, so ids do not repeat: after serial 2, a
                // reward for "shop" gets "shop:3". The receipt is stored before done runs, so done
                // may confirm it straight away.
                id = placement + ":" + std::to_string(++serial_);
                receipts_[id] = ads->capture_reward_receipt(placement);
            }
            if (done) done(earned, id);
        },
        std::move(still_wanted));
}

// Erasing the entry makes a second confirmation of the same id do nothing, like an unknown id. An
// empty stored receipt is dropped without being passed on.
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
    // A cap of 5 with 2 used leaves 3. A cap of 0 or less means no limit is counted, and a fixed
    // 99 is returned.
    return s.cap > 0 ? s.cap - s.used : 99;
}

std::shared_ptr<AccountRuntime> make_account_runtime(bool android, const std::string& user_folder) {
    auto rt = std::make_shared<AccountRuntime>();
    rt->android = android;
    rt->user_folder = user_folder;
    platform::FileSystem& fs = platform::real_file_system();
    platform::ConfigFile config = packaged_config();
    platform::register_simulated_bridges(rt->plugins, fs, user_folder,
                                         config.get_string("ads", "provider") == "taku");
    AdServiceWorld w;
    w.config = config;
    w.bundled_text = load_bundled_text(config, [] {
        platform::ReadResult r = platform::read_packaged_text(TAKU_TEST_TEXT_PATH);
        return r.ok() ? r.bytes : std::string();
    });
    w.plugins = &rt->plugins;
    w.android = true;  // the simulated plug-ins answer on every platform
    w.consent_required = android;
    w.tree = &rt->tree;
    w.fs = &fs;
    w.consent_path = platform::join_path(user_folder, AD_CONSENT_FILE);
    w.now_ms = [] { return platform::ticks_msec(); };
    // A raw pointer, because a shared one would make the runtime own itself through its ad service
    // and never be freed. The sink is looked up at each tip, so it can be set or cleared later.
    AccountRuntime* raw = rt.get();
    w.show_tip = [raw](const std::string& text) {
        if (raw->tip_sink) raw->tip_sink(text);
    };
    rt->ads = std::make_unique<RewardedAdService>(
        std::move(w),
        std::make_unique<DailyAdLedger>(
            platform::join_path(user_folder, "daily_rewarded_ads.cfg"), fs,
            [] { return platform::iso_date(platform::local_date_time()); }),
        std::make_unique<AdDiagnostics>(platform::join_path(user_folder, "ad_diagnostics.json"), fs,
                                        std::to_string(platform::unix_time()), local_time_text));
    // The desktop has no login: access is granted from the start through fields that live in the
    // runtime itself. On Android the caller attaches the real gate afterwards.
    if (!android) {
        rt->desktop_gate.access_allowed = true;
        rt->ads->attach_gate(&rt->desktop_gate);
        // One scene that always runs: the desktop game.
        rt->tree.current = 1;
        rt->tree.current_is_main = true;
        rt->tree.processing[1] = true;
    }
    return rt;
}

void install_account_services(Host& host, const std::string& user_folder) {
    AccountFields& f = account_fields(host);
    // The gate's service must have published its runtime before the host is installed, or the host
    // makes a separate one here.
    if (std::shared_ptr<AccountRuntime> rt = shared_runtime()) {
        f.runtime = std::move(rt);
    } else {
        f.runtime = make_account_runtime(false, user_folder);
        // Marks that this host must pump the runtime; frame_tick returns early without it.
        f.own = true;
        Host* h = &host;
        f.runtime->tip_sink = [h](const std::string& text) {
            if (h->small_tip_sink) h->small_tip_sink(text, "#c4233e");
        };
    }
    f.ads_view = f.runtime->ads.get();
    // The two types differ despite the shared name: the registry one leads to the receipt wrapper,
    // the account one to the ad service itself.
    host.features.provide<registry::RewardedAdService>(f.market_ads);
    host.features.provide<RewardedAdService>(*f.runtime->ads);
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "account";
        m.install = [](Host& host) {
            account::install_account_services(host, platform::user_dir());
        };
        m.frame_tick = [](Host& host, double) {
            account::AccountFields& f = account::account_fields(host);
            // The shared runtime is pumped by the gate's node, also while paused.
            if (!f.own || !f.runtime) return;
            // Plug-in answers are handed out before the ad service's frame, in the same order as
            // in the gate's node.
            f.runtime->plugins.drain();
            if (f.runtime->ads) f.runtime->ads->frame();
        };
        return m;
    }();
    return module;
}
}  // namespace veltmar::account
