/*
 * Runs one rewarded-ad request at a time, from the click to the caller's callback. request checks
 * the daily ledger, the configuration and consent, start takes a snapshot of account and game, and
 * load_video calls the plug-in. Its events return through on_ad_event, which ends the request
 * through finish; there the claim is recorded before the callback hears of it. The gate can hold a
 * finished ad back until access is allowed, and frame must be called regularly to deliver such a
 * result and to enforce the deadline.
 */
#include "account/rewarded_ad_rules.h"

#include <map>

#include "account/account_policy_rules.h"
#include "account/game_analytics_rules.h"
#include "platform/config_file.h"
#include "platform/os_info.h"
#include "platform/store_bridges.h"

namespace veltmar::account {

namespace {
const char* flag(bool b) {
    return b ? "true" : "false";
}
}  // namespace

// Maps the plug-in's event kind to the code the player sees. A "closed" that arrives here came
// without a reward, hence AD-REWARD; unknown kinds fall back to AD-UNAVAILABLE.
std::string ad_failure_code(const std::string& kind) {
    static const std::map<std::string, std::string> codes = {
        {"load_failed", "AD-LOAD"}, {"show_failed", "AD-SHOW"},        {"video_error", "AD-PLAY"},
        {"sdk_error", "AD-SDK"},    {"init_failed", "AD-INIT"},        {"timeout", "AD-TIMEOUT"},
        {"closed", "AD-REWARD"},    {"backgrounded", "AD-BACKGROUND"}, {"cancelled", "AD-CANCEL"},
        {"destroyed", "AD-DESTROY"}};
    auto it = codes.find(kind);
    return it == codes.end() ? "AD-UNAVAILABLE" : it->second;
}

RewardedAdService::RewardedAdService(AdServiceWorld world, std::unique_ptr<DailyAdLedger> daily,
                                     std::unique_ptr<AdDiagnostics> diagnostics)
    : w_(std::move(world)), daily_(std::move(daily)), diagnostics_(std::move(diagnostics)) {
    provider_ = w_.config.get_string("ads", "provider", "dirichlet");
    if (w_.android && w_.plugins && plugin_present()) {
        const std::string name = plugin_name();
        // Both callbacks capture this, so the destructor has to disconnect them. The first
        // argument is the request id that on_ad_event compares with active_.
        event_connection_ = w_.plugins->connect(name, "ad_event", [this](const Array& a) {
            on_ad_event(a.get_int(0), a.get_string(1), a.get(2).as_bool());
        });
        diagnostic_connection_ = w_.plugins->connect(name, "ad_diagnostic", [this](const Array& a) {
            on_diagnostic(a.get_int(0), a.get_string(1), a.get_string(2));
        });
        if (w_.plugins->has_method(name, "getAdBuildVersion")) {
            std::string v = w_.plugins->call(name, "getAdBuildVersion").as_string();
            if (!v.empty()) build_version_ = v;
        }
    }
}

RewardedAdService::~RewardedAdService() {
    if (w_.plugins) {
        w_.plugins->disconnect(event_connection_);
        w_.plugins->disconnect(diagnostic_connection_);
    }
}

bool RewardedAdService::uses_taku() const {
    return provider_ == "taku";
}
std::string RewardedAdService::plugin_name() const {
    return std::string(uses_taku() ? platform::TAKU_BRIDGE : platform::DIRICHLET_BRIDGE);
}
bool RewardedAdService::plugin_present() const {
    return w_.android && w_.plugins && w_.plugins->has_singleton(plugin_name());
}

std::string RewardedAdService::taku_placement_id(const std::string& placement) const {
    return w_.config.get_string("taku_placements", placement);
}
int64_t RewardedAdService::placement_space_id(const std::string& placement) const {
    int64_t id = w_.config.get_int("ad_placements", placement);
    // A negative id becomes 0, which placement_configured treats as not set up.
    return id < 0 ? 0 : id;
}
bool RewardedAdService::placement_configured(const std::string& placement) const {
    if (uses_taku()) {
        std::string id = taku_placement_id(placement);
        // Text ids need a leading b and at least one more character: "b1" passes, "b" does not.
        return id.size() > 1 && id[0] == 'b';
    }
    return placement_space_id(placement) > 0;
}

// Tests the conditions of is_available in the same order and names the first that fails.
// AD-SESSION is what remains when only the gate's access is missing, so the answer has meaning
// only after is_available returned false.
std::string RewardedAdService::availability_error() const {
    if (!w_.config.get_bool("ads", "enabled")) return "AD-DISABLED";
    if (!ad_disclosure_ready(w_.config, w_.bundled_text) ||
        w_.config.get_string("privacy", "version") != ad_privacy_version(w_.config))
        return "AD-PRIVACY";
    if (!plugin_present()) return "AD-INIT";
    return "AD-SESSION";
}

bool RewardedAdService::is_available() const {
    return w_.config.get_bool("ads", "enabled") &&
           ad_disclosure_ready(w_.config, w_.bundled_text) &&
           w_.config.get_string("privacy", "version") == ad_privacy_version(w_.config) &&
           plugin_present() && w_.gate && w_.gate->access_allowed;
}

// Consent is tied to the privacy version it was given for, so a changed version makes an older
// consent count as none. An unreadable file counts as none too.
bool RewardedAdService::ad_consent_current() const {
    platform::ConfigFile consent;
    if (!w_.fs || !consent.load(w_.consent_path, *w_.fs).ok) return false;
    return consent.get_string("privacy", "version") == ad_privacy_version(w_.config);
}

DailyAdStatus RewardedAdService::daily_status(const std::string& placement) {
    return daily_->status(w_.gate ? w_.gate->current_account : std::string(), placement);
}

// With 1 of 3 claims used the first line reads 1/3; a placement with no cap gets no such line. The
// second line gives the ads watched, or says that the day is ad-free.
std::string RewardedAdService::daily_hint(const std::string& placement) {
    DailyAdStatus s = daily_status(placement);
    std::string first;
    if (s.cap > 0) {
        if (placement == "xuhai_revive")
            first = "今日已复活 " + std::to_string(s.used) + "/" + std::to_string(s.cap) +
                    " 次 · 每次远征限1次";
        else
            first = "今日已领取 " + std::to_string(s.used) + "/" + std::to_string(s.cap) + " 次";
        first += "\n";
    }
    if (s.free) return first + "今日已免广告，领取仍计入每日次数";
    return first + "今日已看广告 " + std::to_string(s.watched) + "/10 次，满10次当日免广告";
}

std::string RewardedAdService::failure_message() const {
    return last_error_.empty() ? ad_message("AD-UNAVAILABLE") : last_error_;
}

void RewardedAdService::trace(int64_t id, const std::string& placement, const std::string& stage,
                              const std::string& detail) {
    diagnostics_->record(id, provider_, build_version_, placement, stage, detail);
}

void RewardedAdService::send_ad_event(const std::string& event, const std::string& placement,
                                      const std::string& provider) {
    if (!w_.gate || !w_.gate->analytics) return;
    // During a change of account the statistics may still belong to the previous one; the event is
    // then dropped, not credited to the wrong user.
    if (w_.gate->analytics->account() != w_.gate->current_account) return;
    w_.gate->analytics->track(event, Dict{{"ad_placement", placement}, {"ad_provider", provider}});
}

// A refusal calls the callback with false before this returns. The ledger is asked first, so a
// used-up day is reported even while another request is running.
void RewardedAdService::request(const std::string& placement, Callback callback,
                                std::function<bool()> still_wanted) {
    const std::string account = w_.gate ? w_.gate->current_account : std::string();
    DailyAdStatus s = daily_->status(account, placement);
    // Counts the click itself, so it is sent even if a check below refuses the request. Ad-free
    // claims are not clicks on an ad.
    if (!s.free) send_ad_event("ad_button_click", placement, provider_);
    if (!s.allowed) {
        trace(0, placement, "record_rejected",
              "reason=" + s.reason + ";" + daily_->failure_detail());
        // A calendar problem comes first, then a full cap, for example 3 used of 3; every other
        // refusal is reported as a record problem.
        std::string code = s.reason == "calendar"           ? "AD-DATE"
                           : (s.cap > 0 && s.used >= s.cap) ? "AD-LIMIT"
                                                            : "AD-RECORD";
        return reject(placement, callback, code);
    }
    const bool configured = placement_configured(placement);
    const bool access = w_.gate && w_.gate->access_allowed;
    // An ad-free claim skips the plug-in, the consent and the availability checks, but still needs
    // a configured placement, access and a current scene. It is recorded and answered inside this
    // call.
    if (active_ == 0 && configured && s.free && access && w_.tree && w_.tree->current != 0) {
        wanted_ = std::move(still_wanted);
        start(std::move(callback));
        // Must be set before finish, which records no claim for an empty placement.
        placement_ = placement;
        trace(active_, placement, "request", "ad_free=true");
        finish(true, false);
        return;
    }
    if (active_ != 0) return reject(placement, callback, "AD-BUSY");
    if (!configured) return reject(placement, callback, "AD-PLACEMENT");
    if (!is_available()) return reject(placement, callback, availability_error());
    if (w_.consent_required && !ad_consent_current())
        return reject(placement, callback, "AD-PRIVACY");
    // Runs before the ad is loaded, so that a ledger problem found here stops the request before
    // the player has watched anything.
    if (!daily_->prepare(account, placement)) {
        trace(0, placement, "record_preflight_failed", daily_->failure_detail());
        return reject(placement, callback, "AD-RECORD");
    }
    wanted_ = std::move(still_wanted);
    start(std::move(callback));
    placement_ = placement;
    space_id_ = placement_space_id(placement);
    taku_id_ = taku_placement_id(placement);
    trace(active_, placement, "request", "ad_free=false");
    load_video();
}

// Refuses without touching active_ or completion_, so an AD-BUSY answer leaves the running request
// alone. The revive placement shows no tip; its text can still be read through failure_message.
void RewardedAdService::reject(const std::string& placement, Callback& callback,
                               const std::string& code) {
    last_error_ = ad_message(code);
    trace(0, placement, "rejected", code);
    if (placement != "xuhai_revive" && w_.show_tip) w_.show_tip(last_error_);
    if (callback) callback(false);
}

void RewardedAdService::start(Callback callback) {
    // Counting up before use keeps ids above 0, the value that means no request, and makes late
    // events of earlier requests recognisable.
    active_ = ++serial_;
    last_error_.clear();
    native_error_.clear();
    terminal_code_.clear();
    completion_ = std::move(callback);
    // The account is fixed here; a reward is granted only if the same account is still current
    // when the ad closes.
    account_ = w_.gate ? w_.gate->current_account : std::string();
    previous_pause = w_.tree && w_.tree->paused;
    game = w_.tree ? w_.tree->current : 0;
    previous_process = w_.tree && w_.tree->process_of(game);
    ad_pause_owned = false;
    pending_close_ = false;
    pending_reward_ = false;
    deadline_ = (w_.now_ms ? w_.now_ms() : 0) + AD_LOAD_DEADLINE_MS;
}

void RewardedAdService::load_video() {
    const std::string now_account = w_.gate ? w_.gate->current_account : std::string();
    // fail only reports the reason; finish is what ends the request and calls back, so the two go
    // together.
    if (!is_available() || now_account != account_) {
        fail(now_account != account_ ? "AD-SESSION" : availability_error());
        finish(false);
        return;
    }
    if (uses_taku())
        w_.plugins->call(plugin_name(), "requestReward", Array{active_, taku_id_});
    else
        w_.plugins->call(plugin_name(), "requestReward",
                         Array{active_, w_.config.get_int("ads", "media_id"),
                               w_.config.get_string("ads", "media_name"), space_id_});
}

void RewardedAdService::on_ad_event(int64_t id, const std::string& kind, bool reward) {
    // An event for a finished or cancelled request is only traced, so it can neither pay nor end
    // the present one.
    if (active_ == 0 || id != active_) {
        trace(id, placement_, "stale_event", kind);
        return;
    }
    trace(active_, placement_, "event", kind + ";reward=" + flag(reward));
    SceneTree* tree = w_.tree;
    if (kind == "showing") {
        if (pending_close_) return;
        // Only the first "showing" takes the snapshot. A second one would find the tree paused by
        // the ad itself and save that as the state to return to; it just renews the deadline.
        if (!ad_pause_owned && tree) {
            previous_pause = tree->paused;
            previous_process = tree->process_of(game);
            // If the gate already paused the game, the tree shows the gate's pause and not the
            // player's state. With a running game, tree->paused is true but the gate's
            // previous_pause is false, and false is what must be restored.
            if (w_.gate && w_.gate->pause_owned) {
                previous_pause = w_.gate->previous_pause;
                if (w_.gate->paused_game == game) previous_process = w_.gate->previous_process;
            }
            ad_pause_owned = true;
        }
        if (tree) {
            tree->paused = true;
            tree->set_process(game, false);
        }
        deadline_ = (w_.now_ms ? w_.now_ms() : 0) + AD_SHOW_DEADLINE_MS;
        return;
    }
    // A close that was held back keeps its first result, whatever a repeated close says.
    if (kind == "closed" && pending_close_) reward = pending_reward_;
    // While the gate holds the pause and denies access, the close is only remembered. The request
    // stays active until hold_after_compliance and frame replay it, or until the deadline cancels
    // it.
    if (kind == "closed" && w_.gate && w_.gate->pause_owned && !w_.gate->access_allowed) {
        if (!pending_close_) {
            pending_close_ = true;
            pending_reward_ = reward;
        }
        return;
    }
    const bool access = w_.gate && w_.gate->access_allowed;
    const bool same_account = w_.gate && w_.gate->current_account == account_;
    const bool scene = tree && tree->exists(game) && tree->current == game;
    // A reward needs all of these: an earned close, access, the starting account and the starting
    // scene still current. Kinds other than "showing" and "closed" end the request as failures.
    const bool granted = kind == "closed" && reward && access && same_account && scene;
    if (!granted) {
        if (kind == "closed" && reward)
            fail(!access || !same_account ? "AD-SESSION" : "AD-SCENE");
        else
            fail(ad_failure_code(kind == "closed" ? "closed" : kind));
    }
    finish(granted);
}

void RewardedAdService::fail(const std::string& code) {
    terminal_code_ = code;
    last_error_ = ad_message(code, native_error_);
    trace(active_, placement_, "failure", code + ";sdk=" + native_error_);
    if (placement_ != "xuhai_revive" && w_.show_tip) w_.show_tip(last_error_);
}

// The single exit of a started request. The order matters: the caller's wish, the record, the
// clearing of the request, the pause, then the callback.
void RewardedAdService::finish(bool reward, bool watched) {
    if (active_ == 0) return;
    // An answer its caller no longer takes (another game was loaded meanwhile) would use up
    // the day's claim without its grant: it is not recorded.
    std::function<bool()> wanted = std::move(wanted_);
    // A moved-from std::function has no specified content, so it is emptied explicitly;
    // completion_ is treated the same way below.
    wanted_ = nullptr;
    if (reward && wanted && !wanted()) {
        trace(active_, placement_, "answer_dropped", "the caller's game changed");
        fail("AD-SCENE");
        reward = false;
    }
    // Recorded before the callback, and a failed record turns the answer into false, so a recorded
    // placement is never granted without its ledger entry.
    if (reward && !placement_.empty() && !daily_->record(account_, placement_, watched)) {
        trace(active_, placement_, "record_failed", daily_->failure_detail());
        fail(daily_->last_error_stage == "calendar" ? "AD-DATE" : "AD-RECORD");
        reward = false;
    }
    trace(active_, placement_, "completed",
          std::string("granted=") + flag(reward) + ";watched=" + flag(watched) +
              ";error=" + terminal_code_);
    std::optional<RewardReceipt> receipt;
    // Only watched ads get a receipt, so an ad-free claim never sends ad_reward_received.
    if (reward && watched) receipt = RewardReceipt{placement_, provider_, account_, false};
    // Cleared before the callback, so that the caller may start a new request from inside it.
    active_ = 0;
    placement_.clear();
    space_id_ = 0;
    taku_id_.clear();
    pending_close_ = false;
    pending_reward_ = false;
    pending_completion_ = 0;
    SceneTree* tree = w_.tree;
    // If the gate still holds the pause, the saved state is handed to the gate to restore later;
    // the tree is put back here only when the gate is not pausing and access is allowed.
    if (ad_pause_owned && w_.gate && w_.gate->pause_owned) {
        w_.gate->previous_pause = previous_pause;
        if (w_.gate->paused_game == game) w_.gate->previous_process = previous_process;
    } else if (ad_pause_owned && w_.gate && w_.gate->access_allowed && tree) {
        tree->paused = previous_pause;
        tree->set_process(game, previous_process);
    }
    ad_pause_owned = false;
    Callback callback = std::move(completion_);
    completion_ = nullptr;
    account_.clear();
    game = 0;
    // The callback may itself request an ad-free claim, which runs finish inside this one. Saving
    // and restoring delivering_ gives the outer callback its own receipt back afterwards.
    std::optional<RewardReceipt> before = std::move(delivering_);
    delivering_ = std::move(receipt);
    if (callback) callback(reward);
    delivering_ = std::move(before);
}

// Yields a receipt only while the callback runs and only for its own placement. The caller gets a
// copy, which it can confirm later, once the reward has really been given.
std::optional<RewardReceipt> RewardedAdService::capture_reward_receipt(
    const std::string& placement) const {
    if (delivering_ && delivering_->placement == placement) return delivering_;
    return std::nullopt;
}

void RewardedAdService::confirm_reward_received(RewardReceipt& receipt) {
    // Each receipt counts once, and only while its account is current; otherwise no event is sent.
    if (receipt.confirmed || !w_.gate || receipt.account_id != w_.gate->current_account) return;
    receipt.confirmed = true;
    // Marks the receipt being delivered as well, so that a later confirm_current_reward in the
    // same callback does not send the event twice.
    if (delivering_ && delivering_->placement == receipt.placement) delivering_->confirmed = true;
    send_ad_event("ad_reward_received", receipt.placement, receipt.provider);
}

void RewardedAdService::confirm_current_reward(const std::string& placement) {
    if (!delivering_ || delivering_->placement != placement) return;
    RewardReceipt r = *delivering_;
    confirm_reward_received(r);
}

void RewardedAdService::cancel_pending(const std::string& reason) {
    if (active_ == 0) return;
    // finish sets active_ to 0, so the id is saved for the plug-in call. As the plug-in is told
    // last, an event it sends in reply is already stale.
    int64_t id = active_;
    fail(reason);
    finish(false);
    if (plugin_present()) w_.plugins->call(plugin_name(), "cancelReward", Array{id});
}

// Pauses the tree again if the ad still owns the pause, and schedules a remembered close for the
// next frame instead of completing it here.
void RewardedAdService::hold_after_compliance() {
    if (active_ == 0) return;
    if (ad_pause_owned && w_.tree) {
        w_.tree->paused = true;
        w_.tree->set_process(game, false);
    }
    if (pending_close_) pending_completion_ = active_;
}

void RewardedAdService::frame() {
    // Without a clock no request times out. A cancel also clears pending_completion_, so nothing
    // is replayed below for it.
    if (active_ != 0 && w_.now_ms && w_.now_ms() >= deadline_) cancel_pending("AD-TIMEOUT");
    if (pending_completion_ != 0) {
        int64_t id = pending_completion_;
        // Cleared even when access is still denied; the close then waits for another
        // hold_after_compliance.
        pending_completion_ = 0;
        if (id == active_ && pending_close_ && w_.gate && w_.gate->access_allowed) {
            // Reset first, so that on_ad_event treats this as a fresh close and uses the reward
            // passed to it.
            pending_close_ = false;
            on_ad_event(id, "closed", pending_reward_);
        }
    }
}

// Returns 0 or an error number, with EIO when the failure carries none. A refusal is stored as an
// empty version, and it cancels a running request only after it was saved.
int RewardedAdService::set_consent(bool accepted) {
    platform::ConfigFile file;
    file.set_value("privacy", "version", accepted ? ad_privacy_version(w_.config) : std::string());
    if (!w_.fs) return EIO;
    platform::ConfigResult r = file.save(w_.consent_path, *w_.fs);
    if (r.ok && !accepted) cancel_pending();
    return r.ok ? 0 : (r.error ? r.error : EIO);
}

void RewardedAdService::on_diagnostic(int64_t id, const std::string& stage,
                                      const std::string& detail) {
    // Traced even for stale ids; only the active request may change native_error_ below.
    trace(id, placement_, "native_" + stage, detail);
    if (id != active_ || active_ == 0) return;
    if (!(stage == "error" ||
          (stage == "reward_verify" && detail.find("verified=false") != std::string::npos)))
        return;
    size_t start = 0;
    // Splits the detail at semicolons and takes the number after "sdk=". From "a=1;sdk=-4012" it
    // keeps "-4012"; a lone minus, letters or more than 12 characters are ignored. An end without
    // a semicolon moves start past the size, which stops the loop.
    while (start <= detail.size()) {
        size_t end = detail.find(';', start);
        if (end == std::string::npos) end = detail.size();
        std::string part = detail.substr(start, end - start);
        if (part.rfind("sdk=", 0) == 0) {
            std::string rest = part.substr(4);
            bool valid = !rest.empty() && rest.size() <= 12;
            for (size_t i = 0; i < rest.size() && valid; ++i)
                valid = (rest[i] >= '0' && rest[i] <= '9') ||
                        (i == 0 && rest[i] == '-' && rest.size() > 1);
            if (valid) native_error_ = rest;
        }
        start = end + 1;
    }
}

std::string RewardedAdService::diagnostic_report() {
    DailyAdStatus funds = daily_status("funds");
    const bool access = w_.gate && w_.gate->access_allowed;
    std::string out = "Veltmar 广告诊断 v2\n";
    out += "版本：" + build_version_ + "\n";
    out += "平台：" + std::string(platform::os_name()) + " / " + platform::os_version() + "\n";
    out += "广告：" + provider_ + "\n";
    out += std::string("SDK桥接：") + flag(plugin_present()) + "；可玩：" + flag(access) +
           "；授权：" + flag(ad_consent_current()) + "；配置就绪：" +
           flag(ad_disclosure_ready(w_.config, w_.bundled_text)) + "\n";
    out += "今日成功观看：" + std::to_string(funds.watched) + "；当日免广告：" + flag(funds.free) +
           "\n";
    // Fetched before save_ok and the error fields are read, so the lines below show their values
    // after the report was built.
    std::string rows = diagnostics_->report();
    out += std::string("本地诊断保存：") + flag(diagnostics_->save_ok) + "\n";
    out += "最近160条记录（仅技术状态，不含账号和设备唯一标识）：\n";
    out += "账本：" + daily_->failure_detail() +
           "；诊断写入：stage=" + diagnostics_->last_error_stage +
           ";io=" + std::to_string(diagnostics_->last_io_error) + "\n";
    return out + rows;
}

}  // namespace veltmar::account
