#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "items/spirit_product_rules.h"

using namespace veltmar;
using namespace veltmar::items;

TEST(SpiritProducts, YieldsAndLevels) {
    fangshi_hooks().now_unix = [] { return int64_t{1000}; };
    Dict s{
        {"spirit_products", Dict{{"spirit_vein", 0}, {"spirit_field", 0}, {"spirit_spring", 0}}}};
    EXPECT_EQ(spirit_product_monthly_income(s), 0);
    EXPECT_EQ(base_spirit_product_gain("spirit_field", 1), 486);
    EXPECT_EQ(base_spirit_product_gain("spirit_spring", 1), 570);
    EXPECT_EQ(base_spirit_product_gain("spirit_vein", 1), 528);
    EXPECT_EQ(base_spirit_product_gain("spirit_spring", 50), 60480);
    Dict blessed{{"immortal_blessing_started_at", 0}, {"immortal_blessing_expires_at", 5000}};
    EXPECT_EQ(spirit_product_gain(blessed, "spirit_field", 1, 0.1), 561);
    EXPECT_EQ(spirit_product_gain(blessed, "spirit_field", 1, 0.1, false), 535);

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
