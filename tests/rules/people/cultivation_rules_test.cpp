/*
 * Pins the ladder of 219 cultivation steps, numbered 0 to 218, and the bank that holds a person's
 * experience on it. The ladder maps a total to a step, and a step to its realm, phase, rank and
 * label. The bank stores a base step plus the experience gained since that step began, so a person
 * can save beyond a gate without passing it. Monthly experience goes through the bank, which then
 * refreshes the step, the readiness mark and the keys derived from them. The last test runs the
 * same months with and without the monthly caches and demands equal records.
 */
#include "people/cultivation_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/random.h"
#include "people/breakthrough_rules.h"
#include "people/income_rules.h"
#include "people/person_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

// One expected row of the ladder. step_exp is what it takes to get through the step and
// start_total is the sum of all steps before it, so each start is the previous start plus the
// previous cost: step 8 starts at 3600 and costs 1300, hence step 9 starts at 4900.
struct LadderRow {
    int step;
    const char* label;
    int64_t step_exp;
    int64_t start_total;
};

TEST(CultivationLadder, CheckTableRows) {
    const LadderRow rows[] = {
        {0, "炼气一层", 100, 0},
        {1, "炼气二层", 200, 100},
        {2, "炼气三层", 300, 300},
        {7, "炼气八层", 800, 2800},
        {8, "炼气九层", 1300, 3600},
        {9, "筑基前期1阶", 1400, 4900},
        {18, "筑基前期10阶", 2300, 21100},
        {38, "筑基后期10阶", 4300, 86100},
        {39, "结丹前期1阶", 5400, 90400},
        {69, "元婴前期1阶", 34900, 446600},
        {99, "化神前期1阶", 187400, 2741000},
        {129, "炼虚前期1阶", 800300, 14672500},
        {158, "炼虚后期10阶", 2912700, 61707200},
        {159, "合体前期1阶", 2912800, 64619900},
        {161, "合体前期3阶", 2970900, 70445600},
        {188, "合体后期10阶", 8598000, 211855600},
        {189, "大乘前期1阶", 8598100, 220453600},
        {199, "大乘中期1阶", 8599100, 306439100},
        {200, "大乘中期2阶", 8668800, 315038200},
        {209, "大乘后期1阶", 11894500, 407572600},
        {211, "大乘后期3阶", 12117600, 431361700},
        {218, "大乘后期10阶", 15887500, 527494700},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        EXPECT_EQ(jianghu_detailed_label_from_small_level(row.step), row.label);
        EXPECT_EQ(cultivation_rank_exp_for_step(row.step), row.step_exp);
        EXPECT_EQ(cultivation_exp_for_step(row.step), row.start_total);
    }
    // The cap is the end of the last step: 527494700 + 15887500 = 543382200.
    EXPECT_EQ(cultivation_gate_cap_exp(218), 543382200);
}

TEST(CultivationLadder, TableRisesByAtLeastOneHundredAndLiftsFiftyOneSteps) {
    int lifted = 0;
    for (int s = 0; s <= 218; ++s) {
        if (s > 0) {
            EXPECT_GE(cultivation_rank_exp_for_step(s), cultivation_rank_exp_for_step(s - 1) + 100);
        }
        // The calculated cost and the one in use may differ. The count of such steps is pinned, so
        // a change to either side that moves a further step shows up here.
        if (cultivation_rank_exp_for_step(s) != calculate_cultivation_rank_exp_for_step(s)) {
            ++lifted;
        }
    }
    EXPECT_EQ(lifted, 51);
}

TEST(CultivationLadder, StepForExperience) {
    // Totals below zero count as step 0, and totals beyond the end of the ladder stay on 218. A
    // step begins exactly at its start total: 4899 is still step 8, 4900 is step 9.
    const std::pair<int64_t, int> cases[] = {
        {-5, 0},   {0, 0},    {99, 0},          {100, 1},         {3600, 8},
        {4899, 8}, {4900, 9}, {527494700, 218}, {543382200, 218}, {999999999999, 218}};
    for (auto [exp, step] : cases) EXPECT_EQ(cultivation_step_for_exp(exp), step) << exp;
    // Every step's first experience, and the last before it, lands on that step's edge.
    for (int s = 0; s <= MAX_JIANGHU_SMALL_LEVEL; ++s) {
        const int64_t start = cultivation_exp_for_step(s);
        EXPECT_EQ(cultivation_step_for_exp(start), s) << s;
        EXPECT_EQ(cultivation_step_for_exp(start + 1), s) << s;
        if (s > 0) {
            EXPECT_EQ(cultivation_step_for_exp(start - 1), s - 1) << s;
        }
    }
}

TEST(CultivationLadder, IndicesAndLabels) {
    CultivationIndices q = cultivation_indices_from_step(5);
    // The first realm has nine layers and no phases, which phase -1 marks. rank counts from one,
    // so step 5 is layer 6.
    EXPECT_EQ(q.realm, 0);
    EXPECT_EQ(q.phase, -1);
    EXPECT_EQ(q.rank, 6);
    CultivationIndices r = cultivation_indices_from_step(61);  // 结丹 中期 3
    // Realm 2 starts at step 39, so step 61 is sublevel 22. Divided by ten that gives phase 2,
    // counted from zero, and a remainder of 2, which is rank 3.
    EXPECT_EQ(r.realm, 2);
    EXPECT_EQ(r.sublevel, 22);
    EXPECT_EQ(r.phase, 2);
    EXPECT_EQ(r.rank, 3);
    // A step beyond the ladder is clamped to 218 rather than giving a realm that does not exist.
    EXPECT_EQ(cultivation_indices_from_step(999).realm, 7);
    for (int s = 0; s <= 218; ++s) {
        CultivationIndices idx = cultivation_indices_from_step(s);
        EXPECT_EQ(small_level_from_indices(idx.realm, idx.sublevel), s);
    }
    // The sublevel is clamped to the realm it belongs to: the first realm ends at sublevel 8, so
    // 20 does not spill over into the next realm.
    EXPECT_EQ(small_level_from_indices(0, 20), 8);
    EXPECT_EQ(small_level_from_indices(9, 99), 218);
    // After the nine steps of the first realm, each realm takes thirty, so realm r starts at 9 +
    // 30 * (r - 1); realm 7 gives 189.
    const int firsts[] = {0, 9, 39, 69, 99, 129, 159, 189};
    for (int realm = 0; realm < 8; ++realm) EXPECT_EQ(realm_start_step(realm), firsts[realm]);
    // Ten legacy sublevels are spread over the thirty steps of a realm so that both ends meet.
    // Each entry equals s * 29 / 9 rounded: s = 7 gives 22.56 and lands on 23.
    const int legacy[] = {0, 3, 6, 10, 13, 16, 19, 23, 26, 29};
    for (int s = 0; s < 10; ++s) EXPECT_EQ(legacy_realm_sublevel_to_step(1, s), 9 + legacy[s]);
    EXPECT_EQ(legacy_realm_sublevel_to_step(0, 12), 8);
    EXPECT_EQ(jianghu_label_from_small_level(2), "炼气三层");
    // The short label stops at the phase, while the detailed one adds the rank: step 11 is the
    // third step of its realm, hence 3阶.
    EXPECT_EQ(jianghu_label_from_small_level(11), "筑基前期");
    EXPECT_EQ(jianghu_detailed_label_from_small_level(11), "筑基前期3阶");
    EXPECT_EQ(jianghu_full_label(1, 25), "筑基后期");
    // Numbers outside 0 to 10 are clamped, not spelled out.
    EXPECT_EQ(chinese_rank_number(12), "十");
    EXPECT_EQ(chinese_rank_number(-1), "零");
}

TEST(CultivationLadder, Gates) {
    EXPECT_EQ(breakthrough_target_step_for_gate(8), 9);
    EXPECT_EQ(breakthrough_target_step_for_gate(18), 19);
    EXPECT_EQ(breakthrough_target_step_for_gate(208), 209);
    // Step 218 ends the last segment but leads nowhere, so it has no target; steps inside a
    // segment give -1 as well.
    EXPECT_EQ(breakthrough_target_step_for_gate(218), -1);
    EXPECT_EQ(breakthrough_target_step_for_gate(17), -1);
    EXPECT_EQ(breakthrough_target_step_for_gate(19), -1);
    int gates = 0;
    for (int s = 0; s <= 218; ++s) gates += is_breakthrough_gate(s) ? 1 : 0;
    // Gates are step 8 and then every tenth step from 18 to 208, which makes 1 + 20.
    EXPECT_EQ(gates, 21);
    EXPECT_EQ(cultivation_gate_step_for_step(3), 8);
    EXPECT_EQ(cultivation_gate_step_for_step(9), 18);
    EXPECT_EQ(cultivation_gate_step_for_step(18), 18);
    // The end of the segment is returned even where it is no breakthrough gate, so callers that
    // need a real gate must also ask is_breakthrough_gate.
    EXPECT_EQ(cultivation_gate_step_for_step(215), 218);
    EXPECT_EQ(cultivation_segment_start_step(8), 0);
    EXPECT_EQ(cultivation_segment_start_step(25), 19);
    EXPECT_EQ(cultivation_segment_start_step(218), 209);
}

// Builds a person in bank form. banked counts from the start of step base, not from the foot of
// the ladder: base 9 with 17000 banked stands at a total of 4900 + 17000 = 21900, which is step
// 18.
Dict bank_person(int base, int64_t banked) {
    Dict p{{"registry_no", 5}, {"member_post", "外门弟子"}, {"jianghu_level", "x"}};
    start_cultivation_bank_segment(p, base, banked);
    return p;
}

TEST(CultivationBank, BanksPastTheGateAndBecomesReady) {
    Dict p = bank_person(9, 17000);
    // The whole segment from 9 to 18 must be filled: step 19 starts at 23400, and 23400 - 4900 =
    // 18500.
    EXPECT_EQ(breakthrough_required_martial_exp(p), 18500);
    EXPECT_EQ(current_small_level(p), 18);
    EXPECT_FALSE(p.get_bool("breakthrough_ready"));
    EXPECT_FALSE(is_person_breakthrough_ready(p));

    apply_monthly_cultivation(p, 1500, nullptr);
    EXPECT_TRUE(p.get_bool("breakthrough_ready"));
    EXPECT_EQ(p.get_int("breakthrough_gate_step"), 18);
    EXPECT_TRUE(is_person_breakthrough_ready(p));
    // Experience beyond the gate is kept in the bank, but the step does not move until a
    // breakthrough starts a new segment.
    apply_monthly_cultivation(p, 1000000, nullptr);
    EXPECT_EQ(current_small_level(p), 18);
    EXPECT_EQ(p.get_int("martial_exp"), 1018500);
}

TEST(CultivationBank, TopSegmentIsNeverReadyButShowsFull) {
    Dict p = bank_person(209, 999999999);
    EXPECT_EQ(current_small_level(p), 218);
    EXPECT_FALSE(p.get_bool("breakthrough_ready"));
    EXPECT_FALSE(is_person_breakthrough_ready(p));
    EXPECT_EQ(jianghu_progress_percent(p), 100);
    CultivationProgress progress = cultivation_display_progress(p);
    // The display caps current at required, so a bank far beyond the segment still shows a full
    // bar and a ratio of exactly 1.
    EXPECT_EQ(progress.current, progress.required);
    EXPECT_DOUBLE_EQ(progress.ratio, 1.0);
}

TEST(CultivationBank, ProgressOneShortOfTheGate) {
    Dict p = bank_person(9, 18499);
    EXPECT_EQ(current_small_level(p), 18);
    // The percentage is rounded down, so 100 appears only once the gate can really be broken.
    EXPECT_EQ(jianghu_progress_percent(p), 99);
    CultivationProgress progress = cultivation_display_progress(p);
    EXPECT_TRUE(progress.breakthrough_gate);
    // start_exp is a total on the ladder, while required and current count from the start of the
    // segment. They must not be added or compared without converting.
    EXPECT_EQ(progress.start_exp, 4900);
    EXPECT_EQ(progress.required, 18500);
    EXPECT_EQ(progress.current, 18499);
    apply_monthly_cultivation(p, 1, nullptr);
    EXPECT_EQ(jianghu_progress_percent(p), 100);
    EXPECT_EQ(jianghu_detail_realm_text(p), "筑基前期10阶100%");
}

TEST(CultivationBank, MigrationFromTheTotalForm) {
    // A total on step 25 without the ready marker lands in the segment 19..28.
    Dict p{{"martial_exp", cultivation_exp_for_step(25) + 700}};
    // Step 25 starts at 39300, so this total is 40000. Its segment starts at 23400, which leaves
    // 16600 in the bank, and the person stays on step 25.
    ensure_cultivation_bank_model(p);
    EXPECT_TRUE(p.get_bool("cultivation_bank_model"));
    EXPECT_EQ(p.get_int("cultivation_base_step"), 19);
    EXPECT_EQ(cultivation_exp_for_step(19), 23400);
    EXPECT_EQ(p.get_int("martial_exp"), cultivation_exp_for_step(25) + 700 - 23400);
    EXPECT_EQ(current_small_level(p), 25);

    // A ready total-form person past its gate stays at the gate.
    Dict ready{{"martial_exp", cultivation_exp_for_step(30)},
               {"breakthrough_ready", true},
               {"breakthrough_gate_step", 18}};
    // The ready mark and its gate override the total, which alone would mean step 30. Migration
    // must therefore choose the segment that ends at 18, or the person would skip breakthroughs.
    EXPECT_EQ(current_small_level(ready), 18);
    ensure_cultivation_bank_model(ready);
    EXPECT_EQ(ready.get_int("cultivation_base_step"), 9);
    EXPECT_EQ(current_small_level(ready), 18);
    EXPECT_TRUE(ready.get_bool("breakthrough_ready"));
}

TEST(CultivationBank, DeceasedAndNonPositiveAmountsChangeNothing) {
    PersonRulesHost host;
    Dict dead{{"registry_no", 3}, {"martial_exp", 50}, {"deceased", true}};
    // The copy must be deep, because a plain Dict copy would change along with the person and the
    // comparison would prove nothing.
    Dict before = dead.duplicate(true);
    apply_monthly_cultivation(dead, 500, &host);
    add_martial_exp(dead, 500, &host);
    EXPECT_EQ(dead, before);
    EXPECT_TRUE(host.ranking_reports.empty());

    // This record has no bank keys yet, so equality also shows that an amount of zero or less does
    // not even trigger the migration.
    Dict alive{{"registry_no", 4}, {"martial_exp", 50}};
    Dict alive_before = alive.duplicate(true);
    apply_monthly_cultivation(alive, 0, &host);
    apply_monthly_cultivation(alive, -10, &host);
    EXPECT_EQ(alive, alive_before);
}

TEST(CultivationBank, AddingExperienceUpdatesTheDerivedKeys) {
    PersonRulesHost host;
    host.state_record.set("xuhai_highest_realm_reached", 0);
    Dict p{{"registry_no", 7}, {"member_post", "外门弟子"}, {"martial_exp", 0}};
    // The first segment takes 4900 to fill. A total of 5000 would otherwise be step 9, but the
    // gate holds the person on step 8 and marks them ready.
    apply_monthly_cultivation(p, 5000, &host);
    EXPECT_EQ(host.ranking_reports.size(), 1u);
    EXPECT_EQ(current_small_level(p), 8);  // held at the qi-refining gate
    EXPECT_TRUE(p.get_bool("breakthrough_ready"));
    EXPECT_EQ(p.get_string("jianghu_level"), "炼气九层");
    EXPECT_EQ(p.get_int("jianghu_level_index"), 0);
    EXPECT_EQ(p.get_int("jianghu_sublevel_index"), 8);
    EXPECT_EQ(host.upgrades_queued, 1);
    EXPECT_GE(p.get_int("monthly_stipend"), 20);
    EXPECT_GE(p.get_int("sect_contribution_daily"), 10);
    EXPECT_GT(p.get_int("lifespan"), 0);
}

TEST(CultivationBank, BlessingAddsFivePercentToRewards) {
    PersonRulesHost host;
    host.blessing = true;
    Dict p = bank_person(0, 0);
    add_martial_exp(p, 10, &host);  // round(10.5) = 11, halves away from zero
    EXPECT_EQ(p.get_int("martial_exp"), 11);
    // The monthly path adds the amount as given: 11 + 10 = 21. Applying the blessing here too
    // would raise amounts whose income rules already count it.
    apply_monthly_cultivation(p, 10, &host);
    EXPECT_EQ(p.get_int("martial_exp"), 21);
}

TEST(CultivationBank, BaseMonthlyExperience) {
    EXPECT_EQ(martial_exp_daily_for_comprehension(100, 2, false), 24);  // 4 + 20
    EXPECT_EQ(martial_exp_daily_for_comprehension(100, 2, true), 31);   // 6 + 25
    EXPECT_EQ(martial_exp_daily_for_comprehension(10, 0, false), 5);    // round(6 * 0.75 = 4.5)
    // The result is held between 1 and 600, so poor comprehension still earns something and
    // extreme values do not run away.
    EXPECT_EQ(martial_exp_daily_for_comprehension(-100, 0, false), 1);
    EXPECT_EQ(martial_exp_daily_for_comprehension(100000, 7, true), 600);
}

TEST(CultivationBank, RandomExperienceStaysInsideTheStep) {
    SeededRandom rng(99);
    // Covers the first step, a gate, the step right after it, one in the middle and the last. The
    // fixed seed makes a failure repeatable.
    for (int s : {0, 8, 9, 100, 218}) {
        for (int i = 0; i < 20; ++i) {
            int64_t exp = random_martial_exp_inside_step(s, &rng);
            EXPECT_EQ(cultivation_step_for_exp(exp), s);
        }
    }
}

// A thousand months of experience never carries a person past a gate it has not broken,
// and never takes banked experience away.
TEST(CultivationBank, ThousandMonthsNeverPassAnUnbrokenGate) {
    SeededRandom rng(2024);
    for (int trial = 0; trial < 12; ++trial) {
        Dict p{{"registry_no", 10 + trial},
               {"member_post", "外门弟子"},
               {"martial_exp", random_martial_exp_inside_step(rng.randi_range(0, 200), &rng)}};
        int gate = -1;
        int64_t last_effective = -1;
        for (int month = 0; month < 1000; ++month) {
            // Amounts of zero or less are in range too; such a month must leave the record as it
            // was.
            int64_t amount = rng.randi_range(-50, 400000);
            apply_monthly_cultivation(p, amount, nullptr);
            // The gate is fixed once, after the first month. No breakthrough happens in this loop,
            // so it must hold for all the months that follow.
            if (gate < 0) gate = cultivation_gate_step_for_step(current_small_level(p));
            ASSERT_LE(current_small_level(p), gate);
            ASSERT_EQ(p.get_int("cultivation_base_step") <= gate, true);
            int64_t effective = cultivation_effective_exp(p);
            ASSERT_GE(effective, last_effective);
            last_effective = effective;
            // Readiness must agree in both directions each month: set as soon as the bank covers
            // the segment, and not before.
            ASSERT_EQ(p.get_bool("breakthrough_ready"),
                      is_breakthrough_gate(gate) &&
                          p.get_int("martial_exp") >= breakthrough_required_martial_exp(p));
        }
    }
}

// The month's level update takes what the pay's view of the person already holds; it must
// write what the update from the record writes. Each case makes one of those inputs count:
// the income turns on the effective initiative (talents, innate points, points held back),
// the post, the spirit root and whether the sect's leader is this record.
TEST(CultivationBank, MonthlyLevelUpdateWritesWhatTheRecordGives) {
    using Shape = std::function<void(Dict&, PersonRulesHost&)>;
    // Returns a handle on the bonuses of the first trait. Setting a value through it changes the
    // person, since Dict copies share their contents.
    auto talent_initiative = [](Dict& p) {
        return p.get_array("traits")[0].as_dict().get_dict("bonuses");
    };
    // Each shape runs after the person is built and may alter the person, the host or both.
    // Assigning p to leader_record shares the record, which is how the host's leader becomes this
    // very person; the next leader case has the title but a different registry number.
    const std::vector<std::pair<const char*, Shape>> cases = {
        {"member", [](Dict&, PersonRulesHost&) {}},
        {"hall leader post", [](Dict& p, PersonRulesHost&) { p.set("member_post", "剑堂堂主"); }},
        {"guard post", [](Dict& p, PersonRulesHost&) { p.set("member_post", "宗门亲传弟子"); }},
        {"the sect's leader record", [](Dict& p, PersonRulesHost& h) { h.leader_record = p; }},
        {"leader's title, another record",
         [](Dict& p, PersonRulesHost& h) {
             p.set("member_post", "掌门");
             h.leader_record = Dict{{"registry_no", 1}};
         }},
        {"strong root", [](Dict& p, PersonRulesHost&) { p.set("mentorship_index", 9); }},
        {"capped by dharma", [](Dict& p, PersonRulesHost&) { p.set("initiative", 900); }},
    };
    // The talent changes between the pay's reads and the experience in every other month.
    for (bool talent_moves : {false, true}) {
        for (const auto& [name, shape] : cases) {
            SCOPED_TRACE(std::string(name) + (talent_moves ? ", talent changed" : ""));
            // Plays four months with the caches on or off and returns the person together with the
            // next draw of the host's generator. Equal draws show that both runs consumed the same
            // amount of randomness.
            auto months = [&](bool monthly) {
                PersonRulesHost host;
                host.leader_posts["剑堂堂主"] = "剑堂";
                Dict p{{"registry_no", 9},
                       {"member_post", "外门弟子"},
                       {"initiative", 30},
                       {"comprehension", 40},
                       {"mentorship_index", 2},
                       {"jianghu_level", "x"},
                       {"facility_innate", Dict{{"initiative", 4}}},
                       {"recruit_innate_adjustment", Dict{{"initiative", 2}}},
                       {"traits", Array{Dict{{"bonuses", Dict{{"initiative", 0.25}}}}}}};
                start_cultivation_bank_segment(p, 9, 0);
                shape(p, host);
                for (int month = 0; month < 4; ++month) {
                    host.caches().monthly_department_cache_enabled = monthly;
                    host.caches().clear_monthly();
                    // The results are not used. These reads come first so that with caching on the
                    // level update finds values already held, as it does after the month's pay.
                    effective_martial_points(p, &host);
                    settled_facility_exp(p, &host);
                    // The talent changes after the reads and before the experience, in months 1
                    // and 3, with values 0.1 and 0.3. A cached value from before the change must
                    // not leak into the level update.
                    if (talent_moves && month % 2 == 1)
                        talent_initiative(p).set("initiative", 0.1 * month);
                    // Each month adds exactly the cost of the current step, so the person climbs
                    // one step a month and every update has a new level to write.
                    apply_monthly_cultivation(
                        p, cultivation_rank_exp_for_step(current_small_level(p)), &host);
                    host.caches().clear_monthly();
                    host.caches().monthly_department_cache_enabled = false;
                }
                return std::make_pair(p, host.generator.next_u64());
            };
            auto [kept, kept_draw] = months(true);
            auto [fresh, fresh_draw] = months(false);
            // Four climbs from step 9 end on 13. Without this check, two runs that both did
            // nothing would also compare equal.
            EXPECT_EQ(current_small_level(fresh), 13);
            EXPECT_EQ(kept, fresh);
            EXPECT_EQ(kept.keys(), fresh.keys());
            EXPECT_EQ(kept_draw, fresh_draw);
        }
    }
}

}  // namespace
}  // namespace veltmar::people
