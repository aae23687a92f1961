/*
 * Holds the facility catalogue to literal figures: refinement odds, cave multipliers, pills,
 * materials and gear. No game state is built; each test calls lookups or reads constant arrays and
 * compares the answers. The first three tests probe formulas at band edges and outside the valid
 * range, and the last walks whole tables row by row. Tiers count from 1 and the arrays from 0, so
 * tier t is read at index t - 1.
 */
#include <gtest/gtest.h>

#include "facilities/sect_facility_catalog.h"
#include "items/fangshi_catalog.h"
#include "people/equipment_rules.h"

using namespace veltmar;
using namespace veltmar::facilities;

// The star rows sit on edges: sand tier 1 lasts through star 10 and tier 2 begins at 11. Star 41
// lies past the end, so its gold is 0 while its sand stays at tier 6.
TEST(FacilityCatalog, RefinementPricesOddsAndSands) {
    struct Row {
        int star;
        int64_t gold;
        int sand;
    } rows[] = {{0, 0, 1},      {1, 100, 1},     {5, 1000, 1},     {6, 2000, 1},      {10, 4000, 1},
                {11, 10000, 2}, {21, 200000, 3}, {35, 5000000, 5}, {40, 14000000, 6}, {41, 0, 6}};
    for (const Row& r : rows) {
        EXPECT_EQ(refine_gold(r.star), r.gold) << r.star;
        EXPECT_EQ(sand_tier(r.star), r.sand) << r.star;
    }
    // The smith column is a smith tier, with 0 for none. The figures fit a base chance plus that
    // tier's SMITH_SUCCESS points: target 16 with smith 4 gives 48, which is 40 plus 8, and target
    // 35 with smith 8 gives 25, which is 5 plus 20.
    struct Chance {
        int target, smith, percent;
    } chances[] = {{5, 0, 100}, {6, 0, 80}, {10, 8, 100}, {34, 0, 10}, {35, 8, 25}, {16, 4, 48}};
    for (const Chance& c : chances)
        EXPECT_EQ(refine_chance(c.target, c.smith), c.percent) << c.target << "/" << c.smith;
    // Stars 15 and 16 lie on either side of the point where a drop first becomes possible.
    EXPECT_DOUBLE_EQ(refine_drop_chance(15), 0.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(16), 10.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(28), 20.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(45), 30.0);
    EXPECT_EQ(sand_description(1), "用于淬灵1星-10星，可叠加，最多200个一组");
    EXPECT_EQ(sand_description(3), "用于淬灵21星-25星，可叠加，最多200个一组");
    // Sand has six tiers, so tier 7 gets the general text without a star range.
    EXPECT_EQ(sand_description(7), "淬灵所用灵砂。");
}

TEST(FacilityCatalog, RefinementValuesFollowTheEquipmentCurve) {
    // Star 0 and an unknown kind both give plain zero, so a caller can add the result without
    // testing for them first.
    EXPECT_EQ(refine_value("artifact", 0), 0.0);
    EXPECT_EQ(refine_value("hat", 10), 0.0);
    for (const char* kind : {"artifact", "crown", "accessory"}) {
        // Stars past 40 are held at the value of 40.
        EXPECT_EQ(refine_value(kind, 41), refine_value(kind, 40)) << kind;
        // The curve only rises and is continuous from band to band.
        for (int s = 2; s <= 40; ++s) EXPECT_GE(refine_value(kind, s), refine_value(kind, s - 1));
    }
    // Stars run in eight bands of five. The first band goes from equipment tier 1 level 1 at star
    // 1 to tier 1 level 10 at star 5, with share 1.0. The last band ends at star 40 on tier 8
    // level 10 times its share of 3.0. The crown is used because its value is not rounded, so a
    // tolerance of 1e-9 is enough.
    const double top = people::equipment_main_value("crit_chance", 8, 10);
    EXPECT_NEAR(refine_value("crown", 40), 3.0 * top, 1e-9);
    EXPECT_NEAR(refine_value("crown", 5), people::equipment_main_value("crit_chance", 1, 10), 1e-9);
    EXPECT_NEAR(refine_value("crown", 1), people::equipment_main_value("crit_chance", 1, 1), 1e-9);
    // Whole slots are rounded.
    const double art = refine_value("artifact", 13);
    // The cast cuts off any fraction, so the two sides are equal only when the value is already
    // whole.
    EXPECT_EQ(art, static_cast<double>(static_cast<int64_t>(art)));
}

TEST(FacilityCatalog, CavesPillsAndMaterials) {
    // Level 0 is a cave not yet opened and leaves the multiplier neutral at 1.0. Level 1 gives the
    // cave's base, and level 8 lies 1.4 above it: 2.0 becomes 3.4 for cave 0, and 3.6 becomes 5.0
    // for cave 7.
    EXPECT_DOUBLE_EQ(cave_multiplier(3, 0), 1.0);
    EXPECT_DOUBLE_EQ(cave_multiplier(0, 1), 2.0);
    EXPECT_NEAR(cave_multiplier(0, 8), 3.4, 1e-9);
    EXPECT_NEAR(cave_multiplier(7, 8), 5.0, 1e-9);

    // The first argument is the kind and the second the tier. The base gold of a tier is charged
    // as it stands for kind 0, at one and a half times for kinds 1 to 6 and at double for kind 7,
    // so tier 1 costs 2000, 3000 or 4000.
    PillRecipe p = pill(0, 1);
    EXPECT_EQ(p.key, "0:1");
    EXPECT_EQ(p.name, "炼气聚元丹");
    EXPECT_EQ(p.gold, 2000);
    EXPECT_EQ(p.herbs, 1);
    EXPECT_EQ(p.effect, 700);
    EXPECT_EQ(pill(0, 3).name, "结丹聚元丹");
    p = pill(7, 8);
    EXPECT_EQ(p.gold, 30000000);
    EXPECT_EQ(p.herbs, 2);
    EXPECT_EQ(p.effect, 5000);
    EXPECT_EQ(pill(1, 1).gold, 3000);
    EXPECT_EQ(pill(7, 1).gold, 4000);
    EXPECT_EQ(pill(3, 8).gold, 22500000);
    EXPECT_EQ(pill(2, 12).key, "2:12") << "the key keeps the raw tier";

    // An unknown tier gives an empty record instead of the nearest valid one. Herbs end at tier 8,
    // sands and crystals at tier 6.
    EXPECT_TRUE(material("herb", 9).empty());
    EXPECT_TRUE(material("sand", 7).empty());
    EXPECT_TRUE(material("crystal", 0).empty());
    Dict sand = material("sand", 2);
    EXPECT_EQ(sand.get_int("max_stack"), 200);
    EXPECT_EQ(sand.get_int("storage_h"), 1);
    EXPECT_EQ(sand.get_int("sell_price"), 50);
    EXPECT_EQ(material("herb", 8).get_string("quality"), "rainbow");

    // The roll decides the category or that nothing is found, and the variant then shifts the
    // tier. On map 0 a roll of 0.1 lands on herbs, where variant 0.5 gives tier 3 and 0.95 gives
    // tier 4. An empty id in a row means that no material is found.
    struct Roll {
        int map;
        double roll, variant;
        const char* id;
    } rolls[] = {{0, 0.1, 0.95, "facility_herb_4"},
                 {0, 0.1, 0.5, "facility_herb_3"},
                 {5, 0.5, 0.0, ""},
                 {9, 0.3, 0.2, "facility_sand_5"},
                 {9, 0.3, 0.5, "facility_sand_6"},
                 {0, 0.46, 0.9, "facility_crystal_2"},
                 {0, 0.53, 0.0, ""},
                 {2, 0.44, 0.1, "facility_sand_3"}};
    for (const Roll& r : rolls)
        EXPECT_EQ(roll_material(r.map, r.roll, r.variant).get_string("id"), r.id)
            << r.map << " " << r.roll << " " << r.variant;
}

// Every row of the catalogue's tables as the game states them.
TEST(FacilityCatalog, EveryTableRow) {
    struct Cave {
        const char *realm, *name;
        double base;
        int64_t build_gold, build_seconds;
        int crystal;
    } caves[] = {{"炼气", "云岫洞天", 2.0, 1200, 15, 1},
                 {"筑基", "碧落洞天", 2.2, 12000, 60, 1},
                 {"结丹", "栖月洞天", 2.4, 80000, 300, 2},
                 {"元婴", "琅嬛洞天", 2.6, 400000, 1800, 2},
                 {"化神", "紫霄洞天", 2.8, 1800000, 7200, 3},
                 {"炼虚", "星河洞天", 3.0, 7000000, 21600, 4},
                 {"合体", "无相洞天", 3.2, 24000000, 43200, 5},
                 {"大乘", "鸿蒙洞天", 3.6, 60000000, 86400, 6}};
    for (int i = 0; i < 8; ++i) {
        const Cave& c = caves[i];
        EXPECT_STREQ(REALMS[i], c.realm) << i;
        EXPECT_STREQ(CAVES[i], c.name) << i;
        EXPECT_DOUBLE_EQ(CAVE_BASE[i], c.base) << i;
        // A cave at level 1 has exactly its base multiplier, which ties the function to the array.
        EXPECT_DOUBLE_EQ(cave_multiplier(i, 1), c.base) << i;
        EXPECT_EQ(BUILD_GOLD[i], c.build_gold) << i;
        EXPECT_EQ(BUILD_SECONDS[i], c.build_seconds) << i;
        EXPECT_EQ(CAVE_CRYSTAL[i], c.crystal) << i;
    }
    // Entry t - 1 is the price of reaching level t. The first entry is 0 because level 1 comes
    // from building the cave, which BUILD_GOLD and BUILD_SECONDS price separately.
    const int64_t upgrade_gold[8] = {0,       16000,    100000,   600000,
                                     3000000, 12000000, 40000000, 120000000};
    const int64_t upgrade_seconds[8] = {0, 1800, 7200, 14400, 28800, 57600, 115200, 230400};
    for (int t = 1; t <= 8; ++t) {
        EXPECT_EQ(UPGRADE_GOLD[t - 1], upgrade_gold[t - 1]) << t;
        EXPECT_EQ(UPGRADE_SECONDS[t - 1], upgrade_seconds[t - 1]) << t;
    }

    // The last two rows carry herbs alone. Their blank crystal and sand columns are never
    // compared, since the loop leaves those tiers early.
    struct Material {
        const char *crystal, *sand, *herb;
        int64_t crystal_value, sand_sale, herb_value;
        const char *quality, *herb_quality;
    } materials[] = {
        {"青华界晶", "青岚灵砂", "凝露草", 2500, 10, 600, "green", "gray"},
        {"月魄界晶", "澄海灵砂", "青灵叶", 12500, 50, 3000, "blue", "white"},
        {"紫蕴界晶", "紫霄灵砂", "玉髓花", 62500, 250, 12000, "purple", "green"},
        {"星髓界晶", "赤阳灵砂", "紫府莲", 250000, 1000, 40000, "orange", "blue"},
        {"劫焰界晶", "劫火灵砂", "五蕴果", 1000000, 4000, 100000, "red", "purple"},
        {"鸿蒙界晶", "鸿蒙灵砂", "太虚藤", 3750000, 15000, 240000, "rainbow", "orange"},
        {"", "", "九霄仙露", 0, 0, 600000, "", "red"},
        {"", "", "混元道莲", 0, 0, 1400000, "", "rainbow"}};
    for (int t = 1; t <= 8; ++t) {
        const Material& m = materials[t - 1];
        const Dict herb = material("herb", t);
        EXPECT_EQ(herb.get_string("name"), m.herb) << t;
        EXPECT_EQ(herb.get_int("price"), m.herb_value) << t;
        // Herbs and crystals sell for a fifth of their price: a tier 1 herb priced 600 sells for
        // 120, and a tier 1 crystal priced 2500 for 500.
        EXPECT_EQ(herb.get_int("sell_price"), m.herb_value / 5) << t;
        EXPECT_EQ(herb.get_string("quality"), m.herb_quality) << t;
        EXPECT_EQ(herb.get_string("desc"), "炼丹所用药材，可以炼制" + std::to_string(t) + "品丹药");
        EXPECT_EQ(herb.get_int("h"), 2) << t;
        EXPECT_FALSE(herb.get_bool("stackable")) << t;
        // Tiers 7 and 8 must give empty records here, and the continue keeps the checks below from
        // reading fields of a crystal or sand that does not exist.
        if (t > 6) {
            EXPECT_TRUE(material("crystal", t).empty()) << t;
            EXPECT_TRUE(material("sand", t).empty()) << t;
            continue;
        }
        const Dict crystal = material("crystal", t), sand = material("sand", t);
        EXPECT_EQ(crystal.get_string("id"), "facility_crystal_" + std::to_string(t));
        EXPECT_EQ(crystal.get_string("name"), m.crystal) << t;
        EXPECT_EQ(crystal.get_int("price"), m.crystal_value) << t;
        EXPECT_EQ(crystal.get_int("sell_price"), m.crystal_value / 5) << t;
        EXPECT_EQ(crystal.get_string("quality"), m.quality) << t;
        EXPECT_EQ(crystal.get_string("category_label"), "界晶");
        EXPECT_EQ(crystal.get_string("desc"), "升级宗门洞天世界的必备物品");
        EXPECT_EQ(sand.get_string("name"), m.sand) << t;
        // Unlike herbs and crystals, sand sells at its full price, so one figure serves price,
        // value and sale.
        EXPECT_EQ(sand.get_int("price"), m.sand_sale) << t;
        EXPECT_EQ(sand.get_int("value"), m.sand_sale) << t;
        EXPECT_EQ(sand.get_int("sell_price"), m.sand_sale) << t;
        EXPECT_EQ(sand.get_string("quality"), m.quality) << t;
        EXPECT_EQ(sand.get_string("desc"), sand_description(t)) << t;
        EXPECT_TRUE(sand.get_bool("stackable")) << t;
    }

    struct Gear {
        const char* smith;
        int success;
        int64_t smith_gold;
        const char* furnace;
        int64_t furnace_gold;
        int speed;
    } gear[] = {{"灰炭小炉", 2, 12000, "破旧丹炉", 10000, 20},
                {"赤铁锻台", 4, 120000, "青铜丹炉", 80000, 35},
                {"百炼火窑", 6, 720000, "赤纹丹炉", 500000, 50},
                {"玄铁熔膛", 8, 4000000, "灵火药鼎", 3000000, 70},
                {"地火铸鼎", 11, 18000000, "地脉丹炉", 12000000, 95},
                {"天工炼池", 14, 48000000, "百草玄鼎", 40000000, 125},
                {"九曜神铸坛", 17, 112000000, "丹王宝鼎", 100000000, 160},
                {"太初铸界", 20, 240000000, "太上仙鼎", 240000000, 200}};
    for (int t = 1; t <= 8; ++t) {
        const Gear& g = gear[t - 1];
        EXPECT_STREQ(SMITHS[t - 1], g.smith) << t;
        EXPECT_EQ(SMITH_SUCCESS[t - 1], g.success) << t;
        // The two gold functions take the tier itself, while the arrays around them need t - 1.
        EXPECT_EQ(items::smith_gold(t), g.smith_gold) << t;
        EXPECT_STREQ(FURNACES[t - 1], g.furnace) << t;
        EXPECT_EQ(items::furnace_gold(t), g.furnace_gold) << t;
        EXPECT_EQ(FURNACE_SPEED[t - 1], g.speed) << t;
    }

    // The row number is the pill kind, the same number that comes first in a key such as "0:1".
    // Reordering these rows would give stored keys another meaning.
    struct Kind {
        const char *pill, *stat, *label;
    } kinds[] = {{"聚元丹", "martial_exp", "修行值"},  {"启悟丹", "comprehension", "先天悟性"},
                 {"定心丹", "initiative", "先天道心"}, {"淬体丹", "vitality", "先天体魄"},
                 {"破军丹", "attack", "先天攻击"},     {"玄甲丹", "defense", "先天守御"},
                 {"御风丹", "speed", "先天身法"},      {"延寿丹", "lifespan", "寿元（年）"}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_STREQ(PILLS[k], kinds[k].pill) << k;
        EXPECT_STREQ(PILL_STATS[k], kinds[k].stat) << k;
        EXPECT_STREQ(STAT_LABELS[k], kinds[k].label) << k;
    }
    // The three effect columns belong to different kinds: exp to kind 0, innate to kinds 1 to 6
    // and life to kind 7.
    struct Tier {
        int64_t exp, innate, life, gold, seconds;
    } tiers[] = {{700, 1, 100, 2000, 300},          {10000, 2, 200, 10000, 600},
                 {32000, 3, 400, 50000, 1200},      {130000, 4, 800, 200000, 2100},
                 {600000, 5, 1500, 800000, 3000},   {2000000, 6, 2500, 2400000, 4200},
                 {5000000, 8, 3500, 6000000, 5700}, {9000000, 10, 5000, 15000000, 7200}};
    for (int t = 1; t <= 8; ++t) {
        const Tier& r = tiers[t - 1];
        EXPECT_EQ(pill(0, t).effect, r.exp) << t;
        EXPECT_EQ(pill(0, t).gold, r.gold) << t;
        EXPECT_EQ(pill(0, t).name, std::string(REALMS[t - 1]) + "聚元丹") << t;
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(pill(k, t).effect, r.innate) << k << ":" << t;
            // Multiplying before dividing keeps the integer result exact: 2000 * 3 / 2 is 3000,
            // while 3 / 2 taken first would be 1.
            EXPECT_EQ(pill(k, t).gold, r.gold * 3 / 2) << k << ":" << t;
            EXPECT_EQ(pill(k, t).herbs, 1) << k << ":" << t;
        }
        EXPECT_EQ(pill(7, t).effect, r.life) << t;
        EXPECT_EQ(pill(7, t).gold, r.gold * 2) << t;
        EXPECT_EQ(pill(7, t).seconds, r.seconds) << t;
    }

    // The share column belongs to the star band of the same number, not to the slot named beside
    // it. Crown has row 3, yet its refinement passes through all eight shares as its stars rise.
    struct Slot {
        const char *kind, *name;
        int realm;
        const char* stat;
        double share;
    } slots[] = {{"artifact", "法器", 1, "artifact_damage", 1.0},
                 {"martial_art", "功法", 1, "health_value", 1.25},
                 {"armor", "道基", 3, "battle_defense", 1.5},
                 {"crown", "命魂", 4, "crit_chance", 1.75},
                 {"heart_mirror", "道种", 5, "crit_damage_percent", 2.0},
                 {"talisman", "异火", 6, "dodge_chance", 2.25},
                 {"boots", "仙骨", 7, "artifact_speed_percent", 2.5},
                 {"accessory", "灵源", 8, "health_value", 3.0}};
    for (int s = 0; s < 8; ++s) {
        EXPECT_STREQ(KINDS[s], slots[s].kind) << s;
        EXPECT_STREQ(SLOT_NAMES[s], slots[s].name) << s;
        EXPECT_EQ(SLOT_REALMS[s], slots[s].realm) << s;
        EXPECT_STREQ(SLOT_STATS[s], slots[s].stat) << s;
        EXPECT_DOUBLE_EQ(REFINE_SHARES[s], slots[s].share) << "band " << s;
    }
    // The version is pinned like the tables, so raising it means changing this line too.
    EXPECT_EQ(REFINEMENT_BALANCE_VERSION, 2);
}
