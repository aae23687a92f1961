/*
 * Takes the player from the consent prompt to a running game and back to a locked one. begin()
 * checks the configuration and the bridge, subscribes to the bridge's events, then shows the
 * notice or starts the SDK; from there handle_event() moves the gate on. Its outcomes are three:
 * lock() pauses but keeps account and main screen, revoke() also saves and removes them, allow()
 * opens the game. Consent has to be settled first, because events are dropped while it is pending.
 * The view is plain state that each step rewrites for the overlay to draw.
 */
#include "account/account_gate_rules.h"

#include <cstdio>

#include "platform/crypto.h"
#include "platform/store_bridges.h"
#include "shell/text_catalog.h"

namespace veltmar::account {

namespace {

// Text of nothing but whitespace comes back empty, so begin() treats a blank package name as a
// missing one.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string link(const std::string& url, const std::string& text) {
    return "[url=" + url + "][color=#b88a13]" + text + "[/color][/url]";
}

// Rich text shows an opening bracket literally only as its own tag.
std::string neutralised(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The closing bracket can stay, since without an opening one it ends no tag: "[b]x"
        // becomes "[lb]b]x" and shows as typed.
        if (c == '[')
            out += "[lb]";
        else
            out += c;
    }
    return out;
}

constexpr const char* DIRICHLET_SENTENCE =
    "自愿观看的激励视频由上海艾得蒽数字科技有限公司的 Dirichlet 提供。";
constexpr const char* TAKU_SENTENCE =
    "自愿观看的激励视频由 Taku "
    "聚合广告及穿山甲、优量汇、快手联盟、酷盈提供，具体服务方和数据范围见完整隐私政策。";

}  // namespace

// A bundled text replaces the whole standard body, links and provider sentence included, and is
// escaped because it is shown inside rich text. The update header goes on last so that it precedes
// either body.
std::string privacy_notice(const platform::ConfigFile& config, bool update_header,
                           const std::string& bundled_text) {
    const std::string policy = config.get_string("privacy", "policy_url");
    const std::string terms = config.get_string("privacy", "terms_url");
    std::string links = link(policy, "《隐私政策》");
    // The terms are optional: without a terms_url the sentence names the policy alone.
    if (!terms.empty()) links = link(terms, "《用户协议》") + "与" + links;
    std::string contact = config.get_string("privacy", "contact");
    std::string body;
    if (!bundled_text.empty()) {
        body =
            "[b]Taku 临时测试版隐私告知[/b]\n"
            "本测试包使用下列内置完整政策，在线页面尚未更新。请阅读后决定是否同意；同意后仍仅在主动"
            "点击视频时请求广告。不同意则退出。\n\n" +
            neutralised(bundled_text);
    } else {
        std::string first = "欢迎来到《Veltmar》！请阅读" + links + "。";
        std::string ad_sentence =
            config.get_string("ads", "provider") == "taku" ? TAKU_SENTENCE : DIRICHLET_SENTENCE;
        body =
            first + "\n\n" + shell::authored_text("account.privacy.sdk") + "\n\n" + ad_sentence +
            shell::authored_text("account.privacy.ads_use") + "\n\n" +
            shell::authored_text("account.privacy.consent") + "\n\n" +
            shell::authored_text("account.privacy.stats") + "\n\n" +
            shell::authored_text(
                "account.privacy.contact",
                {{"contact", contact.empty() ? shell::authored_text("account.privacy.contact_unset")
                                             : contact}}) +
            "\n\n"
            "点击“同意”接受隐私政策；“不同意”退出游戏。";
    }
    if (update_header)
        body =
            "[b]隐私政策已更新，请重新确认[/b]\n旧版授权不代替本次同意；您的游戏存档会保留。\n\n" +
            body;
    return body;
}

AccountGate::AccountGate(GateWorld world) : w_(std::move(world)) {
    // This points into the gate itself, and the event handler captures this, so the gate must stay
    // at one address for its whole life.
    fields_.analytics = &analytics_;
}

AccountGate::~AccountGate() {
    // The handler would otherwise call into a destroyed gate. A zero connection_ means begin()
    // returned before subscribing.
    if (w_.plugins && connection_) w_.plugins->disconnect(connection_);
}

// An empty result means "no save may be opened": on Android it needs both granted access and a
// known account, so it is empty during a lock. The feature's start gate refuses to start the game
// on an empty path.
std::string AccountGate::account_save_path() const {
    if (!w_.android) return platform::join_path(w_.user_folder, LEGACY_SAVE_FILE);
    if (!fields_.access_allowed || fields_.current_account.empty()) return {};
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it.
    return account::account_save_path(w_.user_folder, fields_.current_account);
}

void AccountGate::display(const std::string& text, bool retry, bool panel) {
    view_.status = text;
    view_.action_enabled = retry;
    view_.panel = panel;
    view_.overlay = true;
}

// For failures a retry cannot mend: nothing in the class clears stopped_, and press_action() and
// handle_event() both return while it is set. Quitting still works.
void AccountGate::block(const std::string& text) {
    display(text, false);
    stopped_ = true;
}

void AccountGate::refresh_links() {
    view_.policy_link = !config_.get_string("privacy", "policy_url").empty();
    view_.terms_link = !config_.get_string("privacy", "terms_url").empty();
}

void AccountGate::begin() {
    if (!w_.android) {
        if (w_.load_main_screen) w_.load_main_screen();
        return;
    }
    view_.overlay = true;
    // Locks before the checks, so each early return below leaves the game paused and without
    // access.
    lock();
    config_loaded_ = w_.load_config && w_.load_config(config_);
    if (!config_loaded_) return block("游戏认证配置缺失，请联系开发者。");
    if (trimmed(config_.get_string("application", "package_name")).empty())
        return block("游戏尚未完成 TapTap 服务配置，请联系开发者。");
    std::string bad = disclosure_url_error(config_);
    if (bad == "policy_url") return block("游戏隐私政策尚未正确配置，请联系开发者。");
    if (bad == "terms_url") return block("用户协议链接配置有误，请联系开发者。");
    refresh_links();
    if (!w_.plugins || !w_.plugins->has_singleton(platform::TAPTAP_BRIDGE))
        return block("当前安装包缺少 TapTap 认证组件，请安装完整版本。");
    if (!w_.plugins->has_method(platform::TAPTAP_BRIDGE, "hasClientConfiguration"))
        return block("当前安装包的 TapTap 组件接口不完整，请更新安装包。");
    if (!w_.plugins->call(platform::TAPTAP_BRIDGE, "hasClientConfiguration").as_bool())
        return block("当前安装包尚未配置 TapTap 客户端参数，请联系开发者重新构建。");
    // Subscribes before decide_privacy(), which may initialize the SDK at once; its events need a
    // listener by then.
    connection_ = w_.plugins->connect(
        std::string(platform::TAPTAP_BRIDGE), "sdk_event", [this](const Array& a) {
            handle_event(a.get_string(0), static_cast<int>(a.get_int(1)), a.get_string(2),
                         a.get_string(3));
        });
    decide_privacy();
}

void AccountGate::decide_privacy() {
    ConsentFiles consent;
    consent.game_loaded =
        w_.fs && consent.game.load(platform::join_path(w_.user_folder, CONSENT_FILE), *w_.fs).ok;
    consent.ad_loaded =
        w_.fs && consent.ad.load(platform::join_path(w_.user_folder, AD_CONSENT_FILE), *w_.fs).ok;
    // A stored version, even an outdated one, marks a returning player. Such a player sees the
    // update header and, after agreeing again, goes to restore_login() instead of the login page.
    restore_after_privacy_ =
        consent.game_loaded && !consent.game.get_string("privacy", "version").empty();
    privacy_pending_ = !consent_is_current(config_, consent, w_.ads != nullptr, w_.bundled_text);
    // An earlier analytics choice counts only while the consent it came with is current.
    analytics_opted_in_ = !privacy_pending_ && consent.game.get_bool("privacy", "analytics");
    if (privacy_pending_)
        show_notice();
    else
        restore_login();
}

void AccountGate::show_notice() {
    view_.panel = false;
    view_.action_enabled = false;
    view_.notice = privacy_notice(config_, restore_after_privacy_, w_.bundled_text);
    view_.privacy_error.clear();
    view_.accept_enabled = true;
    view_.privacy = true;
    view_.overlay = true;
}

// Starts the SDK without showing the panel. restoring_session_ makes the next "ready" event ask
// for the stored session instead of a fresh login.
void AccountGate::restore_login() {
    if (privacy_pending_) return;
    view_.privacy = false;
    view_.panel = false;
    silent_check_ = true;
    restoring_session_ = true;
    initialize_sdk();
}

void AccountGate::initialize_sdk() {
    if (privacy_pending_) return;
    display("正在连接 TapTap 服务…", false, !silent_check_);
    // Analytics needs both the player's consent and the configuration switch; the same flag goes
    // to the game's analytics and to the SDK.
    bool flag = analytics_opted_in_ && config_.get_bool("analytics", "enabled");
    analytics_.configure(w_.plugins, flag);
    w_.plugins->call(platform::TAPTAP_BRIDGE, "initialize",
                     Array{config_.get_string("application", "package_name"), flag, true});
}

// Waits for a press. After a first consent the SDK is not started yet, so the press runs
// initialize_sdk() and the "ready" event goes on to login; after "login_required" the SDK is
// usually ready and the press logs in directly.
void AccountGate::login_home() {
    silent_check_ = false;
    view_.privacy = false;
    view_.panel = true;
    view_.links = true;
    refresh_links();
    view_.action_on_top = true;
    view_.action_text = "TapTap 登录";
    view_.quit_text = "退出游戏";
    display("温馨提示：登录及实名认证需联网。\n已授权账号可快捷登录。\n通过防沉迷检查后进入游戏。",
            true);
}

void AccountGate::press_action() {
    if (!view_.action_enabled || privacy_pending_ || stopped_) return;
    silent_check_ = false;
    // Disabled before the bridge is called, so a second press does nothing until some display()
    // enables the button again.
    view_.action_enabled = false;
    if (sdk_ready_) {
        display("正在登录并检查可玩状态…", false);
        w_.plugins->call(platform::TAPTAP_BRIDGE, "login");
    } else {
        initialize_sdk();
    }
}

void AccountGate::press_quit() {
    if (w_.quit) w_.quit();
}

void AccountGate::accept_privacy() {
    if (!privacy_pending_ || !view_.accept_enabled) return;
    view_.accept_enabled = false;
    const bool analytics_choice = config_.get_bool("analytics", "enabled");
    int error = 0;
    // The ad service gets an explicit answer either way: false when ads are off or their
    // disclosure is not ready. A failure here skips writing the game's consent file.
    if (w_.ads)
        error = w_.ads->set_consent(config_.get_bool("ads", "enabled") &&
                                    ad_disclosure_ready(config_, w_.bundled_text));
    if (error == 0) {
        platform::ConfigFile game;
        game.set_value("privacy", "version", config_.get_string("privacy", "version", "1"));
        game.set_value("privacy", "notice_revision", NOTICE_REVISION);
        game.set_value("privacy", "analytics", analytics_choice);
        platform::ConfigResult r =
            w_.fs ? game.save(platform::join_path(w_.user_folder, CONSENT_FILE), *w_.fs)
                  : platform::ConfigResult{false, EIO, "write"};
        // A failed save that carries no error code still becomes EIO, so it cannot pass for
        // success. On any error privacy_pending_ stays true and the SDK is not started.
        if (!r.ok) error = r.error ? r.error : EIO;
    }
    if (error != 0) {
        view_.privacy_error = "无法保存隐私授权，请检查存储空间后重试。";
        view_.accept_enabled = true;
        return;
    }
    analytics_opted_in_ = analytics_choice;
    privacy_pending_ = false;
    if (restore_after_privacy_)
        restore_login();
    else
        login_home();
}

void AccountGate::decline_privacy() {
    if (w_.quit) w_.quit();
}

void AccountGate::open_link(const std::string& key) {
    // The key doubles as the name of the configuration entry, so other names are refused.
    if (key != "policy_url" && key != "terms_url") return;
    if (key == "policy_url" && !w_.bundled_text.empty() && w_.show_policy_text) {
        w_.show_policy_text(w_.bundled_text);
        return;
    }
    std::string url = config_.get_string("privacy", key);
    if (!url.empty() && w_.open_url) w_.open_url(url);
}

void AccountGate::handle_event(const std::string& kind, int code, const std::string& text,
                               const std::string& account) {
    if (privacy_pending_ || stopped_) return;
    if (kind == "update_checking" || kind == "update_required" || kind == "update_error") {
        // Holds until an accepted "ready": meanwhile compliance answers and resumed sessions are
        // ignored. update_required_ is stronger, as it makes "ready" itself ignored until another
        // update event resets it. Of the three kinds, just "update_error" enables the button.
        update_blocked_ = true;
        sdk_ready_ = false;
        update_required_ = kind == "update_required";
        lock();
        view_.action_text = "重新检查版本";
        display(text, kind == "update_error", kind != "update_required");
    } else if (kind == "ready") {
        if (update_required_) return;
        update_blocked_ = false;
        sdk_ready_ = true;
        if (restoring_session_) {
            restoring_session_ = false;
            display("正在恢复账号并检查可玩状态…", false, false);
            w_.plugins->call(platform::TAPTAP_BRIDGE, "restoreSession");
        } else {
            display("正在登录并检查可玩状态…", false);
            w_.plugins->call(platform::TAPTAP_BRIDGE, "login");
        }
    } else if (kind == "login_required") {
        // When revoke() returns false it has put the save failure on screen, so the callers here
        // must not display anything over it.
        if (revoke()) login_home();
    } else if (kind == "compliance") {
        if (update_blocked_ || !sdk_ready_) return;
        view_.action_text = "重新认证";
        if (grants_access(code, account)) {
            allow(account);
        } else if (revoke()) {
            display(denial_text(code), can_retry(code));
        }
    } else if (kind == "ad_suspended") {
        // The store pauses play while an ad runs outside the game; the player sees why and
        // can check again instead of facing a frozen screen.
        lock();
        view_.action_text = "重新认证";
        display(shell::authored_text("account.gate.ad_suspended"), true);
    } else if (kind == "session_resumed") {
        // The account must be the one that was locked. After revoke() the current account is
        // empty, so a late resume cannot reopen the game.
        if (update_blocked_ || !sdk_ready_ || fields_.current_account.empty() ||
            account != fields_.current_account)
            return;
        allow(account);
    } else if (kind == "suspended" || kind == "checking") {
        // A lock is enough here: the main screen and account survive, and "session_resumed" can
        // continue them.
        lock();
        display("正在检查可玩状态…", false, false);
    } else if (kind == "configuration_error" || kind == "login_error" || kind == "logged_out") {
        restoring_session_ = false;
        if (!revoke()) return;
        view_.action_text = "TapTap 登录";
        // Just one pairing disables the retry: "configuration_error" with 1001 does, while
        // "login_error" with the same code keeps the button.
        display(text, !(kind == "configuration_error" && code == 1001));
    } else if (kind == "initialization_error") {
        restoring_session_ = false;
        if (!revoke()) return;
        // Sends the next press through initialize_sdk() again rather than straight to login.
        sdk_ready_ = false;
        view_.action_text = "重新连接 TapTap";
        display(text, true);
    } else {
        // An unknown event takes access away, so a kind this code does not recognise cannot leave
        // the game running.
        if (revoke()) display("认证状态异常，请重新登录。", true);
    }
}

// Can be called repeatedly. The state to return to is recorded on the first call alone: with a
// running game, that call stores paused = false; a second one would store the gate's own true, and
// allow() would then leave the game frozen.
void AccountGate::lock() {
    analytics_.pause_session();
    fields_.access_allowed = false;
    SceneTree* tree = w_.tree;
    if (!fields_.pause_owned && tree) {
        fields_.previous_pause = tree->paused;
        fields_.paused_game = tree->current;
        fields_.previous_process = tree->process_of(tree->current);
        // While an ad owns the pause, the tree shows the ad's values. The ones from before the ad
        // are taken instead, or unlocking would bring the ad's pause back.
        if (w_.ads && w_.ads->ad_pause_owned) {
            fields_.previous_pause = w_.ads->previous_pause;
            if (w_.ads->game == tree->current) fields_.previous_process = w_.ads->previous_process;
        }
        fields_.pause_owned = true;
    }
    if (tree) {
        tree->paused = true;
        if (tree->current_is_main) tree->set_process(tree->current, false);
    }
}

// Locks first so that nothing plays on during the save, and saves before destroying the screen.
// True means the account is cleared and no main screen was kept; false means screen and account
// remain, locked, because the save failed.
bool AccountGate::revoke() {
    lock();
    if (w_.ads) w_.ads->cancel_pending();
    analytics_.end_session();
    SceneTree* tree = w_.tree;
    if (tree && tree->current_is_main) {
        if (w_.autosave_ready && w_.autosave_ready() && w_.save_main_screen &&
            !w_.save_main_screen()) {
            // The game stays, locked, so nothing of it is lost; the player sees the failure.
            std::string reason = w_.save_failure_reason ? w_.save_failure_reason() : std::string();
            display(shell::authored_text("account.gate.save_failed") + reason, true);
            return false;
        }
        if (w_.destroy_main_screen) w_.destroy_main_screen();
    }
    fields_.current_account.clear();
    return true;
}

// Gives the older single save to the first account that claims it. True also covers "nothing to
// move"; false is a failure, on which allow() stops and offers a retry.
bool AccountGate::bind_legacy_save(const std::string& account) {
    if (!w_.android || !w_.fs) return true;
    const std::string legacy = platform::join_path(w_.user_folder, LEGACY_SAVE_FILE);
    if (!w_.fs->exists(legacy)) return true;
    const std::string target = account::account_save_path(w_.user_folder, account);
    // The empty suffix is the save itself. Any of these files shows that the account already has a
    // save, which the old one must not replace.
    for (const char* suffix : {"", ".sealed", ".bak", ".tmp", ".reset"})
        if (w_.fs->exists(target + suffix)) return true;
    const std::string binding_path = platform::join_path(w_.user_folder, LEGACY_BINDING_FILE);
    platform::ConfigFile binding;
    platform::ConfigResult r = binding.load(binding_path, *w_.fs);
    // A missing binding means no owner yet, but an unreadable one must not be taken for that, or a
    // second account could claim the save.
    if (!r.ok && !r.missing()) return false;
    const std::string digest = platform::sha256_hex(account);
    std::string owner = binding.get_string("save", "owner");
    if (!owner.empty() && owner != digest) return true;
    if (owner.empty()) {
        binding.set_value("save", "owner", digest);
        // The owner is written before the move. If the move then fails for account A, account B
        // finds a foreign digest and starts without the old save, while A matches on its next try
        // and moves it.
        if (!binding.save(binding_path, *w_.fs).ok) return false;
    }
    return w_.move_legacy_save && w_.move_legacy_save(legacy, target);
}

void AccountGate::allow(const std::string& account) {
    // Loading the screen can bring in another event; this keeps it from starting a second load.
    if (scene_loading_) return;
    if (!fields_.current_account.empty() && fields_.current_account != account) {
        if (!revoke()) return;
    }
    fields_.current_account = account;
    if (!bind_legacy_save(account)) {
        display("原有存档暂时无法迁移，请检查存储空间后重试。原存档已保留。", true);
        return;
    }
    // Set before the screen loads, since account_save_path() is empty without it and the start
    // gate would refuse.
    fields_.access_allowed = true;
    SceneTree* tree = w_.tree;
    if (tree && tree->current_is_main) {
        // The recorded process flag belongs to the scene that was locked, so another scene keeps
        // its own.
        if (fields_.pause_owned && fields_.paused_game == tree->current)
            tree->set_process(tree->current, fields_.previous_process);
    } else {
        scene_loading_ = true;
        bool loaded = w_.load_main_screen && w_.load_main_screen();
        scene_loading_ = false;
        if (!loaded) {
            fields_.access_allowed = false;
            display("游戏场景加载失败，请重新启动。", false);
            return;
        }
        // An event during the load may have locked the gate again; the new screen is then removed
        // instead of being opened.
        if (!fields_.access_allowed) {
            revoke();
            return;
        }
    }
    // Reached after every failure exit, so the pause is still held whenever opening did not
    // succeed.
    if (fields_.pause_owned && tree) {
        tree->paused = fields_.previous_pause;
        fields_.pause_owned = false;
        fields_.paused_game = 0;
    }
    if (w_.ads) w_.ads->hold_after_compliance();
    analytics_.begin_session(account);
    view_.overlay = false;
    view_.privacy = false;
}

}  // namespace veltmar::account
