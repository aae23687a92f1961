/*
 * Applies effect records to a person and reads back the rows that describe each change. The apply
 * helper starts an empty result, runs apply_effects with the host's state and returns that result,
 * so person and state keep their changes between calls while the rows start anew. Dict copies
 * share their content, which is why a test can watch a state it fetched earlier. Host fields set
 * the multipliers, income and fund amounts that the expected numbers rest on.
 */
#include <gtest/gtest.h>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_effect_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_result_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::fixture_template;
using xunyuan_test::seeded_person;
using xunyuan_test::TestXunyuanHost;

class XunyuanEffectTest : public ::testing::Test {
  protected:
    // Roll caches live outside the host, so a new fixture does not empty them; a roll kept from an
    // earlier test could otherwise change the result.
    void SetUp() override { clear_roll_caches(); }
    TestXunyuanHost host;

    Dict apply(Dict person, int64_t rarity, Dict effects) {
        Dict result = empty_result(Dict(), Dict());
        apply_effects(host, host.state(), person, fixture_template("fx", rarity, Array()), effects,
                      result);
        return result;
    }
    static std::vector<std::string> resources(const Dict& result) {
        std::vector<std::string> out;
        for (const Value& v : result.get_array("resource_changes"))
            out.push_back(v.as_dict().get_string("resource") + ":" +
                          v.as_dict().get_string("source"));
        return out;
    }
};

TEST_F(XunyuanEffectTest, StatGainByRarityAndFactor) {
    // Rarities 0 and 9 lie outside the usual steps and still give 1 and 3, the same as rarities 1
    // and 6 here. A factor of 0.2 gives a full point, but 1e-12 counts as zero, and -3.0 at rarity
    // 3 takes off just 1.
    struct Case {
        int64_t rarity;
        double factor;
        int64_t gain;
    } cases[] = {{4, 3.0, 1},   {6, 5.0, 3}, {5, 5.0, 2}, {1, 0.2, 1}, {3, -3.0, -1},
                 {6, 1e-12, 0}, {6, 2.5, 3}, {5, 1.4, 1}, {0, 9.0, 1}, {9, 9.0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(stat_gain(c.rarity, c.factor), c.gain) << c.rarity << "/" << c.factor;
}

TEST_F(XunyuanEffectTest, AttributeStepWithMultiplierAndCaps) {
    // Gains take the multiplier and losses do not: 3 times 10 gives 30, while -3.0 with multiplier
    // 10 still takes off 1. The last case would add 3 times 5, but from 298 it gains 2 and stops
    // at 300. A value stored at 1 cannot fall further and leaves no row.
    struct Case {
        int64_t rarity;
        double factor;
        int64_t multiplier;
        int64_t stored;
        int64_t delta;  // 0: no row
    } cases[] = {
        {4, 3.0, 1, 50, 1},    {4, 3.0, 10, 50, 10}, {6, 5.0, 1, 50, 3},  {6, 5.0, 10, 50, 30},
        {2, -3.0, 10, 50, -1}, {2, -1.0, 1, 1, 0},   {6, 5.0, 5, 298, 2},
    };
    for (const Case& c : cases) {
        Dict person = seeded_person(host, 21, 20);
        // Traits could shift the base value, so they are cleared; the assertion below then makes
        // sure the step starts from the stored number.
        person.set("traits", Array());
        person.set("attack", c.stored);
        host.attribute_multiplier = c.multiplier;
        int64_t before = people::base_attribute_value(person, "attack", &host.people);
        ASSERT_EQ(before, c.stored);
        Dict result = apply(person, c.rarity, Dict{{"stats", Dict{{"attack", c.factor}}}});
        Array rows = result.get_array("stat_changes");
        if (c.delta == 0) {
            EXPECT_TRUE(rows.empty());
            EXPECT_EQ(person.get_int("attack"), 1);
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << c.rarity << "/" << c.factor;
        EXPECT_EQ(rows[0].as_dict().get_int("delta"), c.delta);
        EXPECT_EQ(rows[0].as_dict().get_string("label"), "攻击");
    }
}

TEST_F(XunyuanEffectTest, OnlyTheFirstValidAttributeChanges) {
    Dict person = seeded_person(host, 22, 20);
    person.set("traits", Array());
    // luck comes first but is not accepted as an attribute, so speed, the next one in insertion
    // order, is taken and defense is left alone.
    Dict stats;
    stats.set("luck", 3.0);
    stats.set("speed", 1.0);
    stats.set("defense", 1.0);
    Dict result = apply(person, 1, Dict{{"stats", stats}});
    Array rows = result.get_array("stat_changes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].as_dict().get_string("stat"), "speed");
    EXPECT_TRUE(apply(person, 1, Dict{{"stats", "attack"}}).get_array("stat_changes").empty());
}

TEST_F(XunyuanEffectTest, SaturatedAttributeTrainsOrPays) {
    Dict person = seeded_person(host, 23, 20);
    person.set("traits", Array());
    int64_t cap = people::base_attribute_cap(person);
    person.set("speed", cap);
    // speed has no room left, so its step turns into training experience and leaves no stat row.
    // The effect's own martial_exp adds a second row after it.
    Dict effects{{"stats", Dict{{"speed", 1.0}}}, {"martial_exp", "tiny_exp"}};
    Dict result = apply(person, 2, effects);
    EXPECT_TRUE(result.get_array("stat_changes").empty());
    Array exp = result.get_array("exp_changes");
    ASSERT_EQ(exp.size(), 2u) << "the saturated training first, then the record's own";
    EXPECT_EQ(exp[0].as_dict().get_string("label"), "修行经验");
    EXPECT_TRUE(result.get_array("resource_changes").empty());

    // At the top of cultivation: spirit stones instead.
    Dict top = seeded_person(host, 24, people::max_jianghu_small_level());
    top.set("traits", Array());
    top.set("speed", people::base_attribute_cap(top));
    // Fixes tiny_reward at 300 so that the payment can be checked exactly. This person has no rank
    // left to gain, hence no experience row.
    host.has_progress_funds = true;
    host.progress_funds = {{"tiny_reward", 300}};
    Dict paid = apply(top, 2, Dict{{"stats", Dict{{"speed", 1.0}}}});
    EXPECT_TRUE(paid.get_array("exp_changes").empty());
    ASSERT_EQ(paid.get_array("resource_changes").size(), 1u);
    EXPECT_EQ(paid.get_array("resource_changes")[0].as_dict().get_string("source"),
              "saturated_training");
    EXPECT_EQ(paid.get_array("resource_changes")[0].as_dict().get_int("delta"), 300);
}

TEST_F(XunyuanEffectTest, ResourcesInTheirOrder) {
    Dict person = seeded_person(host, 25, 10);
    host.has_progress_funds = true;
    host.progress_funds = {{"small_reward", 600}};
    host.funds_multiplier = 3;
    // The keys go in against the expected order, which shows that the rows follow a fixed order
    // and not the record's. jade and recruit_jade feed one resource, so five keys give four rows.
    Dict effects;
    effects.set("aptitude_jade", 3);
    effects.set("formation_stone", 12);
    effects.set("recruit_jade", 10);
    effects.set("jade", "large_reward");
    effects.set("funds", "small_reward");
    Dict state = host.state();
    int64_t jade = state.get_int("recruit_jade");
    Dict result = apply(person, 3, effects);
    EXPECT_EQ(resources(result),
              (std::vector<std::string>{"funds:effect", "recruit_jade:effect",
                                        "formation_stone:effect", "aptitude_jade:effect"}));
    Array rows = result.get_array("resource_changes");
    EXPECT_EQ(rows[0].as_dict().get_int("delta"), 1800) << "a positive grant times the multiplier";
    EXPECT_EQ(state.get_int("recruit_jade"), jade + 20) << "20, not 30";
    // Without the version mark these counts move to the nearest multiple of five: 12 becomes 10
    // and 3 becomes 5.
    EXPECT_EQ(rows[2].as_dict().get_int("delta"), 10);
    EXPECT_EQ(rows[3].as_dict().get_int("delta"), 5);
    // Exact units keep the count.
    Dict exact = apply(
        person, 3, Dict{{"formation_stone", 12}, {"xunyuan_reward_diversification_version", 2}});
    EXPECT_EQ(exact.get_array("resource_changes")[0].as_dict().get_int("delta"), 12);
    EXPECT_TRUE(
        apply(person, 3, Dict{{"formation_stone", 0}}).get_array("resource_changes").empty());
    // Penalties are never multiplied.
    host.income = 1000;
    // The multiplier is still 3; applied to the penalty it would give -840 instead of -280.
    Dict penalty = apply(person, 3, Dict{{"funds", "small_penalty"}});
    EXPECT_EQ(penalty.get_array("resource_changes")[0].as_dict().get_int("delta"), -280);
}

TEST_F(XunyuanEffectTest, ImmediateDuelByPowerAndUnbalancedOutcome) {
    Dict person = seeded_person(host, 26, 40);
    // Win and loss carry different kinds of reward, so the single stat row below shows that the
    // winning branch was applied.
    Dict duel{{"enemy_name", "山魈"},
              {"enemy_realm_index", 0},
              {"enemy_sublevel_index", 0},
              {"win", Dict{{"stats", Dict{{"attack", 1.0}}}}},
              {"loss", Dict{{"martial_exp", "tiny_exp"}}}};
    Dict result = apply(person, 2, Dict{{"battle", duel}});
    Dict battle = result.get_dict("battle");
    ASSERT_FALSE(battle.empty());
    EXPECT_TRUE(battle.get_bool("won")) << "a realm-2 actor outweighs a first-rank opponent";
    EXPECT_EQ(battle.get_int("enemy_power"),
              battle.get_dict("enemy_stats").get_int("battle_power"));
    EXPECT_EQ(result.get_array("stat_changes").size(), 1u);
    EXPECT_TRUE(host.outcome_seeds.empty()) << "the nested outcome is applied as stored";
    // Not a record: nothing.
    EXPECT_TRUE(apply(person, 2, Dict{{"battle", "x"}}).get_dict("battle").empty());
}

TEST_F(XunyuanEffectTest, EquipmentGrantCarriesCompensationAtTheCap) {
    Dict person = seeded_person(host, 27, 10);  // realm 1: cap major 2
    int cap = people::item_major_cap(person);
    // The held artifact is at the cap major and stage 10, so this realm has no higher level to
    // offer. The new item stays at the cap major, the row carries experience from
    // current_realm_cap_exp as compensation, and a decision is still asked for.
    person.set("equipment", Array{people::make_personal_item("artifact", cap, 10, 0)});
    Dict effects{{"artifact",
                  Dict{{"family", 1}, {"choice_tier", 2}, {"current_realm_cap_exp", "small_exp"}}}};
    Dict result = apply(person, 3, effects);
    Array items = result.get_array("item_changes");
    ASSERT_EQ(items.size(), 1u);
    Dict row = items[0].as_dict();
    EXPECT_GT(row.get_int("compensation_exp"), 0);
    EXPECT_TRUE(row.get_bool("pending_decision"));
    EXPECT_EQ(people::personal_item_major(row.get_dict("after")), cap);
    EXPECT_EQ(person.get_array("equipment").size(), 1u) << "a grant never equips";
    // One stage below the top there is still room to climb, so the same effect carries no
    // compensation.
    person.set("equipment", Array{people::make_personal_item("artifact", cap, 9, 0)});
    EXPECT_EQ(apply(person, 3, effects)
                  .get_array("item_changes")[0]
                  .as_dict()
                  .get_int("compensation_exp"),
              0);
}

}  // namespace
