// The account feature, game side: the gate before the main screen on the Android paths,
// the save path and device key it gives the host, the pump of the plug-ins' signals (also
// while paused), the analytics progress timer, the ad diagnostics copy of the settings
// dialog and the forum jump.

#include <SDL.h>

#include "account/account_feature.h"
#include "account/account_gate_screen.h"
#include "account/account_services.h"
#include "account/forum_flow_rules.h"
#include "engine/scene_tree.h"
#include "engine/timer.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "shell/authenticated_save.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"

namespace veltmar::account {

namespace {

// Pumps a host's own runtime (off the Android paths): signals, deadlines and the pause of
// a showing video, on the one scene that is the desktop game.
class AccountPump : public Node {
  public:
    const char* class_name() const override { return "AccountPump"; }
    AccountPump(std::shared_ptr<AccountRuntime> runtime, shell::GameHost* game)
        : runtime_(std::move(runtime)), game_(game) {
        set_name("AccountPump");
        set_meta(shell::PERSISTENT_CANVAS_META, true);
        set_process_mode(ProcessMode::Always);
        set_process(true);
    }

  protected:
    void on_process(double) override {
        runtime_->plugins.drain();
        runtime_->ads->frame();
        const SceneTree& model = runtime_->tree;
        get_tree()->set_paused(model.paused);
        game_->set_process(model.process_of(model.current));
    }

  private:
    std::shared_ptr<AccountRuntime> runtime_;
    shell::GameHost* game_;
};

// The folder sizes come from the store plug-in's own scan; builds without it say so.
constexpr const char* STORAGE_PLUGIN = "TapTapBridge";
constexpr double STORAGE_REPORT_TIMEOUT = 12.0;
constexpr double STORAGE_REPORT_POLL = 0.1;

// Asks the plug-in's scan for its report every 0.1 s until it gives one or the time is up;
// `done` gets the report, or the sentence that says why there is none.
void collect_storage_report(shell::GameHost& game, const std::shared_ptr<AccountRuntime>& rt,
                            std::function<void(const std::string&)> done) {
    platform::PluginRegistry& plugins = rt->plugins;
    // Off the Android paths the store plug-in is a simulation: a desktop build has none.
    if (!rt->android || !plugins.has_singleton(STORAGE_PLUGIN)) {
        done("目录体积诊断：仅支持含诊断组件的 Android 安装版。");
        return;
    }
    if (!plugins.has_method(STORAGE_PLUGIN, "startStorageDiagnostics") ||
        !plugins.has_method(STORAGE_PLUGIN, "storageDiagnosticsReport")) {
        done("目录体积诊断：当前安装包组件不支持，请更新版本后重试。");
        return;
    }
    plugins.call(STORAGE_PLUGIN, "startStorageDiagnostics");
    auto ask = [rt] {
        const Value report = rt->plugins.call(STORAGE_PLUGIN, "storageDiagnosticsReport");
        return report.is_string() ? report.as_string() : std::string();
    };
    if (std::string first = ask(); !first.empty()) {
        done(first);
        return;
    }
    TimerOptions options;
    options.one_shot = false;
    options.process_always = true;
    options.ignore_time_scale = true;
    TimerRef timer = create_timer(&game, STORAGE_REPORT_POLL, options);
    if (!timer) {
        done("目录体积诊断：扫描尚未完成，请稍后重新复制。");
        return;
    }
    auto waited = std::make_shared<double>(0.0);
    std::weak_ptr<Timer> weak = timer;
    timer->timeout.connect([weak, waited, ask, done = std::move(done)] {
        *waited += STORAGE_REPORT_POLL;
        std::string report = ask();
        const bool late = report.empty() && *waited >= STORAGE_REPORT_TIMEOUT - 1e-9;
        if (report.empty() && !late) return;
        if (TimerRef t = weak.lock()) t->stop();
        done(late ? std::string("目录体积诊断：扫描尚未完成，请稍后重新复制。") : report);
    });
}

bool system_clipboard_available() {
    return !platform::is_headless() && SDL_WasInit(SDL_INIT_VIDEO);
}

bool system_clipboard(const std::string& text) {
    return system_clipboard_available() && SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace

AccountGameFields& account_game_fields(shell::GameHost& game) {
    return game.host().features.fields<AccountGameFields>();
}

void copy_ad_diagnostics(shell::GameHost& game) {
    AccountGameFields& g = account_game_fields(game);
    if (g.copying) {
        game.show_small_tip("正在统计目录占用，请稍候");
        return;
    }
    if (!g.clipboard && !system_clipboard_available()) {
        game.show_small_tip("当前环境不支持复制，请使用安装版游戏重试");
        return;
    }
    std::shared_ptr<AccountRuntime> rt = account_fields(game.host()).runtime;
    if (!rt || !rt->ads) return;
    const std::string ads = rt->ads->diagnostic_report();
    g.copying = true;
    game.show_small_tip("正在生成诊断信息，请稍候");
    // Composed at the end of the frame at the earliest, so the tip shows first.
    game.call_deferred([&game, rt, ads] {
        collect_storage_report(game, rt, [&game, ads](const std::string& storage) {
            AccountGameFields& fields = account_game_fields(game);
            fields.copying = false;
            const std::string text = ads + "\n\n" + storage;
            const bool copied = fields.clipboard ? fields.clipboard(text) : system_clipboard(text);
            game.show_small_tip(copied ? "诊断信息已复制，可粘贴反馈给开发者"
                                       : "当前环境不支持复制，请使用安装版游戏重试");
        });
    });
}

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "account";
        f.boot_scene = [](veltmar::SceneTree& tree, const shell::BootWorld& world) {
            return account::make_gate_boot_scene(tree, world);
        };
        f.start_gate = [](shell::GameHost& game, std::string& save_path) {
            std::shared_ptr<account::AccountRuntime> rt =
                account::account_fields(game.host()).runtime;
            if (!rt || !rt->gate) return true;
            if (!rt->gate->fields().access_allowed) return false;
            std::string path = rt->gate->account_save_path();
            if (path.empty()) return false;
            save_path = path;
            return true;
        };
        f.install = [](shell::GameHost& game) {
            account::AccountFields& af = account::account_fields(game.host());
            if (!af.runtime) return;
            if (af.runtime->gate) {
                // As on a phone: the save's key is the device-bound key of the store plug-in.
                game.host().persistence.protected_save = std::make_unique<shell::AuthenticatedSave>(
                    platform::real_file_system(), shell::SaveKeySource{true, &af.runtime->plugins});
            }
            if (af.own) game.add_child(std::make_unique<account::AccountPump>(af.runtime, &game));
            af.forum_flow = std::make_unique<account::ForumFlow>(
                account::forum_world(game.host(), af.runtime->plugins));
        };
        f.frame = [](shell::GameHost& game, double delta) {
            // Runs only while the tree is not paused: locked or video time is no play time.
            std::shared_ptr<account::AccountRuntime> rt =
                account::account_fields(game.host()).runtime;
            if (!rt || !rt->gate) return;
            Host& h = game.host();
            account::ProgressSource source;
            source.main_screen_current = !h.roster.leader.empty();
            source.state = h.roster.state;
            source.disciple_count = static_cast<int>(h.roster.members.size());
            rt->gate->analytics().frame(delta, source);
        };
        f.opens = {
            {"ad_diagnostics",
             [](shell::GameHost& game, const Dict&) { account::copy_ad_diagnostics(game); }},
            {"forum",
             [](shell::GameHost& game, const Dict&) {
                 if (auto& flow = account::account_fields(game.host()).forum_flow) flow->open();
             }},
        };
        return f;
    }();
    return feature;
}
}  // namespace veltmar::account
