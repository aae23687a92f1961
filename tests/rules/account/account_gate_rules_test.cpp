/*
 * Checks who may play and which save file they get, by driving the account gate on a simulated
 * phone. Most tests build a Phone, begin the gate, answer the privacy notice and then feed in
 * store events, either through drain() or directly with handle_event(). They read the outcome from
 * the gate's fields and view and from the scene, save and copy records that the phone keeps. The
 * remaining tests call the address, bundled policy and save transfer rules without a gate.
 */
#include "account/account_gate_rules.h"

#include <gtest/gtest.h>

#include "account/legacy_save_rules.h"
#include "account_fixture.h"
#include "core/utf8.h"
#include "platform/crypto.h"

using namespace veltmar;
using namespace veltmar::account;
using veltmar::account::testing::Phone;

TEST(AccountPolicy, AddressesCodesAndThePerAccountPath) {
    struct Case {
        const char* url;
        bool ok;
    };
    // An address needs the https scheme, a host that is not empty, no spaces and no user part
    // before the host. Path, query and fragment are optional.
    for (Case c : {Case{"https://a.example/p?x#y", true}, Case{"https://a", true},
                   Case{"http://a.example", false}, Case{"https://", false},
                   Case{"https://a b", false}, Case{"https://u@a.example", false},
                   Case{"https://a.example/p q", false}, Case{"https:///path", false}})
        EXPECT_EQ(valid_https_address(c.url), c.ok) << c.url;
    // Access takes both code 500 and an account name; the right code with an empty account is a
    // refusal.
    EXPECT_TRUE(grants_access(500, "acc"));
    EXPECT_FALSE(grants_access(500, ""));
    EXPECT_FALSE(grants_access(1000, "acc"));
    for (int code : {1030, 1050, 1100}) EXPECT_FALSE(can_retry(code));
    EXPECT_TRUE(can_retry(1200));
    EXPECT_EQ(denial_text(500), "未能确认可玩状态，请重新登录认证。（AUTH-500）");
    std::string p = account_save_path("/u", "玩家一");
    // The file name uses a hash of the account id, so an id in any script gives a plain name of
    // fixed length: 64 hex digits between the prefix and the extension.
    EXPECT_EQ(p, "/u/taptap_" + platform::sha256_hex("玩家一") + ".dat");
    EXPECT_EQ(p.size(), std::string("/u/taptap_.dat").size() + 64);
}

namespace {
// A policy text of a Taku test build that the validation accepts.
std::string taku_policy_text() {
    std::string text = "Taku 穿山甲 优量汇 快手 酷盈\n";
    while (veltmar::utf8_length(text) < 2000) text += "本政策说明激励视频的数据处理范围与用途。";
    return text;
}
// Nothing but the build flag differs between the two configurations, so a refusal with false can
// come from the flag alone. The ad section and the privacy section carry the same version.
platform::ConfigFile taku_test_config(bool flag) {
    platform::ConfigFile c;
    c.parse(std::string("[build]\ntaku_local_test=") + (flag ? "true" : "false") +
            "\n[ads]\nprovider=\"taku\"\nprivacy_version=\"9-taku-test-20261011\"\n"
            "[privacy]\nversion=\"9-taku-test-20261011\"\npolicy_url=\"https://x.example/p\"\n");
    return c;
}
}  // namespace

// A test build's bundled policy: read only with the build's flag and a valid text, and
// shown in the game's own viewer in place of the browser; the terms still open there.
TEST(AccountPolicy, TheTestBuildsBundledPolicy) {
    const std::string text = taku_policy_text();
    auto read = [&text] { return text; };
    EXPECT_EQ(load_bundled_text(taku_test_config(true), read), text);
    EXPECT_TRUE(load_bundled_text(taku_test_config(false), read).empty()) << "no flag";
    EXPECT_TRUE(
        load_bundled_text(taku_test_config(true), [] { return std::string("短"); }).empty());
    EXPECT_TRUE(load_bundled_text(taku_test_config(true), [] { return std::string(); }).empty())
        << "the packaged file is missing";

    veltmar::account::testing::Phone phone;
    // Set before make(), because that is when the gate receives the text.
    phone.bundled_text = text;
    phone.make();
    phone.gate->open_link("policy_url");
    ASSERT_EQ(phone.shown_policies.size(), 1u);
    EXPECT_EQ(phone.shown_policies[0], text);
    EXPECT_TRUE(phone.opened_urls.empty());
    // Without the bundled text the address opens in the browser, as ever.
    veltmar::account::testing::Phone plain;
    plain.make();
    plain.gate->begin();
    plain.gate->open_link("policy_url");
    EXPECT_TRUE(plain.shown_policies.empty());
    EXPECT_EQ(plain.opened_urls.size(), 1u);
}

// Away from Android there is no login, so the game starts although access was never granted, and
// it uses the plain save name instead of one made from an account.
TEST(AccountGate, OffAndroidLoadsTheMainScreenAtOnce) {
    Phone phone;
    phone.make(false);
    phone.gate->begin();
    EXPECT_EQ(phone.main_loads, 1);
    EXPECT_FALSE(phone.gate->fields().access_allowed);
    EXPECT_FALSE(phone.gate->view().overlay);
    EXPECT_EQ(phone.gate->account_save_path(), phone.dir.file("autosave.dat"));
}

TEST(AccountGate, ConfigurationAndPluginFaultsBlockWithoutRetry) {
    struct Case {
        std::string from, to, text;
    };
    // Each case spoils a single value of a working configuration: a package name of blanks, a
    // policy address without https, and a terms address with a space. The gate must stop with the
    // matching message and offer no button, since pressing again could not repair the
    // configuration.
    for (const Case& c : {Case{"package_name=\"com.veltmar.test\"", "package_name=\"  \"",
                               "游戏尚未完成 TapTap 服务配置，请联系开发者。"},
                          Case{"https://veltmar.example/privacy", "http://veltmar.example/privacy",
                               "游戏隐私政策尚未正确配置，请联系开发者。"},
                          Case{"https://veltmar.example/terms", "https://x y",
                               "用户协议链接配置有误，请联系开发者。"}}) {
        Phone phone;
        phone.config_text.replace(phone.config_text.find(c.from), c.from.size(), c.to);
        phone.make();
        phone.gate->begin();
        EXPECT_EQ(phone.gate->view().status, c.text);
        EXPECT_FALSE(phone.gate->view().action_enabled);
        EXPECT_TRUE(phone.gate->stopped());
    }
    Phone bare(false);
    bare.make();
    bare.gate->begin();
    EXPECT_EQ(bare.gate->view().status, "当前安装包缺少 TapTap 认证组件，请安装完整版本。");
}

TEST(AccountGate, FirstStartConsentLoginAndThePerAccountSave) {
    Phone phone;
    phone.make();
    phone.gate->begin();
    // This is a reference to the gate's live view, so the checks after accept_privacy() see the
    // new state without fetching it again.
    const GateView& v = phone.gate->view();
    ASSERT_TRUE(v.privacy);
    EXPECT_EQ(v.notice.find("隐私政策已更新"), std::string::npos);
    EXPECT_NE(v.notice.find("《用户协议》"), std::string::npos);
    EXPECT_TRUE(phone.gate->account_save_path().empty());
    phone.drain();  // events while the notice is pending change nothing
    // This would be a valid grant at any later time; it is ignored here because the notice is
    // still unanswered.
    phone.gate->handle_event("compliance", 500, "", "acc-1");
    EXPECT_FALSE(phone.gate->fields().access_allowed);

    phone.gate->accept_privacy();
    EXPECT_FALSE(v.privacy);
    EXPECT_TRUE(v.action_enabled) << "the login home";
    EXPECT_EQ(v.action_text, "TapTap 登录");
    phone.gate->press_action();  // initialises the SDK; "ready" answers with a login
    phone.drain();
    phone.drain();
    EXPECT_TRUE(phone.gate->fields().access_allowed);
    // The simulation's own account name appears because this test sets no login account.
    EXPECT_EQ(phone.gate->fields().current_account, "desktop-player");
    EXPECT_EQ(phone.main_loads, 1);
    EXPECT_FALSE(v.overlay);
    EXPECT_FALSE(phone.tree.paused);
    EXPECT_EQ(phone.gate->account_save_path(),
              account_save_path(phone.dir.path(), "desktop-player"));

    platform::ConfigFile consent;
    ASSERT_TRUE(consent.load(phone.dir.file("taptap_consent.cfg")).ok);
    EXPECT_EQ(consent.get_string("privacy", "version"), "2");
    EXPECT_EQ(consent.get_int("privacy", "notice_revision"), 9);
    EXPECT_TRUE(consent.get_bool("privacy", "analytics"));

    // The next start restores the stored login silently.
    phone.make();
    // The tree is emptied in place, so the gate's pointer to it stays valid while the first run's
    // main screen is gone.
    phone.tree = SceneTree{};
    phone.gate->begin();
    EXPECT_FALSE(phone.gate->view().privacy);
    EXPECT_FALSE(phone.gate->view().panel);
    phone.drain();
    EXPECT_TRUE(phone.gate->fields().access_allowed);
}

TEST(AccountGate, AnOlderConsentAsksAgainWithTheUpdateHeader) {
    Phone phone;
    platform::ConfigFile old;
    // The stored version is 1 and the configuration asks for 2, so the old consent no longer
    // counts. Having a stored consent at all is what brings the update header, which a first start
    // does not show.
    old.set_value("privacy", "version", "1");
    ASSERT_TRUE(old.save(phone.dir.file("taptap_consent.cfg")).ok);
    phone.taptap->answers.restore_known = true;
    phone.make();
    phone.gate->begin();
    ASSERT_TRUE(phone.gate->view().privacy);
    // rfind with position 0 tests just the start of the text, so the header has to come first.
    EXPECT_EQ(phone.gate->view().notice.rfind("[b]隐私政策已更新，请重新确认[/b]", 0), 0u);
    phone.gate->accept_privacy();
    EXPECT_FALSE(phone.gate->view().panel) << "a silent restore, no login home";
    phone.drain();
    EXPECT_TRUE(phone.gate->fields().access_allowed);
}

TEST(AccountGate, TheAdPrivacyVersionHasOneDefault) {
    // With the key absent the consent written at acceptance is current at the next start.
    Phone phone;
    // The 20 characters are the whole privacy_version line with its line break, and the 11 in the
    // next replacement are the quoted version setting. The policy is then at version 4 and the ad
    // section names none. If writing and checking the consent used different defaults, the second
    // start would ask again.
    phone.config_text.replace(phone.config_text.find("privacy_version=\"2\"\n"), 20, "");
    phone.config_text.replace(phone.config_text.find("version=\"2\""), 11, "version=\"4\"");
    phone.make();
    phone.gate->begin();
    phone.gate->accept_privacy();
    phone.make();
    phone.gate->begin();
    EXPECT_FALSE(phone.gate->view().privacy);
}

TEST(AccountGate, ComplianceRefusalsAndEventOrder) {
    struct Case {
        int code;
        std::string account;
        bool retry;
    };
    // Code 500 is refused here because its account is empty, and a new login may cure that. The
    // codes 1030, 1050 and 1100 leave the button disabled, while 1200 allows another try.
    for (const Case& c : {Case{500, "", true}, Case{1030, "a", false}, Case{1050, "a", false},
                          Case{1100, "a", false}, Case{1200, "a", true}}) {
        Phone phone;
        phone.play_as("acc-a");
        ASSERT_TRUE(phone.gate->fields().access_allowed);
        phone.gate->handle_event("compliance", c.code, "", c.account);
        EXPECT_FALSE(phone.gate->fields().access_allowed);
        EXPECT_EQ(phone.gate->view().status, denial_text(c.code));
        EXPECT_EQ(phone.gate->view().action_enabled, c.retry) << c.code;
        EXPECT_EQ(phone.tree.current, 0) << "a denial destroys the game";
        EXPECT_EQ(phone.saves, 1) << "after saving it";
    }
    Phone phone;
    phone.make();
    phone.gate->begin();
    phone.gate->accept_privacy();
    phone.gate->handle_event("compliance", 500, "", "x");  // before "ready"
    EXPECT_FALSE(phone.gate->fields().access_allowed);
    phone.gate->handle_event("update_required", 0, "请更新", "");
    // The required update outlasts a later "ready", so the SDK does not count as ready.
    phone.gate->handle_event("ready", 0, "", "");
    EXPECT_FALSE(phone.gate->sdk_ready());
    // The same event kind can end either way: code 1001 disables the button, while code 7 leaves a
    // retry.
    phone.gate->handle_event("configuration_error", 1001, "配置有误", "");
    EXPECT_FALSE(phone.gate->view().action_enabled);
    phone.gate->handle_event("configuration_error", 7, "配置有误", "");
    EXPECT_TRUE(phone.gate->view().action_enabled);
}

TEST(AccountGate, AccountSwitchSavesTheFirstAndAFailedSaveKeepsIt) {
    Phone phone;
    phone.play_as("acc-a");
    int first_scene = phone.tree.current;
    // A grant for another account while the first is playing saves the running game once and then
    // loads a new scene, so the second account never continues in the first one's game.
    phone.gate->handle_event("compliance", 500, "", "acc-b");
    EXPECT_EQ(phone.saves, 1);
    EXPECT_NE(phone.tree.current, first_scene);
    EXPECT_EQ(phone.gate->fields().current_account, "acc-b");
    EXPECT_EQ(phone.main_loads, 2);

    // With saving broken, logging out withdraws access and pauses the tree but keeps the scene,
    // because destroying it would lose the progress that could not be written.
    phone.save_ok = false;
    int scene = phone.tree.current;
    phone.gate->handle_event("logged_out", 0, "已退出", "");
    EXPECT_EQ(phone.tree.current, scene) << "a game whose save failed is not thrown away";
    EXPECT_TRUE(phone.tree.paused);
    EXPECT_NE(phone.gate->view().status.find("存档保存失败"), std::string::npos);
    EXPECT_FALSE(phone.gate->fields().access_allowed);
}

TEST(AccountGate, AdSuspendedShowsTheLockAndResumesToThePreviousState) {
    Phone phone;
    phone.play_as("acc-a");
    phone.gate->handle_event("ad_suspended", 0, "", "");
    EXPECT_TRUE(phone.tree.paused);
    EXPECT_TRUE(phone.gate->view().overlay) << "the player sees why the game stopped";
    EXPECT_TRUE(phone.gate->view().action_enabled);
    // A resume for a different account must not unlock the game; it stays paused until the account
    // that was playing comes back.
    phone.gate->handle_event("session_resumed", 0, "", "acc-other");
    EXPECT_TRUE(phone.tree.paused);
    phone.gate->handle_event("session_resumed", 0, "", "acc-a");
    EXPECT_FALSE(phone.tree.paused);
    EXPECT_TRUE(phone.tree.process_of(phone.tree.current));
    EXPECT_FALSE(phone.gate->view().overlay);
}

TEST(AccountGate, TheLegacySaveGoesToTheFirstAccountOnly) {
    Phone phone;
    ASSERT_EQ(platform::real_file_system().write_file(phone.dir.file("autosave.dat"), "old"), 0);
    phone.play_as("acc-a");
    ASSERT_EQ(phone.moved.size(), 1u);
    EXPECT_EQ(phone.moved[0], account_save_path(phone.dir.path(), "acc-a"));
    // The older save already belongs to acc-a, so acc-b gets no copy, and the original file
    // remains on disk.
    phone.gate->handle_event("compliance", 500, "", "acc-b");
    EXPECT_EQ(phone.moved.size(), 1u) << "the second account starts anew";
    EXPECT_TRUE(phone.fs.exists(phone.dir.file("autosave.dat")));

    Phone broken;
    ASSERT_EQ(platform::real_file_system().write_file(broken.dir.file("autosave.dat"), "old"), 0);
    // The binding file is cut off inside its section header, so the earlier owner cannot be read
    // from it. The gate refuses access rather than give the older save to an account that may not
    // own it.
    ASSERT_EQ(platform::real_file_system().write_file(broken.dir.file("taptap_legacy_binding.cfg"),
                                                      "[save\nowner=?"),
              0);
    broken.play_as("acc-a");
    EXPECT_FALSE(broken.gate->fields().access_allowed);
    EXPECT_EQ(broken.gate->view().status,
              "原有存档暂时无法迁移，请检查存储空间后重试。原存档已保留。");
}

// An account holding any of its own save files never takes the older save; the first owner's
// later logins do not copy it again.
TEST(AccountGate, AnAccountWithItsOwnSaveKeepsIt) {
    // Any one of these files is enough to show that the account has a save of its own, even when
    // the main file is missing. No binding is written either, so the older save is not assigned to
    // this account.
    for (const char* suffix : {"", ".sealed", ".bak", ".tmp", ".reset"}) {
        Phone phone;
        ASSERT_EQ(platform::real_file_system().write_file(phone.dir.file("autosave.dat"), "old"),
                  0);
        ASSERT_EQ(platform::real_file_system().write_file(
                      account_save_path(phone.dir.path(), "acc-a") + suffix, "own"),
                  0);
        phone.play_as("acc-a");
        EXPECT_TRUE(phone.gate->fields().access_allowed) << suffix;
        EXPECT_TRUE(phone.moved.empty()) << suffix;
        EXPECT_FALSE(phone.fs.exists(phone.dir.file("taptap_legacy_binding.cfg"))) << suffix;
    }
    Phone phone;
    ASSERT_EQ(platform::real_file_system().write_file(phone.dir.file("autosave.dat"), "old"), 0);
    phone.play_as("acc-a");
    ASSERT_EQ(phone.moved.size(), 1u);
    // Logging out and in again as the owner runs the same path a second time. Another copy would
    // overwrite the progress made since the first one.
    phone.gate->handle_event("logged_out", 0, "已退出", "");
    phone.gate->handle_event("compliance", 500, "", "acc-a");
    EXPECT_TRUE(phone.gate->fields().access_allowed);
    EXPECT_EQ(phone.moved.size(), 1u) << "the copy is made once";
}

// While the notice waits for an answer no store event reaches the gate, a grant included.
TEST(AccountGate, EventsBeforeConsentChangeNothing) {
    Phone phone;
    phone.make();
    phone.gate->begin();
    ASSERT_TRUE(phone.gate->view().privacy);
    // Taken as a copy, because view() returns the live object and would otherwise be compared with
    // itself.
    const GateView before = phone.gate->view();
    // Code 500 with an account name would be a grant in the compliance event, and the list also
    // holds a kind the gate does not know.
    for (const char* kind : {"ready", "compliance", "login_required", "logged_out", "mystery"})
        phone.gate->handle_event(kind, 500, "文本", "acc-a");
    EXPECT_FALSE(phone.gate->fields().access_allowed);
    EXPECT_TRUE(phone.gate->fields().current_account.empty());
    EXPECT_FALSE(phone.gate->sdk_ready());
    EXPECT_EQ(phone.gate->view().status, before.status);
    EXPECT_TRUE(phone.gate->view().privacy);
    EXPECT_EQ(phone.main_loads, 0);
}

TEST(LegacySave, AnEncryptedOlderSaveReadsUnderTheAccountPath) {
    veltmar::shell::testing::TempDir dir;
    platform::FaultFileSystem fs;
    const std::string old_path = dir.file("autosave.dat");
    const std::string new_path = account_save_path(dir.path(), "acc-a");
    shell::AuthenticatedSave writer(fs);
    writer.set_user_root(dir.path());
    Dict payload = veltmar::shell::testing::make_payload(42);
    ASSERT_TRUE(writer.write_save(old_path, payload)) << writer.error;

    // A byte copy does not authenticate under the new name.
    ASSERT_EQ(fs.copy_file(old_path, new_path), 0);
    ASSERT_EQ(fs.copy_file(old_path + ".key", new_path + ".key"), 0);
    shell::AuthenticatedSave copy_reader(fs);
    copy_reader.set_user_root(dir.path());
    // The save is tied to its path as well as its key, so the copied pair reads as empty under the
    // new name. This is why the move has to read the payload and write it anew.
    EXPECT_TRUE(copy_reader.read_save(new_path).empty());
    // The failed copies are removed so that the move starts with nothing at the target.
    std::filesystem::remove(new_path);
    std::filesystem::remove(new_path + ".key");

    shell::AuthenticatedSave from(fs), to(fs);
    from.set_user_root(dir.path());
    to.set_user_root(dir.path());
    ASSERT_TRUE(move_legacy_save(from, to, old_path, new_path));
    // A separate reader checks the file, so the result comes from the disk and not from anything
    // the writing object still holds.
    shell::AuthenticatedSave reader(fs);
    reader.set_user_root(dir.path());
    EXPECT_EQ(reader.read_save(new_path), payload);
    EXPECT_TRUE(fs.exists(old_path));

    // A failed write keeps the older save as it was.
    const std::string other = account_save_path(dir.path(), "acc-b");
    // Writes to paths matching ".tmp" now fail with an I/O error, which breaks the move while it
    // is writing the new save.
    fs.fail(platform::FileOp::Write, EIO, ".tmp");
    shell::AuthenticatedSave from2(fs), to2(fs);
    from2.set_user_root(dir.path());
    to2.set_user_root(dir.path());
    EXPECT_FALSE(move_legacy_save(from2, to2, old_path, other));
    // The fault is lifted before the older save is read back, so that check shows what the failed
    // move left behind and is not itself disturbed.
    fs.clear_faults();
    shell::AuthenticatedSave again(fs);
    again.set_user_root(dir.path());
    EXPECT_EQ(again.read_save(old_path), payload);
}
