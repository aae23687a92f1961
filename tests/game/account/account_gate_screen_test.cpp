// The account gate on the Android paths with the simulated store and ad plug-ins: the
// privacy prompt, the login panel, the grant that loads the main screen under the
// account's save, locks that pause the real tree, and a rewarded video's pause handed
// between the ad service and the gate.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "account/account_feature.h"
#include "account/account_gate_screen.h"
#include "account/rewarded_ad_button_view.h"
#include "engine/headless_driver.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "platform/crypto.h"
#include "platform/os_info.h"
#include "platform/store_bridges.h"
#include "shell/host_persistence.h"
#include "shell/settings_dialog.h"

namespace veltmar::account {
namespace {

// Runs a whole GameSession with the simulated plug-ins. boot() has to come before the other
// helpers, since they reach the tree, the gate and the plug-ins through `session`. Plug-in events
// are emitted through the registry the gate's own runtime holds, and each helper then runs a few
// frames so that the screen has caught up before a test looks at it.
class GateScreenTest : public game_test::GameHostFixture {
  protected:
    // The Android switch is set before boot() builds a session, so the start-up already takes
    // those paths.
    GateScreenTest() : GameHostFixture("gate", false) { platform::set_android_paths(true); }
    ~GateScreenTest() override {
        // The session goes first, while the switch it ran under is still on. The switch is not
        // part of the fixture, so it has to be turned off here or the next test would inherit it.
        session.reset();
        platform::set_android_paths(false);
    }

    void boot() {
        // An assignment builds the new session before it destroys the old one. A test that
        // restarts therefore resets `session` itself first, so that two never run side by side.
        session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
        session->start();
        session->frames(3);
    }
    veltmar::SceneTree& tree() { return session->driver().tree(); }
    AccountGateService& service() { return *AccountGateService::of(&tree()); }
    AccountGate& gate() { return service().gate(); }
    platform::PluginRegistry& plugins() { return service().runtime().plugins; }
    // A failed ASSERT in a helper leaves the helper, not the test that called it: the failure is
    // recorded and the test goes on with its next line.
    void tap_text(const std::string& text) {
        std::string why;
        ASSERT_TRUE(session->tap_text(text, why)) << why;
        session->frames(3);
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
        session->frames(3);
    }
    std::string gate_path(const std::string& child) {
        return std::string(GATE_SERVICE_NAME) + "/" + GATE_LAYER_NAME + "/GateRoot/" + child;
    }
    // Null when the node is not there or is no Control, so a test can use it both to find a panel
    // and to see that one is gone.
    Control* gate_node(const std::string& child) {
        return dynamic_cast<Control*>(tree().root()->get_node(gate_path(child)));
    }
    // The payload is positional: kind, code, an empty text, account. Without an account the event
    // carries an empty string, as for "suspended" and "logged_out"; "session_resumed" needs the
    // account it is meant for.
    void sdk_event(const std::string& kind, int code = 0, const std::string& account = {}) {
        plugins().emit(platform::TAPTAP_BRIDGE, "sdk_event", Array{kind, code, "", account});
        session->frames(2);
    }
    // `id` has to be that of the running request, which the ad service gives as active_id().
    // `reward` matters for the closing event, where it says whether the video earned its reward.
    void ad_event(int64_t id, const std::string& kind, bool reward = false) {
        plugins().emit(platform::DIRICHLET_BRIDGE, "ad_event", Array{id, kind, reward});
        session->frames(2);
    }
    // The shared_ptr here is a temporary, so the reference lasts as long as the registry keeps the
    // plug-in. The tests use it at once or ask again, and do so after boot().
    platform::SimulatedTapTap& taptap() {
        return *std::dynamic_pointer_cast<platform::SimulatedTapTap>(
            plugins().get_singleton(platform::TAPTAP_BRIDGE));
    }
    // Names in the order they were sent, so back() is the latest event; the fields stay in
    // events_sent.
    std::vector<std::string> sent_events() {
        std::vector<std::string> names;
        for (const auto& [name, fields] : taptap().events_sent) names.push_back(name);
        return names;
    }
    platform::SimulatedAdBridge& ad_bridge() {
        return *std::dynamic_pointer_cast<platform::SimulatedAdBridge>(
            plugins().get_singleton(platform::DIRICHLET_BRIDGE));
    }
    void capture(const std::string& name) {
        std::filesystem::create_directories(VELTMAR_CAPTURE_DIR);
        EXPECT_TRUE(session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/" + name));
    }
    // Consent, login and a founded sect on the main screen.
    void enter_game() {
        // A new account's game loads into the naming of the sect, so start_game() follows the
        // load. The features are opened afterwards because the tests go on to tap buttons such as
        // TrainButton.
        boot();
        tap_text("同意");
        tap_text("TapTap 登录");
        session->run_until_loaded();
        ASSERT_NE(session->current_game(), nullptr);
        session->game().start_game();
        session->settle();
        open_all_features();
        session->frames(3);
    }
};

TEST_F(GateScreenTest, FirstStartAsksConsentThenLogsInAndLoadsTheAccountsGame) {
    boot();
    EXPECT_EQ(session->current_game(), nullptr);  // nothing of the game runs yet
    EXPECT_TRUE(tree().is_paused());
    ASSERT_NE(gate_node("PrivacyPrompt"), nullptr);
    EXPECT_TRUE(gate_node("PrivacyPrompt")->is_visible_in_tree());
    EXPECT_FALSE(gate_node("LoginPanel")->is_visible_in_tree());
    EXPECT_TRUE(session->visible_text_contains("个人信息保护指引"));
    capture("gate_privacy_prompt.png");

    tap_text("同意");
    // One tap on the prompt answers for both plug-ins: the store and the ad service each get a
    // consent file.
    EXPECT_TRUE(std::filesystem::exists(dir / "taptap_consent.cfg"));
    EXPECT_TRUE(std::filesystem::exists(dir / "dirichlet_consent.cfg"));
    EXPECT_FALSE(gate_node("PrivacyPrompt")->is_visible_in_tree());
    EXPECT_TRUE(session->visible_text_contains("温馨提示"));
    auto* action = dynamic_cast<Button*>(gate_node("LoginPanel/ActionButton"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->get_text(), "TapTap 登录");
    EXPECT_FALSE(action->is_disabled());
    capture("gate_login_panel.png");

    tap_text("TapTap 登录");
    session->run_until_loaded();
    ASSERT_NE(session->current_game(), nullptr);
    EXPECT_FALSE(tree().is_paused());
    EXPECT_FALSE(dynamic_cast<CanvasLayer*>(tree().root()->get_node(std::string(GATE_SERVICE_NAME) +
                                                                    "/" + GATE_LAYER_NAME))
                     ->visible);
    // The file name holds the SHA-256 of the account in hex, not the account itself: "taptap_", 64
    // digits, ".dat". Each account thus gets a save of its own. "desktop-player" is the account
    // the simulated login gives when no answer file names another.
    const std::string expected =
        (dir / ("taptap_" + platform::sha256_hex("desktop-player") + ".dat")).string();
    EXPECT_EQ(session->game().host().save_path, expected);
    EXPECT_EQ(session->game().host().screen_mode, ScreenMode::NAME_SECT);
}

// A test build's bundled policy opens in the game's own viewer over the prompt, readable
// while the game is paused, and its button closes it.
TEST_F(GateScreenTest, TheBundledPolicyViewerShowsAndCloses) {
    boot();
    std::string text;
    // The text looked for below stands in each of these lines and not in the viewer's title, so
    // finding it shows that the text passed in is displayed.
    for (int i = 0; i < 80; ++i)
        text += "Taku 聚合广告及穿山甲、优量汇、快手联盟、酷盈的数据说明。\n";
    service().open_policy_viewer(text);
    session->frames(3);
    ASSERT_NE(gate_node(POLICY_VIEWER_NAME), nullptr);
    EXPECT_TRUE(session->visible_text_contains("Taku 测试版完整隐私政策"));
    EXPECT_TRUE(session->visible_text_contains("穿山甲"));
    capture("gate_policy_viewer.png");
    tap_text("关闭");
    session->frames(3);
    // Closing removes the viewer from the tree instead of hiding it. The prompt is still up behind
    // it, so reading the policy does not count as an answer.
    EXPECT_EQ(gate_node(POLICY_VIEWER_NAME), nullptr);
    EXPECT_TRUE(gate_node("PrivacyPrompt")->is_visible_in_tree());
}

TEST_F(GateScreenTest, DecliningQuitsAndWritesNothing) {
    boot();
    tap_text("不同意");
    EXPECT_TRUE(session->quit_requested());
    EXPECT_FALSE(std::filesystem::exists(dir / "taptap_consent.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "dirichlet_consent.cfg"));
}

TEST_F(GateScreenTest, ADeniedLoginKeepsTheGameOutWithTheCodeAndOnlyQuitWhereNoRetry) {
    {
        // The block closes the stream, which flushes the file before boot() starts the session
        // that reads it. The code 1050 set here comes back in the message as AUTH-1050.
        std::ofstream out(dir / platform::SIMULATION_FILE);
        out << R"({"login": {"code": 1050, "account": "someone"}})";
    }
    boot();
    tap_text("同意");
    tap_text("TapTap 登录");
    EXPECT_EQ(session->current_game(), nullptr);
    EXPECT_TRUE(session->visible_text_contains("本次可玩时长已用完，请退出游戏。（AUTH-1050）"));
    auto* action = dynamic_cast<Button*>(gate_node("LoginPanel/ActionButton"));
    EXPECT_TRUE(action->is_disabled());
    capture("gate_denied.png");
    tap_text("退出游戏");
    EXPECT_TRUE(session->quit_requested());
}

TEST_F(GateScreenTest, ALockPausesTheTreeAndTheSameAccountResumesIt) {
    enter_game();
    shell::GameHost* game = session->current_game();
    ASSERT_NE(game, nullptr);
    // Kept in whole milliseconds so that the comparison after the wait is between integers.
    const int64_t month_timer_before = static_cast<int64_t>(game->host().month_timer * 1000);
    sdk_event("suspended");
    EXPECT_TRUE(tree().is_paused());
    EXPECT_FALSE(game->is_processing());
    EXPECT_TRUE(gate().view().overlay);  // the overlay covers the game, its panel stays hidden
    EXPECT_EQ(gate().view().status, "正在检查可玩状态…");
    EXPECT_FALSE(gate_node("LoginPanel")->is_visible_in_tree());
    // Two seconds in which a game still processing would have moved its month timer.
    session->wait(2);
    EXPECT_EQ(static_cast<int64_t>(game->host().month_timer * 1000), month_timer_before);
    const Vector2 offset = game->main_screen().map_offset();
    session->drag({375, 500}, {200, 400});  // the map under the overlay stays put
    EXPECT_EQ(game->main_screen().map_offset(), offset);

    sdk_event("session_resumed", 0, "someone-else");  // not the playing account
    EXPECT_TRUE(tree().is_paused());
    sdk_event("session_resumed", 0, "desktop-player");
    EXPECT_FALSE(tree().is_paused());
    EXPECT_TRUE(game->is_processing());
    // The same pointer means the same running game: the resume neither freed it nor loaded the
    // save again.
    EXPECT_EQ(session->current_game(), game);  // a lock keeps the game; a grant only resumes
}

TEST_F(GateScreenTest, AVideoThatShowsPausesAndAGateLockInBetweenHandsThePauseOver) {
    enter_game();
    shell::GameHost* game = session->current_game();
    ad_bridge().answers.ad = "timeout";  // the test plays the ad's events
    tap("BottomTabs/TrainButton");
    session->frames(20);
    tap("FangshiDialog/GetRefreshButton");
    session->frames(20);
    const std::string confirm = "FangshiRefreshCountDialog/ContentRoot/ConfirmButton";
    tap(confirm);
    RewardedAdService& ads = *service().runtime().ads;
    // Read once the request runs, because the events below must carry its id to be taken as its
    // own.
    const int64_t id = ads.active_id();
    ASSERT_GT(id, 0);
    auto* button = dynamic_cast<BaseButton*>(
        game->find_child("FangshiRefreshCountDialog", true)->get_node("ContentRoot/ConfirmButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->is_disabled());  // a request runs

    ad_event(id, "showing");
    EXPECT_TRUE(tree().is_paused());
    EXPECT_FALSE(game->is_processing());
    // The order is the point of the test. The video has paused the tree, the lock comes on top,
    // and then the video closes with its reward due. The count stays 0 and the tree stays paused,
    // now on the lock's account. The resume releases both: the count goes to 10 and the tree runs.
    sdk_event("suspended");        // the store locks while the video shows
    ad_event(id, "closed", true);  // watched, but the lock holds the reward back
    EXPECT_EQ(game->host().roster.state.get_int("market_bonus_refreshes"), 0);
    EXPECT_TRUE(tree().is_paused());
    sdk_event("session_resumed", 0, "desktop-player");
    session->frames(3);
    // No request is left over, so the reward has been settled and another video can be asked for.
    EXPECT_EQ(ads.active_id(), 0);
    EXPECT_EQ(game->host().roster.state.get_int("market_bonus_refreshes"), 10);
    EXPECT_FALSE(tree().is_paused());  // as before the video
    EXPECT_TRUE(game->is_processing());
}

TEST_F(GateScreenTest, FailedAndCancelledVideosGrantNothingAndFreeTheButton) {
    enter_game();
    shell::GameHost* game = session->current_game();
    tap("BottomTabs/TrainButton");
    session->frames(20);
    struct Case {
        const char* mode;
        const char* tip;
    };
    // The mode is set before the tap that starts the request, as the simulated bridge answers by
    // it. Each round must end with no bonus, a running tree, its own tip and a usable button.
    for (const Case& c : {Case{"load_failed", "[AD-LOAD] 广告加载失败，请稍后再试"},
                          Case{"cancelled", "[AD-CANCEL] 广告请求已取消"},
                          Case{"no_reward", "[AD-REWARD] 广告奖励未确认，请稍后再试"}}) {
        SCOPED_TRACE(c.mode);
        ad_bridge().answers.ad = c.mode;
        tap("FangshiDialog/GetRefreshButton");
        session->frames(20);
        tap("FangshiRefreshCountDialog/ContentRoot/ConfirmButton");
        session->frames(5);
        EXPECT_EQ(game->host().roster.state.get_int("market_bonus_refreshes"), 0);
        EXPECT_FALSE(tree().is_paused());
        // back() on an empty list is undefined, so the test stops here if no tip was shown.
        ASSERT_FALSE(game->shown_tips().empty());
        EXPECT_EQ(game->shown_tips().back(), c.tip);
        Node* popup = game->find_child("FangshiRefreshCountDialog", true);
        ASSERT_NE(popup, nullptr);
        auto* button = dynamic_cast<BaseButton*>(popup->get_node("ContentRoot/ConfirmButton"));
        EXPECT_FALSE(button->is_disabled());
        // Closes the popup and gives it frames to go, so that the next round starts from
        // FangshiDialog again.
        tap("FangshiRefreshCountDialog/ContentRoot/CancelButton");
        session->frames(30);
    }
}

TEST_F(GateScreenTest, ARestartWithCurrentConsentRestoresTheLoginSilently) {
    {
        std::ofstream out(dir / platform::SIMULATION_FILE);
        out << R"({"restore_known": true})";
    }
    boot();
    tap_text("同意");
    tap_text("TapTap 登录");
    session->run_until_loaded();
    ASSERT_NE(session->current_game(), nullptr);
    session.reset();  // the run ends; the next start finds the consent current
    // The second start gets no taps at all: consent comes from the files of the first run and the
    // login from the restore the answer file allows. A prompt or login panel in the way would
    // leave the game unloaded.
    boot();
    session->frames(3);
    session->run_until_loaded();
    ASSERT_NE(session->current_game(), nullptr);
    EXPECT_FALSE(gate().view().overlay);
}

TEST_F(GateScreenTest, AnOlderConsentAsksAgainWithTheUpdateHeaderThenRestoresSilently) {
    {
        // A consent file that exists but is not current must be in place before the start. It
        // makes the prompt show its update header, and the answer then leads straight to a
        // restore.
        std::ofstream consent(dir / "taptap_consent.cfg");
        consent << "[privacy]\nversion=\"1\"\nnotice_revision=9\nanalytics=true\n";
        std::ofstream answers(dir / platform::SIMULATION_FILE);
        answers << R"({"restore_known": true})";
    }
    boot();
    EXPECT_TRUE(session->visible_text_contains("隐私政策已更新，请重新确认"));
    capture("gate_privacy_update.png");
    tap_text("同意");
    session->frames(3);
    session->run_until_loaded();
    ASSERT_NE(session->current_game(), nullptr);  // no login home on the way
    // Being the last call, it shows that no login request followed the restore.
    EXPECT_EQ(taptap().calls.back(), "restoreSession");
}

TEST_F(GateScreenTest, ASignOutSavesAndFreesTheGameAndTheNextLoginLoadsItAgain) {
    enter_game();
    // Set in the running game and not saved by the test. Finding 12345 after the next login
    // therefore proves that the sign-out wrote the save before it freed the game.
    session->game().host().roster.state.set("funds", 12345);
    sdk_event("logged_out");
    session->frames(2);
    EXPECT_EQ(session->current_game(), nullptr);
    EXPECT_TRUE(gate_node("LoginPanel")->is_visible_in_tree());
    EXPECT_EQ(gate().view().action_text, "TapTap 登录");
    EXPECT_TRUE(gate().fields().current_account.empty());

    tap_text("TapTap 登录");
    session->run_until_loaded();
    ASSERT_NE(session->current_game(), nullptr);
    EXPECT_EQ(session->game().start_up_end(), shell::StartUpEnd::LOADING_SAVED);
    EXPECT_EQ(session->game().host().roster.state.get_int("funds"), 12345);
}

TEST_F(GateScreenTest, PlayTimeIsReportedEveryMinuteOfUnpausedPlayAndLocksPauseTheSession) {
    enter_game();
    std::vector<std::string> events = sent_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "game_enter");
    EXPECT_EQ(taptap().analytics_user, platform::sha256_hex("desktop-player"));
    // One second past the minute, so exactly one full minute is due: the report says 60 active
    // seconds, not 61.
    session->wait(61);
    events = sent_events();
    ASSERT_EQ(events.back(), "game_progress");
    const std::string fields = taptap().events_sent.back().second;
    EXPECT_NE(fields.find("\"active_seconds\":60"), std::string::npos) << fields;
    EXPECT_NE(fields.find("\"disciple_count\":"), std::string::npos) << fields;

    sdk_event("suspended");
    EXPECT_EQ(sent_events().back(), "session_pause");
    // Long enough for another minute's report if locked time counted; the last event staying
    // "session_pause" shows that it does not.
    session->wait(61);  // locked time is no play time
    EXPECT_EQ(sent_events().back(), "session_pause");
    sdk_event("session_resumed", 0, "desktop-player");
    EXPECT_EQ(sent_events().back(), "session_resume");
}

TEST_F(GateScreenTest, TheSettingsDialogCopiesTheAdDiagnosticsWithTheStorageLine) {
    enter_game();
    shell::GameHost& game = session->game();
    std::string copied;
    // Stands in for the system clipboard and returns true for a successful copy. It writes into
    // the local `copied`, which has to be alive whenever a copy is made.
    account_game_fields(game).clipboard = [&copied](const std::string& text) {
        copied = text;
        return true;
    };
    game.open_settings_dialog();
    session->frames(20);
    tap("SettingsDialog/CopyAdDiagnosticsButton");
    EXPECT_NE(copied.find("Veltmar 广告诊断 v2"), std::string::npos);
    EXPECT_NE(copied.find("SDK桥接：true；可玩：true；授权：true；配置就绪：true"),
              std::string::npos)
        << copied;
    // The store plug-in of this install has no folder scan.
    EXPECT_TRUE(copied.ends_with("\n\n目录体积诊断：当前安装包组件不支持，请更新版本后重试。"))
        << copied;
    EXPECT_EQ(copied.find("desktop-player"), std::string::npos);  // no account in the report
    // Guards the index below: size() is unsigned, so size() - 2 would wrap round with fewer than
    // two tips.
    ASSERT_GE(game.shown_tips().size(), 2u);
    EXPECT_EQ(game.shown_tips()[game.shown_tips().size() - 2], "正在生成诊断信息，请稍候");
    EXPECT_EQ(game.shown_tips().back(), "诊断信息已复制，可粘贴反馈给开发者");

    // One that has: its report is asked for every 0.1 s until it gives one.
    int asked = 0, started = 0;
    taptap().add_method("startStorageDiagnostics", [&started](const Array&) {
        ++started;
        return Value(true);
    });
    // The calls count 1, 2, 3 with an empty answer, and the fourth gives the report. At one call
    // every 0.1 s that fits in the 0.5 s waited below, and `asked` staying at 4 shows that the
    // asking stops once a report came.
    taptap().add_method("storageDiagnosticsReport", [&asked](const Array&) {
        return Value(++asked < 4 ? std::string() : std::string("files=12;bytes=3400"));
    });
    copied.clear();
    session->wait(3);  // the tips fade
    tap("SettingsDialog/CopyAdDiagnosticsButton");
    EXPECT_EQ(started, 1);
    // Nothing is copied before the scan's report is in; the text goes to the clipboard once,
    // complete.
    EXPECT_TRUE(copied.empty());
    session->wait(0.5);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(copied.ends_with("\n\nfiles=12;bytes=3400")) << copied;
    EXPECT_EQ(game.shown_tips().back(), "诊断信息已复制，可粘贴反馈给开发者");
    // A scan that never ends gives up after 12 s.
    taptap().add_method("storageDiagnosticsReport", [](const Array&) { return Value(""); });
    copied.clear();
    tap("SettingsDialog/CopyAdDiagnosticsButton");
    // 11.5 s and the few frames of the tap stay under the limit of 12 s; the further 1.0 s passes
    // it. The copy is then made all the same, with a sentence in place of the report.
    session->wait(11.5);
    EXPECT_TRUE(copied.empty());
    session->wait(1.0);
    EXPECT_TRUE(copied.ends_with("\n\n目录体积诊断：扫描尚未完成，请稍后重新复制。")) << copied;

    account_game_fields(game).clipboard = nullptr;  // headless: no system clipboard
    const size_t tips = game.shown_tips().size();
    session->wait(3);  // the tips fade
    tap("SettingsDialog/CopyAdDiagnosticsButton");
    ASSERT_GT(game.shown_tips().size(), tips);
    EXPECT_EQ(game.shown_tips().back(), "当前环境不支持复制，请使用安装版游戏重试");
}

// Off the Android paths there is no store plug-in to scan the folders: the copy says so.
class DesktopDiagnosticsTest : public game_test::GameHostFixture {
  protected:
    // Leaves the Android switch alone, so the game starts without the gate's consent and login
    // steps.
    DesktopDiagnosticsTest() : GameHostFixture("diagnostics") {}
};

TEST_F(DesktopDiagnosticsTest, TheCopyEndsWithTheAndroidOnlySentence) {
    found_sect();
    std::string copied;
    account_game_fields(game()).clipboard = [&copied](const std::string& text) {
        copied = text;
        return true;
    };
    std::string why;
    ASSERT_TRUE(session->tap_path("SettingsButton", why)) << why;
    session->frames(3);
    ASSERT_TRUE(session->tap_path("SettingsDialog/CopyAdDiagnosticsButton", why)) << why;
    session->frames(3);
    EXPECT_NE(copied.find("Veltmar 广告诊断 v2"), std::string::npos);
    // The advert part is still copied in full; the scan's place at the end is taken by this
    // sentence.
    EXPECT_TRUE(copied.ends_with("\n\n目录体积诊断：仅支持含诊断组件的 Android 安装版。"))
        << copied;
    EXPECT_EQ(game().shown_tips().back(), "诊断信息已复制，可粘贴反馈给开发者");
}

}  // namespace
}  // namespace veltmar::account
