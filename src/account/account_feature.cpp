// The account feature, game side: the gate before the main screen on the Android paths,
// the save path and device key it gives the host, the pump of the plug-ins' signals (also
// while paused), the analytics progress timer, the ad diagnostics copy of the settings
// dialog and the forum jump.

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "account/account_feature.h"
#include "account/account_gate_screen.h"
#include "account/account_services.h"
#include "account/forum_flow_rules.h"
#include "engine/scene_tree.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "shell/authenticated_save.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"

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

std::string storage_report(const std::string& folder) {
    int64_t files = 0, bytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code size_ec;
        if (!it->is_regular_file(size_ec)) continue;
        auto size = it->file_size(size_ec);
        if (size_ec) continue;
        ++files;
        bytes += static_cast<int64_t>(size);
    }
    if (ec && files == 0)
        return shell::authored_text("account.diagnostics.storage_unreadable",
                                    {{"code", std::to_string(ec.value())}});
    return shell::authored_text("account.diagnostics.storage", {{"files", std::to_string(files)},
                                                                {"bytes", std::to_string(bytes)}});
}

bool system_clipboard(const std::string& text) {
    return !platform::is_headless() && SDL_WasInit(SDL_INIT_VIDEO) &&
           SDL_SetClipboardText(text.c_str()) == 0;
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
    std::shared_ptr<AccountRuntime> rt = account_fields(game.host()).runtime;
    if (!rt || !rt->ads) return;
    g.copying = true;
    game.show_small_tip("正在生成诊断信息，请稍候");
    // Composed at the end of the frame, so the tip shows first.
    game.call_deferred([&game, rt] {
        AccountGameFields& fields = account_game_fields(game);
        const std::string text =
            rt->ads->diagnostic_report() + "\n\n" + storage_report(rt->user_folder);
        const bool copied = fields.clipboard ? fields.clipboard(text) : system_clipboard(text);
        fields.copying = false;
        game.show_small_tip(copied ? "诊断信息已复制，可粘贴反馈给开发者"
                                   : "当前环境不支持复制，请使用安装版游戏重试");
    });
}

}  // namespace veltmar::account

namespace veltmar::features {
const shell::GameFeature& account_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "account";
        f.boot_scene = [](SceneTree& tree, const shell::BootWorld& world) {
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
            af.forum = std::make_unique<account::ForumFlow>(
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
                 if (auto& flow = account::account_fields(game.host()).forum) flow->open();
             }},
        };
        return f;
    }();
    return feature;
}
}  // namespace veltmar::features
