/*
 * Checks how equipment names are built from kind, tier, family and spelling, and how stat numbers
 * turn into display text. The first test walks the name catalog through the slot table. The second
 * feeds catalog spellings into item records and checks whether a refresh keeps or replaces the
 * stored name. The last covers number formats, stat labels and bonus descriptions.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/value_marks.h"
#include "people/equipment_rules.h"

using namespace veltmar;
using namespace veltmar::people;

TEST(EquipmentNames, EveryBaseNameHasTwoDistinctSpellings) {
    ASSERT_TRUE(equipment_name_catalog_loaded());
    // Eight slots x 8 tiers x 2 families make 128 base names. With three spellings each the set
    // below must reach 384, so a spelling shared by two base names would show as a smaller set.
    EXPECT_EQ(equipment_base_name_count(), 128);
    std::set<std::string> all;
    for (const EquipmentSlotDef& slot : equipment_slot_defs()) {
        for (int tier = 0; tier < 8; ++tier) {
            for (int family = 0; family < 2; ++family) {
                auto spellings = equipment_name_variants(slot.kind, tier, family);
                ASSERT_EQ(spellings.size(), 3u);
                for (const std::string& s : spellings) {
                    EXPECT_FALSE(s.empty());
                    all.insert(s);
                }
                // A name must read back as its own family only.
                auto other = equipment_name_variants(slot.kind, tier, 1 - family);
                for (const std::string& s : spellings) {
                    EXPECT_FALSE(equipment_name_matches(s, slot.kind, tier, 1 - family))
                        << slot.kind << " " << s << " vs " << other[0];
                }
            }
        }
    }
    EXPECT_EQ(all.size(), 384u);
    EXPECT_EQ(equipment_kind_name("artifact", 2, 0), "照骨镜");
    // Tier 9 and family 5 lie outside the ranges walked above and still yield a name, while an
    // unknown kind gives back the fallback text passed in.
    EXPECT_EQ(equipment_kind_name("artifact", 9, 5), "混元造化鼎");
    EXPECT_EQ(equipment_kind_name("unknown", 0, 0, "装备"), "装备");
}

TEST(EquipmentNames, RefreshKeepsReadsAndSeedsTheSpelling) {
    auto spellings = equipment_name_variants("artifact", 2, 0);
    Dict item{{"kind", "artifact"},
              {"major_tier", 3},
              {"minor_stage", 4},
              {"family", 0},
              {"name", "[良品]" + spellings[2] + "·4阶"}};
    // No name_variant is stored, so the 2 can only come from finding spellings[2] inside the old
    // name.
    refresh_equipment_name(item);
    EXPECT_EQ(item.get_int("name_variant"), 2);
    EXPECT_EQ(item.get_string("name"), "[良品]" + spellings[2] + "·4阶");
    EXPECT_EQ(item.get_string("slot"), "法器");

    Dict plain{{"kind", "artifact"}, {"major_tier", 3}, {"minor_stage", 4}, {"name", "旧物"}};
    // The old name matches no spelling, so variant 0 is taken and the name is rebuilt: major 3 is
    // tier index 2, hence 良品, and minor stage 4 gives the suffix.
    refresh_equipment_name(plain);
    EXPECT_EQ(plain.get_int("name_variant"), 0);
    EXPECT_EQ(plain.get_string("name"), "[良品]照骨镜·4阶");

    Dict seeded_a{{"kind", "artifact"}, {"major_tier", 3}, {"name", "旧物"}};
    // The deep copy keeps the two records apart, so equal variants come from the equal seed and
    // not from shared storage.
    Dict seeded_b = seeded_a.duplicate(true);
    refresh_equipment_name(seeded_a, "沈清玄");
    refresh_equipment_name(seeded_b, "沈清玄");
    EXPECT_EQ(seeded_a.get_int("name_variant"), seeded_b.get_int("name_variant"));

    Dict family2{{"kind", "artifact"}, {"major_tier", 1}, {"family", 2}, {"name_variant", 0}};
    // Names exist for families 0 and 1, so family 2 borrows one of theirs; the absent minor stage
    // reads as 1.
    refresh_equipment_name(family2);
    EXPECT_EQ(family2.get_string("name"), "[残品]辟邪铃·1阶");

    // Names already right are left as they are: no version moves, so what was worked out
    // from the person (its power, the save's copy) still holds.
    Dict person{{"name", "沈清玄"},
                {"equipment", Array{Value(item), Value(plain)}},
                {"martial_arts", Array{Value(family2)}}};
    // This first pass settles the records, so that the marks are taken on names already right and
    // the second pass has nothing to write.
    refresh_person_equipment_names(person);
    ValueMarks marks;
    marks.record(Value(person), 256);
    refresh_person_equipment_names(person);
    EXPECT_TRUE(marks.hold_for(Value(person)));
}

TEST(EquipmentNames, ValueTextsAndDescriptions) {
    EXPECT_EQ(combat_value_text("crit_chance", 0.0005), "0.05%");
    EXPECT_EQ(combat_value_text("crit_chance", 0.05), "5%");
    // 12345 / 10000 = 1.2345, cut to two decimals; trailing zeros are dropped, as 5% above shows.
    EXPECT_EQ(combat_value_text("health_value", 12345), "1.23万");
    EXPECT_EQ(trim_float(12.04), "12");
    EXPECT_EQ(trim_float(12.05), "12.1");
    EXPECT_EQ(trim_float(0.00049, 3), "0");
    EXPECT_EQ(combat_stat_label("lifesteal_percent"), "汲取率");
    EXPECT_EQ(combat_stat_label("odd"), "odd");

    Dict item = make_personal_item("artifact", 1, 1, 0, false, "crit_chance", 1);
    std::string desc = item.get_string("desc");
    EXPECT_EQ(desc.find("主属性：法宝伤害 +100，副属性：[凡品] 暴击率 +"), 0u) << desc;

    // Fixed key order, not main stat first.
    Dict bonuses{{"artifact_damage", 100.0}, {"health_value", 50.0}};
    EXPECT_EQ(combat_bonus_desc(bonuses, "health_value", 1, "artifact_damage", 50.0),
              "副属性：[凡品] 生命 +50，主属性：法宝伤害 +100");
    EXPECT_EQ(combat_bonus_desc(Dict{{"battle_defense", 3.0}}), "防御 +3");
}
