/*
 * Checks how an encounter's name, title, realm and rank become a full character profile. One
 * golden person fixes the values of the whole result, and the later tests take the steps behind it
 * one at a time: labels, stats, items, texts and equipment. Results depend on their inputs alone,
 * apart from the identity hooks, which the last test installs to let the battle roster choose a
 * fighting style.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/stable_hash.h"
#include "people/fixed_talent_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;

TEST(EncounterProfile, ThunderOfficerGolden) {
    // Realm 5 and rank 0 drive most of the numbers below, while the artifact and art names are
    // passed in and must come back in the equipment and the movement text.
    Dict p = encounter_person("执雷真官", "天门雷官", "男", 5, 0, "与本次寻缘有关，气息清楚",
                              "赤雷法印", "九霄执雷篇", "#c44d4d");
    EXPECT_EQ(p.get_string("realm"), "炼虚初期");
    EXPECT_EQ(p.get_int("jianghu_level_index"), 5);
    EXPECT_EQ(p.get_int("jianghu_sublevel_index"), 0);
    EXPECT_EQ(p.get_string("color"), "#c44d4d");
    EXPECT_EQ(p.get_int("dharma_level"), 1);
    EXPECT_EQ(p.get_int("dharma_level_index"), 1);
    // Base 263; the first three meet the tier's cap of 500 and step down to stay distinct.
    const int64_t expected[6] = {500, 499, 498, 432, 271, 253};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.get_int(PROFILE_STAT_KEYS[i]), expected[i]) << i;
    EXPECT_EQ(p.get_int("martial_exp"), 54000);
    EXPECT_EQ(p.get_int("mentorship_index"), 5);
    // The text repeats the fourth stat, 432, and the next one repeats the sixth, 253, together
    // with the 54000 experience written as 5.4万. A change to the stat rules therefore has to show
    // in these strings too.
    EXPECT_EQ(p.get_string("movement_attr"), "身法 432，主用九霄执雷篇");
    EXPECT_EQ(p.get_string("cultivation_attr"), "悟性 253，修行经验 5.4万");
    EXPECT_EQ(p.get_array("traits").size(), 4u);

    Array equipment = p.get_array("equipment");
    ASSERT_EQ(equipment.size(), 4u);
    const char* kinds[] = {"artifact", "crown", "heart_mirror", "talisman"};
    const char* names[] = {"赤雷法印", "执雷法冠", "清心护镜", "镇厄灵符"};
    // The order of the pieces is part of the result, since they are compared by position. The
    // first one carries the artifact name that was passed in.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(equipment.get_dict(i).get_string("kind"), kinds[i]);
        EXPECT_EQ(equipment.get_dict(i).get_string("name"), names[i]);
    }
    Dict artifact = equipment.get_dict(0);
    EXPECT_EQ(artifact.get_int("major_tier"), 5);
    EXPECT_EQ(artifact.get_int("minor_stage"), 9);
    EXPECT_EQ(artifact.get_string("slot"), "法器");
    EXPECT_EQ(artifact.get_string("tier_name"), "珍品");
    EXPECT_EQ(artifact.get_int("tier_level_index"), 4);
    EXPECT_EQ(artifact.get_string("substat_key"), "battle_defense");
    EXPECT_EQ(artifact.get_string("desc"), "主属性：法宝伤害 +156，副属性：[良品] 防御 +38");
    // The bonuses that count in battle must agree with the numbers printed in the description, 156
    // and 38.
    EXPECT_EQ(artifact.get_dict("combat_bonuses"),
              (Dict{{"artifact_damage", 156.0}, {"battle_defense", 38.0}}));
    EXPECT_EQ(artifact.get_string("source"), "xunyuan_profile");
    Array arts = p.get_array("martial_arts");
    ASSERT_EQ(arts.size(), 1u);
    EXPECT_EQ(arts.get_dict(0).get_string("main_combat_stat"), "health_value");
    // The bonus is a hundredth per major tier, read back from the art itself, so a tier of 5 would
    // give 0.05.
    EXPECT_DOUBLE_EQ(arts.get_dict(0).get_float("point_bonus"),
                     0.01 * static_cast<double>(arts.get_dict(0).get_int("major_tier")));

    // The same text always gives the same person.
    EXPECT_EQ(p, encounter_person("执雷真官", "天门雷官", "男", 5, 0, "与本次寻缘有关，气息清楚",
                                  "赤雷法印", "九霄执雷篇", "#c44d4d"));
}

// An empty record stands for "no person", and either the name or the title can cause it. The last
// two cases share the name 方既白 and differ in the title alone, so there the title decides.
TEST(EncounterProfile, ObjectsAndOmensAreNoPerson) {
    EXPECT_TRUE(encounter_person("雷纹", "寻缘异象", "男", 1, 0, "", "", "", "#fff").empty());
    EXPECT_TRUE(encounter_person("饰品", "赤纹饰品", "男", 1, 0, "", "", "", "#fff").empty());
    EXPECT_TRUE(encounter_person("古旧护心镜", "山门来客", "男", 1, 0, "", "", "", "#fff").empty());
    EXPECT_TRUE(encounter_person("方既白", "残卷守者", "男", 1, 0, "", "", "", "#fff").empty());
    EXPECT_FALSE(encounter_person("方既白", "符堂弟子", "男", 1, 0, "", "", "", "#fff").empty());
}

TEST(EncounterProfile, RealmLabelsOnTheTenStepScale) {
    struct Case {
        int64_t realm, rank;
        // The first realm counts layers, rank plus one and held between one and nine: rank 12
        // gives nine, rank -3 gives one. Later realms use stages, where rank 2 is still early, 3
        // and 4 are middle, 8 is late and 9 is complete. A realm outside the scale takes the
        // nearest end, so -1 reads as the first and 9 as the last.
        const char* label;
    } cases[] = {{0, 0, "炼气一层"}, {0, 12, "炼气九层"}, {0, -3, "炼气一层"},
                 {1, 2, "筑基初期"}, {2, 3, "结丹中期"},  {3, 8, "元婴后期"},
                 {3, 9, "元婴圆满"}, {9, 4, "大乘中期"},  {-1, 5, "炼气六层"}};
    for (const Case& c : cases) EXPECT_EQ(realm_label(c.realm, c.rank), c.label) << c.realm;
}

TEST(EncounterProfile, DharmaAndAttributeRules) {
    // A wanderer without a matching keyword stays at 0 in every realm, so realm alone grants no
    // dharma level. The second check makes sure the full profile stores the same answer.
    for (int64_t realm = 0; realm <= 7; ++realm) {
        EXPECT_EQ(profile_dharma_level("游方散修", "路人", realm), 0) << realm;
        EXPECT_EQ(profile("游方散修", "路人", realm, 3, "", "", "").get_int("dharma_level"), 0);
    }
    EXPECT_EQ(profile_dharma_level("不知名", "过客", 1), 0);

    // At the top tier and realm the first three reach the cap and stay distinct.
    Dict top = profile_stats("执雷真官", "天门雷官", 7, 9, "", 3);
    EXPECT_EQ(top.get_int("vitality"), 900);
    EXPECT_EQ(top.get_int("attack"), 899);
    EXPECT_EQ(top.get_int("defense"), 898);

    // Realm 0, rank 0 stands on base 18: offsets of -18..18 plus keyword boosts, never below 1.
    for (const char* name : {"甲", "乙", "丙丁", "风影"}) {
        Dict s = profile_stats(name, "路人", 0, 0, "", 0);
        std::set<int64_t> seen;
        for (std::string_view key : PROFILE_STAT_KEYS) {
            const int64_t v = s.get_int(key);
            EXPECT_GE(v, 1) << name;
            EXPECT_LE(v, 18 + 18 + 24) << name;
            // A value of 1 may repeat, because a tie at the floor has no lower number to step to.
            // The test on 1 comes first, so such values do not enter the set.
            EXPECT_TRUE(v == 1 || seen.insert(v).second) << name << " repeats " << v;
        }
    }
    // The thirty-rank progress: a higher authored rank never lowers the natural value.
    EXPECT_LT(profile_stats("乙", "路人", 2, 0, "", 0).get_int("attack"),
              profile_stats("乙", "路人", 2, 9, "", 0).get_int("attack"));
}

TEST(EncounterProfile, ItemsAndTexts) {
    // This and the next item share kind, realm and rank, so the different secondary stats come
    // from the words in their names.
    Dict banner = profile_item("artifact", "招魂幡", 3, 1);
    EXPECT_EQ(banner.get_int("family"), 1);
    EXPECT_EQ(banner.get_string("substat_key"), "lifesteal_percent");
    EXPECT_EQ(profile_item("artifact", "照妖镜", 3, 1).get_string("substat_key"),
              "crit_damage_percent");
    Dict crown = profile_item("crown", "定神法冠", 4, 0);
    // The tier is read from the item, which checks the formula and not a fixed tier. A major tier
    // of 4 would give 0.01 + 0.024 = 0.034.
    const int64_t major = crown.get_int("major_tier");
    EXPECT_EQ(crown.get_string("slot"), "法冠");
    EXPECT_EQ(crown.get_string("substat_key"), "health_value");
    EXPECT_DOUBLE_EQ(crown.get_dict("combat_bonuses").get_float("crit_chance"),
                     0.01 + 0.006 * static_cast<double>(major));
    EXPECT_NE(crown.get_string("desc").find("暴击率 +"), std::string::npos);
    EXPECT_NE(crown.get_string("desc").find("%，副属性"), std::string::npos);
    // A kind without a slot name of its own falls back to the general word for equipment.
    EXPECT_EQ(profile_item("gourd", "紫金葫芦", 1, 0).get_string("slot"), "装备");

    // An empty art name is replaced by the basic movement art, so the sentence stays complete.
    EXPECT_EQ(profile_movement_attr("", 37), "身法 37，主用基础身法");
    // Amounts from ten thousand up are written in 万 with at most two decimals, so 12345 becomes
    // 1.23万. The experience is derived from realm 7 and rank 9.
    EXPECT_EQ(profile_cultivation_attr(12345, 7, 9), "悟性 1.23万，修行经验 8.64万");
    // Both values fit h = h * 33 + character, starting from 5381 and taken modulo 2147483647. For
    // "abc" that runs 177670, 5863208, 193485963 and stays below the modulus; "artifact" exceeds
    // it, so the second case also checks the reduction.
    EXPECT_EQ(profile_hash("abc"), 193485963);
    EXPECT_EQ(profile_hash("artifact"), 1585831237);

    // A beast king from realm 2 wears scales; with neither keyword nor realm, no armour.
    Array beast = profile_equipment("袁苍", "万兽山白猿王", 2, 0, "");
    ASSERT_EQ(beast.size(), 1u);
    EXPECT_EQ(beast.get_dict(0).get_string("name"), "厚鳞妖甲");
    EXPECT_TRUE(profile_equipment("路人", "过客", 1, 0, "").empty());
    // The same person gets nothing at realm 1 and three pieces at realm 7, so a high realm is
    // enough without any keyword.
    EXPECT_EQ(profile_equipment("路人", "过客", 7, 0, "").size(), 3u);
}

TEST(EncounterProfile, DesignedNamesTakeTheirRosterStyle) {
    // The hooks must be installed before the profile is made, as the style is looked up while the
    // traits are chosen.
    xunyuan_battle_roster::install_identity_hooks();
    // Keywords would read "雷" as a caster; the roster row says balanced.
    Array traits = profile("执雷真官", "天门雷官", 5, 0, "", "", "").get_array("traits");
    EXPECT_EQ(traits, people::fixed_character_traits("执雷真官", "天门雷官", 5, "balanced"));
    // This shows that the two styles really give different traits here; otherwise the check above
    // would prove nothing about the roster.
    EXPECT_NE(traits, people::fixed_character_traits("执雷真官", "天门雷官", 5, "caster"));
}
