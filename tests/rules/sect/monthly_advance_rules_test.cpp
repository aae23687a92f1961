/*
 * Checks the monthly advance of a sect: who is paid and in what order, who ages, who dies, and how
 * stipends settle when the year turns. A test seats people in a FakeSectHost, calls advance_month
 * and reads the gains, the state and the records back from that host. Features step in at advance
 * points, which tests imitate through at_point, so several cases turn on whether a change comes
 * before or after the pay. The stipend and lifespan rules are also called directly, to reach their
 * edge cases without playing through the months.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "fake_sect_host.h"
#include "sect/lifespan_death_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/stipend_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

// Entries without a registry_no, such as the character total and the spirit income, belong to no
// one person and are left out.
std::vector<int64_t> personal_gain_order(const Array& gains) {
    std::vector<int64_t> out;
    for (const Value& g : gains)
        if (g.as_dict().has("registry_no")) out.push_back(g.as_dict().get_int("registry_no"));
    return out;
}

}  // namespace

TEST(MonthlyAdvance, RefusedWhileTimeIsHeld) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}, {"income", 50}};
    host.blocks_time = true;
    // A deep copy, since a plain one would share the state's contents and compare equal whatever
    // the advance had changed.
    Dict before = host.state().duplicate(true);
    EXPECT_FALSE(advance_month(host).advanced);
    EXPECT_EQ(host.state(), before);

    // The clock keeps the month owed and runs it once time is free.
    double timer = 9.9;
    // 9.9 + 0.5 gives 10.4, yet the timer is expected to stand at exactly one month's length, so a
    // long hold does not pile up several months.
    EXPECT_FALSE(tick_month_clock(host, timer, 0.5));
    EXPECT_DOUBLE_EQ(timer, GAME_SECONDS_PER_MONTH);
    host.blocks_time = false;
    // No time passes in this tick. The month already owed is enough to run the advance, and its
    // length is then taken off the timer.
    EXPECT_TRUE(tick_month_clock(host, timer, 0.0));
    EXPECT_DOUBLE_EQ(timer, 0.0);
    EXPECT_EQ(host.state().get_int("month"), 2);
}

// Funds near the int64 limit (a long game, an edited save): the month's income stops at the
// limit, so the state stays a valid save.
TEST(MonthlyAdvance, IncomeStopsAtTheInt64Limit) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}, {"income", 500}};
    host.add_member(2, Dict{{"income", 500}});
    // Room for 100 more, while the leader and the member bring in 1000 together. A plain addition
    // would overflow the signed integer.
    host.state().set("funds", std::numeric_limits<int64_t>::max() - 100);
    ASSERT_TRUE(advance_month(host).advanced);
    EXPECT_EQ(host.state().get_int("funds"), std::numeric_limits<int64_t>::max());
}

TEST(MonthlyAdvance, PaysInRosterGroupOrder) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}, {"income", 100}, {"exp", 10}};
    // The first guard seat is empty and must be passed over without leaving a gain entry.
    host.sect.leader_guards = Array{Dict(), Dict{{"registry_no", 2}, {"income", 10}, {"exp", 3}}};
    host.sect.external_hall_unlocked = true;
    host.sect.external_hall_member = Dict{{"registry_no", 3}, {"income", 10}};
    host.sect.department_leaders.set("山门院", Dict{{"registry_no", 4}, {"income", 10}});
    host.add_member(5, Dict{{"income", 10}, {"exp", 4}});
    // An income of 999 on a vacant seat makes a mistake plain: it would appear both in the order
    // and in the total.
    host.sect.members.push_back(Dict{{"vacant", true}, {"income", 999}});
    host.add_member(6, Dict{{"income", 10}, {"deceased", true}});
    department_member_chain(host.sect, "迎客亭")
        .push_back(Dict{{"registry_no", 7}, {"income", 10}});
    host.spirit = 7;

    MonthlyAdvanceResult result = advance_month(host);
    EXPECT_TRUE(result.advanced);
    EXPECT_FALSE(result.someone_died);
    EXPECT_EQ(personal_gain_order(host.gains), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    // Number 6 is sixth in pay order, so index 5. The dead keep their seat and their entry, with
    // an amount of 0.
    EXPECT_EQ(host.gains.get_dict(5).get_int("amount"), 0);  // the dead earn nothing
    // The leader's 100, five living people at 10 each, and 7 from the spirit products.
    EXPECT_EQ(host.state().get_int("funds"), 100 + 50 + 7);
    EXPECT_EQ(host.state().get_int("annual_spirit_income"), 157);
    // Facility experience goes to two pools: the leader's 10 to one, and 3 from the guard plus 4
    // from member 5 to the other.
    EXPECT_EQ(host.state().get_int("martial_exp"), 10);
    EXPECT_EQ(host.state().get_int("member_martial_exp"), 7);
    // Seven personal entries fill indexes 0 to 6, so the total comes at 7 and the spirit income
    // after it at 8.
    Dict total = host.gains.get_dict(7);
    EXPECT_EQ(total.get_string("source"), "character_total");
    EXPECT_EQ(total.get_int("amount"), 150);
    EXPECT_EQ(host.gains.get_dict(8).get_string("source"), "spirit_product");
    EXPECT_EQ(host.gains.size(), 9u);  // no relic dividend entry
    EXPECT_EQ(host.state().get_dict("task_metrics").get_int("months"), 1);
    // The advance must leave the cache flag off and the depth at zero for whatever uses the roster
    // next.
    EXPECT_FALSE(host.sect.monthly_department_cache_enabled);
    EXPECT_EQ(host.sect.roster_calculation_depth, 0);
}

// Features may change the roster at the points of the advance: the pay takes the seats as
// they stand after the month starts, the ageing and the deaths as they stand after the pay.
TEST(MonthlyAdvance, SeatChangesAtAdvancePointsShowWhereTheyHappen) {
    struct Case {
        const char* what;
        registry::AdvancePoint point;
        std::function<void(FakeSectHost&)> change;
        std::vector<int64_t> paid;
        std::vector<int64_t> aged;
    };
    // The members list holds numbers 2 to 5 at indexes 0 to 3, so get_dict(1) is number 3 and
    // get_dict(3) is the vacant number 5. Number 9 joins without an income and is still expected
    // in the pay order, with its own entry.
    const std::vector<Case> cases = {
        {"nothing",
         registry::AdvancePoint::AFTER_PAY,
         [](FakeSectHost&) {},
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
        {"left vacant before the pay",
         registry::AdvancePoint::MONTH_START,
         [](FakeSectHost& h) { h.sect.members.get_dict(1).set("vacant", true); },
         {1, 2, 4},
         {1, 2, 4}},
        {"recruited before the pay",
         registry::AdvancePoint::BEFORE_PAY,
         [](FakeSectHost& h) { h.add_member(9); },
         {1, 2, 3, 4, 9},
         {1, 2, 3, 4, 9}},
        {"left vacant after the pay",
         registry::AdvancePoint::AFTER_PAY,
         [](FakeSectHost& h) { h.sect.members.get_dict(1).set("vacant", true); },
         {1, 2, 3, 4},
         {1, 2, 4}},
        {"recruited after the pay",
         registry::AdvancePoint::AFTER_PAY,
         [](FakeSectHost& h) { h.add_member(9); },
         {1, 2, 3, 4},
         {1, 2, 3, 4, 9}},
        {"a vacancy filled after the pay",
         registry::AdvancePoint::AFTER_PAY,
         [](FakeSectHost& h) { h.sect.members.get_dict(3).set("vacant", false); },
         {1, 2, 3, 4},
         {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        FakeSectHost host;
        host.sect.leader = Dict{{"registry_no", 1}, {"income", 5}, {"age_months", 240}};
        host.add_member(2, Dict{{"income", 5}});
        host.add_member(3, Dict{{"income", 5}});
        host.add_member(4, Dict{{"income", 5}});
        host.add_member(5, Dict{{"income", 5}, {"vacant", true}});
        // A first month lets the scope keep its seats, as it does from month to month.
        advance_month(host);
        // Taken after the first month, so the ages compared below differ by the second month
        // alone. The leader is not in the members list and is added by hand.
        std::map<int64_t, int64_t> ages;
        for (const Value& p : host.sect.members)
            ages[p.as_dict().get_int("registry_no")] = p.as_dict().get_int("age_months");
        ages[1] = host.sect.leader.get_int("age_months");
        // Set after the first month has run, so the change takes place in the second.
        host.at_point = [&](registry::AdvancePoint point) {
            if (point == c.point) c.change(host);
        };
        advance_month(host);
        // The whole list is compared, so the first month's entries must be gone from the gains by
        // now.
        EXPECT_EQ(personal_gain_order(host.gains), c.paid) << c.what;
        std::vector<int64_t> aged;
        if (host.sect.leader.get_int("age_months") == ages[1] + 1) aged.push_back(1);
        for (const Value& p : host.sect.members) {
            Dict member = p.as_dict();
            int64_t r = member.get_int("registry_no");
            if (ages.count(r) && member.get_int("age_months") == ages[r] + 1) aged.push_back(r);
            // Number 9 has no earlier age to compare with. It joined at 240 months, so 241 means
            // it has aged once.
            if (!ages.count(r) && member.get_int("age_months") == 241) aged.push_back(r);
        }
        EXPECT_EQ(aged, c.aged) << c.what;
    }
}

// Everyone but the leader ages as they are paid; the deaths are still taken after the pay's
// steps, as the seats and records stand then: a step's write to a record is seen, a person it
// unseats does not age, and a record whose age is not plain months and years ages after the
// steps, once.
TEST(MonthlyAdvance, DeathsAfterThePaySeeWhatItsStepsWrote) {
    struct Case {
        const char* what;
        std::function<void(FakeSectHost&)> step;
        std::vector<int64_t> dead;
        std::vector<int64_t> not_aged;
    };
    const std::vector<Case> cases = {
        {"nothing", [](FakeSectHost&) {}, {3}, {}},
        {"the dying one's years lengthened",
         [](FakeSectHost& h) { h.sect.members.get_dict(1).set("lifespan", 30); },
         {},
         {}},
        {"a healthy one's years cut short",
         [](FakeSectHost& h) { h.sect.members.get_dict(0).set("lifespan", 1); },
         {2, 3},
         {}},
        {"the dying one unseated",
         [](FakeSectHost& h) { h.sect.members.get_dict(1).set("vacant", true); },
         {},
         {3}},
        {"the healthy ones swapped seats",
         [](FakeSectHost& h) {
             // Exchanges numbers 2 and 4. The records themselves move, not copies, so ageing
             // tracked by seat index alone could miss one person or age another twice. Both must
             // end the month exactly one month older.
             Value first = h.sect.members[0];
             h.sect.members[0] = h.sect.members[2];
             h.sect.members[2] = first;
         },
         {3},
         {}},
    };
    for (const Case& c : cases) {
        FakeSectHost host;
        host.sect.leader = Dict{{"registry_no", 1}, {"age_months", 240}, {"lifespan", 21}};
        host.add_member(2);
        // 20 years are 240 months. The first advance brings this member to 239 and the second to
        // 240, so the death falls in the month under test. The leader, at 242 by then, is still
        // short of 21 years, or 252 months.
        host.add_member(3, Dict{{"lifespan", 20}, {"age_months", 238}});
        host.add_member(4);
        // The years disagree with the months: aged after the steps.
        host.add_member(5, Dict{{"age", 3}});
        advance_month(host);
        // An advance brings the years back in line with the months, so the disagreement made above
        // has to be made again for the second month.
        host.sect.members.get_dict(3).set("age", 3);
        std::map<int64_t, int64_t> before;
        for (const Value& p : get_roster(host.sect))
            before[p.as_dict().get_int("registry_no")] = p.as_dict().get_int("age_months");
        std::map<int64_t, int64_t> seen_by_step;
        host.at_point = [&](registry::AdvancePoint point) {
            // The hook is called at the other points too; the ages must be read at the one point
            // that comes after the pay, and before the case's own step changes anything.
            if (point != registry::AdvancePoint::AFTER_PAY) return;
            for (const Value& p : get_roster(host.sect))
                seen_by_step[p.as_dict().get_int("registry_no")] =
                    p.as_dict().get_int("age_months");
            c.step(host);
        };
        // Nobody dies in the first month, so the notices found here come from the second. When
        // nobody died, the list is not read.
        Array dead = advance_month(host).someone_died
                         ? host.state().get_array("pending_lifespan_notices")
                         : Array();
        std::vector<int64_t> dead_numbers;
        for (const Value& d : dead) dead_numbers.push_back(d.as_dict().get_int("registry_no"));
        EXPECT_EQ(dead_numbers, c.dead) << c.what;
        // A step sees the paid persons a month older, the leader (aged after its level
        // update) and the disagreeing record not yet.
        EXPECT_EQ(seen_by_step[1], before[1]) << c.what;
        EXPECT_EQ(seen_by_step[2], before[2] + 1) << c.what;
        EXPECT_EQ(seen_by_step[5], before[5]) << c.what;
        for (const Value& p : host.sect.members) {
            Dict member = p.as_dict();
            const int64_t r = member.get_int("registry_no");
            // Number 3, once unseated, ends with the months it had before the advance, although
            // the paid have already aged when the step runs. Those who die do age in their last
            // month.
            const bool aged =
                std::find(c.not_aged.begin(), c.not_aged.end(), r) == c.not_aged.end();
            EXPECT_EQ(member.get_int("age_months"), before[r] + (aged ? 1 : 0))
                << c.what << " " << r;
            // For number 5 this shows the stale age of 3 replaced: 242 months divided by 12 gives
            // 20.
            EXPECT_EQ(member.get_int("age"), member.get_int("age_months") / 12)
                << c.what << " " << r;
        }
        EXPECT_EQ(host.sect.leader.get_int("age_months"), before[1] + 1) << c.what;
    }
}

TEST(MonthlyAdvance, YearTurnSettlesStipendsOnceAndDatesDeaths) {
    FakeSectHost host;
    host.state().set("month", 12);
    host.state().set("recruits_this_year", 4);
    host.state().set("funds", 100);
    // A leader far past a lifespan of one year, to show that age does not end the leader's life.
    host.sect.leader =
        Dict{{"registry_no", 1}, {"stipend", 30}, {"age_months", 9999}, {"lifespan", 1}};
    host.add_member(2,
                    Dict{{"stipend", 20}, {"lifespan", 20}, {"age_months", 239}});  // dies at 240
    host.add_member(3, Dict{{"stipend", 20}, {"lifespan", 21}});

    MonthlyAdvanceResult result = advance_month(host);
    EXPECT_TRUE(result.someone_died);
    EXPECT_EQ(host.state().get_int("month"), 1);
    EXPECT_EQ(host.state().get_int("year"), 2);
    EXPECT_EQ(host.state().get_int("recruits_this_year"), 0);
    // 100 less 30 for the leader and 20 for member 3. Member 2 reaches 240 months in this same
    // advance and gets no stipend, so the deaths must be settled before the stipends are paid.
    EXPECT_EQ(host.state().get_int("funds"), 50);  // leader and the living member
    EXPECT_EQ(host.bulletins, (std::vector<int64_t>{50}));

    Dict dead = host.sect.members.get_dict(0);
    EXPECT_TRUE(dead.get_bool("deceased"));
    // The death carries the date after the turn, year 2 month 1, not the December the advance
    // started from.
    EXPECT_EQ(dead.get_int("deceased_year"), 2);
    EXPECT_EQ(dead.get_int("deceased_month"), 1);
    EXPECT_FALSE(is_person_deceased(host.sect.leader));  // the leader never dies of age
    EXPECT_EQ(host.state().get_array("pending_lifespan_notices").size(), 1u);
    EXPECT_EQ(dead.get_array("experiences").get_dict(0).get_string("desc"),
              "2年1月1日寿元耗尽，于静室中安然圆寂，享年20岁。");

    // A second advance in the new year settles nothing more.
    advance_month(host);
    // Still the one bulletin from the turn of the year, so a plain month does not settle stipends
    // again.
    EXPECT_EQ(host.bulletins.size(), 1u);
}

TEST(Stipends, ShortfallPaths) {
    struct Case {
        int64_t funds;
        int64_t old_debt;
        int64_t funds_after;
        int64_t debt_after;
        size_t gain_entries;
    } cases[] = {
        {50, 0, 0, 0, 1},     // exactly covered
        {0, 0, 0, 50, 0},     // nothing paid, all owed
        {20, 0, 0, 30, 1},    // partly paid
        {80, 40, 30, 40, 1},  // this year paid, old debt stays
        {10, 40, 0, 80, 1},   // old debt grows
    };
    // The leader's 50 is the whole bill, because the dead member's 70 is not owed. With funds of
    // 80 and an old debt of 40, the 50 is paid, 30 is left and the debt is untouched. With funds
    // of 10, the missing 40 joins the old 40 to make 80.
    for (const Case& c : cases) {
        FakeSectHost host;
        host.sect.leader = Dict{{"registry_no", 1}, {"stipend", 50}};
        host.add_member(2, Dict{{"stipend", 70}, {"deceased", true}});
        host.state().set("funds", c.funds);
        if (c.old_debt) host.shortfall = Dict{{"total", c.old_debt}, {"prompted", true}};
        settle_yearly_stipends(host);
        EXPECT_EQ(host.state().get_int("funds"), c.funds_after) << c.funds;
        EXPECT_EQ(host.shortfall.get_int("total"), c.debt_after) << c.funds;
        // Settling drops the mark left by an earlier prompt, even where the old debt itself stays.
        EXPECT_FALSE(host.shortfall.has("prompted"));
        EXPECT_EQ(host.gains.size(), c.gain_entries) << c.funds;
    }
}

TEST(Stipends, OfferPaysSilentlyOrOnCompletion) {
    FakeSectHost host;
    host.shortfall = Dict{{"total", 40}, {"available", 0}, {"shortfall", 40}};
    host.state().set("funds", 45);
    open_yearly_stipend_shortfall_dialog(host);
    EXPECT_TRUE(host.shortfall.empty());
    // An empty callback shows that no offer was opened: 45 covers the debt of 40, so it was paid
    // without asking.
    EXPECT_FALSE(host.offer_completion);
    EXPECT_EQ(host.state().get_int("annual_stipend_adjustments"), 40);

    host.shortfall = Dict{{"total", 40}};
    host.state().set("funds", 15);
    open_yearly_stipend_shortfall_dialog(host);
    EXPECT_TRUE(host.shortfall.get_bool("prompted"));
    // Must stop the test here if no offer was opened, because calling an empty std::function
    // throws.
    ASSERT_TRUE(host.offer_completion);
    host.offer_completion();  // declined: pays what there is
    // The 15 in hand goes towards the 40, which leaves 25 owed and no funds.
    EXPECT_EQ(host.shortfall.get_int("total"), 25);
    EXPECT_TRUE(host.shortfall.get_bool("prompted"));
    EXPECT_EQ(host.state().get_int("funds"), 0);
    EXPECT_EQ(host.saves, 2);
}

TEST(LifespanDeaths, ExpiryBoundaryAndOneMarkPerPerson) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}};
    // 20 years are 240 months. At 239 the person lives on, and reaching 240 exactly is already the
    // end, with no need to pass it.
    Dict p = host.add_member(2, Dict{{"lifespan", 20}, {"age_months", 239}, {"martial_exp", 77}});
    EXPECT_FALSE(lifespan_expired(host, p));
    p.set("age_months", 240);
    EXPECT_TRUE(lifespan_expired(host, p));
    // The leader, whatever copy of the record asks, never reaches the end of a lifespan.
    EXPECT_FALSE(
        lifespan_expired(host, Dict{{"registry_no", 1}, {"lifespan", 20}, {"age_months", 240}}));
    // The same record now sits both in the members list and in a department chain, and must still
    // give a single death.
    department_member_chain(host.sect, "迎客亭").push_back(p);  // reached twice
    host.state().set("xunyuan_last_actor_registry_no", 2);
    host.state().set("xunyuan_actor_streak", 3);
    // The two kinds of list give up a dead person differently. A formation drops the number and
    // closes up, so 5, 2, 6 becomes 5, 6. A squad keeps its slots in place and writes -1 where the
    // number stood, and it does so only for the squad whose end is 0.
    host.state().set("formations", Dict{{"f1", Dict{{"members", Array{5, 2, 6}}}}});
    host.state().set("yunyou", Dict{{"squads", Array{Dict{{"end", 0}, {"slots", Array{2, -1}}},
                                                     Dict{{"end", 50}, {"slots", Array{2, -1}}}}}});
    Array dead = reap_lifespan_deaths(host);
    EXPECT_EQ(dead.size(), 1u);
    EXPECT_EQ(host.state().get_int("xunyuan_actor_streak"), 0);
    EXPECT_EQ(host.state().get_dict("formations").get_dict("f1").get_array("members"),
              (Array{5, 6}));
    Array squads = host.state().get_dict("yunyou").get_array("squads");
    EXPECT_EQ(squads.get_dict(0).get_array("slots").get_int(0), -1);
    EXPECT_EQ(squads.get_dict(1).get_array("slots").get_int(0), 2);  // out wandering: kept

    // Frozen values come back at load; the death entry is never duplicated.
    p.set("martial_exp", 1);
    // The record was at 77 when the person died. The value of 1 written afterwards is overwritten
    // from what was frozen at death.
    restore_deceased_frozen_stats(p);
    EXPECT_EQ(p.get_int("martial_exp"), 77);
    // The reaping above has already written the death entry, so this call must find it and add no
    // second one.
    ensure_deceased_experience(p);
    EXPECT_EQ(p.get_array("experiences").size(), 1u);
}

TEST(LifespanDeaths, OldDeathEntryDatedFromItsText) {
    Dict p{{"deceased", true},
           {"age_months", 600},
           {"experiences", Array{Dict{{"tier_name", "圆寂"}, {"desc", "12年7月寿尽"}}}}};
    // No host or calendar is passed in, so the date can come only from the old text. That gives
    // year 12 and month 7 but no day, which becomes 1. The age comes from the record: 600 months
    // are 50 years.
    ensure_deceased_experience(p);
    Dict entry = p.get_array("experiences").get_dict(0);
    EXPECT_EQ(entry.get_int("year"), 12);
    EXPECT_EQ(entry.get_int("month"), 7);
    EXPECT_EQ(entry.get_int("day"), 1);
    EXPECT_EQ(entry.get_string("name"), "圆寂");
    EXPECT_EQ(entry.get_string("desc"), "12年7月1日寿元耗尽，于静室中安然圆寂，享年50岁。");
}

TEST(MonthlyAdvance, LongRunKeepsInvariants) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}, {"income", 40}, {"exp", 5}, {"stipend", 60}};
    // Lifespans run from 25 to 64 years and the starting age is 200 months. The first death is due
    // at 300 months, after 100 advances, and the last at 768, after 568. The rest of the 1200
    // months thus run with the leader as the one person living.
    for (int i = 0; i < 40; ++i) {
        host.add_member(10 + i, Dict{{"income", 10 + i},
                                     {"exp", 2},
                                     {"stipend", 15},
                                     {"lifespan", 25 + i % 60},
                                     {"age_months", 200}});
        // Moves six of the forty (i = 0, 7, 14, 21, 28, 35) out of the members list into a
        // department, so the run covers both kinds of seat.
        if (i % 7 == 0) {
            department_member_chain(host.sect, "山门院").push_back(host.sect.members.pop_back());
        }
    }
    for (int month = 0; month < 1200; ++month) {
        // Gathered before the advance, because someone who dies during the month has still been
        // paid for it. The zero amount is demanded from the following month on.
        std::set<int64_t> dead_before;
        for (const Value& p : get_roster(host.sect))
            if (p.as_dict().get_bool("deceased"))
                dead_before.insert(p.as_dict().get_int("registry_no"));
        advance_month(host);
        // Stipends that outgrow the income must turn into debt, not push the funds below zero.
        ASSERT_GE(host.state().get_int("funds"), 0);
        for (const Value& g : host.gains) {
            Dict gain = g.as_dict();
            if (gain.has("registry_no") && dead_before.count(gain.get_int("registry_no"))) {
                ASSERT_EQ(gain.get_int("amount"), 0);
            }
        }
    }
    std::set<int64_t> seen;
    // insert() reports false for a number already present, so a person seated twice in the roster
    // fails here.
    for (const Value& p : get_roster(host.sect))
        EXPECT_TRUE(seen.insert(p.as_dict().get_int("registry_no")).second);
    // 1200 months are 100 years, counted from year 1.
    EXPECT_EQ(host.state().get_int("year"), 101);
    // The leader and the forty members. The dead stay in the roster, so the number does not shrink
    // over the run.
    EXPECT_EQ(seen.size(), 41u);
}
