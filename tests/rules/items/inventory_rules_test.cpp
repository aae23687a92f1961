/*
 * Exercises the inventory rules on Dict records that stand for a save: placing items on a paged
 * grid, stacking sand, repairing stored entries, removing, limiting, pricing and sorting items,
 * and buying pages. Most tests start from fresh_state, which runs ensure_state before anything is
 * added; the loading tests hand ensure_state a raw record instead and look at what it makes of it.
 * The rules change the record in place, so the checks inside a test build on the steps before
 * them. Catalogue items get numeric instance ids and loot gets text ids such as "treasury_1", both
 * of which the sorting has to cope with.
 */
#include <gtest/gtest.h>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

Dict fresh_state() {
    Dict s{{"funds", 0}};
    ensure_state(s);
    return s;
}

// The quantity may exceed the stack limit of 200, which is how the tests force a split.
Dict sand(int tier, int quantity) {
    Dict d = facility_material("sand", tier);
    d.set("quantity", quantity);
    return d;
}

// Lists the stacks in inventory order, so an expected {200, 70} also says that the full stack
// comes first.
std::vector<int64_t> sand_stacks(const Dict& state, int tier) {
    std::vector<int64_t> out;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (e.get_string("facility_material") == "sand" && e.get_int("material_tier") == tier)
            out.push_back(e.get_int("quantity"));
    }
    return out;
}

// The index is a position in the item list, not a grid cell.
Dict inventory_entry(int index, const Dict& state) {
    return state.get_array("inventory_items").get_dict(index);
}

}  // namespace

TEST(InventoryRules, PlacementOrder) {
    Dict s = fresh_state();
    // Each item covers 2 x 2 cells and a row is ten cells wide, so five fit at gx 0, 2, 4, 6 and 8
    // and the sixth wraps to gx 0, gy 2.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(add_item(s, "inventory_material_01_01"));
    EXPECT_EQ(inventory_entry(0, s).get_int("gx"), 0);
    EXPECT_EQ(inventory_entry(1, s).get_int("gx"), 2);
    EXPECT_EQ(inventory_entry(1, s).get_int("gy"), 0);
    EXPECT_EQ(inventory_entry(5, s).get_int("gx"), 0);
    EXPECT_EQ(inventory_entry(5, s).get_int("gy"), 2);
    EXPECT_EQ(inventory_entry(5, s).get_int("instance_id"), 6);
    // The counter holds the next id to hand out: ids 1 to 6 are used, so it stands at 7.
    EXPECT_EQ(s.get_int("next_item_instance_id"), 7);

    // The active page is preferred; a page beyond the unlocked count is ignored.
    Dict p = fresh_state();
    p.set("inventory_unlocked_pages", 3);
    p.set("inventory_active_page", 2);
    ASSERT_TRUE(add_item(p, "inventory_material_01_01"));
    EXPECT_EQ(inventory_entry(0, p).get_int("inventory_page"), 2);
    // With three pages unlocked, asking for page 7 falls back to page 0, even though the active
    // page is 2.
    EXPECT_EQ(inventory_find_space(p, {2, 2}, 7).page, 0);

    Dict q = fresh_state();
    // The grid is 10 x 12. A 3 x 4 block at (7, 8) ends exactly at the far corner; at (8, 0) it
    // would need column 10, and at (0, 9) row 12, which don't exist.
    for (const auto& [x, y, ok] :
         {std::tuple{7, 8, true}, std::tuple{8, 0, false}, std::tuple{0, 9, false}}) {
        Occupancy occ;
        occ.planning = true;
        for (int yy = 0; yy < 12; ++yy)
            for (int xx = 0; xx < 10; ++xx)
                if (xx != x || yy != y) {
                    // leave only the origin (x, y) able to hold a 3 x 4 block
                    if (!(xx >= x && xx < x + 3 && yy >= y && yy < y + 4)) occ.mark(0, xx, yy);
                }
        Placement pl = inventory_find_space(q, {3, 4}, -1, occ);
        EXPECT_EQ(pl.ok, ok) << x << "," << y;
    }
    EXPECT_FALSE(inventory_find_space(q, {11, 1}).ok);
}

TEST(InventoryRules, SandStacks) {
    Dict s = fresh_state();
    ASSERT_TRUE(add_xuhai_loot(s, sand(2, 120)));
    // The second load tops up the first stack before opening a new one: 80 of the 150 bring 120 to
    // 200, and 70 are left over.
    ASSERT_TRUE(add_xuhai_loot(s, sand(2, 150)));
    EXPECT_EQ(sand_stacks(s, 2), (std::vector<int64_t>{200, 70}));
    ASSERT_TRUE(add_xuhai_loot(s, sand(3, 5)));
    EXPECT_EQ(sand_stacks(s, 3), (std::vector<int64_t>{5}));
    ASSERT_TRUE(add_xuhai_loot(s, sand(4, 450)));
    EXPECT_EQ(sand_stacks(s, 4), (std::vector<int64_t>{200, 200, 50}));
    EXPECT_EQ(inventory_quantity(s, "facility_sand_4"), 450);
    EXPECT_EQ(inventory_entry(0, s).get_string("instance_id"), "treasury_1");

    // When one chunk of a large amount cannot be placed, nothing is added.
    Dict tight = fresh_state();
    // 29 blocks of 4 cells use 116 of the 120, leaving one 2 x 2 hole, too small for the three
    // stacks that 450 needs.
    for (int i = 0; i < 29; ++i) ASSERT_TRUE(add_item(tight, "inventory_material_01_01"));
    // get_array hands back the live list, so without the deep copy the comparison below would hold
    // the list against itself.
    Array before = tight.get_array("inventory_items").duplicate(true);
    EXPECT_FALSE(add_xuhai_loot(tight, sand(1, 450)));
    EXPECT_TRUE(tight.get_array("inventory_items") == before);
}

// A stored sand stack above the limit is split into stacks of 200, never into single
// units that would flood the grid; other stacked entries become single instances.
TEST(InventoryRules, LoadSplitsStacks) {
    Dict s{{"inventory_items", Array{}}, {"next_item_instance_id", 10}};
    Dict big = sand(2, 450);
    big.set("inventory_kind", "xuhai_loot");
    big.set("instance_id", "treasury_3");
    s.get_array("inventory_items").push_back(big);
    s.get_array("inventory_items")
        .push_back(Dict{
            {"instance_id", 4}, {"definition_id", "inventory_material_01_01"}, {"quantity", 3}});
    // Splitting takes new ids from the counter at 10. The first sand stack keeps treasury_3 and
    // the other two use up 10 and 11; the first single item keeps 4, so the next one gets 12.
    ensure_state(s);
    EXPECT_EQ(sand_stacks(s, 2), (std::vector<int64_t>{200, 200, 50}));
    Array items = s.get_array("inventory_items");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.get_dict(0).get_string("instance_id"), "treasury_3");
    EXPECT_EQ(items.get_dict(3).get_int("instance_id"), 4);
    EXPECT_EQ(items.get_dict(4).get_int("instance_id"), 12);
    EXPECT_EQ(items.get_dict(5).get_int("quantity"), 1);
    for (const Value& v : items) EXPECT_GE(v.as_dict().get_int("gx"), 0);
}

TEST(InventoryRules, GridMigrationAndPurge) {
    Dict s{
        {"inventory_items",
         Array{
             Dict{{"instance_id", 1}, {"definition_id", "luck_accessory_01"}, {"gx", 0}, {"gy", 0}},
             Dict{{"instance_id", 2}, {"definition_id", "luck_accessory_02"}, {"gx", 1}, {"gy", 1}},
             Dict{{"instance_id", 3}, {"definition_id", "gone_item"}, {"gx", 4}, {"gy", 4}},
             Dict{{"instance_id", 4}, {"definition_id", "loot_green_2"}, {"gx", 8}, {"gy", 0}}}}};
    // Entries are handled in list order, so the earlier one keeps its cells when two overlap. The
    // unknown "gone_item" is dropped, which leaves three, and the old loot id is filled out with
    // its kind, price and size.
    ensure_state(s);
    Array items = s.get_array("inventory_items");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.get_dict(0).get_int("gx"), 0);
    EXPECT_EQ(items.get_dict(1).get_int("gx"), 2);  // moved off the earlier entry's cells
    Dict loot = items.get_dict(2);
    EXPECT_EQ(loot.get_string("inventory_kind"), "xuhai_loot");
    EXPECT_EQ(loot.get_int("sell_price"), 320);
    EXPECT_EQ(loot.get_int("storage_h"), 2);
}

TEST(InventoryRules, RemoveAndUniqueTiers) {
    Dict s = fresh_state();
    for (int i = 0; i < 3; ++i) add_item(s, "inventory_material_01_01");
    // Removal starts with the newest entries: of ids 1, 2 and 3 the last two go and 1 stays.
    ASSERT_TRUE(remove_item(s, "inventory_material_01_01", 2));
    ASSERT_EQ(s.get_array("inventory_items").size(), 1u);
    EXPECT_EQ(inventory_entry(0, s).get_int("instance_id"), 1);
    EXPECT_FALSE(remove_item(s, "inventory_material_01_01", 2));
    EXPECT_FALSE(remove_item(s, "inventory_material_01_01", 0));

    // One luck accessory per tier may be owned, so two at once are refused even with none in
    // stock, while another tier stays open.
    EXPECT_FALSE(can_add_item(s, "luck_accessory_03", 2));
    ASSERT_TRUE(add_item(s, "luck_accessory_03"));
    EXPECT_FALSE(can_add_item(s, "luck_accessory_03"));
    EXPECT_TRUE(can_add_item(s, "luck_accessory_04"));
    // The limit on furnaces also counts those held in refining_furnaces, outside the inventory
    // grid.
    s.set("refining_furnaces",
          Array{Dict{{"definition_id", "refining_furnace_03"}, {"tier", 3}, {"level", 3}}});
    EXPECT_FALSE(can_add_item(s, "refining_furnace_03"));
    EXPECT_TRUE(can_add_item(s, "alchemy_material_03_01", 2));
    EXPECT_FALSE(can_add_item(s, "no_such_item"));
}

TEST(InventoryRules, ProratedTalismansAndFreeCells) {
    Dict unlock{{"definition_id", "xuhai_unlock_qingming"}, {"remaining_uses", 2}};
    Dict def = item_by_id("xuhai_unlock_qingming");
    // The entry has no max_uses, so the full count of 5 comes from the rules, and 2 uses left pay
    // two fifths. The escape item below brings its own maximum of 3.
    EXPECT_EQ(inventory_entry_definition_from_entry(unlock).get_int("sell_price"),
              def.get_int("sell_price") * 2 / 5);
    Dict escape{{"definition_id", "xuhai_escape_gray"}, {"remaining_uses", 1}, {"max_uses", 3}};
    Dict edef = item_by_id("xuhai_escape_gray");
    EXPECT_EQ(inventory_entry_definition_from_entry(escape).get_int("sell_price"),
              edef.get_int("sell_price") / 3);

    Dict s = fresh_state();
    for (int i = 0; i < 30; ++i) add_item(s, "inventory_material_01_01");
    EXPECT_EQ(inventory_free_slots(s), 0);
    // Pushed straight into the list, past the space check. The used cells rise to 31 x 4 = 124,
    // over the 120 of the page, but the free count stops at 0 and doesn't go negative.
    s.get_array("inventory_items")
        .push_back(Dict{{"instance_id", 99}, {"definition_id", "inventory_material_01_01"}});
    EXPECT_EQ(inventory_free_slots(s), 0);
    EXPECT_EQ(inventory_used_slots(s), 124);
}

TEST(InventoryRules, SortOrder) {
    Dict ship{{"definition_id", "xuhai_ship_gray_1"}, {"instance_id", 5}};
    Dict supply{{"definition_id", "xuhai_repair_rainbow"}, {"instance_id", 6}};
    Dict loot_red{{"id", "x"},
                  {"quality", "red"},
                  {"instance_id", "treasury_7"},
                  {"inventory_kind", "xuhai_loot"}};
    // Works on a duplicate so that top_tier doesn't end up in loot_red, which has to stay the
    // plain item of the pair.
    Dict top_red = loot_red.duplicate();
    top_red.set("top_tier", true);
    Dict top_rainbow{
        {"id", "x"}, {"quality", "rainbow"}, {"top_tier", true}, {"instance_id", "treasury_8"}};
    EXPECT_TRUE(storage_item_sort_before(ship, supply));
    EXPECT_TRUE(storage_item_sort_before(supply, loot_red));
    EXPECT_TRUE(storage_item_sort_before(top_rainbow, top_red));
    EXPECT_TRUE(storage_item_sort_before(top_red, loot_red));
    Dict a{{"definition_id", "inventory_material_01_01"}, {"instance_id", "treasury_2"}};
    Dict b{{"definition_id", "inventory_material_01_01"}, {"instance_id", "treasury_10"}};
    // The number inside the id decides: 2 comes before 10, where comparing text would put
    // "treasury_10" first. The reverse must be false, as a sort needs a strict order.
    EXPECT_TRUE(storage_item_sort_before(a, b));
    EXPECT_FALSE(storage_item_sort_before(b, a));
}

TEST(InventoryRules, PageUnlock) {
    Dict s = fresh_state();
    s.set("funds", 100);
    // Funds are checked before material: both are lacking here and funds are reported.
    EXPECT_EQ(upgrade_inventory_capacity(s).get_string("reason"), "funds_insufficient");
    s.set("funds", 1000);
    Dict short_of = upgrade_inventory_capacity(s);
    EXPECT_EQ(short_of.get_string("reason"), "material_insufficient");
    EXPECT_EQ(short_of.get_string("material_id"), "inventory_material_01_01");
    add_item(s, "inventory_material_01_01");
    Dict done = upgrade_inventory_capacity(s);
    ASSERT_TRUE(done.get_bool("ok"));
    // Two pages of 120 cells. The unlock costs 160, taking funds from 1000 to 840, and uses up the
    // one material.
    EXPECT_EQ(done.get_int("capacity"), 240);
    EXPECT_EQ(s.get_int("funds"), 840);
    EXPECT_EQ(inventory_quantity(s, "inventory_material_01_01"), 0);
    // The cap is reported although the material is also gone, so it's checked ahead of the
    // material.
    s.set("inventory_upgrade_count", 8);
    EXPECT_EQ(upgrade_inventory_capacity(s).get_string("reason"), "inventory_upgrade_max");
}
