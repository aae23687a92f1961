#pragma once

// The rewarded ad service: one request at a time, from the ledger's daily cap and ad-free
// day through consent, login and the video's events to the ledger's claim and the
// caller's answer. It shares the game pause with the account gate by hand-over.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/ad_diagnostics_rules.h"
#include "account/daily_ad_ledger_rules.h"
#include "account/scene_tree.h"
#include "platform/config_file.h"
#include "platform/plugin_registry.h"

namespace veltmar::account {

class GameAnalytics;

inline constexpr int64_t AD_LOAD_DEADLINE_MS = 45000;
inline constexpr int64_t AD_SHOW_DEADLINE_MS = 360000;

// What the ad service reads and writes of the gate.
struct GateFields {
    bool access_allowed = false;
    std::string current_account;
    GameAnalytics* analytics = nullptr;
    bool pause_owned = false;
    bool previous_pause = false;
    int64_t paused_game = 0;
    bool previous_process = false;
};

struct RewardReceipt {
    std::string placement;
    std::string provider;
    std::string account_id;
    bool confirmed = false;
};

struct AdServiceWorld {
    platform::ConfigFile config;
    std::string bundled_text;  // the valid test policy text, or empty
    platform::PluginRegistry* plugins = nullptr;
    // The ad plug-ins may be used (a phone, or the desktop's simulations).
    bool android = true;
    // The ad consent file must be current (the Android paths; the desktop asks no consent).
    bool consent_required = true;
    GateFields* gate = nullptr;
    SceneTree* tree = nullptr;
    platform::FileSystem* fs = nullptr;
    std::string consent_path;
    std::function<int64_t()> now_ms;
    std::function<void(const std::string&)> show_tip;  // red small tip box
};

std::string ad_failure_code(const std::string& kind);

class RewardedAdService {
  public:
    using Callback = std::function<void(bool)>;
    RewardedAdService(AdServiceWorld world, std::unique_ptr<DailyAdLedger> daily,
                      std::unique_ptr<AdDiagnostics> diagnostics);
    ~RewardedAdService();

    // The gate is made after the service and found once it exists.
    void attach_gate(GateFields* gate) { w_.gate = gate; }
    // `still_wanted`, when given, is asked as the video ends: false drops the reward
    // unrecorded (the caller's game changed meanwhile).
    void request(const std::string& placement, Callback callback,
                 std::function<bool()> still_wanted = {});
    DailyAdStatus daily_status(const std::string& placement);
    std::string daily_hint(const std::string& placement);
    std::string failure_message() const;
    std::optional<RewardReceipt> capture_reward_receipt(const std::string& placement) const;
    void confirm_reward_received(RewardReceipt& receipt);
    void confirm_current_reward(const std::string& placement);
    void cancel_pending(const std::string& reason = "AD-CANCEL");
    void hold_after_compliance();
    int set_consent(bool accepted);
    bool is_available() const;
    std::string availability_error() const;
    bool uses_taku() const;
    std::string taku_placement_id(const std::string& placement) const;
    int64_t placement_space_id(const std::string& placement) const;
    bool placement_configured(const std::string& placement) const;
    std::string diagnostic_report();
    // Once a frame, also while paused: the deadline, then the deferred completions.
    void frame();

    DailyAdLedger& daily() { return *daily_; }
    AdDiagnostics& diagnostics() { return *diagnostics_; }
    int64_t active_id() const { return active_; }
    const std::string& provider() const { return provider_; }

    bool ad_pause_owned = false;
    bool previous_pause = false;
    bool previous_process = false;
    int64_t game = 0;

  private:
    void on_ad_event(int64_t id, const std::string& kind, bool reward);
    void on_diagnostic(int64_t id, const std::string& stage, const std::string& detail);
    void reject(const std::string& placement, Callback& callback, const std::string& code);
    void start(Callback callback);
    void load_video();
    void fail(const std::string& code);
    void finish(bool reward, bool watched = true);
    void trace(int64_t id, const std::string& placement, const std::string& stage,
               const std::string& detail = {});
    void send_ad_event(const std::string& event, const std::string& placement,
                       const std::string& provider);
    bool ad_consent_current() const;
    std::string plugin_name() const;
    bool plugin_present() const;

    AdServiceWorld w_;
    std::unique_ptr<DailyAdLedger> daily_;
    std::unique_ptr<AdDiagnostics> diagnostics_;
    std::string provider_;
    std::string build_version_ = "unknown";
    int64_t serial_ = 0;
    int64_t active_ = 0;
    Callback completion_;
    std::function<bool()> wanted_;
    std::string account_;
    int64_t deadline_ = 0;
    std::string placement_;
    int64_t space_id_ = 0;
    std::string taku_id_;
    bool pending_close_ = false;
    bool pending_reward_ = false;
    int64_t pending_completion_ = 0;  // the request whose held close completes next frame
    std::string last_error_;
    std::string native_error_;
    std::string terminal_code_;
    const RewardReceipt* delivery_ = nullptr;
    std::optional<RewardReceipt> delivering_;
    platform::PluginConnection event_connection_ = 0;
    platform::PluginConnection diagnostic_connection_ = 0;
};

}  // namespace veltmar::account
