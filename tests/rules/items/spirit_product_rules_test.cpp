/*
 * Checks what the three spirit products pay each month, from the packaged gain table up to the
 * income of a whole state. The vein pays the table's figure, while the field and the spring scale
 * it; bonuses apply on top, and the monthly income adds up the three. The last test spoils copies
 * of the table to show that a bad one yields no values at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "items/fangshi_rules.h"
#include "items/spirit_product_rules.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::items;

TEST(SpiritProducts, YieldsAndLevels) {
    // A clock of 1000 falls inside the window of the blessed record below; s has no blessing times
    // and so gets no bonus.
    fangshi_hooks().now_unix = [] { return int64_t{1000}; };
    Dict s{
        {"spirit_products", Dict{{"spirit_vein", 0}, {"spirit_field", 0}, {"spirit_spring", 0}}}};
    EXPECT_EQ(spirit_product_monthly_income(s), 0);
    // The scaled gains round to the nearest whole number: 528 x 0.92 = 485.76 gives 486, and 528 x
    // 1.08 = 570.24 gives 570.
    EXPECT_EQ(base_spirit_product_gain("spirit_field", 1), 486);
    EXPECT_EQ(base_spirit_product_gain("spirit_spring", 1), 570);
    EXPECT_EQ(base_spirit_product_gain("spirit_vein", 1), 528);
    EXPECT_EQ(base_spirit_product_gain("spirit_spring", 50), 60480);
    Dict blessed{{"immortal_blessing_started_at", 0}, {"immortal_blessing_expires_at", 5000}};
    // The bonus and the blessing multiply on the rounded base: 486 x 1.1 x 1.05 = 561.33 gives
    // 561. Passing false leaves the blessing out, and 486 x 1.1 = 534.6 gives 535.
    EXPECT_EQ(spirit_product_gain(blessed, "spirit_field", 1, 0.1), 561);
    EXPECT_EQ(spirit_product_gain(blessed, "spirit_field", 1, 0.1, false), 535);

    // Stored levels are held within 0 to 50, so 57 reads as 50 and -3 as 0. The missing spring
    // falls back to leader_03; the field does not fall back, because its key is there.
    Dict stored{{"spirit_products", Dict{{"spirit_vein", 57}, {"spirit_field", -3}}},
                {"facilities", Dict{{"leader_03", 3}}}};
    EXPECT_EQ(spirit_product_level(stored, "spirit_vein"), 50);
    EXPECT_EQ(spirit_product_level(stored, "spirit_field"), 0);
    EXPECT_EQ(spirit_product_level(stored, "spirit_spring"), 3);
    EXPECT_EQ(spirit_product_monthly_income(stored),
              56000 + 0 + base_spirit_product_gain("spirit_spring", 3));

    // A save from before the products: each takes its legacy facility's level, in order.
    Dict legacy{{"facilities", Dict{{"leader_01", 12}, {"leader_02", 0}, {"leader_03", 3}}}};
    EXPECT_EQ(spirit_product_level(legacy, "spirit_vein"), 12);
    EXPECT_EQ(spirit_product_level(legacy, "spirit_field"), 0);
    EXPECT_EQ(spirit_product_level(legacy, "spirit_spring"), 3);
}

// The monthly gain of every level 0..50; the field and the spring scale it by 0.92 and 1.08.
TEST(SpiritProducts, EveryGainRow) {
    // The position in the array is the level, starting with 0 for a product not yet built.
    const int64_t gains[] = {
        0,     528,   723,   921,   1124,  1333,  1552,  1782,  2027,  2288,  2568,  2868,  3192,
        3542,  3920,  4329,  4770,  5247,  5760,  6314,  6910,  7550,  8237,  8974,  9762,  10603,
        11501, 12458, 13475, 14556, 15702, 16916, 18200, 19557, 20989, 22498, 24087, 25757, 27512,
        29354, 31284, 33306, 35422, 37634, 39944, 42354, 44868, 47487, 50214, 53051, 56000};
    // An assertion and not an expectation, because the loop below would read past the end of a
    // shorter array.
    ASSERT_EQ(std::size(gains), static_cast<size_t>(SPIRIT_PRODUCT_MAX_LEVEL + 1));
    for (int level = 0; level <= SPIRIT_PRODUCT_MAX_LEVEL; ++level) {
        const double g = static_cast<double>(gains[level]);
        EXPECT_EQ(base_spirit_product_gain("spirit_vein", level), gains[level]) << level;
        EXPECT_EQ(base_spirit_product_gain("spirit_field", level), std::llround(g * 0.92)) << level;
        EXPECT_EQ(base_spirit_product_gain("spirit_spring", level), std::llround(g * 1.08))
            << level;
    }
    EXPECT_EQ(base_spirit_product_gain("spirit_vein", 51), 56000) << "clamped to the top level";
}

// A bad edit of the gains is refused whole rather than paying a level from a neighbour.
TEST(SpiritProducts, MalformedGainTableIsRefused) {
    const Value packaged = platform::packaged_data_table(SPIRIT_PRODUCT_GAIN_PATH);
    // The untouched table has to pass first, or the spoilt copies could be refused for some other
    // reason.
    EXPECT_EQ(read_spirit_product_gains(packaged).error, "");
    // Each case makes one edit and names the exact error expected. Setting level 12 to 2000 puts
    // it below level 11's 2868, and the text "921" is refused although its digits are right.
    struct Case {
        const char* what;
        std::function<void(Array&)> spoil;
        const char* error;
    } cases[] = {
        {"a level short", [](Array& v) { v.pop_back(); },
         "\"gain_values\" is not one value for each level 0..50"},
        {"a level more", [](Array& v) { v.push_back(60000); },
         "\"gain_values\" is not one value for each level 0..50"},
        {"a falling level", [](Array& v) { v.set(12, 2000); },
         "level 12 is not a whole number at least the level below"},
        {"a gain as text", [](Array& v) { v.set(3, "921"); },
         "level 3 is not a whole number at least the level below"},
    };
    for (const Case& c : cases) {
        // A deep copy per case, so one edit does not carry over into the next. values is a handle
        // into that copy, which is how the edit reaches the reader.
        Dict spoilt = packaged.as_dict().duplicate(true);
        Array values = spoilt.get_array("gain_values");
        c.spoil(values);
        const SpiritGainTable t = read_spirit_product_gains(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        EXPECT_TRUE(t.values.empty()) << c.what;
    }
}
