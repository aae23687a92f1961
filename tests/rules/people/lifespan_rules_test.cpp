/*
 * Checks how body stats, mental stats, age and lifespan follow from a person's cultivation step,
 * and how the sync calls write them back into the record. The record's realm and sublevel indices
 * drive the body stats, while the lifespan calls take the step as an argument, so a caller has to
 * keep the two in agreement. Syncs raise stored values and do not lower them, and they skip the
 * dead. The last test holds the combined level pass to the result of the two separate syncs, down
 * to key order, change count and random draws.
 */
#include "people/lifespan_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "people/cultivation_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

// One factor serves the four body stats, so a test can scale the whole curve. No dharma level is
// set, which leaves the stat cap at 300.
Dict person_at(int realm, int sublevel, double factor = 1.0) {
    return Dict{
        {"jianghu_level_index", realm},
        {"jianghu_sublevel_index", sublevel},
        {"spirit_root_balance_version", 2},
        {"stat_growth_factors",
         Dict{{"vitality", factor}, {"attack", factor}, {"defense", factor}, {"speed", factor}}}};
}

// The curve starts at 18, reaches 40 at the end of the first realm (sublevel 8) and 300 at the end
// of the last (realm 7, sublevel 29).
TEST(LifespanRules, BodyCurve) {
    EXPECT_EQ(cultivation_stat_for_level(person_at(0, 0), "attack", nullptr), 18);
    EXPECT_EQ(cultivation_stat_for_level(person_at(0, 8), "attack", nullptr), 40);
    EXPECT_EQ(cultivation_stat_for_level(person_at(7, 29), "attack", nullptr), 300);
    // The curve passes the cap: the dharma cap still holds, natural_only does not.
    Dict strong = person_at(7, 29, 1.9);
    // 300 x 1.9 = 570: the last argument asks for the natural curve without the cap.
    EXPECT_EQ(cultivation_stat_for_level(strong, "attack", nullptr, true), 570);
    EXPECT_EQ(cultivation_stat_for_level(strong, "attack", nullptr), 300);
}

TEST(LifespanRules, RecruitKeepsItsRolledAdvantage) {
    Dict p = person_at(0, 0);
    // `raw` is the stat the recruit was rolled with and `natural` the curve value it is measured
    // against. Growth counts from `natural`, so the lead of 60 - 40 = 20 is kept for life.
    p.set("recruit_innate_origin", Dict{{"attack", Dict{{"raw", 60}, {"natural", 40}}}});
    EXPECT_EQ(cultivation_stat_for_level(p, "attack", nullptr), 60);  // curve 18 < 40
    p.set("jianghu_level_index", 1);
    p.set("jianghu_sublevel_index", 29);
    // The curve stands at 76 here, 36 above `natural`, which gives 60 + 36 = 96. At the first step
    // the curve was still below 40 and growth counted as zero, not as a loss.
    EXPECT_EQ(cultivation_stat_for_level(p, "attack", nullptr), 60 + (76 - 40));
}

TEST(LifespanRules, SyncOnlyRaisesAndSkipsTheDead) {
    Dict p = person_at(1, 29);
    p.set("vitality", 10);
    // 250 is far above the curve's 76 and must survive: a stat gained elsewhere is not pulled down
    // to the level's value.
    p.set("attack", 250);
    sync_level_scaled_stats(p, nullptr);
    EXPECT_EQ(p.get_int("vitality"), 76);
    EXPECT_EQ(p.get_int("attack"), 250);
    Dict dead = person_at(1, 29);
    dead.set("deceased", true);
    dead.set("vitality", 10);
    sync_level_scaled_stats(dead, nullptr);
    sync_lifespan_for_level(dead, 200, nullptr);
    EXPECT_EQ(dead.get_int("vitality"), 10);
    // For the dead the lifespan is not even added, so a sync leaves no trace in the record.
    EXPECT_FALSE(dead.has("lifespan"));
}

TEST(LifespanRules, SyncWritesStoredStatsInPlaceAndAppendsMissingOnes) {
    // A missing stat ahead of a stored one: the insertion may move the stored entries.
    Dict p = person_at(1, 29);
    // The order of these two lines matters to the test: speed and attack become stored entries, in
    // that order, behind the keys of person_at.
    p.set("speed", 100);
    p.set("attack", 5);
    sync_level_scaled_stats(p, nullptr);
    EXPECT_EQ(p.get_int("speed"), 100);
    EXPECT_EQ(p.get_int("attack"), 76);
    EXPECT_EQ(p.get_int("vitality"), 76);
    EXPECT_EQ(p.get_int("defense"), 76);
    const std::vector<std::string> keys = p.keys();
    // The stored stats keep their places, and the missing ones follow in the order the sync visits
    // them. Key order is part of the result, so a rewrite that visits stats differently fails
    // here.
    const std::vector<std::string> tail(keys.end() - 4, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"speed", "attack", "vitality", "defense"}));
}

TEST(LifespanRules, MentalExpectationsAndAge) {
    // At step 0 the curve gives 18 + 282 x (1/219)^1.12, about 18.7, rounded to 19.
    EXPECT_EQ(expected_mental_stat_for_level(0, 0, false), 19);
    EXPECT_EQ(expected_mental_stat_for_level(218, 0, false), 300);
    EXPECT_EQ(expected_mental_stat_for_level(218, 7, true), 300);
    // Root 7 and the role flag add 82 together at the first step. At step 218 the value is already
    // 300, and the same additions cannot push it past that.
    EXPECT_EQ(expected_mental_stat_for_level(0, 7, true), 19 + 10 + 72);
    // Without a generator the spread is replaced by its middle: draws run from -4 to +8 around the
    // expected value, and the middle of that is +2.
    EXPECT_EQ(mental_stat_for_level(0, 0, false, nullptr), 19 + 2);
    SeededRandom rng(5);
    for (int i = 0; i < 50; ++i) {
        int64_t v = mental_stat_for_level(100, 3, false, &rng);
        int64_t e = expected_mental_stat_for_level(100, 3, false);
        EXPECT_GE(v, e - 4);
        EXPECT_LE(v, e + 8);
        int64_t age = age_for_level(10, true, &rng);
        EXPECT_GE(age, 42);
        EXPECT_LE(age, 60);
    }
}

// The lifespan is a base for the step times the person's factor: 100 at step 0 and 10000 at step
// 218. The upper end is capped, so 10000 x 1.08 still gives 10000, while 10000 x 0.92 gives 9200.
TEST(LifespanRules, LifespanRows) {
    struct Row {
        int step;
        double factor;
        int64_t years;
    };
    const Row rows[] = {{0, 0.92, 92},     {0, 1.08, 108},     {0, 1.0, 100},
                        {218, 0.92, 9200}, {218, 1.08, 10000}, {109, 1.0, 3043}};
    for (const Row& r : rows) {
        Dict p{{"lifespan_factor", r.factor}};
        EXPECT_EQ(lifespan_for_level(p, r.step, nullptr), r.years) << r.step << " " << r.factor;
    }
    PersonRulesHost host;
    Dict fresh;
    // The call also writes: a record without a factor gets one drawn from the host and stored, so
    // later calls give the same lifespan.
    lifespan_for_level(fresh, 0, &host);
    double factor = fresh.get_float("lifespan_factor");
    EXPECT_GE(factor, 0.92);
    EXPECT_LE(factor, 1.08);
    // Step 0 would give 100, far below the stored 5000, and the sync must not shorten a life
    // already granted.
    Dict keep{{"lifespan", 5000}, {"lifespan_factor", 1.0}};
    sync_lifespan_for_level(keep, 0, nullptr);
    EXPECT_EQ(keep.get_int("lifespan"), 5000);
    // The factor drawn during the sync is added after the stored lifespan, which still rises.
    Dict drawn{{"lifespan", 5000}};
    // Even the lowest draw gives 10000 x 0.92 = 9200, so the stored 5000 has to rise whatever
    // factor comes out.
    sync_lifespan_for_level(drawn, 218, &host);
    EXPECT_EQ(drawn.keys(), (std::vector<std::string>{"lifespan", "lifespan_factor"}));
    EXPECT_EQ(drawn.get_int("lifespan"), lifespan_for_level(drawn, 218, nullptr));
}

TEST(LifespanRules, AgeAndEffectiveLifespan) {
    EXPECT_EQ(displayed_age(Dict{{"age", 20}}), 20);
    EXPECT_EQ(displayed_age(Dict{{"age", 20}, {"age_months", 250}}), 20);
    // 251 / 12 is 20.9, and the age is cut down, not rounded, so the person turns 21 only at month
    // 252.
    EXPECT_EQ(displayed_age(Dict{{"age_months", 251}}), 20);
    PersonRulesHost host;
    host.relic_members = true;
    host.relic_effects = Dict{{"lifespan_years", 7.0}};
    // A trait bonus can be a share or a number of years: 0.1 adds a tenth of the lifespan of 100,
    // which is 10, while 500 adds 500 years. Facility years are added, sacrificed ones taken off,
    // and the host's relic adds its 7 on top.
    Dict p{{"lifespan", 100},
           {"facility_lifespan", 20},
           {"lifespan_sacrificed", 5},
           {"traits", Array{Dict{{"bonuses", Dict{{"lifespan", 0.1}}}},
                            Dict{{"bonuses", Dict{{"lifespan", 500}}}}}}};
    EXPECT_EQ(effective_lifespan(p, nullptr), 100 + 10 + 500 + 20 - 5);
    EXPECT_EQ(effective_lifespan(p, &host), 100 + 10 + 500 + 20 - 5 + 7);
    // More years sacrificed than there are to give ends at 0, not below it.
    Dict sacrificed{{"lifespan", 100}, {"lifespan_sacrificed", 500}};
    EXPECT_EQ(effective_lifespan(sacrificed, nullptr), 0);
    // A negative sacrifice is ignored. Subtracting it would lengthen the life to 150.
    Dict negative{{"lifespan", 100}, {"lifespan_sacrificed", -50}};
    EXPECT_EQ(effective_lifespan(negative, nullptr), 100);
}

// The level update's single pass over the stats and the lifespan leaves what the two syncs
// leave, one after the other: the same values, keys in the same order (a missing one
// appended where the syncs append it), the same draws and as many changes counted, for
// records whose growth factors and innate origins are in another order, partly missing,
// larger than a few entries or not dicts at all.
TEST(LifespanRules, LevelPassMatchesTheTwoSyncs) {
    const Dict factors{{"vitality", 1.02}, {"attack", 0.97}, {"defense", 1.1}, {"speed", 0.9}};
    // The two mental stats sit among the body stats, and `raw` and `natural` change places, so a
    // pass that expects a fixed layout would read the wrong entry. For vitality, `natural` 400
    // lies above the curve and leaves no growth to add.
    const Dict origins{
        {"initiative", Dict{{"natural", 0}, {"raw", 90}}},
        {"speed", Dict{{"natural", 30}, {"raw", 70}}},
        {"attack", Dict{{"raw", 120}, {"natural", 25}}},
        {"comprehension", Dict{{"natural", 0}, {"raw", 50}}},
        {"vitality", Dict{{"natural", 400}, {"raw", 80}}},
        {"defense", Dict{{"natural", 20}, {"raw", 40}}},
    };
    Dict wide_factors = factors.duplicate(true);
    Dict wide_origin{{"raw", 150}};
    for (int i = 0; i < 9; ++i) {
        wide_factors.set("extra" + std::to_string(i), 3.0);
        wide_origin.set("note" + std::to_string(i), i);
    }
    // Added last, behind the filler keys, so that a search looking at the first few entries misses
    // it.
    wide_origin.set("natural", 10);
    // Attack starts at 500, above the curve, so it must stay, while the other stats start low
    // enough to be raised.
    const Dict base{{"name", "x"},
                    {"vitality", 30},
                    {"attack", 500},
                    {"defense", 20},
                    {"speed", 15},
                    {"dharma_level", 2},
                    {"spirit_root_balance_version", 2},
                    {"stat_growth_factors", factors},
                    {"recruit_innate_origin", origins},
                    {"lifespan_factor", 1.03},
                    {"lifespan", 150}};
    struct Case {
        const char* what;
        std::function<void(Dict&)> change;
    };
    // get_dict gives a handle to the nested record, so the change lands in `p` itself.
    const auto origin_of = [](Dict& p, const char* key, Value v) {
        p.get_dict("recruit_innate_origin").set(key, std::move(v));
    };
    const std::vector<Case> cases = {
        {"as rolled", [](Dict&) {}},
        {"factors reversed",
         [](Dict& p) {
             p.set("stat_growth_factors",
                   Dict{{"speed", 0.9}, {"defense", 1.1}, {"attack", 0.97}, {"vitality", 1.02}});
         }},
        {"a factor missing, one an integer",
         [](Dict& p) {
             p.set("stat_growth_factors", Dict{{"attack", 2}, {"vitality", 1.2}});
         }},
        {"a factor not a number",
         [](Dict& p) { p.get_dict("stat_growth_factors").set("defense", "1.5"); }},
        {"wide factors", [&](Dict& p) { p.set("stat_growth_factors", wide_factors); }},
        {"factors not a dict", [](Dict& p) { p.set("stat_growth_factors", 1.2); }},
        {"factors missing", [](Dict& p) { p.erase("stat_growth_factors"); }},
        {"older balance", [](Dict& p) { p.set("spirit_root_balance_version", 1); }},
        {"origins missing", [](Dict& p) { p.erase("recruit_innate_origin"); }},
        {"origins not a dict",
         [](Dict& p) {
             p.set("recruit_innate_origin", Array{1, 2});
         }},
        {"an origin not a dict", [&](Dict& p) { origin_of(p, "attack", 7); }},
        {"an origin without raw",
         [&](Dict& p) {
             origin_of(p, "speed", Dict{{"natural", 5}});
         }},
        {"an origin's raw not a number",
         [&](Dict& p) {
             origin_of(p, "defense", Dict{{"raw", "x"}, {"natural", 1.5}});
         }},
        {"a wide origin", [&](Dict& p) { origin_of(p, "vitality", wide_origin); }},
        {"stats missing or not numbers",
         [](Dict& p) {
             p.erase("attack");
             p.erase("vitality");
             p.set("defense", "strong");
             // A stored fraction, to check that both paths turn it into a whole number in the same
             // way.
             p.set("speed", 40.7);
         }},
        {"no dharma level, an index",
         [](Dict& p) {
             p.erase("dharma_level");
             p.set("dharma_level_index", 4);
         }},
        {"lifespan missing", [](Dict& p) { p.erase("lifespan"); }},
        {"lifespan factor missing", [](Dict& p) { p.erase("lifespan_factor"); }},
        {"lifespan and its factor missing",
         [](Dict& p) {
             p.erase("lifespan_factor");
             p.erase("lifespan");
         }},
        {"deceased", [](Dict& p) { p.set("deceased", true); }},
    };
    for (const Case& c : cases) {
        // The steps include both ends, the seam between the first two realms (8 and 9) and the
        // last step of a later realm (128 = 9 + 4 x 30 - 1).
        for (int step : {0, 5, 8, 9, 60, 128, 218}) {
            // The copy has to be deep, because some cases change nested records, and those changes
            // must not reach `base` and the cases after it.
            Dict two = base.duplicate(true);
            c.change(two);
            // Copied after the change, so that both paths start from equal records.
            Dict one = two.duplicate(true);
            const CultivationIndices idx = cultivation_indices_from_step(step);
            // The indices are written before the versions are read, which keeps these two writes
            // out of the change counts compared below.
            for (Dict* p : {&two, &one}) {
                p->set("jianghu_level_index", int64_t{idx.realm});
                p->set("jianghu_sublevel_index", int64_t{idx.in_realm});
            }
            // Each path has a host of its own, so the draws of one cannot shift the generator of
            // the other.
            PersonRulesHost host_two;
            PersonRulesHost host_one;
            const uint64_t two_before = two.version();
            const uint64_t one_before = one.version();
            sync_level_scaled_stats(two, &host_two);
            sync_lifespan_for_level(two, step, &host_two);
            sync_level_for_step(one, step, &host_one);
            EXPECT_EQ(one, two) << c.what << " at " << step;
            EXPECT_EQ(one.keys(), two.keys()) << c.what << " at " << step;
            // Only the differences are compared, since the two records need not start at the same
            // version. An extra write of an unchanged value would show here although the records
            // are equal.
            EXPECT_EQ(one.version() - one_before, two.version() - two_before) << c.what;
            // The next number from each generator agrees only when both paths have drawn equally
            // often, so a spare or a skipped draw is caught even if the record hides it.
            EXPECT_EQ(host_one.generator.randi_range(0, 1 << 30),
                      host_two.generator.randi_range(0, 1 << 30))
                << c.what;
        }
    }
}

}  // namespace
}  // namespace veltmar::people
