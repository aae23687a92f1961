/*
 * Checks the records kept around rewarded ads: the daily claim ledger, the diagnostic log with its
 * filter and error texts, the analytics events and the device key. Several cases write through one
 * object and then build a second on the same path, so the file is tested and not just memory. The
 * day and the log's clock are passed in as callables, and write faults are armed on a
 * FaultFileSystem, so a test can change the date or break a save between two calls. Steps within a
 * test build on each other: moving one changes the counts expected further down.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../shell/shell_test_support.h"
#include "account/ad_diagnostics_rules.h"
#include "account/daily_ad_ledger_rules.h"
#include "account/game_analytics_rules.h"
#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/fault_file_system.h"
#include "platform/packaged_data.h"
#include "platform/store_bridges.h"

using namespace veltmar;
using namespace veltmar::account;

namespace {
// The clock callable captures this, so a ledger sees every later edit of today, and the Ledger
// must stay in place and outlive what make() returns. Repeated make() calls share one file, which
// is how a test rereads what was saved.
struct Ledger {
    veltmar::shell::testing::TempDir dir;
    platform::FaultFileSystem fs;
    std::string today = "2026-12-31";
    std::unique_ptr<DailyAdLedger> make() {
        return std::make_unique<DailyAdLedger>(dir.file("daily_rewarded_ads.cfg"), fs,
                                               [this] { return today; });
    }
};
}  // namespace

TEST(DailyAdLedger, CapsAdFreeDaysAndTheCalendar) {
    Ledger l;
    auto ledger = l.make();
    DailyAdStatus s = ledger->status("a", "recruit_jade");
    EXPECT_TRUE(s.allowed);
    EXPECT_EQ(s.day, "2026-12-31");
    // Ten watched videos do two things at once: they use up the cap of recruit_jade, and they open
    // the ad-free rest of the day, which is why immortal_blessing turns free without a claim of
    // its own.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(ledger->record("a", "recruit_jade", true));
    s = ledger->status("a", "recruit_jade");
    EXPECT_FALSE(s.allowed);
    EXPECT_EQ(s.reason, "limit");
    EXPECT_TRUE(ledger->status("a", "immortal_blessing").free);
    EXPECT_TRUE(ledger->status("b", "recruit_jade").allowed) << "accounts apart";
    // The last argument says whether a video was watched. With false, used for funds goes from 0
    // to 1 while the lifetime count stays at 10.
    ASSERT_TRUE(ledger->record("a", "funds", false));
    EXPECT_EQ(ledger->lifetime("a"), 10) << "an ad-free claim adds no video";
    EXPECT_EQ(ledger->status("a", "funds").used, 1) << "but it is a claim";
    // Watched videos are counted per account and day, not per placement: funds shows the 10 that
    // were watched for recruit_jade.
    EXPECT_EQ(ledger->status("a", "funds").watched, 10);
    // Ad-free claims still count against a cap, here the lower one of 5.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ledger->record("a", "aptitude_jade", false));
    EXPECT_EQ(ledger->status("a", "aptitude_jade").reason, "limit");
    // record() checks the cap itself, so a caller that skipped status() cannot get a sixth claim.
    // The 0 after io= shows that no file error was involved.
    EXPECT_FALSE(ledger->record("a", "aptitude_jade", false));
    EXPECT_EQ(ledger->failure_detail(), "stage=limit;io=0");

    l.today = "2026-12-30";  // the clock set back
    // The refusal holds for the whole account: funds was claimed on the later day,
    // immortal_blessing was not, and both are blocked.
    for (const char* p : {"funds", "immortal_blessing"})
        EXPECT_EQ(ledger->status("a", p).reason, "calendar");
    EXPECT_FALSE(ledger->prepare("a", "funds"));
    EXPECT_EQ(ledger->last_error_stage, "calendar");
    EXPECT_FALSE(ledger->record("a", "immortal_blessing", true));
    EXPECT_EQ(ledger->failure_detail(), "stage=calendar;io=0");
    // Gifts are not tied to the date, so they can be stored even while claims are refused.
    EXPECT_TRUE(ledger->store_gifts("a", Dict{{"repeat", 2}}));

    // A later day clears used and watched, while the lifetime count and the gifts carry over.
    l.today = "2027-01-01";
    auto reread = l.make();  // what the file holds
    s = reread->status("a", "recruit_jade");
    EXPECT_TRUE(s.allowed);
    EXPECT_EQ(s.used, 0);
    EXPECT_EQ(s.watched, 0);
    EXPECT_EQ(reread->lifetime("a"), 10);
    EXPECT_EQ(reread->gifts("a").get_int("repeat"), 2);
    EXPECT_FALSE(reread->status("a", "funds").free) << "the ad-free day is over";
    EXPECT_EQ(daily_cap("aptitude_jade"), 5);
}

TEST(DailyAdLedger, OldEntriesAndDamagedFiles) {
    Ledger l;
    platform::ConfigFile f;
    // Entries are keyed by the SHA-256 of the account. This one has no lifetime count, so the 7
    // videos of its day stand in for it.
    f.set_value("accounts", platform::sha256_hex("a"),
                Dict{{"day", "2026-12-31"}, {"watched", 7}, {"claims", Dict()}});
    ASSERT_TRUE(f.save(l.dir.file("daily_rewarded_ads.cfg")).ok);
    EXPECT_EQ(l.make()->lifetime("a"), 7);

    // The section header is never closed, so the file cannot be parsed. Treating that as an empty
    // ledger would let the next save wipe the claims of every account.
    ASSERT_EQ(platform::real_file_system().write_file(l.dir.file("daily_rewarded_ads.cfg"),
                                                      "[accounts\nbroken"),
              0);
    auto broken = l.make();
    EXPECT_EQ(broken->status("a", "funds").reason, "read");
    EXPECT_FALSE(broken->record("a", "funds", true));
    EXPECT_EQ(platform::real_file_system().read_file(l.dir.file("daily_rewarded_ads.cfg")).bytes,
              "[accounts\nbroken")
        << "never overwritten";

    // A second Ledger has its own directory, so the damaged file above plays no part in the fault
    // test.
    Ledger w;
    auto ledger = w.make();
    // The fault is armed after make() and still takes effect, as the ledger works on the same fs
    // object. A failed rename is reported as stage "replace" with the number of EIO, 5.
    w.fs.fail(platform::FileOp::Rename, EIO);
    EXPECT_FALSE(ledger->record("a", "funds", true));
    EXPECT_EQ(ledger->failure_detail(), "stage=replace;io=5");
    w.fs.clear_faults();
    // The claim must not stay in memory when its save failed, or the player would lose one of the
    // day's claims for nothing.
    EXPECT_EQ(ledger->status("a", "funds").used, 0) << "nothing counted";
}

TEST(AdDiagnostics, NoIdentifierEverReachesTheLog) {
    struct Case {
        std::string detail, kept;
    };
    // Semicolons part the details: "error;device=HUAWEI-ELS-AN00" loses the device pair and keeps
    // "error". In text that is kept, a long run of letters and digits becomes a star.
    for (const Case& c : {
             Case{"closed;reward=true", "closed;reward=true"},
             Case{"sdk=3001;code=40020", "sdk=3001;code=40020"},
             Case{"oaid=9f86d081884c7d659a2feaa0c55ad015", ""},
             Case{"error;device=HUAWEI-ELS-AN00", "error"},
             Case{"msg=用户 张三 未登录", ""},
             Case{"load failed for user 8f3a9c2b1d4e5f60718293a4", "load failed for user *"},
             Case{"reason=token a1b2c3d4e5f6a7b8c9d0", "reason=token *"},
             Case{"stage=read;io=2", "stage=read;io=2"},
         })
        EXPECT_EQ(diagnostic_detail(c.detail), c.kept) << c.detail;
    // Tokens are cut at 100 characters, so 120 plus "tail" leaves the first 100. Characters
    // outside ASCII are dropped, not replaced.
    EXPECT_EQ(diagnostic_token(std::string(120, 'x') + "tail").size(), 100u);
    EXPECT_EQ(diagnostic_token("广告abc"), "abc");
    EXPECT_EQ(ad_message("AD-LOAD", "3001"), "[AD-LOAD / 3001] 广告加载失败，请稍后再试");
    // A code without a row of its own gets the general text, so the player still reads a sentence.
    EXPECT_EQ(ad_message("AD-NEW"), "[AD-NEW] 广告请求失败");
}

// Every failure code with the text the player reads, as the ad service states them.
TEST(AdDiagnostics, EveryErrorRow) {
    // The order counts as well, since the whole list is compared with the packaged table below. A
    // row added, moved or reworded there needs the same change here.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"AD-BUSY", "上一次广告请求尚未结束"},
        {"AD-LIMIT", "今日该奖励次数已用完"},
        {"AD-RECORD", "广告记录读取或保存失败"},
        {"AD-DATE", "设备日期早于上次领奖日期，请恢复正确日期后重试"},
        {"AD-DISABLED", "广告功能未开启"},
        {"AD-PRIVACY", "广告授权尚未完成"},
        {"AD-INIT", "广告服务未就绪"},
        {"AD-SESSION", "登录或可玩状态发生变化"},
        {"AD-PLACEMENT", "广告位未配置"},
        {"AD-LOAD", "广告加载失败，请稍后再试"},
        {"AD-SHOW", "广告展示失败，请稍后再试"},
        {"AD-PLAY", "广告播放失败"},
        {"AD-SDK", "广告组件发生异常"},
        {"AD-TIMEOUT", "广告请求超时，请稍后再试"},
        {"AD-REWARD", "广告奖励未确认，请稍后再试"},
        {"AD-BACKGROUND", "广告加载期间游戏切至后台"},
        {"AD-CANCEL", "广告请求已取消"},
        {"AD-SCENE", "游戏页面已变化，广告请求已结束"},
        {"AD-DESTROY", "广告请求因游戏退出而结束"},
        {"AD-UNAVAILABLE", "广告当前不可用，请稍后再试"},
    };
    for (const auto& [code, text] : rows) EXPECT_EQ(ad_error_text(code), text) << code;
    const Value packaged = platform::packaged_data_table(AD_ERROR_TABLE_PATH);
    EXPECT_EQ(read_ad_error_table(packaged).rows, rows) << "no row more, none out of order";
}

// A bad edit of the texts is refused whole, naming the row.
TEST(AdDiagnostics, MalformedErrorTableIsRefused) {
    const Value packaged = platform::packaged_data_table(AD_ERROR_TABLE_PATH);
    EXPECT_EQ(read_ad_error_table(packaged).error, "");
    // The row comes back by value, yet the edits below must reach the table: they rely on the
    // returned Dict still sharing its content with it.
    const auto row = [](Dict& t, int i) { return t.get_array("errors").get_dict(i); };
    // The indexes start at 0 and the messages at 1, so index 4 is named as row 5. A repeated code
    // is blamed on its later row: AD-BUSY stands first, and the copy at index 19 gives "row 20".
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("errors"); }, "no \"errors\" rows"},
        {"a code without its prefix", [&](Dict& t) { row(t, 4).set("code", "DISABLED"); },
         "row 5 is not an AD- code with its text"},
        {"no text", [&](Dict& t) { row(t, 9).erase("text"); },
         "row 10 is not an AD- code with its text"},
        {"a code twice", [&](Dict& t) { row(t, 19).set("code", "AD-BUSY"); },
         "row 20: AD-BUSY a second time"},
    };
    for (const Case& c : cases) {
        // A deep copy is needed because rows are shared; with a shallow one, the damage of one
        // case would carry into the next.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const AdErrorTable t = read_ad_error_table(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

TEST(AdDiagnostics, TheLogKeepsTheLast160Rows) {
    veltmar::shell::testing::TempDir dir;
    platform::FaultFileSystem fs;
    const std::string path = dir.file("ad_diagnostics.json");
    auto clock = [] { return std::string("2026-12-31T08:00:00"); };
    {
        AdDiagnostics log(path, fs, "1767139200", clock);
        EXPECT_EQ(log.report(), "暂无广告请求记录");
        // One record more than the log holds: number 1 drops out, and 2 to 161 remain.
        for (int i = 1; i <= 161; ++i)
            log.record(i, "dirichlet", "v1", "funds", "request", "ad_free=false");
        EXPECT_TRUE(log.save_ok);
    }
    // The new log has another session number, but loaded rows keep the one they were written
    // under, as the report below shows.
    AdDiagnostics again(path, fs, "1767139300", clock);
    ASSERT_EQ(again.rows().size(), 160u);
    EXPECT_EQ(again.rows()[0].as_dict().get_string("id"), "2");
    // The expected start is exactly 60 characters long, so a longer one also needs a longer cut,
    // or find() would miss it.
    EXPECT_EQ(again.report().substr(0, 60).find(
                  "2026-12-31T08:00:00 session=1767139200 #2 v1 dirichlet funds"),
              0u);

    // One byte more than 128 KiB. The log starts empty from such a file and can still record.
    ASSERT_EQ(platform::real_file_system().write_file(path, std::string(131073, ' ')), 0);
    AdDiagnostics big(path, fs, "1", clock);
    big.record(1, "dirichlet", "v1", "", "rejected", "AD-BUSY");
    EXPECT_EQ(big.rows().size(), 1u);
    ASSERT_EQ(platform::real_file_system().write_file(
                  path, R"([1, "x", {"stage": "native_error", "detail": "imei=861234567890123"}])"),
              0);
    // Of the three entries only the dictionary survives loading; the number and the string are
    // skipped.
    AdDiagnostics mixed(path, fs, "1", clock);
    ASSERT_EQ(mixed.rows().size(), 1u);
    EXPECT_EQ(mixed.rows()[0].as_dict().get_string("detail"), "") << "filtered on load too";

    // Unlike a ledger claim, a row whose save failed stays in memory, so the report can still show
    // it.
    fs.fail(platform::FileOp::Rename, EIO);
    mixed.record(2, "dirichlet", "v1", "", "rejected", "AD-BUSY");
    EXPECT_FALSE(mixed.save_ok);
    EXPECT_EQ(mixed.last_error_stage, "replace");
    EXPECT_EQ(mixed.rows().size(), 2u);
}

TEST(GameAnalytics, WhitelistsAndSessions) {
    // With an event name the check is all or nothing: one extra key, or a placement that is not
    // listed, empties the whole event.
    EXPECT_TRUE(GameAnalytics::sanitize(
                    Dict{{"ad_placement", "funds"}, {"ad_provider", "taku"}, {"extra", 1}},
                    "ad_button_click")
                    .empty());
    EXPECT_TRUE(GameAnalytics::sanitize(Dict{{"ad_placement", "shop"}, {"ad_provider", "taku"}},
                                        "ad_button_click")
                    .empty());
    // Without an event name unfit fields are dropped one by one: five go in and two remain.
    Dict clean = GameAnalytics::sanitize(Dict{{"game_year", 3},
                                              {"game_month", 1.5},
                                              {"name", "林远"},
                                              {"disciple_count", -1},
                                              {"active_seconds", true}});
    EXPECT_EQ(clean.size(), 2u);

    veltmar::shell::testing::TempDir dir;
    platform::PluginRegistry plugins;
    auto bridge = std::make_shared<platform::SimulatedTapTap>(
        platform::SimulationAnswers{}, platform::real_file_system(), dir.file("k"));
    plugins.register_singleton("TapTapBridge", bridge);
    GameAnalytics off;
    off.configure(&plugins, false);
    off.begin_session("a");
    EXPECT_TRUE(bridge->analytics_user.empty());
    EXPECT_TRUE(bridge->events_sent.empty());

    GameAnalytics on;
    on.configure(&plugins, true);
    on.begin_session("a");
    EXPECT_EQ(bridge->analytics_user, platform::sha256_hex("a"));
    // Half a second short of the minute, so no progress event is sent yet, and the pause reports
    // whole seconds, 59.
    on.frame(59.5, {true, Dict{{"year", 2}, {"month", 5}}, 4});
    on.pause_session();
    on.frame(100, {true, Dict(), 0});  // paused time does not count
    on.begin_session("a");
    // The half second lost in the pause report was kept: 59.5 + 0.5 makes 60 and sends the one
    // game_progress in the list.
    on.frame(0.5, {true, Dict{{"year", 2}, {"month", 5}}, 4});
    EXPECT_FALSE(on.track("game_progress", Dict{{"game_year", -1}})) << "a partly valid event";
    // Another full minute, but the negative year spoils the event, so nothing is sent. Beginning a
    // session for "b" then ends that of "a" first.
    on.frame(60, {true, Dict{{"year", -4}}, 4});
    on.begin_session("b");
    std::vector<std::string> names;
    for (auto& [name, json] : bridge->events_sent) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"game_enter", "session_pause", "session_resume",
                                               "game_progress", "session_end", "game_enter"}));
    EXPECT_EQ(bridge->events_sent[1].second, R"({"active_seconds":59})");
    EXPECT_EQ(bridge->events_sent[3].second,
              R"({"active_seconds":60,"disciple_count":4,"game_month":5,"game_year":2})");
    EXPECT_EQ(bridge->analytics_user, platform::sha256_hex("b"));
}

TEST(StoreBridges, TheDeviceKeyIsMadeOnlyWhenAskedAndStaysTheSame) {
    veltmar::shell::testing::TempDir dir;
    platform::SimulatedTapTap bridge({}, platform::real_file_system(), dir.file("key.hex"));
    // With false the call only looks for a key, and an empty answer means there is none yet. With
    // true it makes one of 32 bytes, written as 64 hex digits.
    EXPECT_EQ(bridge.call("localSaveKey", Array{false}).as_string(), "");
    std::string key = bridge.call("localSaveKey", Array{true}).as_string();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_TRUE(platform::hex_decode(key).ok);
    platform::SimulatedTapTap later({}, platform::real_file_system(), dir.file("key.hex"));
    EXPECT_EQ(later.call("localSaveKey", Array{false}).as_string(), key);
}
