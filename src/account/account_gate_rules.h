#pragma once

// The account gate: on Android it stands between the boot screen and the main screen,
// obtains privacy consent, starts the store SDK, logs the player in (or restores the
// stored login) and lets the game run only while the compliance answer grants access. It
// locks the game whenever access is lost and gives each account a save file of its own.
// Off Android it only loads the main screen. What the overlay shows is `GateView`, drawn
// by the gate's screen.

#include <functional>
#include <memory>
#include <string>

#include "account/account_policy_rules.h"
#include "account/game_analytics_rules.h"
#include "account/rewarded_ad_rules.h"
#include "account/scene_tree.h"
#include "platform/config_file.h"
#include "platform/file_system.h"
#include "platform/plugin_registry.h"

namespace veltmar::account {

struct GateView {
    bool overlay = false;
    bool panel = false;
    bool links = false;
    bool policy_link = false;
    bool terms_link = false;
    bool action_enabled = false;
    bool action_on_top = false;
    std::string status;
    std::string action_text = "TapTap 登录／重新认证";
    std::string quit_text = "不同意并退出／退出游戏";
    bool privacy = false;  // the consent prompt
    bool accept_enabled = false;
    std::string privacy_error;
    std::string notice;  // rich text with [url=...] links
};

struct GateWorld {
    bool android = true;
    platform::PluginRegistry* plugins = nullptr;
    platform::FileSystem* fs = nullptr;
    std::string user_folder;
    // The packaged configuration; false when it cannot be loaded.
    std::function<bool(platform::ConfigFile&)> load_config;
    std::string bundled_text;
    SceneTree* tree = nullptr;
    RewardedAdService* ads = nullptr;
    // Requests the main screen as the current scene; false when that fails.
    std::function<bool()> load_main_screen;
    std::function<bool()> autosave_ready;
    // Saves the main screen; false with the failure shown by the save's own message.
    std::function<bool()> save_main_screen;
    std::function<std::string()> save_failure_reason;
    std::function<void()> destroy_main_screen;
    std::function<void()> quit;
    std::function<void(const std::string&)> open_url;
    // A test build's bundled policy, shown in the game's own viewer instead of the browser.
    std::function<void(const std::string& text)> show_policy_text;
    // Moves the device's older single save to an account's path: read under its own path,
    // written sealed under the new one and read back. False leaves the old file as it was.
    std::function<bool(const std::string& from, const std::string& to)> move_legacy_save;
};

// The standard notice with the document links, the provider sentence and the update header.
std::string privacy_notice(const platform::ConfigFile& config, bool update_header,
                           const std::string& bundled_text);

class AccountGate {
  public:
    explicit AccountGate(GateWorld world);
    ~AccountGate();

    void begin();
    std::string account_save_path() const;
    void press_action();
    void press_quit();
    void accept_privacy();
    void decline_privacy();
    void open_link(const std::string& key);  // "policy_url" or "terms_url"
    void handle_event(const std::string& kind, int code, const std::string& text,
                      const std::string& account);

    const GateView& view() const { return view_; }
    GateFields& fields() { return fields_; }
    GameAnalytics& analytics() { return analytics_; }
    const platform::ConfigFile& config() const { return config_; }
    bool sdk_ready() const { return sdk_ready_; }
    bool stopped() const { return stopped_; }

  private:
    void display(const std::string& text, bool retry, bool panel = true);
    void block(const std::string& text);
    void lock();
    bool revoke();
    void allow(const std::string& account);
    bool bind_legacy_save(const std::string& account);
    void restore_login();
    void initialize_sdk();
    void login_home();
    void show_notice();
    void decide_privacy();
    void refresh_links();

    GateWorld w_;
    GateFields fields_;
    GameAnalytics analytics_;
    GateView view_;
    platform::ConfigFile config_;
    bool config_loaded_ = false;
    bool stopped_ = false;
    bool privacy_pending_ = true;
    bool restore_after_privacy_ = false;
    bool analytics_opted_in_ = false;
    bool sdk_ready_ = false;
    bool update_blocked_ = false;
    bool update_required_ = false;
    bool restoring_session_ = false;
    bool silent_check_ = false;
    bool scene_loading_ = false;
    platform::PluginConnection connection_ = 0;
};

}  // namespace veltmar::account
