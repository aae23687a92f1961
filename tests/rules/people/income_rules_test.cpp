/*
 * Pins down the income, stipend and monthly experience rules with numbers worked by hand, against
 * a test host whose leaders, halls, blessing, relics and caves are plain fields. A helper builds a
 * person at a cultivation step, and the rule calls turn that record and the host into points or
 * experience. The leadership and monthly tests share one small sect through a fixture. Cached
 * answers outlive a change to the host, so a test that switches the month's cache on must reset it
 * before it expects a new answer.
 */
#include "people/income_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

// Root index 2 and stipend factor 1.0 are neutral multipliers, so a test that leaves them alone
// sees the effect of step, post and mental stats. The cultivation segment is what places the
// person at `step`.
Dict income_member(int64_t registry_no, const char* post, int step = 0) {
    Dict p{{"registry_no", registry_no}, {"member_post", post},   {"initiative", 20},
           {"comprehension", 20},        {"mentorship_index", 2}, {"stipend_factor", 1.0}};
    start_cultivation_bank_segment(p, step, 0);
    return p;
}

// Steps 0 to 8 form the first realm and 9 to 38 the second. The curve joins at the seam: step 8
// ends at 60 and step 9 starts there, so entering the second realm changes no base income. Step
// 218 is the last one.
TEST(IncomeRules, RealmIncomeRunsFromBaseToCap) {
    EXPECT_DOUBLE_EQ(base_spirit_income_for_level(0), 20.0);
    EXPECT_NEAR(base_spirit_income_for_level(8), 60.0, 1e-9);
    EXPECT_DOUBLE_EQ(base_spirit_income_for_level(9), 60.0);
    EXPECT_NEAR(base_spirit_income_for_level(38), 140.0, 1e-9);
    EXPECT_NEAR(base_spirit_income_for_level(218), 5200.0, 1e-9);
}

// The result is the base income times a dao heart, a role and a root factor, cut down to a whole
// number (46.2 gives 46, 13.6 gives 13) and held between 10 and 8000.
TEST(IncomeRules, LevelIncomeFactorsAndClamp) {
    // At step 0 the expected dao heart is 18 + 282 x (1/219)^1.12, about 19.
    int64_t expected = expected_mental_stat_for_level(0, 2, false);
    // A dao heart equal to the one expected for the step makes its factor 1, and root 2 changes
    // nothing, so the base of 20 comes through.
    EXPECT_EQ(spirit_income_for_level(expected, 2, 0, false, false), 20);
    // Dao factor clamps to 1.2; role 1.1; root 1.75: 20 x 1.2 x 1.1 x 1.75 = 46.2
    EXPECT_EQ(spirit_income_for_level(10000, 7, 0, false, true), 46);
    // Dao factor 0.8, root 0.85: 20 x 0.8 x 0.85 = 13.6
    EXPECT_EQ(spirit_income_for_level(1, 0, 0, false, false), 13);
    // The dao and root factors alone give 5200 x 1.2 x 1.75 = 10920, so the cap decides the result
    // whatever the roles add.
    EXPECT_EQ(spirit_income_for_level(10000, 7, 218, true, true), 8000);
    EXPECT_EQ(clamped_spirit_income(3.0), 10);
    EXPECT_EQ(clamped_spirit_income(123456.0), 8000);
}

TEST(IncomeRules, BlessingIsAppliedAfterTheClamp) {
    PersonRulesHost host;
    // Step 218 with a very high initiative and root 7 comes to 10920 before the limit, which puts
    // this person exactly on the 8000 cap. Only from there does the order of clamp and blessing
    // show.
    Dict rich = income_member(5, "外门弟子", 218);
    rich.set("initiative", 10000);
    rich.set("mentorship_index", 7);
    EXPECT_EQ(effective_martial_points(rich, &host), 8000);
    host.blessing = true;
    // 8000 x 1.05 = 8400 goes past the cap on purpose. With the blessing applied first, the clamp
    // would bring the result back to 8000.
    EXPECT_EQ(effective_martial_points(rich, &host), 8400);
    // Passing false leaves the blessing out even while the host has it, for callers that want the
    // plain income.
    EXPECT_EQ(effective_martial_points(rich, &host, false), 8000);
    // The encounter mark takes away the blessing but not the income. Death, set next, gives 0,
    // which is below the minimum of 10 that the clamp would otherwise enforce.
    rich.set("xunyuan_encounter", true);
    EXPECT_EQ(effective_martial_points(rich, &host), 8000);
    rich.set("deceased", true);
    EXPECT_EQ(effective_martial_points(rich, &host), 0);
}

TEST(IncomeRules, LeaderDriveForMembersAndDepartmentLeaders) {
    PersonRulesHost host;
    host.leader_record = income_member(1, "掌门");
    host.leader_record.set("comprehension", 100);
    host.leader_posts["青木堂主"] = "青木堂";
    Dict plain = income_member(5, "外门弟子");
    Dict head = income_member(6, "青木堂主");
    // A member gets 100 / 12 = 8 of the leader's drive, a department leader 100 / 18 = 5 more.
    PersonRulesHost bare;
    // Both hosts must know the same post, so that the leader record is the one thing that differs
    // and the gap between their incomes is the drive alone.
    bare.leader_posts["青木堂主"] = "青木堂";
    int64_t own = base_effective_martial_points(plain, &bare);
    // The share is cut to a whole 8 before it is added (100 / 12 is 8.33), and the sum is clamped
    // again. Adding the fraction first could move a result by one.
    EXPECT_EQ(base_effective_martial_points(plain, &host), clamped_spirit_income(own + 8.0));
    EXPECT_EQ(base_effective_martial_points(head, &host),
              clamped_spirit_income(base_effective_martial_points(head, &bare) + 8.0 + 5.0));
    // The leader and encounter persons get no drive.
    Dict visitor = plain.duplicate(true);
    visitor.set("xunyuan_encounter", true);
    EXPECT_EQ(base_effective_martial_points(visitor, &host), own);
}

// The two bonuses are summed before they multiply: 1 + 0.5 + 0.5 = 2.0, where compounding them
// would give 2.25. The drive of 10 is added before the multiplication, so it is doubled too.
TEST(IncomeRules, PercentBonusesMultiplyTheDrive) {
    PersonRulesHost host;
    host.leader_record = income_member(1, "掌门");
    host.leader_record.set("comprehension", 120);  // drive 10
    Dict p = income_member(5, "外门弟子", 100);
    p.set("martial_arts", Array{Dict{{"point_bonus", 0.5}}});
    p.set("traits", Array{Dict{{"name", "聚砂成财"},
                               {"bonuses", Dict{{"spirit_stone_income_percent", 0.5}}}}});
    PersonRulesHost bare;
    // The copy without arts and traits, asked on a host without a leader, yields the bare income
    // on which the expected value is built.
    Dict plain = p.duplicate(true);
    plain.set("martial_arts", Array());
    plain.set("traits", Array());
    int64_t base = base_effective_martial_points(plain, &bare);
    EXPECT_EQ(base_effective_martial_points(p, &host),
              clamped_spirit_income(static_cast<double>(base + 10) * 2.0));
}

// A sect with two halls, 天枢殿 standing above 青木堂, and the disciple serving in the lower one. Tests
// compare leaders with same(), which asks for the very same record, so the host has to hold these
// members and not duplicates of them.
struct IncomeSectFixture : ::testing::Test {
    PersonRulesHost host;
    Dict leader = income_member(1, "掌门");
    Dict hall_head = income_member(2, "青木堂主");
    Dict parent_head = income_member(3, "天枢殿主");
    Dict disciple = income_member(4, "外门弟子");

    void SetUp() override {
        leader.set("comprehension", 240);       // /24 = 10
        hall_head.set("comprehension", 140);    // /14 = 10
        parent_head.set("comprehension", 180);  // /18 = 10, /14 = 12
        host.leader_record = leader;
        host.leader_posts = {{"青木堂主", "青木堂"}, {"天枢殿主", "天枢殿"}};
        // The keys are registry numbers and must match those given to income_member above. Number
        // 1, the sect leader, has no department.
        host.departments = {{2, "青木堂"}, {3, "天枢殿"}, {4, "青木堂"}};
        // The lower hall is the key and the hall above it the value.
        host.parents = {{"青木堂", "天枢殿"}};
        host.department_leaders = {{"青木堂", hall_head}, {"天枢殿", parent_head}};
    }
};

TEST_F(IncomeSectFixture, LeadershipBonusCountsDirectAndParentLeaders) {
    EXPECT_EQ(leadership_exp_bonus(leader, &host), 0);
    EXPECT_TRUE(direct_leader_for_person(leader, &host).empty());
    EXPECT_TRUE(direct_leader_for_person(disciple, &host).same(hall_head));
    // Three shares add up here: the sect leader's 240 / 24, the hall head's 140 / 14 and the
    // parent hall head's 180 / 18.
    EXPECT_EQ(leadership_exp_bonus(disciple, &host), 10 + 10 + 10);
    // A hall leader: sect leader /24 + /10, direct leader is the parent hall's.
    EXPECT_TRUE(direct_leader_for_person(hall_head, &host).same(parent_head));
    // The parent hall's head is the direct leader but adds no share for a hall head, so the 34
    // comes wholly from the sect leader's comprehension of 240.
    EXPECT_EQ(leadership_exp_bonus(hall_head, &host), 10 + 24);
}

TEST_F(IncomeSectFixture, EmptyHallSeatCountsTheParentOnce) {
    // A vacated seat is a record with marks in it, not an empty Dict, so testing the seat with
    // empty() alone would take it for a leader.
    host.department_leaders["青木堂"] = Dict{{"vacant", true}, {"expelled_vacancy", true}};
    EXPECT_TRUE(direct_leader_for_person(disciple, &host).same(parent_head));
    // The parent head steps in as direct leader at that divisor, 180 / 14 = 12, and the parent
    // share of 180 / 18 = 10 falls away. Counting the same person twice would give 32.
    EXPECT_EQ(leadership_exp_bonus(disciple, &host), 10 + 12);
}

TEST_F(IncomeSectFixture, MonthlyPassCachesAndResetClears) {
    host.cache_store.monthly_department_cache_enabled = true;
    EXPECT_EQ(leadership_exp_bonus(disciple, &host), 30);
    // Without the cache this change would lower the bonus to 22 at once. Code that changes a
    // leader during the monthly pass has to reset the caches for the change to be seen.
    host.department_leaders["青木堂"] = Dict();
    EXPECT_EQ(leadership_exp_bonus(disciple, &host), 30);  // cached for the month
    reset_progress_calculation_caches(host.cache_store);
    EXPECT_EQ(leadership_exp_bonus(disciple, &host), 10 + 12);
}

// The month's tables answer by registry number through growth, replacement and clears, and a
// cleared table forgets everything while it keeps its room.
TEST(IncomeRules, MonthlyRegistryTableKeepsEveryAnswer) {
    RegistryTable<int64_t> table;
    std::vector<int64_t> keys;
    // The low six bits of each key are zero, so a table choosing slots by those bits alone would
    // pile the keys up. The shifted keys start at 3 << 20, far above the largest of the others,
    // 700 x 64 = 44800, so no two are equal and size() can be held against the key count.
    for (int64_t i = 1; i <= 700; ++i) keys.push_back(i % 3 == 0 ? i << 20 : i * 64);
    // The second round refills the cleared table with values one higher, so room that is used
    // again must not bring back the first round's values.
    for (int month = 0; month < 2; ++month) {
        for (int64_t k : keys) table.put(k, k + month);
        table.put(keys[5], -1);  // replaced, not added
        ASSERT_EQ(table.size(), keys.size());
        for (int64_t k : keys) {
            const int64_t* found = table.find(k);
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(*found, k == keys[5] ? -1 : k + month);
        }
        // 65 is not a multiple of 64 and so was never put in. A search for an absent key has to
        // end in null even in a well-filled table.
        EXPECT_EQ(table.find(65), nullptr);
        table.clear();
        EXPECT_EQ(table.size(), 0u);
        for (int64_t k : keys) ASSERT_EQ(table.find(k), nullptr);
    }

    // A person's answers share a slot: each is kept as it comes, through the table's growth,
    // and none stands in for another.
    RegistryTable<MonthlyAnswers> answers;
    for (int month = 0; month < 2; ++month) {
        // at() makes the entry on first use and returns the existing one afterwards, so the next
        // loop adds to a slot without raising the size or losing the comprehension.
        for (int64_t k : keys) answers.at(k).effective_comprehension = k + month;
        for (int64_t k : keys)
            if (k % 2 == 0) answers.at(k).leadership_exp_bonus = -k;
        ASSERT_EQ(answers.size(), keys.size());
        for (int64_t k : keys) {
            const MonthlyAnswers* found = answers.find(k);
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(found->effective_comprehension, k + month);
            EXPECT_EQ(found->leadership_exp_bonus.has_value(), k % 2 == 0);
            // Nothing here writes this answer, so it must stay unset although others in the same
            // slot are filled. A caller can thus tell "not yet asked" from a stored result.
            EXPECT_FALSE(found->direct_leader.has_value());
        }
        answers.clear();
        for (int64_t k : keys) ASSERT_EQ(answers.find(k), nullptr);
    }
}

TEST_F(IncomeSectFixture, MonthlyExperienceLayers) {
    // Leader: no leadership bonus; nobody below 1 before the speed trait.
    int64_t leader_daily = martial_exp_daily_for_comprehension(240, 2, true);
    EXPECT_EQ(cultivation_before_speed_trait(leader, &host), leader_daily);
    host.department_bonuses["青木堂"] = 7;
    int64_t d = martial_exp_daily_for_comprehension(20, 2, false);
    // The department's 7 and the leadership bonus of 30 are added to the person's own amount
    // before a multiplier applies.
    EXPECT_EQ(cultivation_before_speed_trait(disciple, &host), d + 7 + 30);
    Dict visitor = disciple.duplicate(true);
    visitor.set("xunyuan_encounter", true);
    // The copy keeps registry number 4 and so still belongs to the hall, yet the encounter mark
    // drops both additions.
    EXPECT_EQ(cultivation_before_speed_trait(visitor, &host), d);

    disciple.set("traits", Array{Dict{{"name", "吐纳初通"},
                                      {"bonuses", Dict{{"cultivation_speed_percent", 0.1}}}}});
    int64_t base = base_effective_martial_exp_daily(disciple, &host);
    // The trait multiplies the whole sum, additions included, and the result is rounded. The
    // layers below start from this rounded number.
    EXPECT_EQ(base, static_cast<int64_t>(std::round((d + 37) * 1.1)));
    host.relic_members = true;
    host.relic_effects = Dict{{"passive_exp", 0.2}};
    host.blessing = true;
    host.cave = 1.5;
    host.cave_monthly = 1.25;
    // Relic 1.2, blessing 1.05 and cave 1.5 are multiplied together and rounded once at the end.
    EXPECT_EQ(effective_martial_exp_daily(disciple, &host),
              static_cast<int64_t>(std::round(base * 1.2 * 1.05 * 1.5)));
    // The year is twelve times this value, so the amount called daily is counted once a month
    // here.
    EXPECT_EQ(effective_martial_exp_yearly(disciple, &host),
              12 * effective_martial_exp_daily(disciple, &host));
    // Settling rounds twice and uses cave_monthly in place of cave. With a base of 103, 103 x 1.2
    // x 1.05 = 129.78 becomes 130, and 130 x 1.25 = 162.5 becomes 163, where a single rounding
    // would give 162.
    EXPECT_EQ(settled_facility_exp(disciple, &host),
              static_cast<int64_t>(std::round(std::round(base * 1.2 * 1.05) * 1.25)));

    Dict tianji = disciple.duplicate(true);
    // A person with this id gets the stored monthly amount as it stands: the trait, relic,
    // blessing and cave set above do not touch it.
    tianji.set("tianji_id", 77);
    tianji.set("tianji_monthly_exp", 321);
    EXPECT_EQ(effective_martial_exp_daily(tianji, &host), 321);
}

// The advance's one call for a person's pay answers what the two calls answer, fresh, for
// every kind of person, with the month's caches on or off, and whether or not the month
// already holds the person's direct leader; the answers it leaves behind are the fresh ones.
TEST_F(IncomeSectFixture, MonthlyPayMatchesTheIncomeAndTheExperienceAskedApart) {
    host.department_bonuses["青木堂"] = 7;
    host.warehouse_bonus = 3;
    host.cave_monthly = 1.25;
    host.relic_members = true;
    host.relic_effects = Dict{{"passive_exp", 0.2}};
    Dict visitor = income_member(5, "外门弟子", 40);
    visitor.set("xunyuan_encounter", true);
    Dict tianji = income_member(6, "外门弟子");
    tianji.set("tianji_id", 77);
    tianji.set("tianji_monthly_exp", 321);
    Dict dead = income_member(7, "外门弟子", 30);
    dead.set("deceased", true);
    Dict orphan = income_member(8, "杂役弟子", 90);  // no department: the sect leader teaches
    Dict guard = income_member(9, "宗门亲传弟子", 60);
    // Numbers 5 and 9 get a hall, while 6, 7 and 8 stay without one, so both ways of finding a
    // leader are covered.
    host.departments[5] = "青木堂";
    host.departments[9] = "掌门峰";
    // Two empty records count as the same answer, "no leader", without comparing their identity.
    auto same_leader = [](const Dict& a, const Dict& b) {
        return a.empty() ? b.empty() : a.same(b);
    };
    const std::vector<Dict> persons = {leader, hall_head, parent_head, disciple, visitor,
                                       tianji, dead,      orphan,      guard,    Dict()};
    for (bool blessing : {false, true}) {
        host.blessing = blessing;
        for (const Dict& p : persons) {
            // The expected values come from separate calls with the caches off and emptied, so no
            // earlier person or mode can colour them.
            host.cache_store.monthly_department_cache_enabled = false;
            reset_progress_calculation_caches(host.cache_store);
            const int64_t points = effective_martial_points(p, &host, true);
            const int64_t exp = settled_facility_exp(p, &host);
            const int64_t bonus = leadership_exp_bonus(p, &host);
            const Dict direct = direct_leader_for_person(p, &host);
            for (int mode = 0; mode < 3; ++mode) {  // caches off; on; on, direct leader held
                SCOPED_TRACE(::testing::Message() << p.get_int("registry_no") << " mode " << mode
                                                  << " blessing " << blessing);
                // Each mode starts from empty caches. Otherwise mode 2 would find the answers mode
                // 1 left and test nothing new.
                reset_progress_calculation_caches(host.cache_store);
                host.cache_store.monthly_department_cache_enabled = mode > 0;
                // Asking for the direct leader first leaves the person's cached entry partly
                // filled, and monthly_pay must give the same result from there.
                if (mode == 2) {
                    EXPECT_TRUE(same_leader(direct_leader_for_person(p, &host), direct));
                }
                const MonthlyPay pay = monthly_pay(p, &host);
                EXPECT_EQ(pay.points, points);
                EXPECT_EQ(pay.exp, exp);
                // With the caches on, these calls can be served from what monthly_pay stored, so a
                // wrong stored answer shows here even when the pay itself was right.
                EXPECT_EQ(leadership_exp_bonus(p, &host), bonus);
                EXPECT_TRUE(same_leader(direct_leader_for_person(p, &host), direct));
            }
        }
    }
    host.cache_store.monthly_department_cache_enabled = false;
}

TEST(IncomeRules, StipendRules) {
    // The income is doubled, multiplied by 1.08 or 1.15 when a flag is set, and cut down to two
    // leading digits: 129.6 to tens, 1380 to hundreds.
    EXPECT_EQ(yearly_stipend_for_income(5, false, false), 20);
    EXPECT_EQ(yearly_stipend_for_income(60, false, false), 120);
    EXPECT_EQ(yearly_stipend_for_income(60, true, false), 120);    // 129.6 -> 120
    EXPECT_EQ(yearly_stipend_for_income(600, false, true), 1300);  // 1380 -> 1300
    Dict p = income_member(5, "外门弟子", 9);
    p.set("stipend_factor", 1.2);
    // Realm income 60 at step 9: 120 x 1.2 = 144 -> 140
    EXPECT_EQ(yearly_stipend_for_person(p, nullptr), 140);
    p.set("stipend_factor", 0.8);
    // Step 0 earns 20, doubled to 40. Below 100 there is nothing to cut to tens, so 32 stays as it
    // is.
    Dict low = income_member(6, "外门弟子", 0);
    low.set("stipend_factor", 0.8);
    EXPECT_EQ(yearly_stipend_for_person(low, nullptr), 32);  // 40 x 0.8
}

TEST(IncomeRules, StipendFactorIsDrawnOnce) {
    PersonRulesHost host;
    Dict p{{"registry_no", 5}};
    ensure_stipend_factor(p, &host);
    double factor = p.get_float("stipend_factor");
    EXPECT_GE(factor, 0.8);
    EXPECT_LE(factor, 1.2);
    ensure_stipend_factor(p, &host);
    // Exact equality is meant: the second call must leave the stored factor alone, since a new
    // draw would change the person's stipend from one call to the next.
    EXPECT_EQ(p.get_float("stipend_factor"), factor);
    Dict q{{"registry_no", 6}};
    // Without a host there is nothing to draw from, so the neutral 1.0 is stored.
    ensure_stipend_factor(q, nullptr);
    EXPECT_DOUBLE_EQ(q.get_float("stipend_factor"), 1.0);
}

}  // namespace
}  // namespace veltmar::people
