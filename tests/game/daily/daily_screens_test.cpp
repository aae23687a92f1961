// The daily rewards' claims on a running game when the save fails: the player is told, the
// state stays as it was, and the same reward can be claimed once the save works again.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../game_host_fixture.h"
#include "daily/daily_reward_rules.h"
#include "daily/daily_screens.h"
#include "daily/immortal_blessing_rules.h"
#include "daily/redeem_code_rules.h"
#include "daily/seven_day_sign_in_rules.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "shell/authenticated_save.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/popup_template.h"

namespace veltmar::game_test {
namespace {

class DailyScreensTest : public GameHostFixture {
  protected:
    DailyScreensTest() : GameHostFixture("daily") {}
    void SetUp() override {
        start_new_game();
        open_all_features();
    }
    bool tip_shown(const std::string& text) {
        const auto& tips = game().shown_tips();
        return std::find(tips.begin(), tips.end(), text) != tips.end();
    }
    // Saves fail until the store is put back.
    std::unique_ptr<shell::AuthenticatedSave> break_saves() {
        return std::move(host().persistence.protected_save);
    }
};

TEST_F(DailyScreensTest, AFailedSaveKeepsEachClaimOpenAndSaysSo) {
    Dict& state = host().roster.state;
    const int64_t funds = state.get_int("funds");
    const int64_t crystals = state.get_int("recruit_jade");
    auto store = break_saves();

    // The offline reward: rolled back, the dialog stays open for another try.
    daily::open_offline_reward_dialog(game());
    session->frames(5);
    ASSERT_NE(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD), nullptr);
    daily::claim_offline_rewards_on_screen(game());
    session->frames(2);  // its save starts in the next frame, and fails there at once
    EXPECT_TRUE(tip_shown("领取未保存，收益仍可重新领取"));
    EXPECT_EQ(state.get_int("funds"), funds);
    EXPECT_FALSE(state.get_bool("feature_welfare_starter_claimed", false));
    EXPECT_NE(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD), nullptr);
    game().dialogs().close_dialog_node(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD));

    // The sign-in: its picks cannot be kept, so no dialog opens and nothing is paid.
    daily::open_sign_in_dialog(game());
    session->frames(5);
    EXPECT_EQ(game().dialogs().dialog(daily::SIGN_IN_DIALOG_FIELD), nullptr);
    EXPECT_TRUE(tip_shown("签到奖励保存失败，请重试"));
    EXPECT_EQ(state.get_int("recruit_jade"), crystals);

    // A redeem code: not marked, told by a tip.
    daily::submit_redeem_code_on_screen(game(), "RUNDEL484");
    EXPECT_TRUE(tip_shown("兑换保存失败，请重试"));
    EXPECT_FALSE(daily::redeem::has_redeemed(state, "RUNDEL484"));
    EXPECT_EQ(state.get_int("funds"), funds);

    // With the save back, each pays once.
    host().persistence.protected_save = std::move(store);
    daily::open_offline_reward_dialog(game());
    session->frames(5);
    daily::claim_offline_rewards_on_screen(game());
    EXPECT_TRUE(state.get_bool("feature_welfare_starter_claimed", false));
    EXPECT_EQ(state.get_int("funds"), funds + 1000);
    daily::submit_redeem_code_on_screen(game(), "rundel 484");
    EXPECT_TRUE(daily::redeem::has_redeemed(state, "RUNDEL484"));
    EXPECT_EQ(state.get_int("funds"), funds + 1000 + 50000);
}

// The blessing raises the market's refresh count: an open market is drawn again when it
// starts, not at its next redraw.
TEST_F(DailyScreensTest, TheBlessingRedrawsAnOpenMarket) {
    game().open_feature("market", Dict());
    session->frames(2);
    auto* times =
        dynamic_cast<Label*>(game().get_tree()->root()->find_child("RefreshTimesLabel", true));
    ASSERT_NE(times, nullptr);
    const std::string before = times->get_text();
    times->set_text("stale");
    ASSERT_TRUE(daily::immortal_blessing::activate(host().roster.state));
    daily::refresh_immortal_blessing_state(game());
    EXPECT_EQ(times->get_text(), before);
}

// The device clock set back before the last claim: the offline reward and the sign-in, each
// opened from the main screen, offer no claim (the offline reward counts no time away, the
// sign-in says why), a tap on the claim pays nothing, and once the clock passes the claim
// again the claim is offered.
TEST_F(DailyScreensTest, AClockSetBackBeforeTheLastClaimSaysWhyAndOffersNoClaim) {
    const int64_t set_back = 1'800'000'000;
    int64_t now = set_back;
    daily::DailyClock& clock = daily::daily_fields(host()).clock;
    clock.now_unix = [&now] { return now; };
    clock.today = [&now] { return daily::calendar_day_id_at(now); };
    Dict& state = host().roster.state;
    state.set("feature_welfare_starter_claimed", true);
    session->frames(10);

    struct Case {
        const char* what;
        const char* button;  // on the main screen
        const char* claim;   // the claim control in the dialog
        const char* reason;
        const char* offered;  // shown once the clock passes the last claim
        std::function<void()> claimed_later;
        std::function<std::string()> kept;  // what a claim would change
        bool refused_look;  // the dialog's one claim control: drawn without colour while refused
    };
    const int64_t later = set_back + 2 * 86400;
    const Case cases[] = {
        {"the offline reward", "WelfareButton", "OfflineRewardDialog/Content/ClaimButton",
         "当前累计不足1小时", "领取收益", [&] { state.set("last_offline_reward_unix", later); },
         [&] {
             return std::to_string(state.get_int("funds")) + "/" +
                    std::to_string(state.get_int("last_offline_reward_unix"));
         },
         true},
        {"the sign-in", "SignInButton", "SevenDaySignInDialog/Cards/Card2/ClaimButton",
         daily::sign_in::DATE_BEFORE_LAST, "签到领奖",
         [&] {
             state.set("sign_in_cycle_day", 1);
             state.set("sign_in_last_claim_day", daily::calendar_day_id_at(later));
         },
         [&] {
             return std::to_string(state.get_int("recruit_jade")) + "/" +
                    std::to_string(state.get_int("sign_in_cycle_day"));
         },
         false},  // a card's button: a day not due yet keeps that day's look
    };
    // How colourful the control draws, its caption hidden: the mean spread of a pixel's
    // channels over its rectangle (a grey picture stays near 0).
    auto colourfulness = [&](const std::string& path) {
        const size_t slash = path.find('/');
        Node* dialog = session->driver().tree().root()->find_child(path.substr(0, slash));
        auto* control = dialog ? dialog->get_node_as<Control>(path.substr(slash + 1)) : nullptr;
        if (!control) return -1.0;
        auto* caption = control->get_node_as<Control>("Label");
        if (caption) caption->hide();
        session->frames(1);
        const Image shot = session->capture_image();
        if (caption) caption->show();
        const Rect2 r = control->get_global_transform().xform_rect(Rect2({}, control->get_size()));
        double sum = 0;
        int count = 0;
        for (int y = static_cast<int>(r.position.y); y < static_cast<int>(r.end().y); ++y)
            for (int x = static_cast<int>(r.position.x); x < static_cast<int>(r.end().x); ++x) {
                const uint8_t* p = shot.pixel(x, y);
                sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
                ++count;
            }
        return count > 0 ? sum / count : -1.0;
    };
    std::string why;
    // The player's way out, until the main screen shows again.
    auto close_dialogs = [&] {
        for (int i = 0; i < 6 && game().dialogs().top_most_dialog(); ++i) {
            session->back();
            session->frames(30);
        }
        ASSERT_EQ(game().dialogs().top_most_dialog(), nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = set_back;
        c.claimed_later();
        ASSERT_TRUE(session->tap_path(c.button, why)) << why;
        session->frames(40);
        EXPECT_TRUE(session->visible_text_contains(c.reason));
        EXPECT_FALSE(session->visible_text_contains(c.offered)) << "a claim it would refuse";
        for (const std::string& low : session->low_contrast_text(450, 800))
            ADD_FAILURE() << "low contrast: " << low;
        if (c.refused_look) {
            const double colour = colourfulness(c.claim);
            EXPECT_GE(colour, 0.0) << "no claim control";
            EXPECT_LT(colour, 24.0) << "a refused claim drawn as a live one";
        }
        const std::string before = c.kept();
        ASSERT_TRUE(session->tap_path(c.claim, why)) << why;
        session->wait(3);
        session->frames(30);
        EXPECT_EQ(c.kept(), before);
        session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/daily_clock_behind_" +
                             std::to_string(&c - cases) + ".png",
                         450, 800);
        close_dialogs();

        // The clock passes the last claim again: the claim is offered, the reason gone.
        now = later + 4 * 86400;
        ASSERT_TRUE(session->tap_path(c.button, why)) << why;
        session->frames(40);
        EXPECT_FALSE(session->visible_text_contains(c.reason));
        EXPECT_TRUE(session->visible_text_contains(c.offered));
        close_dialogs();
    }
}

// A blessing claimed while the device clock ran ahead: once the clock reads earlier than its
// start the blessing reads as none, the dialog opened from the main screen offers the claim,
// and a tap starts a new blessing of 72 hours from the device's time.
// Each daily dialog wears the scroll-paper frame at its own top and height and stands where
// it should on the canvas (the blessing 70 and the sign-in 67 from the top, the gifts
// centred); the blessing's and the gifts' close buttons hang under the frame, the gifts' in a
// dialog of 732 x 1280.
TEST_F(DailyScreensTest, EachDailyDialogsFrameHasItsTopAndHeight) {
    struct Case {
        const char* button;
        const char* dialog;
        float top, height;
        float dialog_height;  // 0: the Part leaves it open
        bool close_under_frame;
        float canvas_y;  // the dialog's top on the design canvas; the gifts' is centred
    };
    for (const Case& c :
         {Case{"ImmortalBlessingButton", "ImmortalBlessingDialog", 20, 1120, 0, true, 70},
          Case{"SignInButton", "SevenDaySignInDialog", 20, 1070, 0, false, 67},
          Case{"DaoyouGiftsButton", "DaoyouGiftsDialog", 20, 1170, 1280, true, 27}}) {
        SCOPED_TRACE(c.dialog);
        std::string why;
        ASSERT_TRUE(session->tap_path(c.button, why)) << why;
        session->frames(40);
        auto* d = game().dialogs().root_layer()->get_node_as<Control>(c.dialog);
        ASSERT_NE(d, nullptr);
        auto* frame = d->get_node_as<ui::PopupTemplate>(ui::TEMPLATE_NODE_NAME);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->options().get_float("frame_top", 0), c.top);
        EXPECT_EQ(frame->options().get_float("frame_height", 0), c.height);
        if (c.dialog_height > 0) {
            EXPECT_EQ(d->get_size().y, c.dialog_height);
        }
        EXPECT_NEAR(d->get_position().y, c.canvas_y, 0.01);
        EXPECT_NEAR(d->get_position().x + d->get_size().x / 2, 375, 0.01);
        auto* close = d->get_node_as<Control>("CloseButton");
        ASSERT_NE(close, nullptr);
        if (c.close_under_frame) {
            EXPECT_GE(close->get_position().y, c.height);
        }
        EXPECT_LE(close->get_position().y + close->get_size().y, d->get_size().y);
        session->back();
        session->frames(30);
    }
}

// A code pasted as a whole, in small letters and with its dashes, is cleaned before the field
// counts its 24 characters, so all of it comes through and is redeemed.
TEST_F(DailyScreensTest, APastedCodeWithDashesIsTakenWhole) {
    std::string why;
    ASSERT_TRUE(session->tap_path("SettingsButton", why)) << why;
    session->frames(30);
    ASSERT_TRUE(session->tap_text("兑换码", why)) << why;
    session->frames(30);
    session->type_text("7rd8-qweb-t2yh-9gaf-cx6p-nlz3");
    session->frames(5);
    EXPECT_TRUE(session->visible_text_contains("7RD8QWEBT2YH9GAFCX6PNLZ3"));
    const int64_t stones = host().roster.state.get_int("formation_stone", 0);
    ASSERT_TRUE(session->tap_text("立即兑换", why)) << why;
    session->frames(60);
    EXPECT_TRUE(daily::redeem::has_redeemed(host().roster.state, "7RD8QWEBT2YH9GAFCX6PNLZ3"));
    EXPECT_EQ(host().roster.state.get_int("formation_stone", 0), stones + 300);
}

TEST_F(DailyScreensTest, AClockSetBackBeforeTheLastBlessingStartsANewOne) {
    const int64_t now = 1'800'000'000;
    daily::DailyClock& clock = daily::daily_fields(host()).clock;
    clock.now_unix = [now] { return now; };
    clock.today = [now] { return daily::calendar_day_id_at(now); };
    Dict& state = host().roster.state;
    const int64_t ahead = now + 40 * 86400;
    state.set("immortal_blessing_started_at", ahead);
    state.set("immortal_blessing_expires_at", ahead + daily::immortal_blessing::DURATION_SECONDS);
    session->frames(10);

    std::string why;
    ASSERT_TRUE(session->tap_path("ImmortalBlessingButton", why)) << why;
    session->frames(40);
    EXPECT_TRUE(session->visible_text_contains("赐福三日"));
    EXPECT_FALSE(session->visible_text_contains("设备日期早于"));
    EXPECT_FALSE(session->visible_text_contains("无法领取"));
    ASSERT_TRUE(session->tap_path("ImmortalBlessingDialog/ClaimButton", why)) << why;
    session->wait(3);
    session->frames(30);
    EXPECT_EQ(state.get_int("immortal_blessing_started_at"), now);
    EXPECT_EQ(state.get_int("immortal_blessing_expires_at"),
              now + daily::immortal_blessing::DURATION_SECONDS);
    EXPECT_TRUE(session->visible_text_contains("已激活"));
    EXPECT_TRUE(session->visible_text_contains("赐福剩余 72时00分00秒"));
}

// The gifts dialog's forum button: the first reported jump pays 50 玄晶 once, and the hint
// beside the button says so from then on; later jumps pay nothing.
TEST_F(DailyScreensTest, TheForumButtonPaysItsFirstJumpOnceAndTheHintFollows) {
    host().roster.state.set("recruit_jade", 7);
    std::string why;
    ASSERT_TRUE(session->tap_path("DaoyouGiftsButton", why)) << why;
    session->frames(40);
    auto* hint = game().get_tree()->root()->find_child_as<Label>("ForumHint", true);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->get_text(), "初次跳转奖励50玄晶");
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(session->tap_path("DaoyouGiftsDialog/ForumButton", why)) << why;
        session->frames(80);  // the plug-in's result arrives on a later frame
        EXPECT_EQ(host().roster.state.get_int("recruit_jade"), 57) << press;
        EXPECT_TRUE(host().roster.state.get_bool("forum_reward_claimed"));
        EXPECT_EQ(hint->get_text(), "首次跳转奖励已领取");
    }
    EXPECT_EQ(std::count(game().shown_tips().begin(), game().shown_tips().end(),
                         std::string("首次前往论坛，获得50玄晶")),
              1);
}

}  // namespace
}  // namespace veltmar::game_test
