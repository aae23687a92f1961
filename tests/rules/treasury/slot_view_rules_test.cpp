/*
 * Pins the slot view's rules as functions over plain records: which categories a filter shows, how
 * slots sort, what a slot prints, how the grid is sized, and which inventory entries reach the
 * view. The first two tests pass hand-made values, while the last one builds a state and reads it
 * back through slot_view_entries.
 */
#include "treasury/slot_view_rules.h"

#include <gtest/gtest.h>

#include "items/fangshi_rules.h"

namespace veltmar::treasury {
namespace {

TEST(SlotView, FilterAndOrder) {
    struct Case {
        const char* filter;
        const char* category;
        bool shown;
    };
    // A filter name the view does not know, here odd, shows the category instead of hiding it.
    for (const Case& c :
         {Case{"all", "xuhai_ship", true}, Case{"material", "inventory_material", true},
          Case{"material", "spirit_product_material", true},
          Case{"material", "formation_fragment", false},
          Case{"picture", "treasure_map_complete", true}, Case{"picture", "luck_accessory", false},
          Case{"other", "luck_accessory", true}, Case{"other", "formation_complete", false},
          Case{"odd", "anything", true}})
        EXPECT_EQ(slot_view_accepts(c.filter, c.category), c.shown)
            << c.filter << " " << c.category;

    // Tier first, then type, family, piece, name and the stored order.
    auto e = [](int index, Dict d) { return SlotViewEntry{Dict(), d, index}; };
    Dict family{{"tier", 2}, {"category", "treasure_map_fragment"}, {"treasure_map_id", "m1"}};
    auto piece = [&](const char* p) {
        Dict d = family.duplicate(true);
        d.set("piece", p);
        return d;
    };
    std::vector<SlotViewEntry> list = {
        e(0, piece("complete")),
        e(1, piece("下")),
        e(2, piece("upper")),
        e(3, piece("中")),
        e(4, Dict{{"tier", 3}, {"category", "xuhai_stealth"}}),
        e(5, Dict{{"tier", 2}, {"category", "inventory_material"}, {"name", "乙"}}),
        e(6, Dict{{"tier", 2}, {"category", "inventory_material"}, {"name", "乙"}}),
        e(7, Dict{{"tier", 2}, {"category", "unknown_kind"}})};
    std::stable_sort(list.begin(), list.end(), slot_view_sort_before);
    std::vector<int> order;
    for (const auto& x : list) order.push_back(x.slot_index);
    // Tier 3 puts 4 first. Among the tier 2 slots, materials 5 and 6 tie on everything but their
    // index and keep the stored order. The map pieces follow as upper, middle, lower, complete (2,
    // 3, 1, 0), whichever language names the piece, and the category without a known type ends the
    // list.
    EXPECT_EQ(order, (std::vector<int>{4, 5, 6, 2, 3, 1, 0, 7}));
    EXPECT_EQ(slot_view_family_key(Dict{{"art_id", ""}, {"relic_id", "r"}}), "")
        << "an empty art id still counts";
    EXPECT_EQ(slot_view_family_key(Dict{{"category", "c"}, {"name", "n"}}), "c_n");
}

TEST(SlotView, SlotTextsAndGrid) {
    EXPECT_EQ(slot_view_name_size("七个字的名字啊"), 18);
    EXPECT_EQ(slot_view_name_size("六个字的名字"), 20);
    EXPECT_EQ(slot_view_name_size("招财铜铃"), 22);

    SlotViewQuantity repair = slot_view_quantity(
        Dict{{"quantity", 1}}, Dict{{"category", "xuhai_repair"}, {"restore_value", 12000}});
    EXPECT_TRUE(repair.shown);
    EXPECT_TRUE(repair.repair);
    EXPECT_EQ(repair.text, "1.2万");
    // The repair mark may come from the entry's own utility_kind with an empty definition, and a
    // negative remainder prints as 0.
    EXPECT_EQ(slot_view_quantity(Dict{{"utility_kind", "repair"}, {"remaining_restore_value", -5}},
                                 Dict())
                  .text,
              "0");
    EXPECT_FALSE(slot_view_quantity(Dict{{"quantity", 1}}, Dict()).shown);
    EXPECT_EQ(slot_view_quantity(Dict{{"quantity", 3}}, Dict()).text, "x3");

    SlotViewGrid empty = slot_view_grid(0, 625, SLOT_VIEW_SLOT_W, SLOT_VIEW_SLOT_H);
    EXPECT_EQ(empty.rows, 1) << "an empty treasury still shows one row";
    // Four columns need three rows for nine slots (4 + 4 + 1). The gap is (625 - 575.6) / 3 + 1,
    // about 17.47. The height is 513 + 26 = 539, which fits into 748 and so does not scroll, while
    // 900.2 - 748 = 152.2 is rounded up to 153.
    SlotViewGrid nine = slot_view_grid(9, 625, SLOT_VIEW_SLOT_W, SLOT_VIEW_SLOT_H);
    EXPECT_EQ(nine.rows, 3);
    EXPECT_FLOAT_EQ(nine.gap, (625 - 4 * 143.9f) / 3 + 1);
    EXPECT_FLOAT_EQ(nine.height, 3 * 171.0f + 2 * 13);
    EXPECT_FLOAT_EQ(slot_view_scroll_max(539, 748), 0);
    EXPECT_FLOAT_EQ(slot_view_scroll_max(900.2f, 748), 153);
}

TEST(SlotView, EntriesByFilter) {
    Dict state;
    items::ensure_state(state);
    Array inv;
    inv.push_back(
        Dict{{"instance_id", 1}, {"definition_id", "luck_accessory_01"}, {"quantity", 1}});
    inv.push_back(
        Dict{{"instance_id", 3}, {"definition_id", "inventory_material_02_01"}, {"quantity", 1}});
    state.set("inventory_items", inv);
    std::vector<SlotViewEntry> all = slot_view_entries(state, "all");
    ASSERT_EQ(all.size(), 2u);
    std::vector<SlotViewEntry> materials = slot_view_entries(state, "material");
    ASSERT_EQ(materials.size(), 1u);
    // The index is the position in inventory_items, neither the instance id 3 nor the place in the
    // filtered list.
    EXPECT_EQ(materials[0].slot_index, 1);
}

}  // namespace
}  // namespace veltmar::treasury
