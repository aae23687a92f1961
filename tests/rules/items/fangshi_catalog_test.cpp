/*
 * Holds the item catalogue to its rules: one test walks every row of all_items() and checks it
 * against the price, group and unlock rules of its category, while the others pin lists, lookups,
 * levels and description texts. Rows are Dict records, so the helper functions are fed either the
 * row being walked or one fetched through item_by_id. The tests read the catalogue and leave
 * nothing behind, so their order doesn't matter. A deliberate change to a price, a name or the row
 * order has to be matched here.
 */
#include <gtest/gtest.h>

#include <set>

#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

// Keeps the order of the list, so comparing the result checks the sequence of the rows as well as
// their presence.
std::vector<std::string> ids_of(const std::vector<Dict>& list) {
    std::vector<std::string> out;
    for (const Dict& d : list) out.push_back(d.get_string("definition_id"));
    return out;
}

}  // namespace

// Walks every catalogue row: the common fields, the id scheme, the price and sale rules of
// each family, the unlock levels, and the lookup by id.
TEST(FangshiCatalog, EveryRow) {
    const auto& all = all_items();
    // Stops the test on a wrong size before the fixed indexes below are read. The category counts
    // at the end add up to 207, with 205 rows besides the two herbs, which fits the herbs sitting
    // at 205 and 206.
    ASSERT_EQ(all.size(), static_cast<size_t>(CATALOGUE_SIZE));
    EXPECT_EQ(all.front().get_string("definition_id"), "spirit_product_material_common_01");
    EXPECT_EQ(all[205].get_string("definition_id"), "facility_herb_1");
    EXPECT_EQ(all[206].get_string("definition_id"), "facility_herb_2");
    std::set<std::string> seen;
    std::map<std::string, int> per_category;
    for (const Dict& d : all) {
        std::string id = d.get_string("definition_id");
        SCOPED_TRACE(id);
        EXPECT_TRUE(seen.insert(id).second) << "duplicate id";
        EXPECT_TRUE(item_by_id(id).same(d));
        int tier = static_cast<int>(d.get_int("tier"));
        // A tier outside 1 to 8 ends the test here, because the tier is passed on to tier_name,
        // tier_color and the price functions.
        ASSERT_GE(tier, 1);
        ASSERT_LE(tier, 8);
        EXPECT_EQ(d.get_string("tier_name"), tier_name(tier));
        EXPECT_EQ(d.get_string("tier_color"), tier_color(tier));
        EXPECT_FALSE(d.get_string("name").empty());
        EXPECT_EQ(d.get_int("max_stack"), 1);
        EXPECT_GT(d.get_int("price"), 0);
        std::string cat = d.get_string("category");
        // rfind with position 0 is a prefix test, so "xuhai_repair" and its sister categories are
        // all counted under the one key "xuhai".
        ++per_category[cat.rfind("xuhai_", 0) == 0 ? "xuhai" : cat];
        std::string group = d.get_string("market_group");
        // Complete sets are never on sale: their group is no market group and they stay locked at
        // levels 0 to 21, one past the highest unlock level.
        if (cat == "treasure_map_complete" || cat == "formation_complete") {
            EXPECT_FALSE(is_market_group(group));
            for (int level = 0; level <= 21; ++level) EXPECT_FALSE(market_item_unlocked(d, level));
        } else {
            EXPECT_TRUE(is_market_group(group));
            EXPECT_TRUE(market_item_unlocked(d, 20));
            EXPECT_LE(tier, group_max_tier(group));
        }
        // This holds for complete sets too, so an unlock level in range doesn't mean that the
        // market offers the item.
        int unlock = market_unlock_level(d);
        EXPECT_GE(unlock, 1);
        EXPECT_LE(unlock, 20);
        if (cat == "refining_furnace" || cat == "alchemy_material") {
            EXPECT_EQ(d.get_int("price"),
                      cat == "refining_furnace" ? smith_gold(tier) : furnace_gold(tier));
            EXPECT_EQ(d.get_int("sell_price"), d.get_int("price") / 5);
            EXPECT_TRUE(d.get_bool("standard_price"));
            // The default of true stands in for a missing key, so these rows must carry an
            // explicit false to pass.
            EXPECT_FALSE(d.get_bool("dusty_eligible", true));
        } else if (cat == "treasure_map_complete") {
            // The exchange value is the base here: the sale pays it in full and the price is five
            // times as much, as with 540000 and 108000 for the third map.
            EXPECT_EQ(d.get_int("price"), 5 * d.get_int("exchange_value"));
            EXPECT_EQ(d.get_int("sell_price"), d.get_int("exchange_value"));
            EXPECT_EQ(d.get_dict("boss").get_string("name").empty(), false);
        } else if (cat == "facility_herb") {
            EXPECT_EQ(d.get_int("sell_price"), d.get_int("price") / 5);
        } else {
            EXPECT_EQ(d.get_int("sell_price"), d.get_int("price") / 5) << "floor of a fifth";
        }
        bool dusty = d.get_bool("dusty_eligible", true);
        bool expected_dusty = cat == "spirit_product_material" || cat == "inventory_material" ||
                              cat == "luck_accessory" || cat == "treasure_map_fragment" ||
                              cat == "formation_fragment" || cat == "treasure_map_complete" ||
                              cat == "formation_complete";
        EXPECT_EQ(dusty, expected_dusty);
        if (cat == "treasure_map_fragment" || cat == "formation_fragment") {
            // The text must start with this phrase; rfind gives npos when it doesn't, which fails
            // against 0.
            EXPECT_EQ(description(d).rfind("集齐三片可合成", 0), 0u);
        }
        if (d.get_bool("xuhai_item")) {
            EXPECT_EQ(d.get_string("xuhai_catalog_id"), id);
            EXPECT_FALSE(d.has("quality"));
            EXPECT_DOUBLE_EQ(d.get_float("market_weight_multiplier"),
                             cat == "xuhai_repair" ? 4.0 : 1.8);
        }
    }
    // operator[] creates a missing category with count 0, so a family that vanished shows up as a
    // wrong count.
    EXPECT_EQ(per_category["spirit_product_material"], 11);
    EXPECT_EQ(per_category["formation_stone"], 5);
    EXPECT_EQ(per_category["refining_furnace"], 8);
    EXPECT_EQ(per_category["inventory_material"], 5);
    EXPECT_EQ(per_category["alchemy_material"], 8);
    EXPECT_EQ(per_category["luck_accessory"], 8);
    // Three pieces, upper, middle and lower, for each of the 8 complete maps; the formation
    // fragments below follow the same count.
    EXPECT_EQ(per_category["treasure_map_fragment"], 24);
    EXPECT_EQ(per_category["formation_fragment"], 24);
    EXPECT_EQ(per_category["treasure_map_complete"], 8);
    EXPECT_EQ(per_category["formation_complete"], 8);
    EXPECT_EQ(per_category["xuhai"], 96);
    EXPECT_EQ(per_category["facility_herb"], 2);
}

TEST(FangshiCatalog, GroupAndTierLists) {
    EXPECT_TRUE(items_for_group_and_tier("formation_stone", 1).empty());
    EXPECT_TRUE(items_for_group_and_tier("formation_stone", 3).empty());
    EXPECT_EQ(ids_of(items_for_group_and_tier("spirit_product_material", 4)),
              (std::vector<std::string>{"spirit_product_material_vein_03",
                                        "spirit_product_material_field_03",
                                        "spirit_product_material_spring_03"}));
    EXPECT_EQ(
        ids_of(items_for_group_and_tier("xuhai_supply", 4)),
        (std::vector<std::string>{
            "xuhai_unlock_xuanguan", "xuhai_ship_blue_1", "xuhai_ship_blue_2",
            "xuhai_screen_blue_1", "xuhai_screen_blue_2", "xuhai_banner_blue_1",
            "xuhai_banner_blue_2", "xuhai_cargo_blue_1", "xuhai_cargo_blue_2", "xuhai_repair_blue",
            "xuhai_escape_blue", "xuhai_scout_compass_blue", "xuhai_time_core_blue"}));
    EXPECT_EQ(groups().size(), 10u);
    // An unknown group gets the top tier of 8 instead of an error or 0, so the tier limit doesn't
    // restrict it.
    EXPECT_EQ(group_max_tier("no_such_group"), 8);
}

TEST(FangshiCatalog, LookupsAndLevels) {
    EXPECT_EQ(item_by_id("facility_herb_2").get_string("category"), "facility_herb");
    // item_by_id knows more than the walked rows. Those hold two facility_herb entries and have a
    // max_stack of 1 throughout, while herb 5 comes back as facility_material and sand stacks to
    // 200.
    EXPECT_EQ(item_by_id("facility_herb_5").get_string("category"), "facility_material");
    EXPECT_EQ(item_by_id("facility_sand_2").get_int("max_stack"), 200);
    EXPECT_EQ(item_by_id("facility_sand_2").get_int("sell_price"), 50);
    EXPECT_EQ(item_by_id("facility_sand_2").get_int("storage_h"), 1);
    EXPECT_EQ(item_by_id("facility_sand_3").get_string("desc"),
              "用于淬灵21星-25星，可叠加，最多200个一组");
    // An id that resolves to nothing yields an empty Dict, so callers test with empty(). Tiers
    // past the end of a material, such as sand 7, count as unknown too.
    EXPECT_TRUE(item_by_id("facility_sand_7").empty());
    EXPECT_TRUE(item_by_id("facility_wood_2").empty());
    EXPECT_TRUE(item_by_id("").empty());
    EXPECT_TRUE(item_by_id("facility_pill_1_1").empty());

    EXPECT_EQ(market_unlock_level(item_by_id("luck_accessory_08")), 20);
    EXPECT_EQ(market_unlock_level(item_by_id("xuhai_ship_rainbow_1")), 20);
    EXPECT_EQ(market_unlock_level(item_by_id("xuhai_repair_rainbow")), 19);
    EXPECT_EQ(market_unlock_level(item_by_id("xuhai_unlock_qingming")), 2);
    // Pairs of market level and highest tier on sale. Levels between two steps keep the lower
    // tier, so 3 still gives 2 and 4 gives 3, and level 0 is treated like level 1.
    const int max_tiers[][2] = {{0, 1}, {1, 1},  {2, 2},  {3, 2},  {4, 3},
                                {9, 4}, {12, 5}, {15, 6}, {18, 7}, {20, 8}};
    for (const auto& [level, tier] : max_tiers) EXPECT_EQ(market_max_tier(level), tier) << level;

    EXPECT_EQ(item_by_id("treasure_map_03_complete").get_int("price"), 540000);
    EXPECT_EQ(item_by_id("treasure_map_03_complete").get_int("sell_price"), 108000);
    EXPECT_EQ(item_by_id("formation_03_complete").get_int("price"), 30000);
    EXPECT_EQ(item_by_id("formation_03_complete").get_int("sell_price"), 6000);
    EXPECT_EQ(item_by_id("refining_furnace_01").get_int("price"), 12000);
    EXPECT_EQ(item_by_id("refining_furnace_01").get_int("sell_price"), 2400);
    EXPECT_EQ(item_by_id("facility_herb_1").get_int("price"), 600);
    EXPECT_EQ(item_by_id("facility_herb_1").get_int("sell_price"), 120);
    // A fragment's name is the name of its set followed by the piece, while its description below
    // names the set alone.
    EXPECT_EQ(item_by_id("treasure_map_01_upper").get_string("name"), "旧庙残图上");
    EXPECT_EQ(item_by_id("treasure_map_01_upper").get_string("piece"), "上");
    EXPECT_EQ(item_by_id("treasure_map_08_complete").get_dict("boss").get_string("name"),
              "天门应龙");
}

TEST(FangshiCatalog, Descriptions) {
    struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"facility_herb_3", "炼制三品丹药所需药材"},
        {"formation_01_upper", "集齐三片可合成聚气阵"},
        {"treasure_map_01_upper", "集齐三片可合成旧庙残图"},
        {"luck_accessory_05", "宗门气运增加5点"},
        {"xuhai_ship_gray_1", ""},
        {"spirit_product_material_field_04", "升级灵药园的五阶材料"},
        {"inventory_material_02_01", "扩充宝库的二阶材料"},
        {"alchemy_material_03_01", "可解锁三品丹药的配方及炼制"},
        {"xuhai_unlock_qingming", "开启青岚浮山封印宝库"},
        {"xuhai_cargo_green_2", "提供6×5格货舱空间"},
        {"xuhai_time_core_blue", "增加9点航时及上限"},
    };
    for (const auto& c : cases) EXPECT_EQ(description(item_by_id(c.id)), c.text) << c.id;
    // The amounts run parallel to equipment_quality_order(), so entry q must describe the quality
    // at index q; reordering the qualities breaks this pairing.
    const char* repairs[] = {"5万", "30万", "200万", "1000万", "3000万", "1.5亿", "4亿", "12亿"};
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(description(item_by_id("xuhai_repair_" + equipment_quality_order()[q])),
                  std::string("累计可修复") + repairs[q] + "阵盾");
    // The text is built from category and tier, so a hand-made Dict without an id works as well as
    // a catalogue row.
    EXPECT_EQ(description(Dict{{"category", "dusty_item"}, {"tier", 3}}), "购买后自动鉴定物品");
}
