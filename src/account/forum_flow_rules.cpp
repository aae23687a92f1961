/*
 * Saves a forum jump under a fresh random id, opens the forum, and pays the jade once when the
 * plug-in reports success for that same id. open retries a verified but unpaid reward before
 * confirm starts a jump; on_result passes a matching success to grant. Each change is made on a
 * deep copy of the state and handed to commit, so a failed save pays nothing.
 */
#include "account/forum_flow_rules.h"

#include <cstdio>

#include "platform/crypto.h"
#include "platform/store_bridges.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar::account {

// The callbacks keep a raw pointer to the host, so the host must outlive the flow. random_bytes
// stays unset, which makes new_request_id use the platform's generator.
ForumWorld forum_world(Host& host, platform::PluginRegistry& plugins) {
    ForumWorld w;
    w.plugins = &plugins;
    Host* h = &host;
    w.state = [h] { return h->roster.state; };
    w.commit = [h](Dict candidate) { return shell::commit_state(*h, std::move(candidate)); };
    w.save_failure_reason = [h] { return shell::save_failure_reason(*h); };
    w.tip = [h](const std::string& text) { shell::show_small_tip(*h, text); };
    w.refresh_hud = [h] {
        if (h->resource_hud_sink) h->resource_hud_sink();
    };
    return w;
}

ForumFlow::ForumFlow(ForumWorld world) : w_(std::move(world)) {
    // Without the bridge connection_ stays 0, and confirm then refuses to jump, since no result
    // could come back.
    if (w_.plugins && w_.plugins->has_singleton(platform::TAPTAP_BRIDGE))
        connection_ = w_.plugins->connect(
            std::string(platform::TAPTAP_BRIDGE), "forum_open_result",
            [this](const Array& a) { on_result(a.get_string(0), static_cast<int>(a.get_int(1))); });
}

ForumFlow::~ForumFlow() {
    if (w_.plugins && connection_) w_.plugins->disconnect(connection_);
}

bool ForumFlow::supports_forum(platform::PluginRegistry* plugins) {
    return plugins && plugins->has_method(platform::TAPTAP_BRIDGE, "openForum");
}

std::string ForumFlow::new_request_id() {
    // The id is what proves a reported jump is ours: it comes from the system's secure
    // generator, never from the game's seeded stream.
    static const char* HEX = "0123456789abcdef";
    const std::string bytes =
        w_.random_bytes ? w_.random_bytes(16) : platform::secure_random_bytes(16);
    // A short answer gives an empty id, which confirm turns into a tip. Sixteen bytes make 32 hex
    // digits; the byte 0x3a becomes "3a".
    if (bytes.size() != 16) return {};
    std::string id;
    for (unsigned char b : bytes) {
        id += HEX[b >> 4];
        id += HEX[b & 0xf];
    }
    return id;
}

void ForumFlow::open() {
    if (!verified_.empty() && !grant(verified_)) return;
    confirm();
}

void ForumFlow::confirm() {
    if (!pending_.empty()) return;
    if (!supports_forum(w_.plugins) || connection_ == 0) {
        w_.tip("请在支持论坛跳转的安卓版本中使用");
        return;
    }
    const std::string id = new_request_id();
    if (id.empty()) {
        w_.tip(FORUM_ID_FAILED_TIP);
        return;
    }
    Dict candidate = w_.state().duplicate(true);
    candidate.set("forum_jump_request", id);
    if (!w_.commit(std::move(candidate))) {
        w_.tip(w_.save_failure_reason());
        return;
    }
    // Set after the save and before the call, so that even an answer given during the call finds
    // its id.
    pending_ = id;
    w_.plugins->call(platform::TAPTAP_BRIDGE, "openForum", Array{id});
}

void ForumFlow::on_result(const std::string& id, int code) {
    if (pending_.empty() || id != pending_) return;
    // Cleared first: a repeated report of this id is ignored, and a failed jump can be tried
    // again.
    pending_.clear();
    // The state may have been replaced meanwhile (another account's game).
    if (w_.state().get_string("forum_jump_request") != id) return;
    if (code != 0) {
        w_.tip("论坛跳转失败，请稍后重试（FORUM-" + std::to_string(code) + "）");
        return;
    }
    // Kept before paying, so that a failed save in grant leaves the id for the next open.
    verified_ = id;
    grant(id);
}

bool ForumFlow::grant(const std::string& id) {
    Dict state = w_.state();
    if (state.get_string("forum_jump_request") != id) {
        verified_.clear();
        return false;
    }
    if (state.get_bool("forum_reward_claimed")) {
        verified_.clear();
        return true;
    }
    Dict candidate = state.duplicate(true);
    // Jade and claimed flag go into one candidate, so neither is saved without the other.
    candidate.set("recruit_jade", candidate.get_int("recruit_jade") + FORUM_REWARD_JADE);
    candidate.set("forum_reward_claimed", true);
    if (!w_.commit(std::move(candidate))) {
        w_.tip("奖励保存失败，请再次打开论坛入口重试");
        return false;
    }
    verified_.clear();
    if (w_.refresh_hud) w_.refresh_hud();
    w_.tip("首次前往论坛，获得50玄晶");
    return true;
}

}  // namespace veltmar::account
