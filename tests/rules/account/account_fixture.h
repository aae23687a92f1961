/*
 * Simulates a whole device so that the login gate and the ad service can run without a phone or a
 * network. Phone owns the fakes, and the callbacks it hands out write to its plain fields, which
 * tests set beforehand and read afterwards. make() must run before the gate or the ads are used,
 * and running it again on the same Phone acts as a restart, since folder, plug-ins and tree are
 * kept. drain() then carries the plug-in signals, and play_as() takes the whole path from consent
 * to a running game.
 */
#pragma once

// A phone in miniature: the simulated store and ad plug-ins, a per-user folder, the scene
// tree, the gate and the ad service wired as the game wires them.

#include <memory>
#include <string>
#include <vector>

#include "../shell/shell_test_support.h"
#include "account/account_gate_rules.h"
#include "account/rewarded_ad_rules.h"
#include "platform/fault_file_system.h"
#include "platform/store_bridges.h"

namespace veltmar::account::testing {

// Tests change this text by searching for exact pieces of it, such as a key with its quoted value.
// Rewording a line makes those searches fail, so keep keys, spacing and quotes as they are.
inline const char* CONFIG_TEXT = R"([application]
package_name="com.veltmar.test"
[privacy]
version="2"
policy_url="https://veltmar.example/privacy"
terms_url="https://veltmar.example/terms"
[ads]
enabled=true
privacy_published=true
privacy_version="2"
provider="dirichlet"
media_id=7
media_name="veltmar"
[ad_placements]
funds=101
recruit_jade=102
aptitude_jade=103
market_refresh=104
immortal_blessing=105
xuhai_revive=106
[analytics]
enabled=true
)";

// A Phone must stay where it was built, because the callbacks hold its address and the services
// point at its members. Members are destroyed in reverse order, so the gate goes before the ad
// service it points to, and the folder goes last.
struct Phone {
    veltmar::shell::testing::TempDir dir;
    platform::FaultFileSystem fs;
    platform::PluginRegistry plugins;
    std::shared_ptr<platform::SimulatedTapTap> taptap;
    std::shared_ptr<platform::SimulatedAdBridge> ad_bridge;
    SceneTree tree;
    std::string config_text = CONFIG_TEXT;
    // The day and the clock are read through callbacks at each call, so a test can change them
    // after make().
    std::string today = "2026-12-31";
    int64_t now = 1000;
    std::vector<std::string> tips;
    int next_scene = 1;
    int main_loads = 0;
    // When false, a save is still counted in saves but reported as failed.
    bool save_ok = true;
    int saves = 0;
    bool quit = false;
    // Holds the target path of each attempted copy of the older save, noted before the copy is
    // made.
    std::vector<std::string> moved;
    std::string bundled_text;  // a test build's full policy
    std::vector<std::string> opened_urls, shown_policies;
    std::unique_ptr<RewardedAdService> ads;
    std::unique_ptr<AccountGate> gate;

    // Without plug-ins the registry stays empty and taptap stays null, so play_as(), which uses
    // taptap, cannot be called on such a phone.
    explicit Phone(bool with_plugins = true) {
        if (with_plugins) {
            taptap = std::make_shared<platform::SimulatedTapTap>(platform::SimulationAnswers{}, fs,
                                                                 dir.file("device_key.hex"));
            ad_bridge =
                std::make_shared<platform::SimulatedAdBridge>(platform::SimulationAnswers{}, false);
            plugins.register_singleton("TapTapBridge", taptap);
            plugins.register_singleton("DirichletBridge", ad_bridge);
        }
        tree.current = 100;  // the boot screen
        tree.processing[100] = true;
    }

    platform::ConfigFile config() const {
        platform::ConfigFile c;
        c.parse(config_text);
        return c;
    }

    void make(bool android = true) {
        AdServiceWorld aw;
        aw.config = config();
        aw.plugins = &plugins;
        aw.android = android;
        aw.tree = &tree;
        aw.fs = &fs;
        aw.consent_path = dir.file("dirichlet_consent.cfg");
        aw.now_ms = [this] { return now; };
        aw.show_tip = [this](const std::string& t) { tips.push_back(t); };
        // The ad service is built first because the gate's world takes a pointer to it.
        ads = std::make_unique<RewardedAdService>(
            aw,
            std::make_unique<DailyAdLedger>(dir.file("daily_rewarded_ads.cfg"), fs,
                                            [this] { return today; }),
            std::make_unique<AdDiagnostics>(dir.file("ad_diagnostics.json"), fs, "1767139200",
                                            [] { return std::string("2026-12-31T12:00:00"); }));
        GateWorld gw;
        gw.android = android;
        gw.plugins = &plugins;
        gw.fs = &fs;
        gw.user_folder = dir.path();
        gw.load_config = [this](platform::ConfigFile& c) { return c.parse(config_text).ok; };
        gw.tree = &tree;
        gw.ads = ads.get();
        // Each load gets a new scene number, so tests can tell a reloaded game from a kept one:
        // the boot screen is 100, the first game 2, the next 3. The old scene is dropped from
        // processing before current is overwritten.
        gw.load_main_screen = [this] {
            ++main_loads;
            tree.processing.erase(tree.current);
            tree.current = ++next_scene;
            tree.processing[tree.current] = true;
            tree.current_is_main = true;
            return true;
        };
        gw.autosave_ready = [] { return true; };
        gw.save_main_screen = [this] {
            ++saves;
            return save_ok;
        };
        gw.save_failure_reason = [] { return std::string("（SAVE-W5）"); };
        // A current scene of 0 means that no game is left.
        gw.destroy_main_screen = [this] {
            tree.processing.erase(tree.current);
            tree.current = 0;
            tree.current_is_main = false;
        };
        gw.quit = [this] { quit = true; };
        gw.bundled_text = bundled_text;
        gw.open_url = [this](const std::string& url) { opened_urls.push_back(url); };
        gw.show_policy_text = [this](const std::string& t) { shown_policies.push_back(t); };
        // Copies plain bytes, which is enough to see who receives the older save. The source file
        // stays in place.
        gw.move_legacy_save = [this](const std::string& from, const std::string& to) {
            moved.push_back(to);
            return fs.copy_file(from, to) == 0;
        };
        gate = std::make_unique<AccountGate>(gw);
        rewire_ads_to_gate();
    }
    // The ad service reads the gate's fields; the game makes both at start-up.
    void rewire_ads_to_gate() { ads->attach_gate(&gate->fields()); }

    // Frames until the plug-ins fall quiet: an answer may raise the next signal.
    void drain() {
        for (int i = 0; i < 8; ++i) {
            plugins.drain();
            ads->frame();
            if (plugins.pending() == 0) break;
        }
    }
    // Consent given, the stored login restored, access granted for `account`.
    void play_as(const std::string& account) {
        taptap->answers.login_account = account;
        taptap->answers.restore_known = true;
        make();
        gate->begin();
        gate->accept_privacy();
        drain();
        if (!gate->fields().access_allowed) {
            gate->press_action();
            drain();
            drain();
        }
    }
};

}  // namespace veltmar::account::testing
