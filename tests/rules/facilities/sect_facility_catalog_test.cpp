#include <gtest/gtest.h>

#include "facilities/sect_facility_catalog.h"
#include "people/equipment_rules.h"

using namespace veltmar;
using namespace veltmar::facilities;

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
    struct Chance {
        int target, smith, percent;
    } chances[] = {{5, 0, 100}, {6, 0, 80}, {10, 8, 100}, {34, 0, 10}, {35, 8, 25}, {16, 4, 48}};
    for (const Chance& c : chances)
        EXPECT_EQ(refine_chance(c.target, c.smith), c.percent) << c.target << "/" << c.smith;
    EXPECT_DOUBLE_EQ(refine_drop_chance(15), 0.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(16), 10.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(28), 20.0);
    EXPECT_DOUBLE_EQ(refine_drop_chance(45), 30.0);
    EXPECT_EQ(sand_description(1), "用于淬灵1星-10星，可叠加，最多200个一组");
    EXPECT_EQ(sand_description(3), "用于淬灵21星-25星，可叠加，最多200个一组");
    EXPECT_EQ(sand_description(7), "淬灵所用灵砂。");
}

TEST(FacilityCatalog, RefinementValuesFollowTheEquipmentCurve) {
    EXPECT_EQ(refine_value("artifact", 0), 0.0);
    EXPECT_EQ(refine_value("hat", 10), 0.0);
    for (const char* kind : {"artifact", "crown", "accessory"}) {
        EXPECT_EQ(refine_value(kind, 41), refine_value(kind, 40)) << kind;
        // The curve only rises and is continuous from band to band.
        for (int s = 2; s <= 40; ++s) EXPECT_GE(refine_value(kind, s), refine_value(kind, s - 1));
    }
    const double top = people::equipment_main_value("crit_chance", 8, 10);
    EXPECT_NEAR(refine_value("crown", 40), 3.0 * top, 1e-9);
    EXPECT_NEAR(refine_value("crown", 5), people::equipment_main_value("crit_chance", 1, 10), 1e-9);
    EXPECT_NEAR(refine_value("crown", 1), people::equipment_main_value("crit_chance", 1, 1), 1e-9);
    // Whole slots are rounded.
    const double art = refine_value("artifact", 13);
    EXPECT_EQ(art, static_cast<double>(static_cast<int64_t>(art)));
}

TEST(FacilityCatalog, CavesPillsAndMaterials) {
    EXPECT_DOUBLE_EQ(cave_multiplier(3, 0), 1.0);
    EXPECT_DOUBLE_EQ(cave_multiplier(0, 1), 2.0);
    EXPECT_NEAR(cave_multiplier(0, 8), 3.4, 1e-9);
    EXPECT_NEAR(cave_multiplier(7, 8), 5.0, 1e-9);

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

    EXPECT_TRUE(material("herb", 9).empty());
    EXPECT_TRUE(material("sand", 7).empty());
    EXPECT_TRUE(material("crystal", 0).empty());
    Dict sand = material("sand", 2);
    EXPECT_EQ(sand.get_int("max_stack"), 200);
    EXPECT_EQ(sand.get_int("storage_h"), 1);
    EXPECT_EQ(sand.get_int("sell_price"), 50);
    EXPECT_EQ(material("herb", 8).get_string("quality"), "rainbow");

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
