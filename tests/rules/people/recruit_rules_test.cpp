/*
 * Checks how recruits and the sect leader are rolled, against a host that supplies the state
 * record, the roster and the random generator. Candidates depend on all three: the roster bounds
 * their level, the state holds the next registry number and the pity counters, and the generator
 * drives the draws. The name generator for items is separate and has to be seeded on its own.
 * Since most results are random, tests repeat the roll and assert bounds, while the evaluation and
 * innate-limit tests mostly use hand-made records.
 */
#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/person_rules.h"
#include "people/recruit_rules.h"
#include "people/talent_catalog.h"
#include "person_rules_host.h"

using namespace veltmar;
using namespace veltmar::people;
using veltmar::people::testing::PersonRulesHost;

namespace {

// Sets the experience together with the realm and sublevel indices derived from the same step, so
// that code reading either form sees the same level.
Dict person_at_step(int step) {
    Dict p = make_person();
    p.set("cultivation_bank_model", false);
    p.set("martial_exp", cultivation_exp_for_step(step));
    CultivationIndices i = cultivation_indices_from_step(step);
    p.set("jianghu_level_index", i.realm);
    p.set("jianghu_sublevel_index", i.sublevel);
    return p;
}

// Each test starts with a roster of one person at step 2, and that low level is what bounds the
// recruits until a test adds someone stronger.
struct RecruitFixture : ::testing::Test {
    PersonRulesHost host;
    void SetUp() override {
        host.state_record = Dict{{"next_registry_no", 7}, {"sect_name", "青云"}};
        host.roster_list = Array{person_at_step(2)};
        // This generator is not part of the host, so its position would otherwise carry over from
        // whichever test ran before.
        seed_item_name_generator(1);
    }
    // Returns -1 for a person without traits, which is below any tier a floor test asks for.
    int max_trait_tier(const Dict& person) {
        int best = -1;
        for (const Value& t : person.get_array("traits")) {
            best = std::max(best, static_cast<int>(t.as_dict().get_int("tier")));
        }
        return best;
    }
};

}  // namespace

// Two runs from the same starting point must give equal records. The rolls have to come in the
// same order in both, because they draw from one generator in turn.
TEST_F(RecruitFixture, SeededRollsRepeat) {
    host.generator.seed(2024);
    seed_item_name_generator(1);
    Dict leader_a = roll_leader(&host);
    Dict a1 = generate_recruit_candidate(&host, "", RECRUIT_ROLL_XUNYUAN_HIGH);
    Dict a2 = generate_recruit_candidate(&host, "", RECRUIT_ROLL_XUNYUAN_SPECIAL, true);
    host.generator.seed(2024);
    // Seeding does not undo this: the pity counters live in the state record and the first run may
    // have moved them, so they are emptied before the second.
    host.state_record.set("recruit_spirit_root_pity", Dict());
    seed_item_name_generator(1);
    Dict leader_b = roll_leader(&host);
    Dict b1 = generate_recruit_candidate(&host, "", RECRUIT_ROLL_XUNYUAN_HIGH);
    Dict b2 = generate_recruit_candidate(&host, "", RECRUIT_ROLL_XUNYUAN_SPECIAL, true);
    // The experiences are left out of the comparison; every other key of the two leaders must be
    // equal.
    leader_a.erase("experiences");
    leader_b.erase("experiences");
    EXPECT_EQ(leader_a, leader_b);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
    EXPECT_NE(a1.get_string("name") + a2.get_string("name"), "");
}

TEST_F(RecruitFixture, LeaderRecord) {
    Dict leader = roll_leader(&host);
    EXPECT_EQ(leader.get_int("registry_no"), 1);
    EXPECT_EQ(leader.get_string("post"), "掌门");
    EXPECT_EQ(leader.get_string("member_post"), "掌门");
    EXPECT_LE(current_small_level(leader), 2);
    // The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(leader.get_int("starting_reputation", -1), 0);
    // The leader takes number 1 without using up the counter, which still stands at 7.
    EXPECT_EQ(host.state_record.get_int("next_registry_no"), 7);
    Array experiences = leader.get_array("experiences");
    ASSERT_EQ(experiences.size(), 1u);
    EXPECT_EQ(experiences.get_dict(0).get_string("desc"), "加入青云宗门");
    EXPECT_EQ(leader.get_array("traits").size(), 4u);
    // The leader's longevity guarantee.
    bool long_lived = false;
    for (const Value& t : leader.get_array("traits")) {
        Dict e = t.as_dict();
        // Both conditions must hold for the same trait; a high tier on one and a long lifespan on
        // another would not count.
        long_lived |=
            e.get_int("tier") >= 4 && e.get_dict("bonuses").get_float("lifespan") >= 20000;
    }
    EXPECT_TRUE(long_lived);
    EXPECT_FALSE(leader.get_array("stats").empty());
}

TEST_F(RecruitFixture, ModesAndRanges) {
    // An unknown mode falls back to the normal one, both when normalised directly and when passed
    // to a candidate roll.
    EXPECT_EQ(normalize_recruit_roll_mode("bogus"), "xunyuan_normal");
    EXPECT_EQ(normalize_recruit_roll_mode("xunyuan_high"), "xunyuan_high");
    EXPECT_EQ(generate_recruit_candidate(&host, "", "bogus").get_string("recruit_roll_mode"),
              "xunyuan_normal");
    EXPECT_EQ(roll_recruit_mode_for_evaluation_range(0, 2), "xunyuan_normal");
    EXPECT_EQ(roll_recruit_mode_for_evaluation_range(1, 4), "xunyuan_high");
    // Bounds outside the usual span or in reverse order still yield a mode: (-3, 9) and (5, 1)
    // both give the special one.
    EXPECT_EQ(roll_recruit_mode_for_evaluation_range(-3, 9), "xunyuan_special");
    EXPECT_EQ(roll_recruit_mode_for_evaluation_range(5, 1), "xunyuan_special");
    EXPECT_EQ(recruit_full_range_chance("other"), 0.0);

    // With the roster's one person at step 2, the range ends at 2, and the loop shows that no
    // mode, not even the special one, gets past it.
    EXPECT_EQ(recruit_small_level_range_for_post(&host), (std::pair<int, int>{0, 2}));
    for (const char* mode : {"xunyuan_normal", "xunyuan_high", "xunyuan_special"}) {
        for (int i = 0; i < 30; ++i) {
            Dict c = generate_recruit_candidate(&host, "内门弟子", mode);
            EXPECT_LE(current_small_level(c), 2) << mode;
            EXPECT_EQ(c.get_int("jianghu_level_index"), 0) << mode;
            EXPECT_EQ(c.get_string("post"), "内门弟子");
        }
    }
    // One person in realm 2 raises the upper end from 2 to 38. Recruits still stay in realm 1 or
    // below, so they do not reach the realm of that member.
    host.roster_list.push_back(person_at_step(realm_start_step(2) + 5));
    EXPECT_EQ(recruit_small_level_range_for_post(&host), (std::pair<int, int>{0, 38}));
    for (int i = 0; i < 40; ++i) {
        Dict c = generate_recruit_candidate(&host, "", "xunyuan_special");
        EXPECT_LE(current_small_level(c), 38);
        EXPECT_LE(c.get_int("jianghu_level_index"), 1);
    }
}

TEST_F(RecruitFixture, StartingKitByRealm) {
    // A member in realm 5 widens the level range enough for recruits of realm 2 and 3 to turn up,
    // which armor and crowns require.
    host.roster_list.push_back(person_at_step(realm_start_step(5)));
    // The realm checks below run only when such an item appears. These flags make sure they did
    // run and did not pass for want of items.
    bool armor_seen = false, crown_seen = false;
    for (int i = 0; i < 60; ++i) {
        Dict c = generate_recruit_candidate(&host, "", "xunyuan_special");
        int realm = static_cast<int>(c.get_int("jianghu_level_index"));
        int artifacts = 0;
        for (const Value& v : c.get_array("equipment")) {
            Dict item = v.as_dict();
            std::string kind = item.get_string("kind");
            EXPECT_EQ(item.get_string("source"), "initial");
            // The item tier follows the realm but is held between 1 and 3: realm 0 allows tier 1,
            // realm 2 allows tier 2, and realm 5 still allows only 3.
            EXPECT_LE(item.get_int("major_tier"), std::max(1, std::min(realm, 3)));
            if (kind == "artifact") ++artifacts;
            if (kind == "armor") {
                EXPECT_GE(realm, 2);
                armor_seen = true;
            }
            if (kind == "crown") {
                EXPECT_GE(realm, 3);
                crown_seen = true;
            }
        }
        EXPECT_EQ(artifacts, 1);
        EXPECT_LE(c.get_array("martial_arts").size(), 1u);
        EXPECT_EQ(c.get_int("starting_equipment_version"), 1);
    }
    EXPECT_TRUE(armor_seen);
    EXPECT_TRUE(crown_seen);
}

TEST_F(RecruitFixture, TalentFloorsByMode) {
    for (int i = 0; i < 40; ++i) {
        Dict special = generate_recruit_candidate(&host, "", "xunyuan_special");
        EXPECT_GE(max_trait_tier(special), 4);
        Dict high = generate_recruit_candidate(&host, "", "xunyuan_high");
        EXPECT_GE(max_trait_tier(high), 3);
        EXPECT_EQ(special.get_array("traits").size(), 4u);
    }
    // With no traits to begin with, the floor for the special mode adds a single trait of tier 4.
    // The normal mode has no floor and leaves the list empty.
    Dict bare{{"traits", Array()}};
    ensure_recruit_trait_floor(bare, "xunyuan_special", host.generator);
    ASSERT_EQ(bare.get_array("traits").size(), 1u);
    EXPECT_EQ(bare.get_array("traits").get_dict(0).get_int("tier"), 4);
    Dict normal{{"traits", Array()}};
    ensure_recruit_trait_floor(normal, "xunyuan_normal", host.generator);
    EXPECT_TRUE(normal.get_array("traits").empty());
}

// The top grade of 7 needs both a high mentorship index and tier 5 traits. Each is lowered in turn
// with the other left high, and either one alone brings the result down to 6 or less.
TEST_F(RecruitFixture, EvaluationCaps) {
    auto traits_of_tier = [](int tier) {
        Array list;
        for (int i = 0; i < 4; ++i) list.push_back(Dict{{"tier", tier}, {"bonuses", Dict()}});
        return list;
    };
    Dict strong = make_person();
    for (const char* key :
         {"comprehension", "initiative", "vitality", "attack", "defense", "speed"}) {
        strong.set(key, 300);
    }
    strong.set("traits", traits_of_tier(5));
    strong.set("mentorship_index", 7);
    EXPECT_EQ(evaluate_candidate(strong, nullptr), 7);
    // The recruit's own entry takes a mode and a provisional evaluation and ignores both.
    EXPECT_EQ(recruit_evaluation_from_stats(strong, nullptr), 7);
    EXPECT_EQ(recruit_evaluation_from_stats(strong, nullptr, "xunyuan_special", 2), 7);
    strong.set("mentorship_index", 5);
    EXPECT_LE(evaluate_candidate(strong, nullptr), 6);
    // Restored before the traits are lowered, so that the next check depends on the traits only.
    strong.set("mentorship_index", 7);
    strong.set("traits", traits_of_tier(4));
    EXPECT_LE(evaluate_candidate(strong, nullptr), 6);

    Dict weak = make_person();
    weak.set("traits", Array());
    EXPECT_EQ(evaluate_candidate(weak, nullptr), 0);
    EXPECT_EQ(recruit_evaluation_from_stats(weak, nullptr, "normal", 7), 0);
    for (int i = 0; i < 30; ++i) {
        Dict c = generate_recruit_candidate(&host, "", "xunyuan_special");
        int64_t e = c.get_int("evaluation_index");
        // The title must be the one at the stored index, so the two fields cannot drift apart.
        EXPECT_EQ(c.get_string("evaluation"), EVALUATION_TITLES[static_cast<size_t>(e)]);
        if (c.get_int("mentorship_index") < 6) {
            EXPECT_LE(e, 6);
        }
    }
}

TEST_F(RecruitFixture, InnateLimitAndOnce) {
    Dict at_limit = make_person();
    at_limit.set("traits", Array());
    // The limit is inclusive: a total of exactly 250 is left alone and no adjustment is recorded.
    at_limit.set("attack", 250);
    limit_recruit_innate(at_limit, host.generator, &host);
    EXPECT_EQ(at_limit.get_int("attack"), 250);
    EXPECT_FALSE(at_limit.get_dict("recruit_innate_adjustment").has("attack"));

    Dict over = make_person();
    over.set("traits", Array{Dict{{"bonuses", Dict{{"attack", 100}}}}});
    over.set("attack", 151);  // 151 + 100 = 251
    limit_recruit_innate(over, host.generator, &host);
    // The effective value is the raw stat plus the talent's 100, less what the adjustment holds
    // back. One point over the limit is enough to bring it down to somewhere from 220 to 250.
    int64_t total = over.get_int("attack") + 100 -
                    over.get_dict("recruit_innate_adjustment").get_int("attack", 0);
    EXPECT_LE(total, 250);
    EXPECT_GE(total, 220);

    // A flat talent bigger than any target: raw stops at 1 and the rest is held back.
    Dict huge = make_person();
    huge.set("traits", Array{Dict{{"bonuses", Dict{{"speed", 400}}}}});
    huge.set("speed", 10);
    limit_recruit_innate(huge, host.generator, &host);
    EXPECT_EQ(huge.get_int("speed"), 1);
    // With raw speed at 1 the total is 401, and bringing that to 250 or less means holding back at
    // least 401 - 250 = 151.
    EXPECT_GE(huge.get_dict("recruit_innate_adjustment").get_int("speed"), 151);

    Dict c = generate_recruit_candidate(&host);
    ASSERT_TRUE(c.has("recruit_innate_origin"));
    for (const char* key :
         {"vitality", "attack", "defense", "speed", "initiative", "comprehension"}) {
        EXPECT_TRUE(c.get_dict("recruit_innate_origin").has(key)) << key;
        EXPECT_GE(c.get_int(key), 1) << key;
    }
    Dict before = c.duplicate(true);
    // A second initialisation must be a no-op. Comparing the generator's state as well shows that
    // it draws nothing, since even one stray draw would shift every later roll.
    uint64_t state = host.generator.state();
    initialize_recruit_innate(c, host.generator, &host);
    EXPECT_EQ(c, before);
    EXPECT_EQ(host.generator.state(), state);
}

TEST_F(RecruitFixture, CandidateRecordKeys) {
    Dict c = generate_recruit_candidate(&host);
    EXPECT_EQ(c.get_int("registry_no"), 7);
    // A candidate carries the next free number, but rolling one does not advance the counter.
    EXPECT_EQ(host.state_record.get_int("next_registry_no"), 7);
    EXPECT_EQ(c.get_string("name"), c.get_string("surname") + c.get_string("given_name"));
    EXPECT_EQ(c.get_int("age_months"), c.get_int("age") * 12);
    EXPECT_GE(c.get_int("monthly_stipend"), 20);
    // The factor lies in a half-open range: 0.8 may occur, 1.2 may not.
    double factor = c.get_float("stipend_factor");
    EXPECT_GE(factor, 0.8);
    EXPECT_LT(factor, 1.2);
    EXPECT_FALSE(c.get_string("portrait_card_path").empty());
    EXPECT_EQ(c.get("portrait_color").type(), Value::Type::Color);
    EXPECT_FALSE(c.get_array("stats").empty());
    EXPECT_EQ(c.get_string("post"), "外门弟子");  // a sect of one
}
