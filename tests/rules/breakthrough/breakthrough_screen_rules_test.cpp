/*
 * Checks what the breakthrough screen shows and what it sets in motion, from card texts, costs and
 * progress to batch runs, a pending roll and list scrolling. Expected values are mostly taken from
 * the people rules themselves, so screen and rules cannot drift apart. Person records are shared
 * handles: a test banks experience first, which sets the level, then calls a rule and reads the
 * result from the same record. A batch is planned, with its rolls, before it is applied, and a
 * single roll is drawn before it is settled. The last test follows the batch grades through
 * expulsion, rollback and death.
 */
#include "breakthrough/breakthrough_screen_rules.h"

#include <gtest/gtest.h>

#include "../people/person_rules_host.h"
#include "breakthrough/breakthrough_module.h"
#include "core/spirit_stone.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/portrait_rules.h"
#include "recruit/expulsion_rules.h"
#include "registry/feature_module.h"
#include "sect/lifespan_death_rules.h"
#include "shell/host.h"

namespace veltmar::breakthrough {
namespace {

using people::testing::PersonRulesHost;

// The base record for these tests. It holds no banked experience, so a caller has to bank some
// before asking about level or readiness.
Dict make_person(int64_t registry_no, const char* name) {
    return Dict{{"registry_no", registry_no},
                {"name", name},
                {"member_post", "外门弟子"},
                {"mentorship_index", 2},
                {"initiative", 40},
                {"comprehension", 50},
                {"vitality", 20},
                {"attack", 20},
                {"defense", 20},
                {"speed", 20},
                {"lifespan", 150},
                {"age_months", 30 * 12},
                {"lifespan_factor", 1.0},
                {"stipend_factor", 1.0},
                {"stat_growth_factors",
                 Dict{{"vitality", 0.94}, {"attack", 0.94}, {"defense", 0.94}, {"speed", 0.94}}},
                {"spirit_root_balance_version", 2}};
}

// The record is passed by value but is a handle, so the caller's person changes. The level is
// worked out from the banked experience, so the update has to follow the new segment.
void bank(Dict person, int base, int64_t banked, PersonRulesHost& host) {
    people::start_cultivation_bank_segment(person, base, banked);
    people::update_person_jianghu_level(person, &host, false);
}

// The experience needed at the gate after `base`, asked with a record holding just the two fields
// of the bank model, so no other trait of a person plays a part.
int64_t gate_need(int base) {
    return people::breakthrough_required_martial_exp(
        Dict{{"cultivation_bank_model", true}, {"cultivation_base_step", base}});
}

// Each test starts with one person filled exactly to the gate at step 8 and with ample funds. The
// roster holds the same record as `ready`, so a change through either one shows in both.
struct ScreenRulesFixture : ::testing::Test {
    PersonRulesHost host;
    Dict ready = make_person(8, "林青");
    void SetUp() override {
        host.state_record.set("funds", int64_t{100000000});
        bank(ready, 0, people::cultivation_gate_cap_exp(8), host);
        host.roster_list = Array{ready};
    }
};

TEST(BreakthroughScreenRules, CardTitleWordByTargetStep) {
    // Steps 0 to 8 belong to the first realm, so 8 and 9 test both sides of its border. A negative
    // target means there is none and gives no title.
    EXPECT_EQ(breakthrough_target_card_label(-1), "");
    EXPECT_EQ(breakthrough_target_card_label(8), "炼气");
    EXPECT_EQ(breakthrough_target_card_label(9), "筑基");
    EXPECT_EQ(breakthrough_target_card_label(218), "大乘");
}

TEST_F(ScreenRulesFixture, GradeCardsShowOddsCostsAndGainsFromTheRules) {
    ASSERT_TRUE(people::is_person_breakthrough_ready(ready));
    struct Row {
        const char* id;
        const char* title;
        int rate;
        double multiplier;
    } rows[] = {{"common", "凡品筑基", 50, 1},
                {"spirit", "灵品筑基", 80, 3},
                {"immortal", "仙品筑基", 100, 10}};
    // Income counts as at least 10, so a person who earns nothing still pays. At that floor the
    // three grades start from 720, 2160 and 7200 before spirit_stone_value is applied.
    int64_t income = std::max<int64_t>(10, people::effective_martial_points(ready, &host));
    for (const Row& r : rows) {
        people::BreakthroughPreview p = people::breakthrough_preview(ready, r.id, &host);
        EXPECT_EQ(grade_card_title(ready, r.id, &host), r.title);
        EXPECT_EQ(p.success_rate, r.rate) << r.id;
        EXPECT_EQ(p.cost, spirit_stone_value(static_cast<double>(income) * 72 * r.multiplier))
            << r.id;
        std::vector<std::string> lines = grade_card_stat_lines(ready, r.id, &host);
        // The count has to be asserted first, since the lines below index up to 4.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].rfind("攻击+", 0), 0u);
        EXPECT_EQ(lines[4], "寿元+" + std::to_string(p.lifespan_gain));
    }
    // The line is split at its plus sign, which stays with the value. A line without one leaves
    // the value empty.
    auto [name, value] = split_stat_line("寿元+120");
    EXPECT_EQ(name, "寿元");
    EXPECT_EQ(value, "+120");
    EXPECT_EQ(split_stat_line("无加成").second, "");
}

TEST_F(ScreenRulesFixture, ProgressIsFullAtAGateAndOnTheTopStep) {
    StepProgress p = breakthrough_character_top_progress(ready);
    EXPECT_EQ(p.current, p.required);
    EXPECT_DOUBLE_EQ(p.ratio, 1.0);
    EXPECT_EQ(p.current_total, people::cultivation_effective_exp(ready));
    int step = people::current_small_level(ready);
    // The totals count from the very beginning: the experience at which the current step starts
    // plus what this step needs.
    EXPECT_EQ(p.required_total, people::cultivation_exp_for_step(step) + p.required);

    Dict top = make_person(9, "顶");
    // The banked amount is far beyond any need. The ratio has to stop at 1, or the bar would run
    // past its frame.
    bank(top, 209, 999999999, host);
    EXPECT_DOUBLE_EQ(breakthrough_character_top_progress(top).ratio, 1.0);

    Dict fresh = make_person(10, "新");
    bank(fresh, 0, 0, host);
    StepProgress f = breakthrough_character_top_progress(fresh);
    EXPECT_EQ(f.current, 0);
    EXPECT_DOUBLE_EQ(f.ratio, 0.0);
}

TEST(BreakthroughScreenRules, CostBarTurnsRedOnlyWhenShort) {
    // Having exactly the price is enough; one less turns the bar to the short colour.
    CostBar exact = breakthrough_cost_bar(3000, 3000);
    EXPECT_FALSE(exact.short_of_funds);
    EXPECT_EQ(exact.funds_color, COST_OK_COLOR);
    CostBar short_one = breakthrough_cost_bar(2999, 3000);
    EXPECT_TRUE(short_one.short_of_funds);
    EXPECT_EQ(short_one.funds_color, COST_SHORT_COLOR);
    EXPECT_EQ(breakthrough_cost_bar(123456, 20000).funds_text, "12.3万");
}

// A row rolls when both texts are plain whole numbers, signed or not, and they differ. Units,
// words and an empty side cannot be counted through and change at once.
TEST(BreakthroughScreenRules, ResultRowsRollOnlyDifferingWholeNumbers) {
    struct Case {
        const char* old_text;
        const char* new_text;
        bool rolls;
    } cases[] = {{"120", "125", true}, {"1.5万", "3000", false},
                 {"50", "50", false},  {"筑基前期1阶", "筑基前期2阶", false},
                 {"-3", "4", true},    {"", "4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(result_row_rolls(c.old_text, c.new_text), c.rolls) << c.old_text;
    // Larger changes roll longer, but the time levels off: a change of 275 already reaches 0.82
    // and 5000 takes no longer.
    EXPECT_DOUBLE_EQ(result_row_roll_duration(120, 125), 0.32);
    EXPECT_NEAR(result_row_roll_duration(0, 100), 0.59, 1e-9);
    EXPECT_DOUBLE_EQ(result_row_roll_duration(0, 275), 0.82);
    EXPECT_DOUBLE_EQ(result_row_roll_duration(0, 5000), 0.82);
}

TEST(BreakthroughScreenRules, BatchSoundsAndTipCountRefusalsApart) {
    // Half succeed: the success sound, no failure sound.
    EXPECT_EQ(summarize_batch(2, 2, 0).sound, "breakthrough_success");
    // One more failure than successes: the failure sound.
    EXPECT_EQ(summarize_batch(1, 2, 0).sound, "breakthrough_failure");
    // Refusals are neither: two refused beside one success is a success.
    BatchSummary s = summarize_batch(1, 0, 2);
    EXPECT_EQ(s.failures, 0);
    EXPECT_EQ(s.sound, "breakthrough_success");
    // Refusals add a clause of their own to the tip and change its colour, so that people who were
    // passed over are not reported as failures.
    EXPECT_EQ(s.tip, "一键突破完成：成功1名，失败0名，2名未能突破");
    EXPECT_EQ(s.tip_color, "#c4723d");
    EXPECT_EQ(summarize_batch(3, 0, 0).tip, "一键突破完成：成功3名，失败0名");
    EXPECT_EQ(summarize_batch(3, 0, 0).tip_color, "#2b8f4c");
    // With neither a success nor a failure there is nothing to announce, so no sound is named.
    EXPECT_EQ(summarize_batch(0, 0, 1).sound, "");
}

// A leader above everyone, one ready member at the spirit grade, one who is not ready, and
// one ready member whose turn comes after the funds ran out.
TEST_F(ScreenRulesFixture, BatchOverMixedPersonsRollsFirstAndCountsRefusals) {
    Dict leader = make_person(1, "掌门");
    bank(leader, 39, 0, host);
    Dict idle = make_person(11, "未满");
    bank(idle, 0, 10, host);
    Dict late = make_person(12, "迟到");
    // This person stands at a later gate than `ready`, so the two need different experience and
    // pay different prices.
    bank(late, 9, gate_need(9), host);
    host.roster_list = Array{leader, ready, idle, late};

    GradeSelections selections{{8, "immortal"}, {12, "common"}};
    // The rolls are fixed in the plan, before anyone pays or advances, so applying it draws no new
    // luck.
    BatchPlan plan = plan_batch_breakthrough(&host, selections, &host.generator);
    ASSERT_EQ(plan.people.size(), 2u);  // the leader is the highest; `idle` is not ready
    EXPECT_EQ(plan.people[0].as_dict().get_int("registry_no"), 8);
    EXPECT_EQ(plan.people[1].as_dict().get_int("registry_no"), 12);
    EXPECT_EQ(plan.grades[0], "immortal");
    for (int roll : plan.rolls) {
        EXPECT_GE(roll, 1);
        EXPECT_LE(roll, 100);
    }
    // Funds for the first person only.
    int64_t first_cost = people::breakthrough_cost(ready, "immortal", &host);
    host.state_record.set("funds", first_cost);
    // A deep copy is needed here: `late` is a handle, and a second handle would change along with
    // it and prove nothing.
    Dict late_before = late.duplicate(true);
    BatchSummary summary = apply_batch_plan(plan, &host);
    // The immortal grade has a rate of 100 and rolls end at 100, so the success is certain
    // whatever was drawn.
    EXPECT_EQ(summary.successes, 1);
    EXPECT_EQ(summary.failures, 0);
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(host.state_record.get_int("funds"), 0);
    EXPECT_EQ(people::current_small_level(ready), 9);
    // A refusal must cost nothing: the experience is as before, and the funds are at zero from the
    // first person's payment alone.
    EXPECT_EQ(late.get_int("martial_exp"), late_before.get_int("martial_exp"));
    EXPECT_EQ(people::current_small_level(idle), 0);
}

TEST_F(ScreenRulesFixture, BatchRowDataNamesGradeAndTargetRealm) {
    BatchRowData row = make_batch_row_data(ready, "common", &host);
    EXPECT_EQ(row.registry_no, 8);
    EXPECT_EQ(row.grade_button_text, "凡品筑基");
    EXPECT_EQ(row.target_realm, "筑基前期");
    EXPECT_EQ(row.raw_cost, people::breakthrough_cost(ready, "common", &host));
    EXPECT_DOUBLE_EQ(row.progress_ratio, 1.0);
    // A person without a stored choice gets the common grade, so a batch needs no selection made
    // beforehand.
    EXPECT_EQ(selection_for({}, 8), "common");
}

// The roll drawn at the press is applied even when nobody waits for the effect.
TEST(BreakthroughPending, ADrawnRollIsAppliedOnceWithoutTheDialog) {
    Host host;
    Dict leader = shell::roll_host_leader(host);
    host.roster.state.set("funds", int64_t{100000000});
    // The steps of `bank` are written out here because that helper takes the test host, while this
    // test runs on the full one.
    people::start_cultivation_bank_segment(leader, 0, people::cultivation_gate_cap_exp(8));
    people::update_person_jianghu_level(leader, &host.people_host, false);
    ASSERT_TRUE(people::is_person_breakthrough_ready(leader));
    int64_t funds = host.roster.state.get_int("funds");
    // Drawing stores the roll as pending in the host's own fields. Settling can therefore work
    // from the host alone, without a dialog being open.
    int roll = draw_pending_breakthrough(host, leader, "immortal");
    EXPECT_GE(roll, 1);
    EXPECT_TRUE(breakthrough_fields(host).pending.active);
    bool succeeded = false;
    EXPECT_TRUE(settle_pending_breakthrough(host, false, &succeeded));
    // The immortal grade makes the outcome certain, so the level and funds checks below do not
    // depend on the draw.
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(people::current_small_level(leader), 9);
    EXPECT_LT(host.roster.state.get_int("funds"), funds);
    // A second settle finds nothing.
    EXPECT_FALSE(settle_pending_breakthrough(host, false));
    EXPECT_EQ(people::current_small_level(leader), 9);
}

// The batch list builds only the rows near the view; its handle and track map to the offset.
TEST(BatchListGeometry, WindowContentHandleAndTrack) {
    // Each row takes 160 points and the window adds one row on either side. At offset 170 the view
    // of 635 ends at 805, inside row 5, so the end is 7. The first visible row is 1, so the start
    // is 0. Both ends stay within the row count.
    struct Case {
        float offset;
        int rows;
        int first, end;
    } windows[] = {{0, 10, 0, 5}, {800, 10, 4, 10}, {0, 3, 0, 3}, {0, 0, 0, 0}, {170, 10, 0, 7}};
    for (const Case& c : windows) {
        SCOPED_TRACE(c.offset);
        BatchRowWindow w = batch_row_window(c.offset, 635, c.rows);
        EXPECT_EQ(w.first, c.first);
        EXPECT_EQ(w.end, c.end);
    }
    // The last row has no gap after it: 5 x 160 - 5 = 795. A shorter list is still as tall as the
    // view, which makes its largest offset 0.
    EXPECT_EQ(batch_content_height(0), 635);
    EXPECT_EQ(batch_content_height(4), 635);
    EXPECT_EQ(batch_content_height(5), 795);
    EXPECT_EQ(batch_max_offset(4, 635), 0);
    EXPECT_EQ(batch_max_offset(5, 635), 160);

    // Track 635 high, handle 120: the handle travels 511 points.
    EXPECT_EQ(batch_handle_top(0, 160, 635, 120), 2);
    EXPECT_EQ(batch_handle_top(160, 160, 635, 120), 513);
    EXPECT_EQ(batch_handle_top(80, 160, 635, 120), 2 + 255.5f);
    // A press far below the handle scrolls to the end; one at the top to the start; one in
    // the middle of the travel halfway.
    EXPECT_EQ(batch_track_offset(630, 635, 120, 160), 160);
    EXPECT_EQ(batch_track_offset(10, 635, 120, 160), 0);
    // A press puts the middle of the handle under the pointer. Half the handle plus the margin is
    // 62, and 255.5 of 511 points is half of 160.
    EXPECT_EQ(batch_track_offset(62 + 255.5f, 635, 120, 160), 80);
    // Dragging the handle by its whole travel runs the list from start to end, and no further.
    EXPECT_EQ(batch_handle_drag_offset(0, 511, 160, 635, 120), 160);
    EXPECT_EQ(batch_handle_drag_offset(160, 100, 160, 635, 120), 160);
    EXPECT_EQ(batch_handle_drag_offset(80, -1000, 160, 635, 120), 0);
    // A list that fits has nothing to scroll, so dragging its handle leaves it at the start.
    EXPECT_EQ(batch_handle_drag_offset(0, 50, 0, 635, 120), 0);
}

// A person who dies or is expelled leaves the batch grades; an expulsion whose save fails
// is rolled back with the grades.
TEST(BreakthroughBatchGrades, LeaveWithThePersonAndComeBackWithARolledBackExpulsion) {
    Host host;
    shell::roll_host_leader(host);
    Dict a = make_person(5, "林青"), b = make_person(6, "苏晚");
    host.roster.members.push_back(a);
    host.roster.members.push_back(b);
    // A reference to the host's own selections, not a copy, so each later check sees what
    // expulsion and death did to them.
    GradeSelections& grades = breakthrough_fields(host).batch_selections;
    grades = {{5, "immortal"}, {6, "spirit"}};

    people::PortraitDeck deck([](std::string_view) { return std::vector<std::string>{}; },
                              [](std::string_view) { return false; });
    // The save callback captures this flag by reference, so flipping it later changes the outcome
    // without rebuilding the world.
    bool save_ok = false;
    // The world reaches the grades through its snapshot and restore callbacks, which go through
    // the registered modules. They hold `host` by reference, so it has to outlive the world.
    recruit::ExpelWorld world{
        host.sect_host, deck, [&] { return save_ok; },
        [&] { return registry::snapshot_selections(host.modules, host); },
        [&](const Value& taken) { registry::restore_selections(host.modules, host, taken); }};
    ASSERT_EQ(recruit::confirm_expel_character(world, a), recruit::ExpelResult::SAVE_FAILED);
    // The other person's grade is checked as well: a rollback has to bring back the whole
    // selection, not just the entry of the one who stayed.
    EXPECT_EQ(grades, (GradeSelections{{5, "immortal"}, {6, "spirit"}}));
    save_ok = true;
    ASSERT_EQ(recruit::confirm_expel_character(world, a), recruit::ExpelResult::EXPELLED);
    EXPECT_EQ(grades, (GradeSelections{{6, "spirit"}}));

    // Death takes another path than expulsion, through the sect host without the world, and still
    // has to clear the person's grade.
    sect::mark_person_deceased(host.sect_host, b);
    EXPECT_TRUE(grades.empty());
}

}  // namespace
}  // namespace veltmar::breakthrough
