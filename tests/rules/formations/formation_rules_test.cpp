/*
 * Runs the battle-side formation rules through a fake host and checks both return values and what
 * they leave in the save. Tests seat people in two ways: through the rules, which filter the list,
 * or by writing the members array directly to set up contents the rules would refuse. Unlocking
 * and seating can both change the active formation, so the order of these setup calls affects
 * later expectations.
 */
#include "battle/formation_rules.h"

#include <gtest/gtest.h>

#include "fake_formation_host.h"
#include "items/formation_catalog.h"

namespace veltmar::formations::testing {
namespace {

class FormationRulesTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each starts with the leader, number 1 with
    // power 500, no other members and no stones.
    FakeFormationHost host;
};

TEST_F(FormationRulesTest, SeatLimitsLevelsAndSeatedPeople) {
    EXPECT_EQ(battle::formation_member_limit(host, "formation_01"), 3);
    EXPECT_EQ(battle::formation_member_limit(host, "formation_08"), 49);
    // Unlocking also makes formation_03 active, which is why the empty and the unknown id below
    // both give its 10 seats. The level lookup has no such fallback and gives 1 for an unknown id.
    host.unlock("formation_03");
    EXPECT_EQ(battle::formation_member_limit(host, ""), 10) << "the active formation's";
    EXPECT_EQ(battle::formation_member_limit(host, "nope"), 10);
    EXPECT_EQ(battle::formation_level(host, "nope"), 1);
    // Written past the rules on purpose: the out-of-range level has to be clamped when it is read.
    host.state().get_dict("formations").get_dict("formation_03").set("level", 999);
    EXPECT_EQ(battle::formation_level(host, "formation_03"), 200);
    // The active formation's definition follows the active id, state brought into shape.
    EXPECT_EQ(battle::current_formation_definition(host).get_string("id"), "formation_03");
    EXPECT_EQ(battle::current_formation_definition(host).get_int("member_count"), 10);
    FakeFormationHost bare;
    bare.state().erase("active_formation_id");
    EXPECT_EQ(battle::current_formation_definition(bare).get_string("id"), "formation_01");

    host.add(12, 100);
    host.add(40, 100).set("deceased", true);
    // Writing the list directly gets a dead and an unknown number past the filter in
    // set_formation_members. Reading the numbers removes just the repeated 12, while reading the
    // people also drops 40 and 77.
    host.state()
        .get_dict("formations")
        .get_dict("formation_03")
        .set("members", ints({40, 12, 77, 12}));
    EXPECT_EQ(battle::formation_registry_numbers(host, "formation_03"), ints({40, 12, 77}));
    Array people = battle::formation_configured_members(host, "formation_03");
    ASSERT_EQ(people.size(), 1u) << "dead and unknown numbers are skipped";
    EXPECT_EQ(people.get_dict(0).get_int("registry_no"), 12);
    EXPECT_TRUE(battle::formation_registry_numbers(host, "nope").empty());
}

TEST_F(FormationRulesTest, PowerFigureIsTheSeatedPowerRaisedByTheBonus) {
    host.add(10, 6000);
    host.add(11, 4000);
    host.state().get_dict("formations");
    // Creates the formation entries, so that the members written next land in the save; with no
    // entry there, the nested lookup would have nothing to write to.
    battle::ensure_formations_state(host);
    host.state().get_dict("formations").get_dict("formation_01").set("members", ints({10, 11}));
    EXPECT_EQ(battle::formation_total_power(host, "formation_01"), 0) << "locked";
    host.unlock("formation_01");
    EXPECT_EQ(battle::formation_base_power(host, "formation_01"), 10000);
    // At level 1 the bonus is 1.4, so 10000 * 2.4 = 24000. At level 200 the same people give
    // 46000, a factor of 4.6.
    EXPECT_EQ(battle::formation_total_power(host, "formation_01"), 24000);
    EXPECT_EQ(battle::formation_power_text(host, "formation_01"), "2.4万");
    // Each calculation scope opened for a power figure must be closed again. The second check
    // keeps the first from passing merely because no scope was used.
    EXPECT_EQ(host.scopes_open, 0);
    EXPECT_GT(host.scopes_opened, 0);
    host.state().get_dict("formations").get_dict("formation_01").set("level", 200);
    EXPECT_EQ(battle::formation_total_power(host, "formation_01"), 46000);

    FakeFormationHost small;
    small.add(5, 3);
    small.unlock("formation_01");
    battle::set_formation_members(small, "formation_01", ints({5}));
    // 3 * 2.4 is 7.2, and the figure is the whole number 7.
    EXPECT_EQ(battle::formation_total_power(small, "formation_01"), 7);
    // Everybody seated has died: nothing counts.
    small.find_person_by_registry(5).set("deceased", true);
    EXPECT_EQ(battle::formation_total_power(small, "formation_01"), 0);
    EXPECT_EQ(battle::formation_total_power(small, "nope"), 0);
}

TEST_F(FormationRulesTest, BonusValuesAndTexts) {
    // A locked formation gives no bonus values, though its texts remain readable; code that needs
    // the effect must use the values and not the texts.
    EXPECT_TRUE(battle::formation_bonus_values(host, "formation_02").empty()) << "locked";
    host.unlock("formation_02");
    Dict b = battle::formation_bonus_values(host, "formation_02");
    EXPECT_DOUBLE_EQ(b.get_float("artifact_damage"), 0.2);
    EXPECT_DOUBLE_EQ(b.get_float("artifact_speed_percent"), 0.03);
    EXPECT_EQ(battle::formation_main_bonus_text(host, "formation_02"), "法宝伤害 +20%");
    EXPECT_EQ(battle::formation_sub_bonus_text(host, "formation_02"), "法宝速度 +3%");
    // Locked formations still show their texts at their level.
    EXPECT_EQ(battle::formation_bonus_summary_text(host, "formation_05"),
              "暴击率 +1% / 暴击伤害 +8%");
    EXPECT_EQ(battle::formation_main_bonus_text(host, "x"), "-");
    EXPECT_EQ(battle::formation_sub_bonus_text(host, "x"), "-");
    EXPECT_EQ(battle::formation_bonus_summary_text(host, "x"), "");
    EXPECT_EQ(battle::formation_power_text(host, "formation_05"), "0");
}

TEST_F(FormationRulesTest, RunInfoOfTheActiveFormation) {
    host.relic_shield = 0.05;
    Dict locked = battle::current_formation_run_info(host);
    EXPECT_EQ(locked.get_string("formation_id"), "formation_01");
    EXPECT_EQ(locked.get("formation_power_bonus"), Value(0.0));
    // The relic's shield counts even while the active formation is locked and adds nothing of its
    // own.
    EXPECT_EQ(locked.get_dict("formation_bonuses"), (Dict{{"formation_shield_percent", 0.05}}));

    host.unlock("formation_03");
    Dict info = battle::current_formation_run_info(host);
    EXPECT_EQ(info.get_string("formation_name"), "四象阵");
    EXPECT_EQ(info.get_int("formation_level"), 1);
    EXPECT_EQ(info.get_int("formation_member_count"), 10);
    EXPECT_DOUBLE_EQ(info.get_float("formation_power_bonus"), 1.1);
    Dict bonuses = info.get_dict("formation_bonuses");
    // The formation's own 0.2 and the relic's 0.05 are added under one key.
    EXPECT_DOUBLE_EQ(bonuses.get_float("formation_shield_percent"), 0.25);
    EXPECT_DOUBLE_EQ(bonuses.get_float("dodge_chance"), 0.005);
}

TEST(FormationBonuses, AppliedToOneFighter) {
    // Worked results: health goes to 1000 * 1.2 with current health kept at half, 600; 1 * 1.2
    // falls back to 1; speed 0.9 * 1.03 = 0.927 is lifted to 1.0; defense 25 * 1.1 = 27.5 becomes
    // 28. A missing rate starts from zero and unknown keys are ignored. The long 0.15 is the exact
    // double sum of 0.1 and 0.05, needed because the dictionaries are compared for equality.
    struct Case {
        const char* name;
        Dict fighter;
        Dict bonuses;
        Dict expected;
    } cases[] = {
        {"health keeps its ratio", Dict{{"max_hp", 1000}, {"hp", 500}},
         Dict{{"health_percent", 0.2}}, Dict{{"max_hp", 1200}, {"hp", 600}}},
        {"tiny health stays at one", Dict{{"max_hp", 1}, {"hp", 1}}, Dict{{"health_percent", 0.2}},
         Dict{{"max_hp", 1}, {"hp", 1}}},
        {"speed never below one", Dict{{"artifact_speed_scale", 0.9}},
         Dict{{"artifact_speed_percent", 0.03}}, Dict{{"artifact_speed_scale", 1.0}}},
        {"attack at least one", Dict{{"attack", 0}}, Dict{{"artifact_damage", 0.2}},
         Dict{{"attack", 1}}},
        {"defense rounded half away", Dict{{"defense", 25}}, Dict{{"battle_defense", 0.1}},
         Dict{{"defense", 28}}},
        {"rates add", Dict{{"crit_chance", 0.1}},
         Dict{{"crit_chance", 0.05}, {"dodge_chance", 0.01}, {"unknown_key", 5.0}},
         Dict{{"crit_chance", 0.15000000000000002}, {"dodge_chance", 0.01}}},
        {"side shield leaves the fighter", Dict{{"attack", 10}},
         Dict{{"formation_shield_percent", 0.3}}, Dict{{"attack", 10}}},
    };
    for (Case& c : cases) {
        // The fighter is changed in place, so the loop takes its cases by non-const reference.
        battle::apply_formation_bonuses_to_fighter(c.fighter,
                                                   Dict{{"formation_bonuses", c.bonuses}});
        EXPECT_EQ(c.fighter, c.expected) << c.name << ": " << Value(c.fighter).debug_string();
    }
    Dict untouched{{"attack", 3}};
    battle::apply_formation_bonuses_to_fighter(untouched, Dict());
    // Run info without bonuses, or with something other than a dictionary under that key, leaves
    // the fighter as it was.
    battle::apply_formation_bonuses_to_fighter(untouched, Dict{{"formation_bonuses", 5}});
    EXPECT_EQ(untouched, (Dict{{"attack", 3}}));
}

TEST_F(FormationRulesTest, SettingMembersKeepsTheLivingAndCountsConfigurations) {
    host.add(12, 10);
    host.add(7, 10);
    host.add(3, 10).set("deceased", true);
    host.unlock("formation_04");
    // Unlocking a lower formation second leaves formation_04 active, so the later switch to
    // formation_01 can only come from seating members.
    host.unlock("formation_01");
    EXPECT_EQ(host.state().get_string("active_formation_id"), "formation_04");
    // The dead 3 and the second 12 are dropped and the given order is kept, leaving 12 and 7
    // unsorted.
    EXPECT_TRUE(battle::set_formation_members(host, "formation_01", ints({3, 12, 12, 7})));
    EXPECT_EQ(host.seats("formation_01"), ints({12, 7}));
    EXPECT_EQ(host.state().get_string("active_formation_id"), "formation_01");
    EXPECT_EQ(host.metric("formation_configurations"), 1);
    EXPECT_TRUE(battle::clear_formation_members(host, "formation_01"));
    EXPECT_TRUE(host.seats("formation_01").empty());
    EXPECT_EQ(host.metric("formation_configurations"), 1) << "an empty list counts nothing";
    EXPECT_FALSE(battle::set_formation_members(host, "nope", ints({12})));
}

TEST_F(FormationRulesTest, ToggleSeatsUnseatsAndStopsWhenFull) {
    for (int64_t no : {10, 11, 12, 13}) host.add(no, 10);
    // The formation is still locked here: toggling seats doesn't depend on an unlock, unlike the
    // automatic fill.
    for (int64_t no : {10, 11, 12}) battle::toggle_formation_member(host, "formation_01", no);
    EXPECT_EQ(host.seats("formation_01"), ints({10, 11, 12}));
    // The fourth person meets the limit of 3; the call reports false and leaves the seats
    // untouched instead of pushing someone out.
    EXPECT_FALSE(battle::toggle_formation_member(host, "formation_01", 13));
    EXPECT_EQ(host.seats("formation_01"), ints({10, 11, 12}));
    battle::toggle_formation_member(host, "formation_01", 11);
    EXPECT_EQ(host.seats("formation_01"), ints({10, 12}));
}

TEST_F(FormationRulesTest, AutomaticFillTakesTheStrongestAcrossFormations) {
    EXPECT_FALSE(battle::auto_configure_formation(host, "formation_01")) << "locked";
    host.unlock("formation_01");
    host.unlock("formation_02");
    // Number 20 joins before 9 with equal power, so the expected order 1, 9, 20 can't come from
    // the order of joining.
    host.add(20, 300);
    host.add(9, 300);
    // Leader (500) first, equal power by the lower number.
    battle::set_formation_members(host, "formation_02", ints({9}));
    EXPECT_TRUE(battle::auto_configure_formation(host, "formation_01"));
    EXPECT_EQ(host.seats("formation_01"), ints({1, 9, 20}));
    // This fill ignores seats in other formations, whereas dialog_auto_seats passes over people
    // who are seated elsewhere.
    EXPECT_EQ(host.seats("formation_02"), ints({9})) << "seated in both";

    FakeFormationHost few;
    few.unlock("formation_02");
    few.add(4, 50);
    // With fewer living people than seats, everyone is seated and the remaining seats stay empty.
    battle::auto_configure_formation(few, "formation_02");
    EXPECT_EQ(few.seats("formation_02"), ints({1, 4}));
}

TEST_F(FormationRulesTest, UpgradeTakesTheLevelInStones) {
    EXPECT_EQ(battle::upgrade_formation(host, "formation_01"), battle::UpgradeResult::NOTHING)
        << "locked";
    host.unlock("formation_01");
    EXPECT_EQ(battle::upgrade_formation(host, "formation_01"), battle::UpgradeResult::STONES_SHORT);
    host.state().get_dict("formations").get_dict("formation_01").set("level", 199);
    // One stone short of the 199 that level 199 costs. The refusal must leave the stones as they
    // were, so nothing may be deducted before the check.
    host.state().set("formation_stone", 198);
    EXPECT_EQ(battle::upgrade_formation(host, "formation_01"), battle::UpgradeResult::STONES_SHORT);
    EXPECT_EQ(host.state().get_int("formation_stone"), 198);
    host.state().set("formation_stone", 199);
    EXPECT_EQ(battle::upgrade_formation(host, "formation_01"), battle::UpgradeResult::UPGRADED);
    EXPECT_EQ(battle::formation_level(host, "formation_01"), 200);
    EXPECT_EQ(host.state().get_int("formation_stone"), 0);
    EXPECT_EQ(host.metric("formation_upgrades"), 1);
    // At level 200 the answer is NOTHING and not STONES_SHORT, although no stones are left: the
    // level limit is decided before the price.
    EXPECT_EQ(battle::upgrade_formation(host, "formation_01"), battle::UpgradeResult::NOTHING);
    EXPECT_EQ(battle::upgrade_formation(host, "nope"), battle::UpgradeResult::NOTHING);
}

}  // namespace
}  // namespace veltmar::formations::testing
