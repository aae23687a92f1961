#pragma once

// The one-time forum jump reward: the first jump from the game to its community forum
// that the store plug-in reports as opened pays the sect 50 玄晶, once per save. A jump
// is saved with its request id before the forum opens; only a success for that very id
// pays, and a reward whose save failed is paid before the next jump.

#include <functional>
#include <string>

#include "core/value.h"
#include "platform/plugin_registry.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::account {

inline constexpr int64_t FORUM_REWARD_JADE = 50;
// The system's secure generator gave nothing: no jump starts.
inline constexpr const char* FORUM_ID_FAILED_TIP = "论坛跳转暂不可用，请稍后重试（FORUM-ID）";

struct ForumWorld {
    platform::PluginRegistry* plugins = nullptr;
    std::function<Dict()> state;  // the live state
    // The transactional save: true when the candidate was written and adopted.
    std::function<bool(Dict candidate)> commit;
    std::function<std::string()> save_failure_reason;
    std::function<void(const std::string&)> tip;
    std::function<void()> refresh_hud;
    // `count` secure random bytes for a request id (the system's generator by default);
    // empty when the generator fails.
    std::function<std::string(size_t count)> random_bytes;
};

// The world of a host: its state, its transactional save, its tips and resource bar.
ForumWorld forum_world(Host& host, platform::PluginRegistry& plugins);

class ForumFlow {
  public:
    explicit ForumFlow(ForumWorld world);
    ~ForumFlow();
    ForumFlow(const ForumFlow&) = delete;
    ForumFlow& operator=(const ForumFlow&) = delete;

    static bool supports_forum(platform::PluginRegistry* plugins);
    // The gifts dialog's button: a reward that waits is paid first, then a jump starts.
    void open();
    void confirm();
    void on_result(const std::string& id, int code);
    bool grant(const std::string& id);

    const std::string& pending() const { return pending_; }
    const std::string& verified() const { return verified_; }

  private:
    std::string new_request_id();

    ForumWorld w_;
    std::string pending_;
    std::string verified_;
    platform::PluginConnection connection_ = 0;
};

}  // namespace veltmar::account
