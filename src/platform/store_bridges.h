#pragma once

// The store and ad plug-ins of the Android build by name, with their operations and
// signals, and desktop simulations that answer as the SDKs do on a phone:
//   TapTapBridge     hasClientConfiguration, initialize(package, analytics, privacy),
//                    login, restoreSession, setAnalyticsUser, trackEvent(name, json),
//                    openForum(id), localSaveKey(create); signals sdk_event(kind, code,
//                    text, account) and forum_open_result(id, code, message).
//   DirichletBridge  requestReward(id, media_id, media_name, space_id)
//   TakuBridge       requestReward(id, placement_id)
//                    both: cancelReward(id), getAdBuildVersion; signals ad_event(id, kind,
//                    reward) and ad_diagnostic(id, stage, detail).
// The simulations read their answers from a small JSON file (see SimulationAnswers).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "platform/file_system.h"
#include "platform/plugin_registry.h"

namespace veltmar::platform {

inline constexpr std::string_view TAPTAP_BRIDGE = "TapTapBridge";
inline constexpr std::string_view DIRICHLET_BRIDGE = "DirichletBridge";
inline constexpr std::string_view TAKU_BRIDGE = "TakuBridge";
inline constexpr std::string_view SIMULATION_FILE = "platform_simulation.json";

// What the simulated SDKs answer. The file holds any of:
//   {"login": {"code": 500, "account": "..."}, "restore": {...}, "ready": "ready",
//    "ad": "complete" | "no_reward" | "load_failed" | "timeout" | "cancelled",
//    "ad_sdk_error": "3001", "forum_code": 0}
struct SimulationAnswers {
    std::string ready_kind = "ready";
    int login_code = 500;
    std::string login_account = "desktop-player";
    bool restore_known = false;  // restoreSession answers as login, else "login_required"
    std::string ad = "complete";
    std::string ad_sdk_error;
    int forum_code = 0;
};
SimulationAnswers read_simulation_answers(FileSystem& fs, const std::string& path);

class SimulatedTapTap : public SimplePlugin {
  public:
    // The device key lives in `key_path`, made on the first ask with create true.
    SimulatedTapTap(SimulationAnswers answers, FileSystem& fs, std::string key_path);
    SimulationAnswers answers;
    std::vector<std::string> calls;                                // operations called, in order
    std::vector<std::pair<std::string, std::string>> events_sent;  // trackEvent
    std::string analytics_user;

  private:
    FileSystem& fs_;
    std::string key_path_;
};

class SimulatedAdBridge : public SimplePlugin {
  public:
    SimulatedAdBridge(SimulationAnswers answers, bool taku);
    SimulationAnswers answers;
    std::vector<int64_t> requested;
    std::vector<int64_t> cancelled;
};

// Registers the three simulations; the ad one under the name the provider selects.
void register_simulated_bridges(PluginRegistry& plugins, FileSystem& fs,
                                const std::string& user_folder, bool taku);

}  // namespace veltmar::platform
