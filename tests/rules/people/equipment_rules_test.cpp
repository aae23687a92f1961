/*
 * Pins the numbers and the record layout of personal equipment. Main values grow with the major
 * and minor stage, substat ranges are derived for a stage and tier, and rolls pick from those
 * ranges or take a fixed result when no generator is given. The item tests then build records with
 * make_personal_item, damage or age them, and run the repair, which must bring them back in line
 * with the same range functions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "people/equipment_rules.h"

using namespace veltmar;
using namespace veltmar::people;

TEST(EquipmentValues, TellingMainValues) {
    struct Row {
        int major, minor;
        double damage, health, defense, crit, crit_damage, dodge, speed;
    };
    // Health is eight times the damage in each row, and defense is four thirds of it rounded up:
    // 100 gives 133.3, so 134.
    const Row rows[] = {
        {1, 1, 100, 800, 134, 0.01, 0.05, 0.008, 0.03},
        {1, 10, 300, 2400, 400, 0.0213, 0.1261, 0.0181, 0.1074},
        {2, 1, 360, 2880, 480, 0.0228, 0.1368, 0.0195, 0.1183},
        {3, 1, 2800, 22400, 3734, 0.0405, 0.2565, 0.0353, 0.2401},
        {4, 1, 8500, 68000, 11334, 0.0607, 0.3928, 0.0533, 0.3788},
        {5, 1, 32000, 256000, 42667, 0.0826, 0.5412, 0.0729, 0.5297},
        {6, 1, 65000, 520000, 86667, 0.106, 0.6992, 0.0938, 0.6905},
        {7, 1, 105000, 840000, 140000, 0.1305, 0.8654, 0.1158, 0.8595},
        {8, 1, 150000, 1200000, 200000, 0.1561, 1.0386, 0.1387, 1.0358},
        {8, 10, 210000, 1680000, 280000, 0.18, 1.2, 0.16, 1.2},
    };
    // The table holds rates to four decimals, so computed rates are rounded before comparing; the
    // flat stats are whole numbers and must match exactly.
    auto r4 = [](double v) { return std::round(v * 10000.0) / 10000.0; };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.major) + "-" + std::to_string(r.minor));
        EXPECT_EQ(equipment_main_value("artifact_damage", r.major, r.minor), r.damage);
        EXPECT_EQ(equipment_main_value("health_value", r.major, r.minor), r.health);
        EXPECT_EQ(equipment_main_value("battle_defense", r.major, r.minor), r.defense);
        EXPECT_DOUBLE_EQ(r4(equipment_main_value("crit_chance", r.major, r.minor)), r.crit);
        EXPECT_DOUBLE_EQ(r4(equipment_main_value("crit_damage_percent", r.major, r.minor)),
                         r.crit_damage);
        EXPECT_DOUBLE_EQ(r4(equipment_main_value("dodge_chance", r.major, r.minor)), r.dodge);
        EXPECT_DOUBLE_EQ(r4(equipment_main_value("artifact_speed_percent", r.major, r.minor)),
                         r.speed);
    }
}

TEST(EquipmentValues, StageBudgetsAndProgress) {
    // The budget is 1.8 times the artifact damage of the same stage: 100 gives 180, 360 gives 648
    // and 210000 gives 378000.
    EXPECT_EQ(equipment_combat_budget_for_stage(1, 1), 180);
    EXPECT_EQ(equipment_combat_budget_for_stage(1, 10), 540);
    EXPECT_EQ(equipment_combat_budget_for_stage(2, 1), 648);
    EXPECT_EQ(equipment_combat_budget_for_stage(8, 10), 378000);
    EXPECT_DOUBLE_EQ(equipment_stage_progress(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(equipment_stage_progress(9, 12), 1.0);  // clamped to 8-10
}

TEST(EquipmentValues, SubstatRanges) {
    // At 1-1 the main value is 100 and a tier 1 substat may reach 10 to 14. The special flag lifts
    // both ends by 1.18, to 11.8 and 16.52.
    SubstatRange flat = equipment_substat_value_range("artifact_damage", 1, false, 1, 1);
    EXPECT_NEAR(flat.min, 10.0, 1e-9);
    EXPECT_NEAR(flat.max, 14.0, 1e-9);
    SubstatRange special = equipment_substat_value_range("artifact_damage", 1, true, 1, 1);
    EXPECT_NEAR(special.min, 11.8, 1e-9);
    EXPECT_NEAR(special.max, 16.52, 1e-9);
    // Without a roll the value is the middle of the range, (10 + 14) / 2 = 12.
    EXPECT_EQ(equipment_substat_value("artifact_damage", 1, false, 1, 1), 12);

    // A crown at 8-10 already holds 0.18 crit: its crit substat may add only 0.02.
    SubstatRange crown =
        equipment_substat_value_range("crit_chance", 6, false, 8, 10, "crit_chance");
    EXPECT_NEAR(crown.max, 0.02, 1e-12);
    EXPECT_LT(crown.min, crown.max);
    // Squeezed in proportion: min / max keeps the tier's share ratio.
    SubstatRange free = equipment_substat_value_range("crit_chance", 6, false, 8, 10);
    EXPECT_NEAR(crown.min / crown.max, free.min / free.max, 1e-12);

    // A boosted top reduction stays below its 0.06 cap: 0.05 x 1.18.
    SubstatRange top = equipment_substat_value_range("damage_reduction", 6, true, 8, 10, "");
    EXPECT_NEAR(top.max, 0.059, 1e-12);

    // Without a major the reference stage follows the tier.
    EXPECT_EQ(equipment_substat_value_range("health_value", 1).min,
              equipment_substat_value_range("health_value", 1, false, 1, 5).min);
    EXPECT_EQ(equipment_substat_value_range("health_value", 3).min,
              equipment_substat_value_range("health_value", 3, false, 4, 5).min);
    EXPECT_EQ(equipment_substat_power_ratio_range(6).max, 0.34);
}

TEST(EquipmentValues, RollsWithAndWithoutAGenerator) {
    // A null generator is allowed and makes the results repeatable: the value is the midpoint 12,
    // and an unknown kind still gets a usable key.
    EXPECT_EQ(roll_equipment_substat_value(nullptr, "artifact_damage", 1, false, 1, 1), 12);
    EXPECT_EQ(roll_equipment_substat_key(nullptr, "artifact"), "health_value");
    EXPECT_EQ(roll_equipment_substat_key(nullptr, "nothing"), "crit_chance");
    EXPECT_EQ(roll_equipment_substat_tier(nullptr, Dict()), 1);  // 72 of 100 at level 1
    // A furnace may be a bare number in the list; level 8 raises the result from tier 1 to tier 4.
    EXPECT_EQ(roll_equipment_substat_tier(nullptr, Dict{{"refining_furnaces", Array{8}}}), 4);
    // Major 5 alone gives tier 4; a third argument of 3 moves it to 5, while major 1 with 1 stays
    // at tier 1.
    EXPECT_EQ(roll_equipment_substat_tier_near_major(nullptr, 5), 4);
    EXPECT_EQ(roll_equipment_substat_tier_near_major(nullptr, 5, 3), 5);
    EXPECT_EQ(roll_equipment_substat_tier_near_major(nullptr, 1, 1), 1);

    // The fixed seed keeps the 200 draws the same from run to run, so a failure can be repeated.
    SeededRandom rng(11);
    for (int i = 0; i < 200; ++i) {
        double v = roll_equipment_substat_value(&rng, "artifact_damage", 1, false, 1, 1);
        EXPECT_GE(v, 10);
        EXPECT_LE(v, 14);
        // Flat stats are rolled as whole numbers, and rounding must not push them past 10 or 14.
        EXPECT_EQ(v, std::floor(v));
        double rate = roll_equipment_substat_value(&rng, "crit_chance", 2, false, 3, 3);
        // Rates are fractions, so they are checked against the computed range and not for being
        // whole.
        SubstatRange r = equipment_substat_value_range("crit_chance", 2, false, 3, 3);
        EXPECT_GE(rate, r.min);
        EXPECT_LE(rate, r.max);
        int tier = roll_equipment_substat_tier_near_major(&rng, 4, 2);
        EXPECT_GE(tier, 1);
        EXPECT_LE(tier, 5);
    }
}

TEST(EquipmentValues, SubstatKeyResolution) {
    // The kind decides which keys are allowed: dodge_chance is turned into health_value on a
    // talisman but kept on boots below.
    EXPECT_EQ(resolved_equipment_substat_key("talisman", 0, "dodge_chance"), "health_value");
    EXPECT_EQ(resolved_equipment_substat_key("artifact", 1, ""), "crit_chance");
    EXPECT_EQ(resolved_equipment_substat_key("artifact", 2, ""), "battle_defense");
    EXPECT_EQ(resolved_equipment_substat_key("artifact", 0, "bogus"), "crit_chance");
    EXPECT_EQ(resolved_equipment_substat_key("boots", 0, "dodge_chance"), "dodge_chance");
    // This call knows no kind, so an unknown key simply becomes crit_chance.
    EXPECT_EQ(normalized_equipment_substat_key("bogus"), "crit_chance");
}

TEST(EquipmentValues, FacilityCapReadsEveryFurnaceForm) {
    // With no facility at all the cap is still 1, so later stage lookups never start from zero.
    EXPECT_EQ(artifact_facility_cap(Dict()), 1);
    EXPECT_EQ(artifact_facility_cap(Dict{{"refining_pavilion_level", 3}}), 3);
    // The list form takes the level from each furnace record, and the one without a level does not
    // pull the 5 down.
    EXPECT_EQ(artifact_facility_cap(Dict{{"owned_furnaces", Array{Dict{{"level", 5}}, Dict()}}}),
              5);
    // Furnaces may also be keyed by id, and a level of 12 is held to 8, the highest major tier.
    EXPECT_EQ(artifact_facility_cap(Dict{{"artifact_furnaces", Dict{{"a", Dict{{"level", 12}}}}}}),
              8);
}

TEST(EquipmentItems, LevelsAndBestItem) {
    // The level is (major - 1) * 10 + minor. The old tier field counts from 0, so tier 2 is major
    // 3, and the missing minor stage reads as 1: 20 + 1 = 21.
    EXPECT_EQ(personal_item_level(Dict{{"tier", 2}}), 21);
    // Both fields are clamped first, 9 to 8 and 0 to 1, which gives 70 + 1 = 71.
    EXPECT_EQ(personal_item_level(Dict{{"major_tier", 9}, {"minor_stage", 0}}), 71);

    // An empty list yields a complete result with index -1 and an empty entry, so callers must
    // test the index before using it.
    Dict best = best_personal_item(Array());
    EXPECT_EQ(best.get_int("index"), -1);
    EXPECT_EQ(best.get_int("level"), 0);
    EXPECT_TRUE(best.get_dict("entry").empty());

    Dict a = make_personal_item("artifact", 2, 3, 0);
    Dict b = make_personal_item("artifact", 2, 3, 1);
    Dict art = make_personal_item("martial_art", 5, 1, 0);
    // Both artifacts stand at level 13, (2 - 1) * 10 + 3, and the earlier one wins the tie;
    // without the kind filter the martial art at major 5 wins.
    Dict pick = best_personal_item(Array{a, b, art}, "artifact");
    EXPECT_EQ(pick.get_int("index"), 0);
    EXPECT_EQ(pick.get_int("level"), 13);
    EXPECT_FALSE(pick.get_dict("entry").same(a));  // a copy
    EXPECT_EQ(best_personal_item(Array{a, b, art}).get_int("index"), 2);
}

TEST(EquipmentItems, ConstructorFillsTheRecord) {
    Dict item = make_personal_item("artifact", 3, 4, 0, false, "crit_chance", 1);
    EXPECT_EQ(item.get_int("equipment_balance_version"), 8);
    EXPECT_EQ(item.get_string("slot"), "法器");
    // The stored tier is the major minus one, while the catalog id below carries the major itself
    // and the family plus one, both in two digits.
    EXPECT_EQ(item.get_int("tier"), 2);
    EXPECT_EQ(item.get_string("tier_name"), "良品");
    EXPECT_EQ(item.get_string("color"), "#2b8f4c");
    EXPECT_EQ(item.get_string("catalog_id"), "personal_artifact_03_01");
    EXPECT_EQ(item.get_string("artifact_type"), "sword");
    EXPECT_EQ(item.get_string("source"), "xunyuan");
    // Item and substat tiers share one scale of names: index 1 is 凡品 and index 2 is 良品.
    EXPECT_EQ(item.get_string("substat_tier_name"), "凡品");
    Dict bonuses = item.get_dict("combat_bonuses");
    EXPECT_EQ(bonuses.get_float("artifact_damage"), equipment_main_value("artifact_damage", 3, 4));
    // The main stat here is artifact_damage, so the crit entry holds the substat alone.
    EXPECT_NEAR(bonuses.get_float("crit_chance"), item.get_float("substat_value"), 1e-12);
    // Which spelling was chosen is not fixed here; the name only has to agree with the variant
    // that the record stores.
    int variant = static_cast<int>(item.get_int("name_variant"));
    EXPECT_EQ(item.get_string("name"),
              "[良品]" + equipment_name_variants("artifact", 2, 0)[variant] + "·4阶");
    EXPECT_EQ(make_personal_item("martial_art", 1, 1, 0).get_string("catalog_id"),
              "personal_art_01_01");
    EXPECT_EQ(make_personal_item("boots", 7, 1, 1).get_string("catalog_id"),
              "personal_boots_07_02");
}

TEST(EquipmentItems, SubstatOnTheMainStatIsTheExtraPart) {
    // A crown's main stat is already crit_chance, so both parts are summed into a single bonus
    // entry and the substat is what remains after taking off the main value. The description still
    // lists the two parts separately.
    Dict crown = make_personal_item("crown", 4, 2, 0, false, "crit_chance", 2);
    Dict bonuses = crown.get_dict("combat_bonuses");
    EXPECT_EQ(bonuses.size(), 1u);
    double main_value = equipment_main_value("crit_chance", 4, 2);
    EXPECT_NEAR(crown.get_float("substat_value"), bonuses.get_float("crit_chance") - main_value,
                1e-12);
    EXPECT_GT(crown.get_float("substat_value"), 0.0);
    EXPECT_NE(crown.get_string("desc").find("主属性：暴击率 +"), std::string::npos);
    EXPECT_NE(crown.get_string("desc").find("，副属性：[良品] 暴击率 +"), std::string::npos);
}

TEST(EquipmentItems, RepairMigratesOldRanges) {
    // The record has no balance version and so counts as old. Its value sits at (15 - 10) / (20 -
    // 10) = 0.5 of the stored range, and that position is carried over to the new range, giving
    // the midpoint.
    Dict old{{"kind", "artifact"},
             {"major_tier", 2},
             {"minor_stage", 5},
             {"family", 0},
             {"substat_key", "health_value"},
             {"substat_tier", 2},
             {"substat_value", 15.0},
             {"substat_value_min", 10.0},
             {"substat_value_max", 20.0},
             {"upgrade_main_value_floor", 5}};
    normalize_personal_equipment_entry(old);
    SubstatRange r = equipment_substat_value_range("health_value", 2, false, 2, 5);
    EXPECT_EQ(old.get_int("equipment_balance_version"), 8);
    EXPECT_EQ(old.get_float("substat_value"), std::round((r.min + r.max) / 2));
    EXPECT_FALSE(old.has("upgrade_main_value_floor"));

    // No stored range: the midpoint too.
    Dict bare{{"kind", "artifact"}, {"major_tier", 2},
              {"minor_stage", 5},   {"substat_key", "health_value"},
              {"substat_tier", 2},  {"substat_value", 15.0}};
    normalize_personal_equipment_entry(bare);
    EXPECT_EQ(bare.get_float("substat_value"), std::round((r.min + r.max) / 2));

    // A current item whose value left its range after a stage change is clamped, not rescaled.
    Dict current = make_personal_item("artifact", 2, 5, 0, false, "crit_chance", 2);
    current.set("substat_value", 1.0);
    current.set("minor_stage", 1);
    normalize_personal_equipment_entry(current);
    EXPECT_DOUBLE_EQ(current.get_float("substat_value"),
                     equipment_substat_value_range("crit_chance", 2, false, 2, 1).max);
}

// The artifact repair brings only artifacts up to the current balance; another kind's old
// record is left exactly as it was.
TEST(EquipmentItems, TheArtifactRepairTouchesOnlyArtifacts) {
    // Each call builds a fresh record, so the baseline used for comparison cannot be changed by
    // the repair under test.
    auto old_record = [](const char* kind) {
        return Dict{{"kind", kind},
                    {"major_tier", 2},
                    {"minor_stage", 5},
                    {"family", 0},
                    {"substat_key", "health_value"},
                    {"substat_tier", 2},
                    {"substat_value", 15.0},
                    {"substat_value_min", 10.0},
                    {"substat_value_max", 20.0},
                    {"upgrade_main_value_floor", 5}};
    };
    Dict artifact = old_record("artifact");
    Dict repaired = old_record("artifact");
    normalize_personal_equipment_entry(repaired);
    normalize_personal_artifact_entry(artifact);
    // For an artifact the narrow repair must give the same record as the general one, field for
    // field.
    EXPECT_TRUE(artifact == repaired);
    EXPECT_EQ(artifact.get_int("equipment_balance_version"), 8);
    EXPECT_FALSE(artifact.has("upgrade_main_value_floor"));
    for (const char* kind : {"martial_art", "armor", "accessory"}) {
        Dict other = old_record(kind);
        normalize_personal_artifact_entry(other);
        // Not even the version stamp may be added, or the record would later pass as already
        // brought up to date.
        EXPECT_TRUE(other == old_record(kind)) << kind;
    }
}

TEST(EquipmentItems, RepairTakesAMissingValueFromTheBonusEntry) {
    // A current crown that lost its substat value: the shared crit entry holds main + sub.
    Dict crown = make_personal_item("crown", 4, 2, 0, false, "crit_chance", 2);
    double substat = crown.get_float("substat_value");
    crown.erase("substat_value");
    // The value is regained by subtracting the main value from the shared entry, which is why a
    // tiny rounding error is allowed.
    normalize_personal_equipment_entry(crown);
    EXPECT_NEAR(crown.get_float("substat_value"), substat, 1e-12);

    Dict artifact = make_personal_item("artifact", 2, 2, 0, false, "health_value", 1);
    double flat = artifact.get_float("substat_value");
    artifact.erase("substat_value");
    normalize_personal_equipment_entry(artifact);
    // Here health_value has an entry of its own and is copied without arithmetic, so the match is
    // exact.
    EXPECT_EQ(artifact.get_float("substat_value"), flat);
}

TEST(EquipmentItems, RepairReadsLegacyKeysAndIsIdempotent) {
    // The old form says category instead of kind and counts tier from 0, so tier 1 becomes major
    // 2. The name is a known spelling and survives.
    Dict legacy{{"category", "martial_art"}, {"tier", 1}, {"name", "[凡品]小周天功·1阶"}};
    normalize_personal_equipment_entry(legacy);
    EXPECT_EQ(legacy.get_int("major_tier"), 2);
    EXPECT_EQ(legacy.get_int("minor_stage"), 1);
    EXPECT_EQ(legacy.get_string("substat_key"), "artifact_damage");
    EXPECT_EQ(legacy.get_string("slot"), "功法");
    EXPECT_EQ(legacy.get_string("name"), "[凡品]小周天功·1阶");
    // The copy must be deep, since a second repair on shared storage would compare the record with
    // itself.
    Dict again = legacy.duplicate(true);
    normalize_personal_equipment_entry(again);
    EXPECT_EQ(again, legacy);

    Dict made = make_personal_item("accessory", 8, 10, 1, true, "lifesteal_percent", 6);
    Dict copy = made.duplicate(true);
    normalize_personal_equipment_entry(copy);
    normalize_personal_equipment_entry(copy);
    EXPECT_EQ(copy.get_dict("combat_bonuses"), made.get_dict("combat_bonuses"));

    Dict untouched{{"kind", "artifact"}, {"name", "x"}};
    normalize_personal_equipment_entry(untouched);
    // Without major_tier or tier the stage is unknown and the record is left alone. The extra
    // parentheses stop the macro from splitting the braces at their commas.
    EXPECT_EQ(untouched, (Dict{{"kind", "artifact"}, {"name", "x"}}));
}

TEST(EquipmentItems, FamilyReadsTheNameFirst) {
    Dict banner = make_personal_item("artifact", 1, 1, 2);
    EXPECT_EQ(banner.get_string("artifact_type"), "wheel_mirror");
    EXPECT_EQ(personal_item_family(banner), 1);  // the family-1 name wins over family 2
    // With no name to read, the family comes from the last part of the catalog id, 02 meaning
    // family 1; with neither, it is 0.
    EXPECT_EQ(personal_item_family(
                  Dict{{"kind", "armor"}, {"tier", 0}, {"catalog_id", "personal_armor_01_02"}}),
              1);
    EXPECT_EQ(personal_item_family(Dict{{"kind", "armor"}, {"tier", 0}}), 0);
}

TEST(EquipmentItems, PowerScoreWeighsEveryStat) {
    Dict item{{"combat_bonuses",
               Dict{{"artifact_damage", 100.0}, {"crit_chance", 0.01}, {"other", 5.0}}}};
    // 100 * 1.2 + 0.01 * 5300 = 173. The unknown key adds nothing to this sum, although asking for
    // its weight gives 1.0.
    EXPECT_NEAR(equipment_combat_effect_power(item), 100 * 1.2 + 0.01 * 5300, 1e-9);
    EXPECT_EQ(equipment_power_weight("other"), 1.0);
    // The level index counts from 0, so 7 allows major 8, and a missing index allows major 1.
    EXPECT_EQ(item_major_cap(Dict{{"jianghu_level_index", 7}}), 8);
    EXPECT_EQ(item_major_cap(Dict()), 1);
}

TEST(EquipmentItems, SlotTable) {
    ASSERT_EQ(equipment_slot_defs().size(), 8u);
    EXPECT_EQ(equipment_slot_def("crown").unlock_realm, 3);
    EXPECT_EQ(equipment_slot_def("boots").main_stat, "artifact_speed_percent");
    // An unknown kind returns a usable default definition, so callers get a main stat instead of
    // an error.
    EquipmentSlotDef unknown = equipment_slot_def("x");
    EXPECT_EQ(unknown.slot, "装备");
    EXPECT_EQ(unknown.main_stat, "artifact_damage");
    EXPECT_EQ(personal_item_list_key("martial_art"), "martial_arts");
    EXPECT_EQ(personal_item_list_key("crown"), "equipment");
    // This is the highest index, not a count: artifacts have families 0 to 2, a crown 0 and 1.
    EXPECT_EQ(equipment_family_max("artifact"), 2);
    EXPECT_EQ(equipment_family_max("crown"), 1);
}
