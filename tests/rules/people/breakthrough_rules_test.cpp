/*
 * Exercises a breakthrough from one cultivation segment to the next: its gains, its cost, the
 * roll, and what success or failure leaves on the person. The fixture banks a person at a chosen
 * base step, then a test previews or attempts the step with a grade and, where the outcome
 * matters, a planned roll. The attempt itself changes the record and the host's funds, while
 * notices, dialogs and tips come from a separate feedback step that apply_person_breakthrough also
 * runs when asked to. The host records each of these, so tests can tell a silent result from a
 * shown one.
 */
#include "people/breakthrough_rules.h"

#include <gtest/gtest.h>

#include "core/number_formatter.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

TEST(BreakthroughRules, StatGainByGradeAndRoot) {
    // One row per grade, in the order of `grades`, and one column per spirit root from 0 to 7.
    const int64_t table[3][8] = {
        {1, 1, 1, 1, 1, 1, 2, 2}, {1, 2, 2, 2, 2, 3, 3, 4}, {4, 4, 5, 5, 6, 7, 8, 10}};
    const char* grades[3] = {"common", "spirit", "immortal"};
    for (int g = 0; g < 3; ++g)
        for (int root = 0; root < 8; ++root)
            EXPECT_EQ(breakthrough_stat_gain_for_grade_id(grades[g], root), table[g][root])
                << grades[g] << " " << root;
    // An unknown grade is read from the common row, whose last column is 2.
    EXPECT_EQ(breakthrough_stat_gain_for_grade_id("bogus", 7), 2);
}

TEST(BreakthroughRules, LifespanGainRows) {
    struct Row {
        int target;
        int64_t common, spirit, immortal;
    };
    // Each gain has at most two leading digits that are not zero, the same form that
    // first_two_digits_place_value gives.
    const Row rows[] = {{9, 130, 210, 320},       {19, 230, 380, 570},
                        {39, 580, 930, 1400},     {99, 2500, 4100, 6200},
                        {159, 5700, 9200, 13000}, {189, 7800, 12000, 18000},
                        {209, 9200, 14000, 22000}};
    Dict p;
    for (const Row& r : rows) {
        EXPECT_EQ(breakthrough_lifespan_gain(p, r.target, "common"), r.common) << r.target;
        EXPECT_EQ(breakthrough_lifespan_gain(p, r.target, "spirit"), r.spirit) << r.target;
        EXPECT_EQ(breakthrough_lifespan_gain(p, r.target, "immortal"), r.immortal) << r.target;
    }
    // Digits are cut, not rounded: 99999 becomes 99000 and not 100000. The sign is dropped, and 0
    // comes out as 1.
    EXPECT_EQ(first_two_digits_place_value(1234), 1200);
    EXPECT_EQ(first_two_digits_place_value(-57), 50);
    EXPECT_EQ(first_two_digits_place_value(0), 1);
    EXPECT_EQ(first_two_digits_place_value(99999), 99000);
}

TEST(BreakthroughRules, GradesAndUnknownIds) {
    EXPECT_EQ(breakthrough_grade_by_id("spirit").name, "灵品");
    EXPECT_EQ(breakthrough_grade_by_id("immortal").success_rate, 100);
    // An id outside the table falls back to the common grade, so callers get a usable grade rather
    // than an error.
    EXPECT_EQ(breakthrough_grade_by_id("nope").id, "common");
}

// A sect member banked to its gate, with a host holding the funds.
struct BreakthroughFixture : ::testing::Test {
    PersonRulesHost host;
    Dict person;

    void SetUp() override {
        // Ample funds, so cost stops an attempt only in tests that lower them on purpose.
        host.state_record.set("funds", int64_t{100000000});
        host.state_record.set("year", 3);
        host.state_record.set("month", 4);
        host.state_record.set("day", 1);
        person =
            Dict{{"registry_no", 8},
                 {"name", "林青"},
                 {"member_post", "外门弟子"},
                 {"mentorship_index", 2},
                 {"initiative", 40},
                 {"comprehension", 50},
                 {"vitality", 20},
                 {"attack", 20},
                 {"defense", 20},
                 {"speed", 20},
                 {"lifespan", 100},
                 {"age_months", 30 * 12},
                 {"lifespan_factor", 1.0},
                 {"stipend_factor", 1.0},
                 {"stat_growth_factors",
                  Dict{{"vitality", 0.94}, {"attack", 0.94}, {"defense", 0.94}, {"speed", 0.94}}},
                 {"spirit_root_balance_version", 2}};
        // The list holds this same record, not a snapshot, so what a test later does to `person`
        // is visible through the host.
        host.roster_list = Array{person};
    }

    // Puts the person at step `base` with `banked` experience on top. The segment is written first
    // because the realm level refreshed afterwards is worked out from it.
    void bank_at(int base, int64_t banked) {
        start_cultivation_bank_segment(person, base, banked);
        update_person_jianghu_level(person, &host, false);
    }
};

TEST_F(BreakthroughFixture, LeavingQiRefiningCostsRealmOneMonths) {
    // Base 0 with exactly the cap of step 8 is the first gate, so the target is 9.
    bank_at(0, cultivation_gate_cap_exp(8));
    ASSERT_TRUE(is_person_breakthrough_ready(person));
    EXPECT_EQ(breakthrough_target_step(person), 9);
    // Taken before the attempt, because success raises attributes and could change the income that
    // the cost is based on.
    int64_t income = std::max<int64_t>(10, effective_martial_points(person, &host));
    BreakthroughPreview preview = breakthrough_preview(person, "spirit", &host);
    ASSERT_TRUE(preview.valid);
    EXPECT_EQ(preview.target_label, "筑基前期");
    // The price is 72 months of income times a grade factor, 3 for spirit and 10 for immortal
    // below. An income of 10 would give 10 x 72 x 3 = 2160 before spirit_stone_value shapes it.
    EXPECT_EQ(preview.cost, spirit_stone_value(static_cast<double>(income * 72 * 3)));
    EXPECT_EQ(preview.stat_gain, 2);
    // The spirit entry of the lifespan table for target 9.
    EXPECT_EQ(preview.lifespan_gain, 210);
    EXPECT_EQ(preview.success_rate, 80);

    // The preview must not have charged anything, and the balance is read here so that only the
    // attempt's own cost is measured.
    int64_t funds = host.state_record.get_int("funds");
    EXPECT_TRUE(apply_person_breakthrough(person, "immortal", &host, true));
    EXPECT_EQ(current_small_level(person), 9);
    EXPECT_EQ(person.get_string("jianghu_level"), "筑基前期");
    EXPECT_EQ(host.state_record.get_int("funds"),
              funds - spirit_stone_value(static_cast<double>(income * 72 * 10)));
    EXPECT_EQ(host.task_metrics["breakthroughs"], 1);
    Array history = person.get_array("breakthrough_grade_history");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.get_dict(0).get_string("grade"), "仙品");
    EXPECT_EQ(history.get_dict(0).get_string("target"), "筑基前期");
    // Index -1 reads from the end of the list, so this is the newest entry.
    Dict log = person.get_array("experiences").get_dict(-1);
    EXPECT_EQ(log.get_string("tier_name"), "境界");
    EXPECT_EQ(log.get_string("name"), "筑基前期");
    EXPECT_NE(log.get_string("desc").find("以仙品突破至筑基前期，耗费"), std::string::npos);
    EXPECT_EQ(host.result_rows.size(), 1u);
}

// Readiness is measured from the base's own gate whatever gate step is stored: the same as
// the required amount of the person without the stored step, at and around each gate.
TEST_F(BreakthroughFixture, ReadinessIgnoresAStoredGateStep) {
    const Dict bare{{"cultivation_bank_model", true}, {"cultivation_base_step", 9}};
    // The exact threshold for base 9, used with need - 1 to test both sides of the comparison.
    const int64_t need = breakthrough_required_martial_exp(bare);
    struct Case {
        int base;
        int64_t banked;
        Value stored_gate;
    };
    // The stored gates are deliberately wrong for their base, some below it and some above, so a
    // rule that trusted them would disagree with the expected answer. A null leaves the record as
    // bank_at made it.
    const Case cases[] = {{0, cultivation_gate_cap_exp(8), Value()},
                          {0, cultivation_gate_cap_exp(8), Value(int64_t{19})},
                          {0, cultivation_gate_cap_exp(8) - 1, Value(int64_t{0})},
                          {9, need, Value(int64_t{8})},
                          {9, need - 1, Value(int64_t{8})},
                          {9, need, Value(int64_t{29})},
                          {9, need - 1, Value(int64_t{29})},
                          {209, 999999999, Value(int64_t{8})}};
    int ready = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + "/" + std::to_string(c.banked) + "/" +
                     c.stored_gate.debug_string());
        bank_at(c.base, c.banked);
        // Set after bank_at, so that building the segment cannot overwrite the wrong value.
        if (!c.stored_gate.is_null()) person.set("breakthrough_gate_step", c.stored_gate);
        Dict without = person.duplicate(true);
        without.erase("breakthrough_gate_step");
        // The gate is derived from the base step alone. Experience is not enough by itself: base
        // 209 holds a huge amount but has no further gate.
        const bool gate = is_breakthrough_gate(cultivation_gate_step_for_step(
            static_cast<int>(person.get_int("cultivation_base_step"))));
        const bool expected =
            gate && person.get_int("martial_exp") >= breakthrough_required_martial_exp(without);
        EXPECT_EQ(is_person_breakthrough_ready(person), expected);
        ready += expected ? 1 : 0;
    }
    // Keeps the loop meaningful: a rule that answered the same for all eight cases would fail one
    // of these bounds.
    EXPECT_GT(ready, 1);
    EXPECT_LT(ready, 6);
}

TEST_F(BreakthroughFixture, TopSegmentHasNoTarget) {
    // Past the last gate the target is -1, the cost 0 and the preview invalid with an empty
    // record, so callers must check `valid` before they show it.
    bank_at(209, 999999999);
    EXPECT_FALSE(is_person_breakthrough_ready(person));
    EXPECT_EQ(breakthrough_target_step(person), -1);
    EXPECT_EQ(breakthrough_cost(person, "common", &host), 0);
    EXPECT_FALSE(breakthrough_preview(person, "common", &host).valid);
    EXPECT_TRUE(breakthrough_preview(person, "common", &host).to_dict().empty());
    EXPECT_FALSE(apply_person_breakthrough(person, "common", &host, true));
}

TEST_F(BreakthroughFixture, PlannedRollDecidesTheCommonGrade) {
    // Banks the exact requirement of base 9, with no surplus.
    bank_at(9, breakthrough_required_martial_exp(
                   Dict{{"cultivation_bank_model", true}, {"cultivation_base_step", 9}}));
    // Kept from before the first attempt, since an attempt rewrites the record; later attempts
    // start from this ready state.
    Dict copy = person.duplicate(true);
    // The roll succeeds when it is no higher than the success rate. Common stands at 50, so 50
    // passes and 51 fails.
    EXPECT_TRUE(apply_person_breakthrough(person, "common", &host, false, 50));
    EXPECT_EQ(current_small_level(person), 19);
    Dict failed = copy.duplicate(true);
    EXPECT_FALSE(apply_person_breakthrough(failed, "common", &host, false, 51));
    EXPECT_LE(current_small_level(failed), 18);
    // A failed person falls below the gate and has to bank again before another try.
    EXPECT_FALSE(is_person_breakthrough_ready(failed));
    // The immortal grade ignores the roll; an unknown grade is costed and rolled as common.
    Dict sure = copy.duplicate(true);
    EXPECT_TRUE(apply_person_breakthrough(sure, "immortal", &host, false, 100));
    Dict odd = copy.duplicate(true);
    EXPECT_EQ(breakthrough_preview(odd, "mystic", &host).cost,
              breakthrough_preview(odd, "common", &host).cost);
    EXPECT_FALSE(apply_person_breakthrough(odd, "mystic", &host, false, 51));
}

TEST_F(BreakthroughFixture, NotReadyOrTooPoorChangesNothing) {
    // 100 is far below the 18500 this gate asks for, so the attempt ends at the notice.
    bank_at(9, 100);
    EXPECT_FALSE(apply_person_breakthrough(person, "common", &host, true));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "此人尚未修至当前关口。");

    bank_at(9, 18500);
    host.state_record.set("funds", int64_t{5});
    // A deep copy, so the comparison below also catches a change inside nested records. Funds are
    // checked before the roll and before any cost is taken.
    Dict before = person.duplicate(true);
    EXPECT_FALSE(apply_person_breakthrough(person, "common", &host, true));
    EXPECT_EQ(host.funds_dialogs, 1);
    EXPECT_EQ(person, before);
    EXPECT_EQ(host.state_record.get_int("funds"), 5);
}

TEST_F(BreakthroughFixture, FailureWithSurplusKeepsTheGate) {
    // Surplus far larger than the one or two steps below the gate.
    bank_at(9, 18500 + 100000);
    int64_t before_lifespan = person.get_int("lifespan");
    // The roll of 99 is above the spirit grade's 80, so this fails.
    EXPECT_FALSE(apply_person_breakthrough(person, "spirit", &host, true, 99));
    EXPECT_EQ(current_small_level(person), 18);
    // The base moves up from 9 to 18: the surplus pays for the fall, and the person stays on the
    // gate step.
    EXPECT_EQ(person.get_int("cultivation_base_step"), 18);
    // The penalty is the experience of one step or of two, and the test accepts either. It comes
    // out of the 100000 surplus, after the 18500 for the gate is spent.
    int64_t extra = cultivation_exp_for_step(18) - cultivation_exp_for_step(17);
    int64_t extra2 = cultivation_exp_for_step(18) - cultivation_exp_for_step(16);
    int64_t banked = person.get_int("martial_exp");
    EXPECT_TRUE(banked == 100000 - extra || banked == 100000 - extra2) << banked;
    EXPECT_EQ(person.get_int("comprehension"), 50);
    // Failure costs 2 years but cannot go below the age plus one: the person is 30, so the floor
    // is 31 and 100 becomes 98.
    EXPECT_EQ(person.get_int("lifespan"), std::max<int64_t>(31, before_lifespan - 2));
    Dict log = person.get_array("experiences").get_dict(-1);
    EXPECT_EQ(log.get_string("name"), "突破失败");
    // Steps 9 to 18 are the ten small levels of this stage, which is why step 18 reads as the
    // tenth.
    EXPECT_NE(log.get_string("desc").find("保住筑基前期10阶"), std::string::npos);
    EXPECT_EQ(log.get_string("color"), "#c4233e");
}

TEST_F(BreakthroughFixture, FailureWithoutSurplusDropsSteps) {
    // Exactly the gate's need, so nothing is left to absorb the penalty.
    bank_at(9, 18500);
    EXPECT_FALSE(apply_person_breakthrough(person, "common", &host, false, 100));
    int step = current_small_level(person);
    EXPECT_TRUE(step == 17 || step == 16) << step;
    // The new segment starts at the lower step with an empty bank, so base and level must agree.
    EXPECT_EQ(person.get_int("cultivation_base_step"), step);
    EXPECT_EQ(person.get_int("martial_exp"), 0);
    EXPECT_NE(person.get_array("experiences").get_dict(-1).get_string("desc").find("境界跌落至"),
              std::string::npos);
}

TEST_F(BreakthroughFixture, LifespanAfterFailureStaysAboveTheAge) {
    bank_at(9, 18500);
    // 99 years and 5 months count as 99, so the floor is 100 and the usual loss of 2 does not
    // apply.
    person.set("age_months", int64_t{99 * 12 + 5});
    person.set("lifespan", int64_t{100});
    EXPECT_FALSE(apply_person_breakthrough(person, "common", &host, false, 100));
    EXPECT_EQ(person.get_int("lifespan"), 100);  // max(age + 1, 100 - 2)
    // A lifespan already below the age would make the loss 90 - 100 = -10; the reported figure is
    // 1 instead.
    person.set("lifespan", int64_t{90});
    Dict losses = breakthrough_failure_losses(person);
    EXPECT_EQ(losses.get_int("lifespan"), 1);
}

TEST_F(BreakthroughFixture, SuccessNeverPassesTheDharmaCap) {
    // One point below the level 0 cap of 300. The immortal gain is at least 4, so an uncapped sum
    // would reach 303 or more.
    for (const char* key : {"vitality", "attack", "defense", "speed"}) person.set(key, 299);
    bank_at(0, cultivation_gate_cap_exp(8));
    ASSERT_TRUE(apply_person_breakthrough(person, "immortal", &host, false));
    for (const char* key : {"vitality", "attack", "defense", "speed"})
        EXPECT_EQ(person.get_int(key), 300) << key;
}

TEST_F(BreakthroughFixture, DialogFallbackShowsTheTip) {
    // The host refuses the dialog, so success has to be reported through a tip.
    host.dialog_opens = false;
    bank_at(0, cultivation_gate_cap_exp(8));
    ASSERT_TRUE(apply_person_breakthrough(person, "immortal", &host, true));
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].first, "林青突破至筑基前期");
}

TEST_F(BreakthroughFixture, BatchSkipsTheStrongest) {
    Dict strong = person.duplicate(true);
    strong.set("registry_no", 9);
    Dict weak = person.duplicate(true);
    weak.set("registry_no", 10);
    // 18500 lifts base 9 to step 18, while the weaker person waits at step 8. Both are at a gate,
    // yet only the one below the strongest level is listed.
    start_cultivation_bank_segment(strong, 9, 18500);
    start_cultivation_bank_segment(weak, 0, cultivation_gate_cap_exp(8));
    host.roster_list = Array{strong, weak};
    EXPECT_EQ(strongest_roster_small_level(&host), 18);
    Array ready = breakthrough_ready_people(&host);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready.get_dict(0).get_int("registry_no"), 10);
    // The batch is priced at the common grade.
    EXPECT_EQ(batch_breakthrough_total_cost(&host), breakthrough_cost(weak, "common", &host));

    // The list holds the same record, so this edit is seen without building the roster again.
    start_cultivation_bank_segment(weak, 9, 18500);  // now level with the strongest
    EXPECT_FALSE(has_batch_breakthrough_ready(&host));
}

// The rules decide and report; only the feedback step shows anything.
TEST_F(BreakthroughFixture, TheAttemptReturnsItsOutcomeAndOpensNothing) {
    bank_at(9, 100);
    BreakthroughResult not_ready = breakthrough_person(person, "common", &host);
    EXPECT_EQ(not_ready.outcome, BreakthroughOutcome::NotReady);
    EXPECT_EQ(not_ready.message, "此人尚未修至当前关口。");

    bank_at(9, breakthrough_required_martial_exp(
                   Dict{{"cultivation_bank_model", true}, {"cultivation_base_step", 9}}));
    const int64_t funds = host.state_record.get_int("funds");
    // Ready but poor: this checks that missing funds are reported as an outcome. The balance is
    // put back so the next attempts reach the roll.
    host.state_record.set("funds", int64_t{5});
    EXPECT_EQ(breakthrough_person(person, "common", &host).outcome,
              BreakthroughOutcome::NeedsFunds);
    host.state_record.set("funds", funds);

    // The loser needs the same ready state, and the winning attempt below consumes it on `person`.
    Dict copy = person.duplicate(true);
    BreakthroughResult won = breakthrough_person(person, "common", &host, 1);
    EXPECT_EQ(won.outcome, BreakthroughOutcome::Succeeded);
    EXPECT_EQ(won.rows.size(), 6u);
    EXPECT_NE(won.message.find("突破至"), std::string::npos);
    BreakthroughResult lost = breakthrough_person(copy, "common", &host, 100);
    EXPECT_EQ(lost.outcome, BreakthroughOutcome::Failed);
    EXPECT_EQ(lost.rows.get_dict(1).get_string("label"), "修行值");
    EXPECT_NE(lost.message.find("突破失败"), std::string::npos);

    // Four attempts with three kinds of refusal or result have run by now, and none of them may
    // have reached the screen.
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(host.funds_dialogs, 0);
    EXPECT_TRUE(host.result_rows.empty());
    EXPECT_TRUE(host.tips.empty());

    host.dialog_opens = false;
    show_breakthrough_feedback(lost, copy, &host);
    ASSERT_EQ(host.tips.size(), 1u) << "no dialog: the tip instead";
    EXPECT_EQ(host.tips[0].first, lost.message);
    // A person who was not ready gets a notice, not a tip, so the two kinds of feedback stay
    // apart.
    show_breakthrough_feedback(not_ready, person, &host);
    EXPECT_EQ(host.notices.size(), 1u);
}

}  // namespace
}  // namespace veltmar::people
