/*
 * Checks the enemy tables against expected rows written out here, then the rules that pick from
 * them. Raider records come first because the boss checks build on them: each boss is scaled from
 * the raider at the top of its route's level band. The later tests cover the bands, group counts
 * and starter weights, then the random draws that must stay inside those bands, and last the names
 * given to wrecks. The draws use a seeded generator, so a run repeats exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/random.h"
#include "xuhai/xuhai_enemy_catalog.h"

namespace veltmar::xuhai::enemies {
namespace {

// One expected raider. The sublevel counts from 0 with ten layers to a stage: 前期五重 is 4, and 中期十重
// is 10 + 9 = 19.
struct RaiderRow {
    const char* name;
    // The first route tier whose band reaches up to this level: level 5 is past tier 0's top of 4,
    // so it gets 1.
    int band_tier;
    const char* realm_label;
    int realm, sublevel;
    const char* formation_id;
    const char* formation_name;
    int members, formation_level, outstanding, prodigy, sailing, loot_limit;
    const char* second_kind;  // nullptr: repair only
};

// The order is the level: the row at index 0 is level 1, so a row put in the middle shifts every
// level after it.
const RaiderRow RAIDERS[16] = {
    {"飞剑宗", 0, "炼气三重", 0, 2, "formation_01", "聚气阵", 2, 3, 0, 0, 9, 1, nullptr},
    {"玄甲宗", 0, "炼气六重", 0, 5, "formation_01", "聚气阵", 3, 8, 0, 0, 10, 1, nullptr},
    {"青木宗", 0, "筑基前期五重", 1, 4, "formation_02", "离火阵", 4, 12, 0, 0, 11, 1, "stealth"},
    {"灵泉宗", 0, "筑基中期十重", 1, 19, "formation_02", "离火阵", 5, 18, 0, 0, 13, 1, "escape"},
    {"玄雷宗", 1, "结丹前期五重", 2, 4, "formation_03", "四象阵", 6, 22, 0, 0, 14, 2, "assault"},
    {"金焰宗", 1, "结丹中期十重", 2, 19, "formation_03", "四象阵", 8, 30, 1, 0, 15, 2, "stealth"},
    {"沧澜宗", 1, "元婴前期五重", 3, 4, "formation_04", "镇魔阵", 9, 35, 0, 0, 16, 2, "escape"},
    {"天罗宗", 1, "元婴中期十重", 3, 19, "formation_04", "镇魔阵", 12, 45, 1, 0, 18, 2, "assault"},
    {"冥河宗", 2, "化神前期五重", 4, 4, "formation_05", "九宫阵", 13, 50, 0, 0, 19, 2, "stealth"},
    {"炽焱宗", 2, "化神中期十重", 4, 19, "formation_05", "九宫阵", 17, 60, 1, 0, 20, 3, "escape"},
    {"星罗宗", 3, "炼虚前期五重", 5, 4, "formation_06", "星河大阵", 20, 65, 1, 0, 21, 3, "assault"},
    {"古玄宗", 3, "炼虚中期十重", 5, 19, "formation_06", "星河大阵", 25, 75, 1, 0, 23, 3,
     "stealth"},
    {"昊日宗", 4, "合体前期五重", 6, 4, "formation_07", "诛天古阵", 28, 85, 1, 0, 24, 3, "escape"},
    {"玄冥宗", 4, "合体中期十重", 6, 19, "formation_07", "诛天古阵", 31, 100, 2, 0, 25, 3,
     "assault"},
    {"太虚宗", 5, "大乘前期五重", 7, 4, "formation_08", "归墟阵", 34, 115, 2, 0, 26, 4, "stealth"},
    {"归墟宗", 5, "大乘中期十重", 7, 19, "formation_08", "归墟阵", 49, 140, 2, 1, 28, 4, "escape"},
};

TEST(XuhaiEnemyCatalog, EveryRaiderRowMatchesItsLevel) {
    std::set<std::string> motives;
    for (int level = 1; level <= 16; ++level) {
        SCOPED_TRACE(level);
        const RaiderRow& row = RAIDERS[level - 1];
        Dict e = level_data(level);
        // The number is padded to two digits, so level 9 ends in 09 and level 10 in 10.
        EXPECT_EQ(e.get_string("id"),
                  "xuhai_raider_" + std::string(level < 10 ? "0" : "") + std::to_string(level));
        EXPECT_EQ(e.get_int("level"), level);
        EXPECT_EQ(e.get_string("name"), row.name);
        EXPECT_EQ(e.get_string("sect_name"), row.name);
        EXPECT_EQ(e.get_int("route_tier"), row.band_tier);
        EXPECT_EQ(e.get_string("realm_label"), row.realm_label);
        EXPECT_EQ(e.get_int("realm_index"), row.realm);
        EXPECT_EQ(e.get_int("sublevel_index"), row.sublevel);
        EXPECT_EQ(e.get_string("formation_id"), row.formation_id);
        EXPECT_EQ(e.get_string("formation_name"), row.formation_name);
        EXPECT_EQ(e.get_int("member_count"), row.members);
        EXPECT_EQ(e.get_int("formation_level"), row.formation_level);
        EXPECT_EQ(e.get_int("outstanding_count"), row.outstanding);
        EXPECT_EQ(e.get_int("prodigy_count"), row.prodigy);
        EXPECT_EQ(e.get_int("sailing_time"), row.sailing);
        EXPECT_EQ(e.get_int("sailing_time_max"), row.sailing);
        EXPECT_EQ(e.get_int("loot_limit"), row.loot_limit);
        EXPECT_EQ(e.get_string("enemy_kind"), "raider");
        EXPECT_FALSE(e.get_bool("is_boss"));
        // The shield follows combat power, so retuning the power moves it too: level 4 has 324,
        // hence a shield of 2592.
        EXPECT_EQ(e.get_int("shield_max"), 8 * e.get_int("combat_power"));
        // Gear tiers go by pairs of levels, 1 and 2 at tier 0 up to 15 and 16 at tier 7. This is a
        // separate scale from the route tier, which stops at 5.
        int etier = (level - 1) / 2;
        EXPECT_EQ(e.get_int("equipment_tier"), etier);
        // The bonus runs from 0.04 at gear tier 0 to 0.04 + 0.245 = 0.285 at tier 7.
        EXPECT_NEAR(e.get_float("equipment_bonus"), 0.04 + 0.035 * etier, 1e-9);
        EXPECT_GE(e.get_float("equipment_drop_chance"), 0.06);
        EXPECT_LE(e.get_float("equipment_drop_chance"), 0.18);
        // Motives are authored, one a level, none repeated.
        EXPECT_FALSE(e.get_string("motive").empty());
        motives.insert(e.get_string("motive"));
        // Gear: the level's option of every slot, ship durability by tier.
        Dict gear = e.get_dict("equipment");
        for (const char* slot : {"ship", "screen", "banner", "cargo"}) {
            Dict piece = gear.get_dict(slot);
            EXPECT_FALSE(piece.empty()) << slot;
            EXPECT_EQ(piece.get_string("xuhai_slot"), slot);
            EXPECT_EQ(piece.get_string("definition_id"), piece.get_string("id"));
            EXPECT_EQ(piece.get_int("tier"), etier) << slot;
        }
        // Indexed by gear tier, not by level: level 5 is tier 2, so its ship starts with 320.
        static const int ship[8] = {160, 220, 320, 460, 650, 900, 1250, 1800};
        EXPECT_EQ(gear.get_dict("ship").get_int("durability_current"), ship[etier]);
        // Supports: the repair first, the second item by level mod 3.
        Array sup = e.get_array("support_items");
        // Levels 1 and 2 carry the repair alone. From level 3 on, a remainder of 0 gives stealth,
        // 1 escape and 2 assault, so level 8 has assault. The size is asserted because the entries
        // are read by index below.
        ASSERT_EQ(sup.size(), row.second_kind ? 2u : 1u);
        Dict repair = sup.get_dict(0);
        EXPECT_EQ(repair.get_string("kind"), "repair");
        EXPECT_EQ(repair.get_string("name"), "补阵符·" + std::to_string(etier + 1) + "阶");
        // Whole division adds a charge at levels 6 and 12: level 5 has one, level 16 has three.
        EXPECT_EQ(repair.get_int("charges"), 1 + level / 6);
        // Level 16 comes to 0.22 + 0.192 = 0.412, so the cap of 0.48 does not bind within these
        // sixteen levels.
        EXPECT_NEAR(repair.get_float("use_chance"), std::min(0.48, 0.22 + 0.012 * level), 1e-9);
        if (row.second_kind) {
            Dict second = sup.get_dict(1);
            EXPECT_EQ(second.get_string("kind"), row.second_kind);
            // The second item gains charges more slowly than the repair, at levels 8 and 16.
            EXPECT_EQ(second.get_int("charges"), 1 + level / 8);
            EXPECT_NEAR(second.get_float("power_bonus"), 0.1 + 0.03 * etier, 1e-9);
        }
    }
    // A set drops duplicates, so sixteen entries after sixteen levels means no motive was used
    // twice.
    EXPECT_EQ(motives.size(), 16u);
    EXPECT_EQ(level_data(4).get_int("combat_power"), 324);
    // Levels outside the table clamp to its ends: 0 reads as level 1 and 40 as level 16.
    EXPECT_EQ(level_data(0).get_string("name"), "飞剑宗");
    EXPECT_EQ(level_data(40).get_string("name"), "归墟宗");
}

TEST(XuhaiEnemyCatalog, EveryBossRowScalesFromItsRoute) {
    struct BossRow {
        int tier;
        const char* size;
        const char* name;
        int level;
        const char* label;
        const char* formation;
        int members;
    };
    // Ordered by tier with small before large, so a row's index is tier * 2, plus 1 for large. The
    // art index is checked against that position, which makes the order matter.
    const BossRow rows[12] = {
        {0, "small", "负甲旋龟", 3, "筑基前期五重", "离火阵", 6},
        {0, "large", "裂风之狰", 4, "筑基中期十重", "离火阵", 6},
        {1, "small", "云啸狌狌", 5, "结丹前期五重", "四象阵", 10},
        {1, "large", "九尾天狐", 8, "元婴后期十重", "镇魔阵", 15},
        {2, "small", "踏府当康", 9, "化神前期五重", "九宫阵", 21},
        {2, "large", "吞阵穷奇", 10, "化神后期十重", "九宫阵", 21},
        {3, "small", "焚天毕方", 11, "炼虚前期五重", "星河大阵", 31},
        {3, "large", "噬星饕餮", 12, "炼虚后期十重", "星河大阵", 31},
        {4, "small", "劫声蛊雕", 13, "合体前期五重", "诛天古阵", 38},
        {4, "large", "无相混沌", 14, "合体后期十重", "诛天古阵", 38},
        {5, "small", "雷海之夔", 15, "大乘前期五重", "归墟阵", 49},
        {5, "large", "天门应龙", 16, "大乘后期十重", "归墟阵", 49},
    };
    std::set<std::string> lore;
    for (int i = 0; i < 12; ++i) {
        const BossRow& row = rows[i];
        SCOPED_TRACE(row.name);
        Dict b = boss_data(row.tier, row.size, "purple", "r");
        EXPECT_EQ(b.get_string("name"), row.name);
        EXPECT_EQ(b.get_int("boss_art_index"), i);
        EXPECT_EQ(b.get_int("level"), row.level);
        EXPECT_EQ(b.get_string("realm_label"), row.label);
        EXPECT_EQ(b.get_string("recommended_formation_name"), row.formation);
        EXPECT_EQ(b.get_int("recommended_member_count"), row.members);
        EXPECT_TRUE(b.get_bool("is_boss"));
        // The boss itself fights without a formation; the one in its row is the advice given to
        // the player.
        EXPECT_EQ(b.get_string("formation_name"), "无阵法");
        EXPECT_FALSE(b.get_string("threat").empty());
        lore.insert(b.get_string("lore"));
        // Six members are the unit and the floor: 6 gives 1.0, 10 gives about 1.67 and 49 about
        // 8.17. Dividing by 6.0 keeps the fraction.
        double roster = std::max(1.0, row.members / 6.0);
        // The base is the raider at the top of the route's band, not the one at the boss's own
        // level: the tier 0 small boss is level 3 but scales from level 4.
        Dict top = level_data(level_range(row.tier).second);
        bool large = std::string(row.size) == "large";
        // The first index is the size, 0 for small and 1 for large, and the second is the route
        // tier.
        const double health_rev[2][6] = {{4.0, 5.0, 8.0, 10.0, 16.0, 20.0},
                                         {2.5, 1.0, 2.0, 2.6, 4.5, 1.2}};
        const double attack_rev[2][6] = {{1.7, 2.2, 3.0, 3.8, 5.0, 6.0},
                                         {1.7, 0.75, 1.5, 2.2, 3.4, 0.75}};
        EXPECT_NEAR(b.get_float("vitality_scale"),
                    top.get_float("vitality_scale") * (large ? 2.35 : 1.62) * roster *
                        health_rev[large][row.tier],
                    1e-9);
        // Attack grows with the square root of the roster, where vitality takes it whole: 49
        // members multiply vitality by about 8.17 but attack by about 2.86.
        EXPECT_NEAR(b.get_float("attack_scale"),
                    top.get_float("attack_scale") * (large ? 1.46 : 1.22) * std::sqrt(roster) *
                        attack_rev[large][row.tier],
                    1e-9);
        EXPECT_EQ(b.get_int("sailing_time_max"),
                  top.get_int("sailing_time_max") + (std::string(row.size) == "large" ? 4 : 2));
    }
    EXPECT_EQ(lore.size(), 12u);

    // The worked example: the starter route's small boss against the level-4 crew.
    Dict b = boss_data(0, "small", "green", "qingming");
    EXPECT_NEAR(b.get_float("difficulty"), 1.344, 1e-9);
    // By the formula in the loop above this is 0.92 * 1.62 * 1 * 4.0, where 0.92 is the level 4
    // raider's vitality scale.
    EXPECT_NEAR(b.get_float("vitality_scale"), 5.9616, 1e-9);
    EXPECT_NEAR(b.get_float("attack_scale"), 1.70068, 1e-9);
    EXPECT_NEAR(b.get_float("defense_scale"), 1.0208, 1e-9);
    EXPECT_NEAR(b.get_float("speed_scale"), 1.1214, 1e-9);
    EXPECT_EQ(b.get_int("combat_power"), 428);
    // Level 4 sails 13, and a small boss adds 2.
    EXPECT_EQ(b.get_int("sailing_time_max"), 15);
    // Out-of-range tiers and size words.
    EXPECT_EQ(boss_data(9, "large", "", "").get_string("name"), "天门应龙");
    // A size word that is not known counts as small.
    EXPECT_EQ(boss_data(1, "huge", "", "").get_string("name"), "云啸狌狌");
}

TEST(XuhaiEnemyCatalog, BandsCountsAndStarterWeights) {
    // Neighbouring bands overlap, so one level can turn up on several route tiers: level 8 lies in
    // tiers 1, 2 and 3.
    const std::pair<int64_t, int64_t> bands[6] = {{1, 4},  {3, 8},  {5, 10},
                                                  {7, 12}, {9, 14}, {11, 16}};
    const int64_t counts[6] = {6, 8, 9, 10, 12, 13};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(level_range(t), bands[t]) << t;
        EXPECT_EQ(group_count(t), counts[t]) << t;
    }
    EXPECT_EQ(level_range(-3), bands[0]);
    EXPECT_EQ(level_range(12), bands[5]);
    // The lowest band holding the level wins, so level 3 is tier 0 although tier 1 also has it.
    // Levels 0 and 17 lie in no band and both give 5.
    const int64_t tier_of_level[17] = {5, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    for (int l = 0; l <= 16; ++l) EXPECT_EQ(route_tier_for_level(l), tier_of_level[l]) << l;
    EXPECT_EQ(route_tier_for_level(17), 5);

    // Each row sums to 100. From 1 to 6 the first weight falls by 13 a step while the others gain
    // 3, 5 and 5, until all are 25. Index 0 is outside that ramp and is even as well.
    const std::vector<double> weights[7] = {{25, 25, 25, 25}, {90, 10, 0, 0},   {77, 13, 5, 5},
                                            {64, 16, 10, 10}, {51, 19, 15, 15}, {38, 22, 20, 20},
                                            {25, 25, 25, 25}};
    for (int i = 0; i <= 6; ++i) {
        std::vector<double> w = starter_level_weights(i);
        ASSERT_EQ(w.size(), 4u);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[k], weights[i][k], 1e-9) << i << " " << k;
    }
    EXPECT_EQ(quality_index("gray"), 0);
    EXPECT_EQ(quality_index(""), 0);
    EXPECT_EQ(quality_index("rainbow"), 5);
    for (const char* q : {"green", "red", "rainbow", "extract"})
        EXPECT_EQ(encounter_chance(q), 0.0);
}

TEST(XuhaiEnemyCatalog, RouteLevelDraws) {
    SeededRandom rng(77);
    std::map<int64_t, int> starter;
    for (int i = 0; i < 2000; ++i) starter[random_level_for_route(0, 1, rng)]++;
    // The count of keys is checked before the lookups below, since indexing a map adds a missing
    // key. Levels 3 and 4 have weight 0 here and must not appear.
    EXPECT_EQ(starter.size(), 2u);  // 90 : 10 between levels 1 and 2
    // About 1800 draws against 200 are expected, so a factor of five leaves ample room for chance.
    EXPECT_GT(starter[1], starter[2] * 5);
    std::set<int64_t> tier1, late;
    for (int i = 0; i < 2000; ++i) {
        tier1.insert(random_level_for_route(1, 1, rng));
        late.insert(random_level_for_route(0, 6, rng));
    }
    // The same argument that holds tier 0 to two levels leaves tier 1 its whole band: the starter
    // weights apply to tier 0.
    EXPECT_EQ(tier1, (std::set<int64_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(late, (std::set<int64_t>{1, 2, 3, 4}));

    for (int trial = 0; trial < 20; ++trial) {
        std::vector<int64_t> t4 = levels_for_route(4, 0, rng);
        std::map<int64_t, int> c4;
        for (int64_t l : t4) c4[l]++;
        EXPECT_EQ(t4.size(), 12u);
        // Twelve enemies over the six levels of the band come to exactly two of each.
        for (int64_t l = 9; l <= 14; ++l) EXPECT_EQ(c4[l], 2) << l;
        std::vector<int64_t> t5 = levels_for_route(5, 0, rng);
        std::map<int64_t, int> c5;
        for (int64_t l : t5) c5[l]++;
        EXPECT_EQ(t5.size(), 13u);
        int threes = 0;
        for (int64_t l = 11; l <= 16; ++l) {
            EXPECT_GE(c5[l], 2);
            threes += c5[l] == 3;
        }
        // Thirteen is two of each level and one left over, so exactly one level has three. Which
        // one is left open.
        EXPECT_EQ(threes, 1);
    }
    // A forced level outside the band moves to its nearer end; the record carries the route.
    Dict forced = normal_data(2, "blue", "xuanguan", 1, 0, rng);
    EXPECT_EQ(forced.get_int("level"), 5);
    EXPECT_EQ(forced.get_string("route_id"), "xuanguan");
    // The tier is the route's, not the level's own: a plain level 5 record says tier 1.
    EXPECT_EQ(forced.get_int("route_tier"), 2);
    std::set<int64_t> blue;
    for (int i = 0; i < 600; ++i)
        blue.insert(encounter_data("blue", "blue", "suiyun", false, "", rng).get_int("level"));
    EXPECT_EQ(blue, (std::set<int64_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(encounter_data("blue", "purple", "suiyun", true, "large", rng).get_string("name"),
              "九尾天狐");
    // Records are copies: changing one leaves the table alone.
    Dict copy = level_data(3);
    // This writes into the nested equipment table, so a copy of the outer record alone would let
    // the change reach the catalog and show up in the next lookup.
    copy.get_dict("equipment").set("ship", Dict());
    EXPECT_FALSE(level_data(3).get_dict("equipment").get_dict("ship").empty());
}

TEST(XuhaiEnemyCatalog, WreckNames) {
    EXPECT_EQ(wreck_source_name("飞剑宗"), "飞剑残骸");
    // All four closing characters go, not just the last one.
    EXPECT_EQ(wreck_source_name("天机阁殿盟观"), "天机残骸");
    EXPECT_EQ(wreck_source_name("万剑归一宗"), "万剑归残骸");
    // With no name at all, 敌 stands in for the stem.
    EXPECT_EQ(wreck_source_name(""), "敌残骸");
}

}  // namespace
}  // namespace veltmar::xuhai::enemies
