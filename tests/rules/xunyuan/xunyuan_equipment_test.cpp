/*
 * Covers equipment grants from the roll to the player's decision. A tier and a gap choose a
 * weighted table, the roll gives major or minor gains, and the level arithmetic applies them under
 * the cap of the person's realm. A grant records an offer in item_changes;
 * resolve_item_change_decision then puts the new item in the list or breaks it down, and pays
 * funds and experience. Levels count ten stages to a major, so major 2 stage 4 is level 14.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "people/equipment_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_result_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::seeded_person;
using xunyuan_test::TestXunyuanHost;

class XunyuanEquipmentTest : public ::testing::Test {
  protected:
    TestXunyuanHost host;

    // Goes straight to the grant, without apply_effects. The person's list stays as it was, so a
    // test can grant repeatedly from the same start.
    Dict grant(Dict person, const std::string& kind, Dict effect, int64_t rarity = 3) {
        Dict result = empty_result(Dict(), Dict());
        grant_personal_item(host, host.state(), person, kind, rarity, effect, result);
        return result;
    }
};

TEST_F(XunyuanEquipmentTest, TablesSumToAHundred) {
    for (int tier = 1; tier <= 3; ++tier)
        for (int gap = 0; gap <= 5; ++gap) {
            std::vector<EquipmentGainRow> rows = equipment_xunyuan_roll_table(tier, gap);
            double total = 0.0;
            for (const EquipmentGainRow& r : rows) total += r.weight;
            EXPECT_NEAR(total, 100.0, 1e-9) << tier << "/" << gap;
        }
    EXPECT_EQ(equipment_xunyuan_roll_table(2, 5).size(), equipment_xunyuan_roll_table(2, 3).size());
}

// The outcome shares (unchanged / minor / major) over 100,000 seeded rolls of each tier and
// gap, within half a percent.
TEST_F(XunyuanEquipmentTest, OutcomeSharesOverSeededRolls) {
    // Indexed by gap, tier less one, and outcome. A wider gap lowers the unchanged share: for tier
    // 1 it goes 69, 59.7, 50.4, 38.
    const double expected[4][3][3] = {
        {{69, 30, 1}, {30, 60, 10}, {0, 70, 30}},
        {{59.7, 39, 1.3}, {9, 78, 13}, {0, 61, 39}},
        {{50.4, 48, 1.6}, {0, 84, 16}, {0, 52, 48}},
        {{38, 60, 2}, {0, 80, 20}, {0, 40, 60}},
    };
    constexpr int ROLLS = 100000;
    for (int gap = 0; gap < 4; ++gap)
        for (int tier = 1; tier <= 3; ++tier) {
            // Each pair gets its own seed, for example 1023 for gap 2 and tier 3, so a failure
            // repeats and does not depend on the order of the loops.
            host.rng_.seed(static_cast<uint64_t>(1000 + gap * 10 + tier));
            int counts[3] = {0, 0, 0};
            for (int i = 0; i < ROLLS; ++i) {
                auto [major, minor] = roll_equipment_xunyuan_gain(host, tier, gap);
                // A major gain puts the roll in the last group, even if a minor gain came with it.
                counts[major > 0 ? 2 : (minor > 0 ? 1 : 0)]++;
            }
            for (int o = 0; o < 3; ++o)
                EXPECT_NEAR(100.0 * counts[o] / ROLLS, expected[gap][tier - 1][o], 0.5)
                    << "gap " << gap << " tier " << tier << " outcome " << o;
        }
}

TEST_F(XunyuanEquipmentTest, LevelArithmetic) {
    using P = std::pair<int, int>;
    // Stage 9 plus 3 makes 12, which is one major up and stage 2. In the next case the major gain
    // is applied instead, the 3 is not added and stage 9 stays.
    EXPECT_EQ(equipment_level_after_gains(2, 9, 4, 0, 3), (P{3, 2})) << "minor gains carry over";
    EXPECT_EQ(equipment_level_after_gains(2, 9, 4, 1, 3), (P{3, 9}))
        << "a major gain keeps the stage";
    EXPECT_EQ(equipment_level_after_gains(4, 10, 4, 2, 0), (P{4, 10}));
    EXPECT_EQ(equipment_level_after_gains(5, 6, 3, 0, 0), (P{3, 6})) << "above the cap comes down";
    // Level 13 is major 2 stage 3, and the jump lands on stage 1 of major 3. Level 33 is already
    // in the cap major 4, so it climbs by the 2 stages given. From level 0 a gain of 3 still gives
    // level 1, and 18 plus 5 stops at 20, the top of major 2.
    EXPECT_EQ(next_item_level(13, 4, "tier_jump", 1), 21);
    EXPECT_EQ(next_item_level(33, 4, "tier_jump", 2), 35);
    EXPECT_EQ(next_item_level(40, 4, "tier_jump", 1), 40);
    EXPECT_EQ(next_item_level(0, 4, "normal", 3), 1);
    EXPECT_EQ(next_item_level(18, 2, "normal", 5), 20);
    EXPECT_EQ(initial_equipment_encounter_major("crown"), 2);
    EXPECT_EQ(initial_equipment_encounter_major("armor"), 1);
    EXPECT_EQ(initial_equipment_encounter_major("accessory"), 6);
    // A tier of 7 counts as 3. The result 0 means that no tier was given, which also holds for a
    // value that is not a record.
    EXPECT_EQ(equipment_xunyuan_choice_tier(Value(Dict{{"xunyuan_tier", 7}})), 3);
    EXPECT_EQ(equipment_xunyuan_choice_tier(Value(Dict{{"family", 1}})), 0);
    EXPECT_EQ(equipment_xunyuan_choice_tier(Value(3)), 0);
}

TEST_F(XunyuanEquipmentTest, ExperienceRetentionByRealm) {
    // Realm 7 keeps half and realm 4 seven tenths. In realm 2 a reward of 100 stays whole while
    // 150 falls to 100, and a reward of 0 stays 0. Realm 0 keeps 777 without rounding.
    struct Case {
        int64_t realm, given, kept;
    } cases[] = {{7, 5000, 2500}, {2, 150, 100}, {2, 100, 100},
                 {0, 777, 777},   {5, 0, 0},     {4, 10000, 7000}};
    for (const Case& c : cases)
        EXPECT_EQ(equipment_xunyuan_exp_amount(Dict{{"jianghu_level_index", c.realm}}, c.given),
                  c.kept)
            << c.realm << "/" << c.given;
    // Rounds to hundreds below 10000 and to thousands at 10500, halves going up. Plain rounding
    // would turn 37 into 0, so it is raised to 100.
    EXPECT_EQ(rounded_xunyuan_exp_reward(37), 100);
    EXPECT_EQ(rounded_xunyuan_exp_reward(150), 200);
    EXPECT_EQ(rounded_xunyuan_exp_reward(9949), 9900);
    EXPECT_EQ(rounded_xunyuan_exp_reward(9950), 10000);
    EXPECT_EQ(rounded_xunyuan_exp_reward(10500), 11000);
}

TEST_F(XunyuanEquipmentTest, FirstItemsStartAtTheirTier) {
    Dict realm0 = seeded_person(host, 31, 3);
    realm0.set("equipment", Array());
    for (uint64_t s = 0; s < 200; ++s) {
        host.rng_.seed(s);
        Dict row = grant(realm0, "artifact", Dict{{"family", 0}, {"choice_tier", 1}})
                       .get_array("item_changes")[0]
                       .as_dict();
        Dict item = row.get_dict("after");
        EXPECT_EQ(people::personal_item_major(item), 1);
        EXPECT_LE(people::personal_item_minor(item), 6);
        EXPECT_TRUE(row.get_dict("before").empty());
        // Index -1 marks an offer that replaces nothing, in step with the empty before item.
        EXPECT_EQ(row.get_int("index"), -1);
    }
    Dict realm3 = seeded_person(host, 32, 70);
    ASSERT_EQ(realm3.get_int("jianghu_level_index"), 3);
    for (uint64_t s = 0; s < 100; ++s) {
        host.rng_.seed(s);
        Dict item = grant(realm3, "crown", Dict{{"choice_tier", 3}})
                        .get_array("item_changes")[0]
                        .as_dict()
                        .get_dict("after");
        // A crown starts at major 2, the value initial_equipment_encounter_major gives, even with
        // tier 3 and a realm whose cap is 4.
        EXPECT_EQ(people::personal_item_major(item), 2);
    }
}

TEST_F(XunyuanEquipmentTest, HeldItemsClimbOrStayAtTheCap) {
    Dict person = seeded_person(host, 33, 40);  // realm 2: cap 3
    ASSERT_EQ(people::item_major_cap(person), 3);
    // The first artifact is at level 30, the top for realm 2. The row points at it and not at the
    // weaker second one, and no roll goes past 30, so the seeds all give an offer of equal level.
    person.set("equipment", Array{people::make_personal_item("artifact", 3, 10, 1),
                                  people::make_personal_item("artifact", 2, 4, 0)});
    for (uint64_t s = 0; s < 50; ++s) {
        host.rng_.seed(s);
        Dict row = grant(person, "artifact", Dict{{"family", 2}, {"choice_tier", 3}})
                       .get_array("item_changes")[0]
                       .as_dict();
        EXPECT_TRUE(row.get_bool("pending_decision"));
        EXPECT_EQ(people::personal_item_level(row.get_dict("after")), 30);
        EXPECT_EQ(row.get_int("index"), 0);
        EXPECT_EQ(row.get_int("xunyuan_tier"), 3);
    }
    // Above the cap: a replacement at the cap is offered.
    person.set("equipment", Array{people::make_personal_item("artifact", 5, 3, 0)});
    host.rng_.seed(1);
    Dict above =
        grant(person, "artifact", Dict{{"choice_tier", 1}}).get_array("item_changes")[0].as_dict();
    EXPECT_EQ(people::personal_item_major(above.get_dict("after")), 3);
}

TEST_F(XunyuanEquipmentTest, TierlessGrantsAndTheCappedMessage) {
    Dict person = seeded_person(host, 34, 70);  // realm 3: cap 4
    person.set("equipment", Array{people::make_personal_item("armor", 2, 3, 0)});
    // With no tier in the effect the mode decides: level 13 jumps to 21, and the row carries no
    // tier.
    Dict jump =
        grant(person, "armor", Dict{{"mode", "tier_jump"}}).get_array("item_changes")[0].as_dict();
    EXPECT_EQ(people::personal_item_level(jump.get_dict("after")), 21);
    EXPECT_FALSE(jump.has("xunyuan_tier"));
    person.set("equipment", Array{people::make_personal_item("armor", 4, 10, 0)});
    // At level 40 a tier-less grant has nothing to offer, so the row has no after item and asks
    // for no decision, unlike a tiered grant at the cap.
    Dict capped = grant(person, "armor", Dict{{"mode", "tier_jump"}});
    Dict row = capped.get_array("item_changes")[0].as_dict();
    EXPECT_TRUE(row.get_bool("capped"));
    EXPECT_FALSE(row.get_bool("pending_decision"));
    EXPECT_TRUE(row.get_dict("after").empty());
    EXPECT_EQ(capped.get_array("capped_messages")[0].str(), "道基已达当前上限");
    // A first item of a tier-less grant starts at its first tier and initial stage.
    person.set("equipment", Array());
    // A crown's first major is 2, and initial_minor 4 makes that level 14.
    Dict first =
        grant(person, "crown", Dict{{"initial_minor", 4}}).get_array("item_changes")[0].as_dict();
    EXPECT_EQ(people::personal_item_level(first.get_dict("after")), 14);
}

TEST_F(XunyuanEquipmentTest, DecisionsCommitAndPay) {
    Dict person = seeded_person(host, 35, 40);
    person.set("equipment", Array{people::make_personal_item("artifact", 2, 4, 0)});
    host.has_progress_funds = true;
    host.progress_funds = {{"tiny_reward", 300}, {"small_reward", 600}};
    host.cultivation = 5000;
    Dict state = host.state();

    host.rng_.seed(8);
    Dict change =
        grant(person, "artifact", Dict{{"choice_tier", 2}}).get_array("item_changes")[0].as_dict();
    // Set by hand, so that compensation and decomposition experience can be told apart in the row
    // checked below.
    change.set("compensation_exp", 500);
    int64_t funds = state.get_int("funds");
    Dict replaced = resolve_item_change_decision(host, state, person, change, true);
    EXPECT_EQ(replaced.get_dict("choice").get_string("text"), "替换");
    EXPECT_EQ(person.get_array("equipment").size(), 1u);
    EXPECT_EQ(person.get_array("equipment")[0].as_dict().get_string("name"),
              change.get_dict("after").get_string("name"));
    EXPECT_EQ(state.get_int("funds"), funds + 300) << "the old item pays tiny_reward";
    Dict exp = replaced.get_array("exp_changes")[0].as_dict();
    EXPECT_EQ(exp.get_string("source"), "item_decompose");
    EXPECT_EQ(exp.get_int("compensation_exp"), 500);
    EXPECT_GE(exp.get_int("decomposition_exp"), 100);
    EXPECT_EQ(replaced.get_string("summary"),
              "新物已替换，旧物分解为灵石和修行经验。获得了大量奖励。");
    EXPECT_TRUE(replaced.get_array("item_changes").empty());

    // Breaking the new item down pays the larger amounts and keeps the list.
    host.rng_.seed(9);
    Dict other =
        grant(person, "artifact", Dict{{"choice_tier", 2}}).get_array("item_changes")[0].as_dict();
    // A deep copy, since a plain one would share its items with the person and could hide a change
    // to them.
    Array before_list = person.get_array("equipment").duplicate(true);
    funds = state.get_int("funds");
    Dict broken = resolve_item_change_decision(host, state, person, other, false);
    EXPECT_EQ(state.get_int("funds"), funds + 600);
    EXPECT_EQ(person.get_array("equipment"), before_list);
    EXPECT_GT(broken.get_array("exp_changes")[0].as_dict().get_int("decomposition_exp"),
              exp.get_int("decomposition_exp"));

    // A first acquisition pays nothing and drops the compensation.
    person.set("martial_arts", Array());
    // With the list empty there is no old item to break down, so taking the new one pays no funds,
    // and the 900 set below is dropped.
    Dict first = grant(person, "martial_art", Dict{{"choice_tier", 1}})
                     .get_array("item_changes")[0]
                     .as_dict();
    first.set("compensation_exp", 900);
    funds = state.get_int("funds");
    Dict taken = resolve_item_change_decision(host, state, person, first, true);
    EXPECT_EQ(taken.get_dict("choice").get_string("text"), "获得");
    EXPECT_EQ(state.get_int("funds"), funds);
    EXPECT_TRUE(taken.get_array("exp_changes").empty());
    EXPECT_EQ(person.get_array("martial_arts").size(), 1u);
    // An index that no longer points into the list appends.
    Dict stale = first.duplicate(true);
    // Index 7 lies past a list of one item, so the commit adds the item at the end and the list
    // grows to two.
    stale.set("index", 7);
    commit_item_change(person, stale);
    EXPECT_EQ(person.get_array("martial_arts").size(), 2u);
}

}  // namespace
