/*
 * Checks the wording and switches the daily dialogs show by passing plain values to the view
 * functions and comparing what comes back. The offline and blessing tests walk tables of cases,
 * with the inputs of a row beside its expected look. The card and gift tests call the status
 * functions directly with counts near the edges, such as a finished cycle or a total just short of
 * the next step. No host or game state is built here, so displayed text is pinned exactly and a
 * change of wording has to be made in these rows too.
 */
#include <gtest/gtest.h>

#include "daily/daily_dialog_rules.h"
#include "daily/daily_reward_rules.h"

namespace veltmar::daily::view {
namespace {

// Funds and tokens are fixed because the cases vary only time, starter and eligibility; the loop
// below counts on 250 when it expects "+250" for every row.
OfflineRewardPreview preview(double hours, bool starter, bool eligible, double exp_years) {
    OfflineRewardPreview p;
    p.counted_hours = hours;
    p.starter = starter;
    p.eligible = eligible;
    p.exp_years = exp_years;
    p.funds = 12345;
    p.tokens = 250;
    return p;
}

TEST(DailyDialogView, TheOfflineDialogsLines) {
    struct Case {
        const char* what;
        OfflineRewardPreview p;
        const char* hours;
        const char* prefix;
        bool cumulative;
        const char* years;
        bool claim;
        const char* caption;
    };
    // Hours show one decimal, so 40 / 60.0 = 0.667 reads 0.7, and 30 hours read 12.0 because of
    // the cap. In the rows under one hour, the claim is open only where the starter is still due.
    const Case cases[] = {
        {"30 minutes with the starter", preview(0.5, true, true, 0.0), "0.5", "首次补给及累计",
         true, "+0.0年", true, "领取收益"},
        {"the starter at once", preview(0.0, true, true, 0.0), "0.0", "首次开放补给", false,
         "+0.0年", true, "领取收益"},
        {"40 minutes without it", preview(40 / 60.0, false, false, 0.0), "0.7", "当前累计不足1小时",
         false, "+0.0年", false, "无法领取"},
        {"20 hours away", preview(12.0, false, true, 12.0), "12.0", "当前累计", true, "+12.0年",
         true, "领取收益"},
        {"hours beyond the cap read 12", preview(30.0, false, true, 12.0), "12.0", "当前累计", true,
         "+12.0年", true, "领取收益"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OfflineDialogView v = offline_dialog_view(c.p);
        EXPECT_EQ(v.hours, c.hours);
        EXPECT_EQ(v.prefix, c.prefix);
        EXPECT_EQ(v.cumulative_shown, c.cumulative);
        // The cumulative text is compared only where it is shown, and there it must repeat the
        // hours text.
        if (c.cumulative) {
            EXPECT_EQ(v.cumulative, c.hours);
        }
        EXPECT_EQ(v.years, c.years);
        EXPECT_EQ(v.claim_enabled, c.claim);
        EXPECT_EQ(v.claim_label, c.caption);
        EXPECT_EQ(v.tokens, "+250");
    }
}

TEST(DailyDialogView, SignInCardsFollowTheCycleDayAndToday) {
    // Joins the seven card states into digits, so the enum's numeric values matter: 0 is claimed,
    // 1 is current, 2 is still to come. With day 3 unclaimed, cards 0 to 2 are claimed and card 3
    // is current, giving 0001222.
    auto states = [](int64_t day, bool claimed) {
        std::string out;
        for (int i = 0; i < 7; ++i)
            out += std::to_string(static_cast<int>(sign_in_card_state(i, day, claimed)));
        return out;
    };
    EXPECT_EQ(states(0, false), "1222222");  // day 1 current
    EXPECT_EQ(states(3, true), "0002222");   // claimed today: none current
    EXPECT_EQ(states(3, false), "0001222");
    EXPECT_EQ(states(7, true), "0000000");   // the seventh claim's day
    EXPECT_EQ(states(7, false), "0000000");  // a complete cycle waits for a later date
    EXPECT_EQ(sign_in_day_title(3), "第三天");
    EXPECT_EQ(sign_in_claim_caption(CardState::CURRENT), "签到领奖");
}

TEST(DailyDialogView, TheBlessingClaimsLook) {
    struct Case {
        bool active, pending, ads, free;
        const char* label;
        bool disabled, icon, remaining, hint;
    };
    const Case cases[] = {
        {false, false, true, false, "赐福三日", false, true, false, true},
        {false, true, true, false, "请稍候", true, false, false, true},
        {true, false, true, false, "已激活", true, false, true, false},
        {false, false, true, true, "免广告领取", false, false, false, true},
        {false, false, false, false, "赐福三日", false, true, false, false},
    };
    for (const Case& c : cases) {
        const BlessingView v = blessing_view(c.active, 259200, c.pending, c.ads, c.free, 3);
        EXPECT_EQ(v.label, c.label);
        EXPECT_EQ(v.claim_disabled, c.disabled) << c.label;
        EXPECT_EQ(v.video_icon, c.icon) << c.label;
        EXPECT_EQ(v.remaining_shown, c.remaining) << c.label;
        EXPECT_EQ(v.hint_shown, c.hint) << c.label;
    }
    EXPECT_EQ(blessing_view(true, 259200, false, false, false, 0).remaining,
              "赐福剩余 72时00分00秒");
    EXPECT_EQ(blessing_view(false, 0, false, true, false, 3).hint,
              "今日已看广告 3/10 次，满10次当日免广告");
}

TEST(DailyDialogView, GiftRowsAndTheRepeatRow) {
    const Array none;
    EXPECT_EQ(gift_row_status(1, 0, none), GIFT_NOT_REACHED);
    EXPECT_EQ(gift_row_status(10, 12, none), GIFT_CLAIMABLE);
    EXPECT_EQ(gift_row_status(10, 12, Array{1, 5, 10}), GIFT_CLAIMED);
    // Steps lie every 10 past 100, so 125 has reached 110 and 120; one is claimed, one waits, and
    // the next is 130.
    EXPECT_EQ(gift_repeat_status(125, 1), GIFT_CLAIMABLE);
    EXPECT_EQ(gift_repeat_hover(125, 1), "已累计125次；待领取1份，下一档130次");
    EXPECT_EQ(gift_repeat_status(105, 0), GIFT_NOT_REACHED);
    EXPECT_EQ(gift_repeat_status(119, 1), GIFT_CLAIMED);
    EXPECT_EQ(gift_repeat_hover(105, 0), "已累计105次；待领取0份，下一档110次");
}

}  // namespace
}  // namespace veltmar::daily::view
