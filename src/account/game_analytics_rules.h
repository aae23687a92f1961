#pragma once

// Play statistics through the store plug-in: seven event names and a whitelist of numeric
// or enumerated fields, the user known only by the SHA-256 digest of the account. Sending
// needs the player's analytics consent and the configuration's switch.

#include <string>

#include "core/value.h"
#include "platform/plugin_registry.h"

namespace veltmar::account {

inline constexpr double PROGRESS_INTERVAL = 60.0;

// What a progress event reads of the main screen.
struct ProgressSource {
    bool main_screen_current = false;
    Dict state;
    int disciple_count = 0;
};

class GameAnalytics {
  public:
    void configure(platform::PluginRegistry* plugins, bool enabled);
    void begin_session(const std::string& account);
    void pause_session();
    void end_session();
    bool track(const std::string& event, const Dict& fields = {});
    // The cleaned record: ad events keep exactly their placement and provider (or nothing),
    // the others keep their whitelisted numeric fields between 0 and 1e9.
    static Dict sanitize(const Dict& fields, const std::string& event = {});
    // Once a frame while the tree is not paused.
    void frame(double delta, const ProgressSource& source);

    bool enabled() const { return enabled_; }
    const std::string& account() const { return account_; }
    bool active() const { return active_; }
    double active_seconds() const { return active_seconds_; }

  private:
    void set_user(const std::string& text);
    platform::PluginRegistry* plugins_ = nullptr;
    bool enabled_ = false;
    std::string account_;
    bool active_ = false;
    double elapsed_ = 0;
    double active_seconds_ = 0;
};

}  // namespace veltmar::account
