/*
 * Checks gift codes on two levels: the rules, which work on a plain state Dict, and the
 * submission, which adds the host's clock, the save and the texts for the player. A typed code is
 * normalised, looked up with its time window and the save's list of redeemed codes, and then
 * either paid and listed or refused with a reason. A refusal must leave the code open for another
 * try.
 */
#include <gtest/gtest.h>

#include "daily/daily_reward_rules.h"
#include "daily/redeem_code_rules.h"
#include "daily_test_host.h"
#include "facilities/sect_facility_rules.h"

using namespace veltmar;
using namespace veltmar::daily;
using namespace veltmar::daily::testing;

namespace {

constexpr const char* TODAY = "B3D5F7G2J4L6P8S1U3W5Y7A9";
constexpr const char* EXTRA = "7RD8QWEBT2YH9GAFCX6PNLZ3";
// The window is exactly one day long, 86400 seconds.
constexpr int64_t OPENS = 1791561600, CLOSES = 1791648000;

// A minimal state for the rules, with an optional list of codes already used in this save.
Dict state_with(Array redeemed = Array()) {
    return Dict{{"funds", 0},
                {"recruit_jade", 0},
                {"aptitude_jade", 0},
                {"formation_stone", 0},
                {"redeemed_codes", redeemed}};
}

}  // namespace

TEST(RedeemCodes, NormalisationKeepsAsciiLettersAndDigits) {
    EXPECT_EQ(redeem::normalize_code("rundel484"), "RUNDEL484");
    EXPECT_EQ(redeem::normalize_code(" run-del 4 8 4 "), "RUNDEL484");
    // Full-width letters, Chinese characters and punctuation are dropped, not converted to their
    // ASCII forms.
    EXPECT_EQ(redeem::normalize_code("ＲＵＮ兑换码rundel_484！"), "RUNDEL484");
    // The input form also cuts the text to 24 characters, so the trailing "extra" is lost.
    EXPECT_EQ(redeem::input_form("b3d5-f7g2-j4l6-p8s1-u3w5-y7a9-extra"), TODAY);
    EXPECT_EQ(redeem::redemption_status(state_with(), "  rundel-484", OPENS), "available");
}

TEST(RedeemCodes, StatusesOverTheWindowAndTheLegacyCode) {
    const Dict fresh = state_with();
    EXPECT_EQ(redeem::redemption_status(fresh, "VEKOT2727", OPENS), "invalid");
    EXPECT_EQ(redeem::redemption_status(fresh, "NOSUCHCODE", OPENS), "invalid");
    // The window includes its opening second and excludes its closing one.
    EXPECT_EQ(redeem::redemption_status(fresh, TODAY, OPENS - 1), "not_started");
    EXPECT_EQ(redeem::redemption_status(fresh, TODAY, OPENS), "available");
    EXPECT_EQ(redeem::redemption_status(fresh, TODAY, CLOSES - 1), "available");
    EXPECT_EQ(redeem::redemption_status(fresh, TODAY, CLOSES), "expired");
    // Kept as written: that window lies in the past, so today the code reads expired.
    EXPECT_EQ(redeem::redemption_status(fresh, TODAY, 1'900'000'000), "expired");
    // The older code is invalid when typed, yet in a save's list it counts as this code being
    // used. Being redeemed also takes precedence over being expired.
    const Dict legacy = state_with(Array{"VEKOT2727"});
    EXPECT_EQ(redeem::redemption_status(legacy, TODAY, CLOSES + 99), "redeemed");
    EXPECT_TRUE(redeem::has_redeemed(legacy, TODAY));
    EXPECT_EQ(redeem::redemption_status(legacy, "RUNDEL484", OPENS), "available");
}

TEST(RedeemCodes, EachCodeOncePerSaveWithItsGift) {
    Dict s = state_with();
    Dict gift = redeem::redeem(s, "rundel484", OPENS);
    EXPECT_EQ(gift, (Dict{{"funds", 50000},
                          {"recruit_jade", 50},
                          {"formation_stone", 100},
                          {"aptitude_jade", 100}}));
    EXPECT_EQ(s.get_int("funds"), 50000);
    EXPECT_EQ(s.get_int("formation_stone"), 100);
    // The list holds the normalised form, so the same code in another spelling is recognised.
    EXPECT_EQ(s.get_array("redeemed_codes"), (Array{"RUNDEL484"}));
    redeem::Refusal why = redeem::Refusal::NONE;
    // An empty gift is the sign of a refusal; the reason comes back through the last argument.
    EXPECT_TRUE(redeem::redeem(s, "RUNDEL484", OPENS, 0, &why).empty());
    EXPECT_EQ(why, redeem::Refusal::UNAVAILABLE);
    EXPECT_EQ(redeem::redemption_status(s, "RUNDEL484", OPENS), "redeemed");
    EXPECT_EQ(s.get_int("funds"), 50000);
}

TEST(RedeemCodes, SupplyGiftsPayTheSupplyInSpiritStonesOrSayWhyNot) {
    Dict s = state_with();
    redeem::Refusal why = redeem::Refusal::NONE;
    // This gift's funds equal the supply passed in. With a supply of 0 nothing is paid, and the
    // code stays redeemable.
    EXPECT_TRUE(redeem::redeem(s, EXTRA, OPENS, 0, &why).empty());
    EXPECT_EQ(why, redeem::Refusal::NO_SUPPLY);
    EXPECT_TRUE(redeem::can_redeem(s, EXTRA, OPENS));
    Dict gift = redeem::redeem(s, EXTRA, OPENS, 12000, &why);
    EXPECT_EQ(why, redeem::Refusal::NONE);
    EXPECT_EQ(gift, (Dict{{"recruit_jade", 300},
                          {"aptitude_jade", 500},
                          {"formation_stone", 300},
                          {"funds", 12000}}));
    EXPECT_EQ(s.get_int("funds"), 12000);
}

TEST(RedeemCodes, PillsThatDoNotFitLeaveTheCodeOpen) {
    DailyHost d;
    fill_treasury(d.state());
    // The rule is tried on a copy, so the host's own state is unchanged for the submission that
    // follows.
    Dict copy = d.state().duplicate(true);
    redeem::Refusal why = redeem::Refusal::NONE;
    EXPECT_TRUE(redeem::redeem(copy, "913047205", d.now, 0, &why).empty());
    EXPECT_EQ(why, redeem::Refusal::NO_ROOM);
    EXPECT_TRUE(redeem::can_redeem(d.state(), "913047205", d.now));

    RedeemSubmission r = submit_redeem_code(d.host, "913047205", 0);
    EXPECT_EQ(r.kind, RedeemSubmission::TIP);
    EXPECT_EQ(r.message, REDEEM_ROOM);
    // Room is made by emptying the inventory, after which the same code goes through.
    d.state().set("inventory_items", Array());
    r = submit_redeem_code(d.host, "913047205", 0);
    ASSERT_EQ(r.kind, RedeemSubmission::GRANTED);
    EXPECT_EQ(r.gift.get_dict("pills"), (Dict{{"0:2", 10}}));
    EXPECT_EQ(facilities::pill_count(d.state(), 0, 2), 10);
}

TEST(RedeemCodes, TheSubmissionTellsEachCase) {
    DailyHost d;
    const int64_t funds = d.state().get_int("funds");
    RedeemSubmission r = submit_redeem_code(d.host, "RUNDEL484", 9000);
    ASSERT_EQ(r.kind, RedeemSubmission::GRANTED);
    // This gift has fixed funds of 50000, so the supply of 9000 plays no part.
    EXPECT_EQ(d.state().get_int("funds"), funds + 50000);
    r = submit_redeem_code(d.host, "rundel484", 9000);
    EXPECT_EQ(r.kind, RedeemSubmission::RESULT_POPUP);
    EXPECT_EQ(r.title, "已兑换");
    EXPECT_EQ(submit_redeem_code(d.host, "ZZZ", 9000).title, "兑换码无效");
    d.now = CLOSES;
    EXPECT_EQ(submit_redeem_code(d.host, TODAY, 9000).title, "兑换码已过期");
    d.now = OPENS - 5;
    EXPECT_EQ(submit_redeem_code(d.host, TODAY, 9000).title, "兑换尚未开始");
    d.now = OPENS + 5;
    // Being refused for lack of supply must not use up the code, which is submitted again below.
    EXPECT_EQ(submit_redeem_code(d.host, TODAY, 0).kind, RedeemSubmission::NO_SUPPLY);

    // A failed commit leaves the code open and the state untouched.
    const Dict before = d.state().duplicate(true);
    d.fail_saves();
    r = submit_redeem_code(d.host, TODAY, 9000);
    EXPECT_EQ(r.kind, RedeemSubmission::TIP);
    EXPECT_EQ(r.message, REDEEM_COMMIT_FAILED);
    EXPECT_EQ(d.state(), before);
    d.mend_saves();
    r = submit_redeem_code(d.host, TODAY, 9000);
    ASSERT_EQ(r.kind, RedeemSubmission::GRANTED);
    // The funds are the supply given with this submission, not an amount from an earlier attempt.
    EXPECT_EQ(r.gift.get_int("funds"), 9000);
}
