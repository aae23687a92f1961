/*
 * Looks up icon entries by text key, first sweeping whole key families for general rules, then
 * comparing chosen entries with exact rectangles. A row counter ties the sweep to the expected
 * table size.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/item_icon_catalog.h"

using namespace veltmar;

TEST(FacilityIconLayout, EveryRowAndTheMeasuredOnes) {
    int rows = 0;
    // A failed ASSERT leaves only this lambda, so the loops go on and the missing key also shows
    // up as a short row count.
    auto check = [&](const std::string& key) {
        ui::FacilityIconEntry e = ui::facility_icon_entry(key);
        ASSERT_TRUE(e.found) << key;
        EXPECT_GT(e.region.size.x, 0) << key;
        EXPECT_GT(e.region.size.y, 0) << key;
        EXPECT_FLOAT_EQ(e.margin.position.x * 2, e.margin.size.x) << key;  // centred
        EXPECT_FLOAT_EQ(e.margin.position.y * 2, e.margin.size.y) << key;
        ++rows;
    };
    for (int t = 1; t <= 6; ++t)
        check("crystal:" + std::to_string(t)), check("sand:" + std::to_string(t));
    for (int t = 1; t <= 8; ++t)
        check("herb:" + std::to_string(t)), check("pill:" + std::to_string(t));
    for (int k = 0; k < 8; ++k)
        for (int t = 1; t <= 8; ++t) check("pill64:" + std::to_string(k) + ":" + std::to_string(t));
    // 6 * 2 + 8 * 2 + 8 * 8 = 92.
    EXPECT_EQ(rows, 92);

    // Region plus margin gives the padded size: crystal:1 is 321 + 122.5 by 329 + 114.5, a 443.5
    // square, which herb:8 and pill:3 also reach.
    struct {
        const char* key;
        Rect2 region;
        Rect2 margin;
    } measured[] = {
        {"crystal:1", {68, 73, 321, 329}, {61.25f, 57.25f, 122.5f, 114.5f}},
        {"sand:1", {17, 144, 414, 201}, {51.75f, 25.125f, 103.5f, 50.25f}},
        {"herb:8", {1352.5f, 469.5f, 395, 388}, {24.25f, 27.75f, 48.5f, 55.5f}},
        {"pill:3", {1024, 53, 203, 382}, {120.25f, 30.75f, 240.5f, 61.5f}},
        {"pill64:0:1", {33, 19, 130, 148}, {0, 0, 0, 0}},
        {"pill64:7:8", {1099, 1093, 123, 161}, {0, 0, 0, 0}},
    };
    for (const auto& m : measured) {
        ui::FacilityIconEntry e = ui::facility_icon_entry(m.key);
        EXPECT_EQ(e.region, m.region) << m.key;
        EXPECT_EQ(e.margin, m.margin) << m.key;
    }
    // Tiers stop at 6 for crystals, so 7 must report not found.
    EXPECT_FALSE(ui::facility_icon_entry("crystal:7").found);
    EXPECT_FALSE(ui::facility_icon_entry("nothing").found);
}
