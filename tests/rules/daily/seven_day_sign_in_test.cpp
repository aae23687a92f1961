/*
 * Exercises the seven-day sign-in at two levels. The rule tests call sign_in::ensure and
 * sign_in::reward on a bare Dict with a seeded generator, so they can start in a chosen cycle,
 * while the host tests claim through a DailyHost whose date and save result the test controls.
 * Control runs from ensure, which settles the cycle number and draws the relics for slots "2" and
 * "6", to a claim, which pays the current row and moves sign_in_cycle_day on. Rows and slots count
 * from 0, so slot "2" belongs to the third day. Snapshots are deep copies because Dict handles
 * share their contents.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "daily/daily_reward_rules.h"
#include "daily/seven_day_sign_in_rules.h"
#include "daily_test_host.h"
#include "facilities/sect_facility_rules.h"

using namespace veltmar;
using namespace veltmar::daily;
using namespace veltmar::daily::testing;

namespace {

bool holds(const Array& list, const std::string& id) {
    for (const Value& v : list)
        if (v.str() == id) return true;
    return false;
}

// The state carries no sign_in_cycle_number, so ensure has to derive one. Tests that need a later
// cycle set the number themselves before the first call.
Dict fresh_sign_in_state() {
    return Dict{{"task_metrics", Dict()}, {"sign_in_cycle_day", 0}, {"sign_in_last_claim_day", -1}};
}

}  // namespace

TEST(SevenDaySignIn, TheFirstEnsureDrawsBothRelicsFromTheWholePools) {
    Dict s = fresh_sign_in_state();
    SeededRandom rng(3);
    // True means that ensure changed the state, here by adding the cycle number, both picks and
    // their history entries. The second call below must return false and also leave the state
    // equal to the copy.
    EXPECT_TRUE(sign_in::ensure(s, rng, DAY0));
    EXPECT_EQ(s.get_int("sign_in_cycle_number"), 1);
    EXPECT_EQ(s.get_int("sign_in_cycle_day"), 0);
    Dict picks = s.get_dict("sign_in_relic_rewards");
    EXPECT_TRUE(holds(sign_in::relic_pool("red", false), picks.get_string("2")));
    EXPECT_TRUE(holds(sign_in::relic_pool("rainbow", false), picks.get_string("6")));
    EXPECT_EQ(s.get_dict("sign_in_relic_history").get_array("red").size(), 1u);
    EXPECT_EQ(s.get_dict("sign_in_relic_history").get_array("rainbow").size(), 1u);
    // A second ensure the same day changes nothing.
    const Dict before = s.duplicate(true);
    EXPECT_FALSE(sign_in::ensure(s, rng, DAY0));
    EXPECT_EQ(s, before);
}

TEST(SevenDaySignIn, OldSavesDeriveTheirCycle) {
    // The expected cycle is one more than the full weeks claimed before the current one: 9 claims
    // on day 2 give 1 + (9 - 2) / 7 = 2, and 16 give 3. In the fourth row no claims are counted,
    // but two past red relics still mean cycle 2. In the last row there are fewer claims than
    // days, and the result stays at 1.
    struct {
        int64_t claims, day;
        int red_history;
        int64_t cycle;
    } rows[] = {{9, 2, 0, 2}, {16, 2, 0, 3}, {2, 2, 0, 1}, {0, 0, 2, 2}, {3, 5, 1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.claims);
        Dict s{{"task_metrics", Dict{{"sign_in_claims", r.claims}}},
               {"sign_in_cycle_day", r.day},
               {"sign_in_last_claim_day", DAY0 - 1}};
        Array red;
        for (int i = 0; i < r.red_history; ++i)
            red.push_back("loot_top_red_" + std::to_string(i + 1));
        // The history is written even when it is empty, so the rows differ in its length and not
        // in whether the key exists.
        s.set("sign_in_relic_history", Dict{{"red", red}});
        SeededRandom rng(1);
        EXPECT_TRUE(sign_in::ensure(s, rng, DAY0));
        EXPECT_EQ(s.get_int("sign_in_cycle_number"), r.cycle);
    }
}

TEST(SevenDaySignIn, HalvedAmountsFromTheThirdCycle) {
    Dict s = fresh_sign_in_state();
    // Day 2 pays 160 recruit_jade in cycle 2 and 80 here; day 7 pays 300 and 150. The row argument
    // counts from 0, so day 2 is row 1.
    s.set("sign_in_cycle_number", 3);
    Dict day2 = sign_in::reward(s, 1);
    EXPECT_EQ(day2.get_int("recruit_jade"), 80);
    EXPECT_EQ(day2.get_int("aptitude_jade"), 250);
    EXPECT_EQ(day2.get_int("pills"), 8);
    Dict day7 = sign_in::reward(s, 6);
    EXPECT_EQ(day7.get_int("recruit_jade"), 150);
    EXPECT_EQ(day7.get_int("aptitude_jade"), 400);
    s.set("sign_in_cycle_number", 2);
    EXPECT_EQ(sign_in::reward(s, 1).get_int("recruit_jade"), 160);
    EXPECT_EQ(sign_in::reward(s, 0).get_int("pills"), 10);
    // Out-of-range rows clamp.
    EXPECT_EQ(sign_in::reward(s, 9).get_int("recruit_jade"), 300);
}

TEST(SevenDaySignIn, CycleTwoDrawsOnlyCheapRelicsAndNeverRepeatsTheLastId) {
    const Array limited = sign_in::relic_pool("red", true);
    Dict s = fresh_sign_in_state();
    s.set("sign_in_cycle_number", 2);
    std::string last;
    // Each round clears the pick; a used-up pool starts afresh but avoids the last id.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        SeededRandom rng(100 + round);
        // A fresh state has no picks yet, so the first round starts from an empty Dict. Erasing
        // just "2" makes ensure draw that slot again, while the pick in "6" stays.
        Dict picks =
            s.get("sign_in_relic_rewards").is_dict() ? s.get_dict("sign_in_relic_rewards") : Dict();
        picks.erase("2");
        s.set("sign_in_relic_rewards", picks);
        // The history needs a deep copy: ensure records the new pick in the live history, and the
        // check below must compare against what was there before the draw.
        Array history_before = s.get_dict("sign_in_relic_history").get_array("red").duplicate(true);
        ASSERT_TRUE(sign_in::ensure(s, rng, DAY0));
        const std::string pick = s.get_dict("sign_in_relic_rewards").get_string("2");
        EXPECT_TRUE(holds(limited, pick));
        EXPECT_NE(pick, last);
        // While the history is shorter than the pool an undrawn relic is left, so the pick must be
        // new. Once the pool is used up a repeat is allowed, except for the id drawn last.
        if (history_before.size() < limited.size()) {
            EXPECT_FALSE(holds(history_before, pick));
        }
        last = pick;
    }
}

TEST(SevenDaySignIn, RepeatCyclesPickFromTheWeightedGroups) {
    std::set<std::string> seen;
    // Each seed starts from a new state, so the 300 runs are independent first draws. With two
    // slots apiece they give 600 ids, enough for the rarer groups to turn up.
    for (uint64_t seed = 0; seed < 300; ++seed) {
        Dict s = fresh_sign_in_state();
        s.set("sign_in_cycle_number", 3);
        SeededRandom rng(seed);
        sign_in::ensure(s, rng, DAY0);
        for (const char* slot : {"2", "6"}) {
            const std::string id = s.get_dict("sign_in_relic_rewards").get_string(slot);
            ASSERT_TRUE(sign_in::is_repeat_reward(id)) << id;
            // Cutting at the last underscore drops the running number but keeps the underscores of
            // the family name, so "loot_top_red_1" becomes "loot_top_red".
            seen.insert(id.substr(0, id.rfind('_')));
        }
    }
    // Every group shows up: the three ordinary qualities and both cheap relic pools.
    for (const char* family : {"loot_orange", "loot_red", "loot_rainbow", "loot_top_red",
                               "loot_top_rainbow", "loot_small_red"})
        EXPECT_TRUE(seen.count(family)) << family;
}

TEST(SevenDaySignIn, TheSeventhClaimWaitsForALaterDate) {
    DailyHost d;
    // One claim on each of seven successive dates. The day counter ends at 7, one past the last
    // row, and that value marks the cycle as complete until a later date rolls it over.
    for (int i = 0; i < 7; ++i) {
        d.today = DAY0 + i;
        SignInClaim c = claim_sign_in_reward(d.host);
        ASSERT_EQ(c.outcome, ClaimOutcome::PAID) << c.tip;
    }
    EXPECT_EQ(d.state().get_int("sign_in_cycle_day"), 7);
    ensure_daily_reward_state(d.host);
    EXPECT_EQ(d.state().get_int("sign_in_cycle_day"), 7);  // same date: still complete
    EXPECT_EQ(claim_sign_in_reward(d.host).tip, sign_in::ALREADY_CLAIMED);
    // The rollover needs a later date, not the very next one: the last claim was on DAY0 + 6 and
    // 24 days pass here. The day returns to 0 and the cycle becomes 2, while sign_in_claims keeps
    // its total of 7.
    d.today = DAY0 + 30;
    ensure_daily_reward_state(d.host);
    EXPECT_EQ(d.state().get_int("sign_in_cycle_day"), 0);
    EXPECT_EQ(d.state().get_int("sign_in_cycle_number"), 2);
    EXPECT_EQ(d.state().get_dict("task_metrics").get_int("sign_in_claims"), 7);
}

TEST(SevenDaySignIn, DayOnePaysItsCrystalsTokensAndPills) {
    DailyHost d;
    // The starting balances come from the test host, so the payment is checked as a difference
    // against them.
    const int64_t jade = d.state().get_int("recruit_jade"),
                  tokens = d.state().get_int("aptitude_jade");
    SignInClaim c = claim_sign_in_reward(d.host);
    ASSERT_EQ(c.outcome, ClaimOutcome::PAID);
    EXPECT_EQ(d.state().get_int("recruit_jade"), jade + 80);
    EXPECT_EQ(d.state().get_int("aptitude_jade"), tokens + 400);
    // The pills of the reward row arrive as kind 0, tier 2, and the ten match what reward gives
    // for row 0.
    EXPECT_EQ(facilities::pill_count(d.state(), 0, 2), 10);
    EXPECT_EQ(d.state().get_int("sign_in_last_claim_day"), DAY0);
    EXPECT_TRUE(sign_in_today_claimed(d.host));
}

TEST(SevenDaySignIn, RefusalsLeaveTheLiveStateAsItWas) {
    DailyHost d;
    // The picks are drawn and committed first, so they are already part of the snapshot. A first
    // draw during the refused claim would otherwise make the states differ.
    ASSERT_TRUE(commit_sign_in_picks(d.host));
    // A failed commit: nothing paid, the same day stays claimable.
    Dict before = d.state().duplicate(true);
    d.fail_saves();
    SignInClaim c = claim_sign_in_reward(d.host);
    EXPECT_EQ(c.outcome, ClaimOutcome::SAVE_FAILED);
    EXPECT_EQ(c.tip, SIGN_IN_COMMIT_FAILED);
    EXPECT_EQ(d.state(), before);
    d.mend_saves();

    // Day 3's relic with a full treasury: refused, kept, claimable once there is room.
    d.state().set("sign_in_cycle_day", 2);
    fill_treasury(d.state());
    before = d.state().duplicate(true);
    c = claim_sign_in_reward(d.host);
    EXPECT_EQ(c.outcome, ClaimOutcome::REFUSED);
    EXPECT_EQ(c.tip, sign_in::TREASURY_FULL);
    EXPECT_EQ(d.state(), before);
    d.state().set("inventory_items", Array());
    c = claim_sign_in_reward(d.host);
    ASSERT_EQ(c.outcome, ClaimOutcome::PAID);
    // The relic paid is the one picked before the refusal, so a refused claim does not draw again.
    EXPECT_EQ(c.reward.get_string("relic_id"),
              before.get_dict("sign_in_relic_rewards").get_string("2"));

    // A date set back before the last claim.
    d.today = DAY0 - 3;
    c = claim_sign_in_reward(d.host);
    EXPECT_EQ(c.tip, sign_in::DATE_BEFORE_LAST);
    EXPECT_TRUE(c.red);
    // The function answers true although nothing was claimed on this date, so true does not prove
    // that a claim was made today.
    EXPECT_TRUE(sign_in_today_claimed(d.host));  // no card is current
}

TEST(SevenDaySignIn, AFailedPickCommitKeepsTheFlag) {
    DailyHost d;
    d.fail_saves();
    EXPECT_FALSE(commit_sign_in_picks(d.host));
    // The flag outlives the failed save, so a later call knows that the picks are still unsaved;
    // the successful commit clears it.
    EXPECT_TRUE(daily_fields(d.host).sign_in_rewards_need_save);
    d.mend_saves();
    EXPECT_TRUE(commit_sign_in_picks(d.host));
    EXPECT_FALSE(daily_fields(d.host).sign_in_rewards_need_save);
}

// Over seeded runs of days that go forward and sometimes back: at most one claim per date,
// never a claim on a date before the last one, and a relic slot's new pick never the one it
// drew last from the same history.
TEST(SevenDaySignIn, SeededDaysForwardAndBack) {
    // Builds the history key used from cycle 3 on. With start position 0, rfind can match just at
    // the front, so it serves as a prefix test: "loot_top_" ids count as relics and the others as
    // ordinary items, each joined with the item's quality.
    auto group = [](const std::string& id) {
        const std::string quality = sign_in::bonus_item(id).get_string("quality");
        return (id.rfind("loot_top_", 0) == 0 ? "relic_" : "ordinary_") + quality;
    };
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        DailyHost d(0, seed);
        // The dates come from a generator of their own, so the number of draws inside the host
        // cannot shift the walk.
        SeededRandom walk(seed * 7919);
        std::set<int64_t> claimed_days;
        int64_t last_claim = -1, day = DAY0;
        std::map<std::string, std::string> last_pick;  // history family -> last id
        for (int step = 0; step < 200; ++step) {
            // A step of 0 repeats the date and -1 goes back, which reaches both refusals checked
            // below.
            day += walk.randi_range(-1, 3);
            d.today = day;
            // The defaults differ on purpose: if no number is stored before the first claim, 0
            // against 1 makes the first cycle count as new, and its picks are recorded too.
            const int64_t cycle_before = d.state().get_int("sign_in_cycle_number", 0);
            SignInClaim c = claim_sign_in_reward(d.host);
            const int64_t cycle = d.state().get_int("sign_in_cycle_number", 1);
            if (cycle != cycle_before) {
                // The slot order matters from cycle 3 on. Both slots can fall into the same group,
                // and then the pick of "6" is compared with the pick of "2" from the same cycle.
                for (const char* slot : {"2", "6"}) {
                    const std::string id =
                        d.state().get_dict("sign_in_relic_rewards").get_string(slot);
                    ASSERT_FALSE(id.empty());
                    // Cycles 1 and 2 keep their history by quality, later ones by group.
                    const std::string key = cycle <= 2 ? std::string(slot) : group(id);
                    // A key seen for the first time yields an empty string, which cannot equal the
                    // id because the assertion above requires it to be non-empty.
                    EXPECT_NE(last_pick[key], id) << "cycle " << cycle;
                    last_pick[key] = id;
                }
            }
            if (c.outcome == ClaimOutcome::PAID) {
                d.state().set("inventory_items", Array());  // room for the next bonus
                EXPECT_GT(day, last_claim);
                EXPECT_TRUE(claimed_days.insert(day).second) << "two claims on " << day;
                last_claim = day;
            } else if (day < last_claim) {
                EXPECT_EQ(c.tip, sign_in::DATE_BEFORE_LAST);
            } else if (day == last_claim) {
                EXPECT_EQ(c.tip, sign_in::ALREADY_CLAIMED);
            }
        }
        EXPECT_EQ(d.state().get_dict("task_metrics").get_int("sign_in_claims"),
                  static_cast<int64_t>(claimed_days.size()));
        // Reaching cycle 3 proves that the walk also went through the draws by group; a shorter
        // run would leave that branch untested.
        EXPECT_GE(d.state().get_int("sign_in_cycle_number"), 3);
    }
}
