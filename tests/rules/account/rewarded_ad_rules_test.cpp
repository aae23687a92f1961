/*
 * Runs the rewarded ad service from request to answer on a Phone with simulated ad and analytics
 * bridges, a compliance gate, a scene tree and a clock moved by hand. A request that needs a video
 * waits for events from the bridge, which arrive when the queue is drained; refusals and ad-free
 * claims are answered before request() returns. The "timeout" mode keeps the bridge silent, so a
 * test can emit "showing", "closed" or an error itself and change the world in between. The checks
 * then compare the callback, the failure text, the pause and the day's counts, which have to
 * agree.
 */
#include "account/rewarded_ad_rules.h"

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "core/record_io.h"
#include "platform/os_info.h"

using namespace veltmar;
using namespace veltmar::account;
using veltmar::account::testing::Phone;

namespace {
// Counts the calls as well as keeping the result, since an answer given twice would pay twice. The
// callback points back at this object, so an Answer must live until its request has ended.
struct Answer {
    int calls = 0;
    bool result = false;
    std::function<void(bool)> fn() {
        return [this](bool r) {
            ++calls;
            result = r;
        };
    }
};
}  // namespace

TEST(RewardedAds, AWatchedVideoPausesThenGrantsAndCounts) {
    Phone phone;
    phone.play_as("acc-a");
    Answer a;
    phone.ads->request("market_refresh", a.fn());
    // Nothing is granted while the video is still to come; the bridge has merely been asked.
    EXPECT_EQ(a.calls, 0);
    ASSERT_EQ(phone.ad_bridge->requested.size(), 1u);
    phone.plugins.drain();  // "showing" and "closed" arrive in one frame
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.result);
    EXPECT_FALSE(phone.tree.paused) << "the pause is handed back";
    DailyAdStatus s = phone.ads->daily_status("market_refresh");
    EXPECT_EQ(s.used, 1);
    EXPECT_EQ(s.watched, 1);
    EXPECT_EQ(phone.ads->daily_hint("market_refresh"),
              "今日已领取 1/10 次\n今日已看广告 1/10 次，满10次当日免广告");
}

// The caller's game changed while the video ran: the answer is dropped, so the claim is
// neither granted nor counted against the day's cap.
TEST(RewardedAds, AnAnswerTheCallerNoLongerTakesIsNotCounted) {
    Phone phone;
    phone.play_as("acc-a");
    bool wanted = true;
    Answer a;
    // The last argument is asked when the result arrives, not at the start, so clearing wanted
    // after the request is enough to refuse it.
    phone.ads->request("market_refresh", a.fn(), [&wanted] { return wanted; });
    wanted = false;  // another game was loaded meanwhile
    phone.plugins.drain();
    // A dropped answer still reaches the callback once, with false, so the caller is not left
    // waiting.
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(phone.ads->daily_status("market_refresh").used, 0);
    // A request whose caller still takes the answer counts as ever.
    Answer b;
    phone.ads->request("market_refresh", b.fn(), [] { return true; });
    phone.plugins.drain();
    EXPECT_TRUE(b.result);
    EXPECT_EQ(phone.ads->daily_status("market_refresh").used, 1);
}

TEST(RewardedAds, FailuresEndWithTheirCodes) {
    struct Case {
        std::string mode;
        std::string message;
    };
    // The SDK number is set for all three cases, yet only the failed load shows it. A missing
    // reward and a cancelled ad keep their plain code.
    for (const Case& c : {Case{"no_reward", "[AD-REWARD] 广告奖励未确认，请稍后再试"},
                          Case{"cancelled", "[AD-CANCEL] 广告请求已取消"},
                          Case{"load_failed", "[AD-LOAD / 3001] 广告加载失败，请稍后再试"}}) {
        Phone phone;
        phone.play_as("acc-a");
        phone.ad_bridge->answers.ad = c.mode;
        phone.ad_bridge->answers.ad_sdk_error = "3001";
        Answer a;
        phone.ads->request("funds", a.fn());
        phone.drain();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.result);
        EXPECT_EQ(phone.ads->failure_message(), c.message) << c.mode;
        ASSERT_FALSE(phone.tips.empty());
        EXPECT_EQ(phone.tips.back(), c.message);
        // A failed request uses up none of the day's claims, so the player can try again.
        EXPECT_EQ(phone.ads->daily_status("funds").used, 0);
        EXPECT_FALSE(phone.tree.paused);
    }
}

TEST(RewardedAds, DeadlinesBeforeAndWhileShowing) {
    Phone phone;
    phone.play_as("acc-a");
    phone.ad_bridge->answers.ad = "timeout";
    Answer a;
    phone.ads->request("funds", a.fn());
    // One millisecond before the deadline the request must still be open; the next one ends it, so
    // reaching the limit is enough.
    phone.now += AD_LOAD_DEADLINE_MS - 1;
    phone.drain();
    EXPECT_EQ(a.calls, 0);
    phone.now += 1;
    phone.drain();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(phone.ads->failure_message(), "[AD-TIMEOUT] 广告请求超时，请稍后再试");
    // The bridge is told to give up under the very id it was asked with. Otherwise its video could
    // still open after the player has read the timeout.
    ASSERT_EQ(phone.ad_bridge->cancelled.size(), 1u);
    EXPECT_EQ(phone.ad_bridge->cancelled[0], phone.ad_bridge->requested[0]);

    // A video that shows too long ends the same way and gives the pause back.
    Answer b;
    phone.ads->request("funds", b.fn());
    // The id is read while the request runs, because the late event further down needs it after
    // the request has ended.
    int64_t id = phone.ads->active_id();
    phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "showing", false});
    phone.drain();
    // "showing" pauses the tree, so from here each way out has to give the pause back, the
    // deadline included.
    EXPECT_TRUE(phone.tree.paused);
    phone.now += AD_SHOW_DEADLINE_MS;
    phone.drain();
    EXPECT_EQ(b.calls, 1);
    EXPECT_FALSE(phone.tree.paused);
    // A late event of the old request is only traced.
    phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "closed", true});
    phone.drain();
    EXPECT_EQ(b.calls, 1);
    // The late "closed" carries true, but its request is over: it leaves a "stale_event" row and
    // does not call the callback again.
    EXPECT_EQ(phone.ads->diagnostics().rows().back().as_dict().get_string("stage"), "stale_event");
}

TEST(RewardedAds, RejectionsInOrder) {
    Phone phone;
    phone.play_as("acc-a");
    Answer busy, first;
    phone.ad_bridge->answers.ad = "timeout";
    phone.ads->request("funds", first.fn());
    // The second request is refused at once and must not disturb the first, whose callback stays
    // untouched until cancel_pending() ends it.
    phone.ads->request("recruit_jade", busy.fn());
    EXPECT_EQ(busy.calls, 1);
    EXPECT_EQ(phone.ads->failure_message(), "[AD-BUSY] 上一次广告请求尚未结束");
    EXPECT_EQ(first.calls, 0) << "the first request goes on";
    phone.ads->cancel_pending();
    EXPECT_EQ(first.calls, 1);

    // No tip for the revive; its caller shows the message itself.
    phone.config_text.replace(phone.config_text.find("xuhai_revive=106"), 16, "xuhai_revive=0");
    // The changed text takes effect once make() has built the service from it, and the gate is
    // then started anew.
    phone.make();
    phone.gate->begin();
    phone.drain();
    // Earlier refusals have left tips behind; without clearing them the check for no tip would
    // fail.
    phone.tips.clear();
    Answer revive;
    phone.ads->request("xuhai_revive", revive.fn());
    EXPECT_EQ(phone.ads->failure_message(), "[AD-PLACEMENT] 广告位未配置");
    EXPECT_TRUE(phone.tips.empty());

    // Limits and a clock set back.
    phone.ad_bridge->answers.ad = "complete";
    // Five granted videos reach the cap of aptitude_jade, so the sixth request is refused for its
    // count and not for the date.
    for (int i = 0; i < 5; ++i) {
        Answer ok;
        phone.ads->request("aptitude_jade", ok.fn());
        phone.drain();
        ASSERT_TRUE(ok.result) << i;
    }
    Answer limit;
    phone.ads->request("aptitude_jade", limit.fn());
    EXPECT_EQ(phone.ads->failure_message(), "[AD-LIMIT] 今日该奖励次数已用完");
    phone.today = "2026-12-30";
    Answer date;
    // Remembered to show that a refused date never reaches the bridge: the player must not watch a
    // video that cannot be paid.
    size_t asked = phone.ad_bridge->requested.size();
    phone.ads->request("immortal_blessing", date.fn());
    EXPECT_EQ(phone.ads->failure_message(),
              "[AD-DATE] 设备日期早于上次领奖日期，请恢复正确日期后重试");
    EXPECT_EQ(phone.ad_bridge->requested.size(), asked);
}

TEST(RewardedAds, AnAdFreeDayGrantsAtOnceWithinTheCap) {
    Phone phone;
    phone.play_as("acc-a");
    // The ten videos are split five and five, so the ad-free day begins with neither placement at
    // its own cap of 10.
    for (int i = 0; i < 10; ++i) {
        Answer ok;
        phone.ads->request(i < 5 ? "funds" : "recruit_jade", ok.fn());
        phone.drain();
        ASSERT_TRUE(ok.result);
    }
    size_t events = phone.taptap->events_sent.size();
    size_t asked = phone.ad_bridge->requested.size();
    Answer free;
    phone.ads->request("market_refresh", free.fn());
    EXPECT_EQ(free.calls, 1) << "before request returns";
    EXPECT_TRUE(free.result);
    EXPECT_EQ(phone.ad_bridge->requested.size(), asked);
    EXPECT_EQ(phone.taptap->events_sent.size(), events) << "no click or reward event";
    DailyAdStatus s = phone.ads->daily_status("market_refresh");
    EXPECT_EQ(s.used, 1);
    // The free claim raised used to 1 but left watched at 10, since no video was shown.
    EXPECT_EQ(s.watched, 10);
    EXPECT_EQ(phone.ads->daily_hint("immortal_blessing"), "今日已免广告，领取仍计入每日次数");
    // Funds stands at 5 from the videos above, and five free claims bring it to 10. No drain is
    // needed, as each is answered inside request(), before its Answer goes out of scope.
    for (int i = 0; i < 5; ++i) {
        Answer more;
        phone.ads->request("funds", more.fn());
    }
    Answer capped;
    phone.ads->request("funds", capped.fn());
    // An ad-free day lifts the videos, not the cap.
    EXPECT_FALSE(capped.result);
    EXPECT_EQ(phone.ads->failure_message(), "[AD-LIMIT] 今日该奖励次数已用完");
}

TEST(RewardedAds, ACloseDuringAComplianceLockWaitsForTheGate) {
    // The same held close is ended in both ways: the session comes back, or the player is logged
    // out.
    for (bool resumed : {true, false}) {
        Phone phone;
        phone.play_as("acc-a");
        int scene = phone.tree.current;
        phone.ad_bridge->answers.ad = "timeout";
        Answer a;
        phone.ads->request("funds", a.fn());
        int64_t id = phone.ads->active_id();
        phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "showing", false});
        phone.drain();
        // The lock falls between "showing" and "closed", so the reward arrives while the game may
        // not be played. It is held back, neither granted nor lost.
        phone.gate->handle_event("ad_suspended", 0, "", "");
        phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "closed", true});
        phone.drain();
        EXPECT_EQ(a.calls, 0) << "the close waits";
        if (resumed) {
            phone.gate->handle_event("session_resumed", 0, "", "acc-a");
            phone.drain();
            EXPECT_EQ(a.calls, 1);
            EXPECT_TRUE(a.result);
            EXPECT_FALSE(phone.tree.paused) << "back to the state before the video";
            // Clearing the pause is not enough: the scene that was on screen before the video must
            // be processing again as well.
            EXPECT_TRUE(phone.tree.process_of(scene));
        } else {
            // Logging out ends the held close without a drain. The video was watched to its end,
            // but there is no session left to pay.
            phone.gate->handle_event("logged_out", 0, "已退出", "");
            EXPECT_EQ(a.calls, 1);
            EXPECT_FALSE(a.result);
            EXPECT_EQ(phone.ads->failure_message(), "[AD-CANCEL] 广告请求已取消");
        }
    }
}

TEST(RewardedAds, ReceiptsSendTheRewardEventOnce) {
    Phone phone;
    phone.play_as("acc-a");
    // The receipt has to be taken inside the callback and kept by the caller, to be confirmed once
    // the reward has really been handed over.
    std::optional<RewardReceipt> receipt;
    phone.ads->request("market_refresh", [&](bool ok) {
        if (ok) receipt = phone.ads->capture_reward_receipt("market_refresh");
    });
    phone.drain();
    ASSERT_TRUE(receipt);
    EXPECT_FALSE(phone.ads->capture_reward_receipt("market_refresh")) << "only inside the callback";
    auto count = [&] {
        int n = 0;
        for (auto& [name, json] : phone.taptap->events_sent) n += name == "ad_reward_received";
        return n;
    };
    // Confirming the same receipt again sends nothing, so a caller that repeats its confirmation
    // does not count one reward twice.
    phone.ads->confirm_reward_received(*receipt);
    phone.ads->confirm_reward_received(*receipt);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(phone.taptap->events_sent.back().second,
              R"({"ad_placement":"market_refresh","ad_provider":"dirichlet"})");
}

// A watched video is granted only for the same account and the same screen it started on.
TEST(RewardedAds, AWatchedCloseIsGrantedOnlyForItsAccountAndScreen) {
    struct Case {
        const char* what;
        std::function<void(Phone&)> meanwhile;
        const char* message;
    };
    // An empty message marks the case that is granted; the other two name the code that must
    // refuse it.
    const Case cases[] = {
        {"nothing", [](Phone&) {}, ""},
        {"account", [](Phone& p) { p.gate->fields().current_account = "acc-b"; },
         "[AD-SESSION] 登录或可玩状态发生变化"},
        {"screen", [](Phone& p) { p.tree.current = 999; },
         "[AD-SCENE] 游戏页面已变化，广告请求已结束"},
    };
    for (const Case& c : cases) {
        Phone phone;
        phone.play_as("acc-a");
        phone.ad_bridge->answers.ad = "timeout";
        Answer a;
        phone.ads->request("funds", a.fn());
        int64_t id = phone.ads->active_id();
        phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "showing", false});
        phone.drain();
        // The change is made directly on the fields, without any event, so the service has to
        // compare account and screen itself when the close arrives.
        c.meanwhile(phone);
        phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "closed", true});
        phone.drain();
        ASSERT_EQ(a.calls, 1) << c.what;
        // The wanted result follows from the message: empty means true, so "nothing" alone is
        // granted.
        EXPECT_EQ(a.result, std::string(c.message).empty()) << c.what;
        if (*c.message) {
            EXPECT_EQ(phone.ads->failure_message(), c.message) << c.what;
        }
    }
}

// The SDK's error number rides on the failure text: only a valid number of at most 12
// characters, the later one winning, and only from an error or a failed verification.
TEST(RewardedAds, TheNativeErrorNumberComesFromErrorTraces) {
    struct Case {
        const char* stage;
        const char* detail;
        const char* message;
    };
    // The number 1234567890123 has 13 digits, one too many, and is dropped whole rather than cut.
    // "12a" is no number, and of 40025 and 40026 the later stays. Under "reward_verify" the 77
    // counts with verified=false and is ignored with verified=true.
    const Case cases[] = {
        {"error", "code=1;sdk=40025;sdk=40026", "[AD-LOAD / 40026] 广告加载失败，请稍后再试"},
        {"error", "sdk=1234567890123", "[AD-LOAD] 广告加载失败，请稍后再试"},
        {"error", "sdk=12a", "[AD-LOAD] 广告加载失败，请稍后再试"},
        {"reward_verify", "verified=false;sdk=77", "[AD-LOAD / 77] 广告加载失败，请稍后再试"},
        {"reward_verify", "verified=true;sdk=77", "[AD-LOAD] 广告加载失败，请稍后再试"},
        {"load", "sdk=77", "[AD-LOAD] 广告加载失败，请稍后再试"},
    };
    for (const Case& c : cases) {
        Phone phone;
        phone.play_as("acc-a");
        phone.ad_bridge->answers.ad = "timeout";
        Answer a;
        phone.ads->request("funds", a.fn());
        int64_t id = phone.ads->active_id();
        // The trace must come before "load_failed": the number is remembered from it and put into
        // the text when the request fails.
        phone.plugins.emit("DirichletBridge", "ad_diagnostic", Array{id, c.stage, c.detail});
        phone.plugins.emit("DirichletBridge", "ad_event", Array{id, "load_failed", false});
        phone.drain();
        EXPECT_EQ(phone.ads->failure_message(), c.message) << c.stage << " " << c.detail;
    }
}

// A placement without a cap shows no quota line; a Taku id of a lone "b" is no placement.
TEST(RewardedAds, QuotaLinesAndTakuPlacements) {
    Phone phone;
    phone.play_as("acc-a");
    EXPECT_EQ(phone.ads->daily_hint("immortal_blessing"), "今日已看广告 0/10 次，满10次当日免广告");
    // The revive has its own wording, and rfind() from position 0 makes this a test of the line's
    // start, so its cap is left open.
    EXPECT_EQ(phone.ads->daily_hint("xuhai_revive").rfind("今日已复活 0/", 0), 0u);
    // An id needs the leading "b" and something after it: "b5f1" counts, while "b" alone and
    // "x5f1" do not.
    for (auto [id, configured] : {std::pair{"b", false}, {"b5f1", true}, {"x5f1", false}}) {
        Phone taku;
        // Here 20 is the length of provider="dirichlet" with its quotes; a wrong length would
        // damage the text behind it.
        taku.config_text.replace(taku.config_text.find("provider=\"dirichlet\""), 20,
                                 "provider=\"taku\"");
        taku.config_text += std::string("[taku_placements]\nfunds=\"") + id + "\"\n";
        taku.make();
        EXPECT_TRUE(taku.ads->uses_taku());
        EXPECT_EQ(taku.ads->placement_configured("funds"), configured) << id;
    }
}

// The copied report: its head lines in order, the system's name and release, and no account.
TEST(RewardedAds, TheDiagnosticReportHeadAndNoAccount) {
    Phone phone;
    // The account holds a readable word and a long hex part, so the checks at the end notice if
    // either half gets into the report.
    phone.play_as("acc-secret-7f3a9c2b1d4e5f60");
    Answer a;
    phone.ads->request("funds", a.fn());
    phone.drain();
    ASSERT_TRUE(a.result);
    std::vector<std::string> lines;
    std::string report = phone.ads->diagnostic_report();
    // The condition includes the end of the text, so the last line is taken without a line break
    // after it. A report ending in a break would add an empty line and fail the check on
    // lines.back().
    for (size_t from = 0; from <= report.size();) {
        size_t end = report.find('\n', from);
        if (end == std::string::npos) end = report.size();
        lines.push_back(report.substr(from, end - from));
        from = end + 1;
    }
    // Stops the test before the fixed indexes below could read past the end of a short report.
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Veltmar 广告诊断 v2");
    EXPECT_EQ(lines[1].rfind("版本：", 0), 0u);
    EXPECT_EQ(lines[2],
              "平台：" + std::string(platform::os_name()) + " / " + platform::os_version());
    EXPECT_EQ(lines[3], "广告：dirichlet");
    EXPECT_EQ(lines[4].rfind("SDK桥接：true；可玩：true；授权：true；配置就绪：", 0), 0u);
    EXPECT_EQ(lines[5], "今日成功观看：1；当日免广告：false");
    EXPECT_EQ(lines[6], "本地诊断保存：true");
    EXPECT_EQ(lines[7], "最近160条记录（仅技术状态，不含账号和设备唯一标识）：");
    EXPECT_EQ(lines[8].rfind("账本：", 0), 0u);
    // The newest row comes last, so a granted request must close the report with its "completed"
    // entry and an empty error.
    EXPECT_NE(lines.back().find(" dirichlet funds completed granted=true;watched=true;error="),
              std::string::npos);
    EXPECT_EQ(report.find("secret"), std::string::npos);
    EXPECT_EQ(report.find("7f3a9c2b1d4e5f60"), std::string::npos);
}
