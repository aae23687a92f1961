/*
 * Checks the storage, zone, value and drop-place rules as plain functions over Dict and Array
 * records. A test builds a run record with the two helpers, calls one rule and reads the lists
 * back. Moves change the run in place, so later steps in a test start from what earlier ones left,
 * and a list is set again where a fresh start is needed. Items are found by instance_id, and the
 * zone names passed to handle_drop tell where an item comes from and where it goes. Only the drop
 * tests need the fake host, whose live record holds the safe box capacity.
 */
#include <gtest/gtest.h>

#include <set>

#include "items/fangshi_rules.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"
#include "xuhai_gear_fake_host.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;
using veltmar::xuhai_gear::testing::FakeGearHost;

// The capacity table: which cells each capacity opens, in the fixed order.
TEST(XuhaiSafeBox, CapacityTable) {
    // A capacity of n opens the first n entries. The first eight fill the upper two rows, entries
    // nine to twelve fill row 2, and the last two lie in row 3.
    const std::vector<Cell> ORDER = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}, {3, 0},
                                     {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}};
    for (int cap = 4; cap <= 14; ++cap) {
        // Cells thirteen and fourteen are in row 3, so the grid needs a fourth row only above a
        // capacity of 12.
        std::pair<int, int> grid{4, cap > 12 ? 4 : 3};
        std::set<Cell> open;
        for (int y = 0; y < grid.second; ++y)
            for (int x = 0; x < 4; ++x)
                if (safe_cell_is_enabled({x, y}, cap, grid)) open.insert({x, y});
        // Comparing whole sets catches a cell opened too early as well as one left closed.
        EXPECT_EQ(open, std::set<Cell>(ORDER.begin(), ORDER.begin() + cap)) << cap;
    }
    // Capacities outside the table must still give an answer: (2, 0) is the fifth cell, so 2
    // leaves it closed, and 20 still opens the last cell.
    EXPECT_EQ(safe_cell_is_enabled({2, 0}, 2, {4, 3}), false);
    EXPECT_EQ(safe_cell_is_enabled({1, 3}, 20, {4, 4}), true);
    // A 2 by 2 item at (2, 0) covers the fifth to eighth cells of the order. At 6 its right column
    // is closed, at 7 cell (3, 1) still is, and from 8 it fits.
    for (int cap : {6, 7}) EXPECT_FALSE(safe_slot_within_capacity({2, 0}, {2, 2}, cap, {4, 3}));
    EXPECT_TRUE(safe_slot_within_capacity({2, 0}, {2, 2}, 8, {4, 3}));
    // An item already lying in row 3 is shown by growing the displayed grid to four rows, yet it
    // does not count as fitting a capacity of 12. Display and capacity are separate questions.
    Array low{Dict{{"gx", 0}, {"gy", 3}, {"w", 1}, {"h", 1}}};
    EXPECT_EQ(safe_display_grid(12, low), std::make_pair(4, 4));
    EXPECT_EQ(safe_display_grid(13, Array()), std::make_pair(4, 4));
    EXPECT_FALSE(safe_storage_fits_capacity(Dict{{"xuhai_safe_capacity", 12}}, low));
    EXPECT_TRUE(safe_storage_fits_capacity(Dict{{"xuhai_safe_capacity", 12}}, Array()));
    // The stored capacity is held between 4 and 12 here. A larger second argument takes its place
    // and is not added: 4 with 9 gives 9, not 13.
    EXPECT_EQ(safe_capacity(Dict{{"xuhai_safe_capacity", 2}}), 4);
    EXPECT_EQ(safe_capacity(Dict{{"xuhai_safe_capacity", 30}}, 0), 12);
    EXPECT_EQ(safe_capacity(Dict{{"xuhai_safe_capacity", 4}}, 9), 9);
    EXPECT_DOUBLE_EQ(safe_cell_step({4, 3}), 66.5);
    EXPECT_DOUBLE_EQ(safe_cell_size({4, 4}), 50.5);
    // Four rows use smaller cells, and their origin moves 34 to the right of the given x while y
    // stays.
    EXPECT_EQ(safe_origin({4, 4}, {349, 560}), std::make_pair(383.0, 560.0));
}

TEST(XuhaiGrids, FirstFitFootprintsAndPixels) {
    // The search goes along the row before moving down: with cell (0, 0) taken, a 2 by 3 item
    // lands at (1, 0). An item wider than the grid gives (-1, -1), which callers must test before
    // using it as a slot.
    EXPECT_EQ(find_free_slot({}, 10, 6, 2, 3), std::make_pair(0, 0));
    EXPECT_EQ(find_free_slot({{0, 0}}, 10, 6, 2, 3), std::make_pair(1, 0));
    EXPECT_EQ(find_free_slot({}, 3, 3, 4, 1), std::make_pair(-1, -1));
    Array items{Dict{{"instance_id", "a"}, {"gx", 0}, {"gy", 0}, {"w", 2}, {"h", 1}}};
    // An item does not block itself, so "a" may shift one cell right onto its own second cell. The
    // same cell is refused to "b", because the match is by instance_id.
    EXPECT_TRUE(placement_is_free(items, items.get_dict(0), {1, 0}, {2, 1}));
    EXPECT_FALSE(placement_is_free(items, Dict{{"instance_id", "b"}}, {1, 0}, {1, 1}));
    // The last cell counts with its full size and the others with the step: 9 × 67 + 68 = 671
    // across and 5 × 67 + 68 = 403 down.
    EXPECT_EQ(grid_pixel_size({10, 6}, 68, 67), std::make_pair(671.0, 403.0));
    EXPECT_EQ(grid_pixel_size({2, 2}, 67.5, 66.5), std::make_pair(134.0, 134.0));
    EXPECT_EQ(grid_pixel_size({10, 8}, 51, 50), std::make_pair(501.0, 401.0));
    // No columns makes both sides zero. The plain formula would leave a width of 1 and a height of
    // 202.
    EXPECT_EQ(grid_pixel_size({0, 3}, 68, 67), std::make_pair(0.0, 0.0));
    // Slots and footprints.
    EXPECT_EQ(xuhai_item_slot(Dict{{"slot", "wing"}, {"id", "xuhai_banner_red_2"}}), "banner");
    // As with the slot above, the id outranks the record's own fields: the stored 1 by 1 is
    // ignored.
    EXPECT_EQ(xuhai_storage_footprint(
                  Dict{{"id", "xuhai_unlock_qingming"}, {"storage_w", 1}, {"storage_h", 1}}),
              std::make_pair(2, 2));
    // This record carries no size at all, so 3 by 3 can only come from its id.
    Dict ship{{"id", "xuhai_ship_gray_1"}};
    EXPECT_TRUE(storage_shape_matches(ship, {3, 3}));
    EXPECT_FALSE(storage_shape_matches(ship, {1, 1}));
    // A turned shape matches too: 2 by 1 accepts 1 by 2, but not a smaller shape.
    Dict sand{{"facility_material", "sand"}, {"storage_w", 2}, {"storage_h", 1}};
    EXPECT_TRUE(storage_shape_matches(sand, {1, 2}));
    EXPECT_FALSE(storage_shape_matches(sand, {1, 1}));
    // A record that keeps its size in w and h is updated there and gains no storage_ fields, so
    // one item never carries two differing sizes.
    Dict loot{{"w", 2}, {"h", 1}};
    set_xuhai_storage_footprint(loot, {1, 2});
    EXPECT_EQ(loot.get_int("h"), 2);
    EXPECT_FALSE(loot.has("storage_h"));
    // The text "spawn" is not passed through as a quality, and the record with tier 9 comes out as
    // rainbow. A record with neither field counts as gray.
    EXPECT_EQ(inventory_entry_quality(Dict{{"quality", "spawn"}, {"tier", 9}}), "rainbow");
    EXPECT_EQ(inventory_entry_quality(Dict()), "gray");
    // One slot rule: a safe box expansion fits no support slot, a ship no support slot.
    EXPECT_FALSE(slot_accepts("support_1", "safe_expand"));
    EXPECT_FALSE(slot_accepts("support_2", "ship"));
    EXPECT_TRUE(slot_accepts("support_2", "unlock"));
    EXPECT_FALSE(slot_accepts("ship", "screen"));
}

namespace {

// The hold has no size field of its own on the run. Its grid is the w and h of the equipped cargo
// item, so these two arguments decide how much the hold can take.
Dict run_with_hold(int w, int h) {
    return Dict{
        {"item_detail_source", "xuhai_exploration"},
        {"equipment", Dict{{"cargo", Dict{{"id", "xuhai_cargo_gray_1"}, {"w", w}, {"h", h}}}}},
        {"cargo_items", Array()},
        {"safe_items", Array()},
        {"loot_items", Array()},
        {"relic_effects", Dict()},
        {"loot_grid_size", Array{10, 6}}};
}

// The id is built from the quality, so two items of one quality share it and only instance_id
// tells them apart. Items placed in the same list need their own gx and gy, or they overlap at the
// corner.
Dict loot(const char* id, const char* quality, int w, int h, int gx = 0, int gy = 0) {
    return Dict{{"instance_id", id},
                {"id", std::string("loot_") + quality + "_1"},
                {"quality", quality},
                {"w", w},
                {"h", h},
                {"gx", gx},
                {"gy", gy},
                {"searched", true}};
}

}  // namespace

TEST(XuhaiZones, DropsDoubleClicksAndSand) {
    FakeGearHost h;
    h.live = Dict{{"xuhai_safe_capacity", 4}};
    Dict run = run_with_hold(4, 3);
    run.set("loot_items", Array{loot("r", "red", 1, 1), loot("b", "blue", 1, 1, 1, 0)});
    // Red goes to the safe box first, blue to the hold first.
    EXPECT_TRUE(store_loot(run, h.live, Dict{{"instance_id", "r"}}, "loot").changed);
    EXPECT_EQ(run.get_array("safe_items").size(), 1u);
    // Storing the red item also marks the run itself, beyond moving the record.
    EXPECT_TRUE(run.get_bool("player_high_value_loot"));
    EXPECT_TRUE(store_loot(run, h.live, Dict{{"instance_id", "b"}}, "loot").changed);
    EXPECT_EQ(run.get_array("cargo_items").size(), 1u);
    EXPECT_TRUE(run.get_array("cargo_items").get_dict(0).get_bool("search_shimmer_consumed"));
    // A 2 by 1 item into a vertical gap is stored turned.
    Dict tall = run_with_hold(1, 2);
    tall.set("loot_items", Array{loot("w", "green", 2, 1)});
    h.live.set("xuhai_safe_capacity", 4);
    // The 2 by 2 item covers all four cells that capacity 4 opens, which leaves the one-column
    // hold as the only target. There a 2 by 1 item fits only as 1 by 2.
    tall.set("safe_items", Array{loot("s1", "green", 2, 2)});
    EXPECT_TRUE(store_loot(tall, h.live, Dict{{"instance_id", "w"}}, "loot").changed);
    EXPECT_EQ(tall.get_array("cargo_items").get_dict(0).get_int("h"), 2);
    // No room anywhere.
    Dict full = run_with_hold(1, 1);
    full.set("cargo_items", Array{loot("c", "green", 1, 1)});
    // Both targets are full: the hold has one cell and it is taken, and the safe box is filled as
    // above.
    full.set("safe_items", Array{loot("s", "green", 2, 2)});
    full.set("loot_items", Array{loot("x", "green", 1, 1)});
    EXPECT_EQ(store_loot(full, h.live, Dict{{"instance_id", "x"}}, "loot").tip, "货舱空间不足");
    // Sand pours whole into a stack, or lies on its own.
    Dict sandy = run_with_hold(6, 3);
    Dict stack{{"instance_id", "st"},
               {"facility_material", "sand"},
               {"material_tier", 2},
               {"quantity", 150},
               {"storage_w", 2},
               {"storage_h", 1},
               {"gx", 0},
               {"gy", 0}};
    Dict pour{{"instance_id", "p"},
              {"facility_material", "sand"},
              {"material_tier", 2},
              {"quantity", 30},
              {"storage_w", 2},
              {"storage_h", 1},
              {"gx", 0},
              {"gy", 0},
              {"searched", true}};
    sandy.set("cargo_items", Array{stack});
    sandy.set("loot_items", Array{pour});
    // The target cell lies on the stack, so this is a pour and not a placement: 150 + 30 = 180,
    // and the loot record disappears because nothing is left of it.
    EXPECT_TRUE(handle_drop(h, sandy, "cargo", pour, "loot", {0, 0}, {1, 1}).changed);
    EXPECT_EQ(sandy.get_array("cargo_items").get_dict(0).get_int("quantity"), 180);
    EXPECT_TRUE(sandy.get_array("loot_items").empty());
    stack.set("quantity", 190);
    // Both lists are set again because the pour above changed them. This time the target cells (2,
    // 0) and (3, 0) are free, so the sand becomes a second record beside the stack of 190.
    sandy.set("cargo_items", Array{stack});
    sandy.set("loot_items", Array{pour.duplicate(true)});
    EXPECT_TRUE(handle_drop(h, sandy, "cargo", pour, "loot", {2, 0}, {2, 1}).changed);
    EXPECT_EQ(sandy.get_array("cargo_items").size(), 2u);
    // A stale record does nothing; a disabled safe cell refuses silently.
    EXPECT_FALSE(
        handle_drop(h, sandy, "cargo", Dict{{"instance_id", "gone"}}, "loot", {0, 1}, {1, 1})
            .changed);
    // With capacity 4 only the left 2 by 2 block of the safe box is open, so (3, 0) is closed. The
    // empty tip separates this refusal from the one for a full hold, which has a text.
    Dict s = run_with_hold(4, 3);
    s.set("loot_items", Array{loot("q", "green", 1, 1)});
    ZoneMove off = handle_drop(h, s, "safe", Dict{{"instance_id", "q"}}, "loot", {3, 0}, {1, 1});
    EXPECT_FALSE(off.changed);
    EXPECT_TRUE(off.tip.empty());
    // Within its own zone onto cells it covers.
    Dict own = run_with_hold(4, 3);
    // The item covers (0, 0) and (1, 0) and moves to (1, 0), overlapping its old place. This works
    // only if its own cells are left out of the check.
    own.set("cargo_items", Array{loot("m", "green", 2, 1)});
    EXPECT_TRUE(
        handle_drop(h, own, "cargo", Dict{{"instance_id", "m"}}, "cargo", {1, 0}, {2, 1}).changed);
    EXPECT_EQ(own.get_array("cargo_items").get_dict(0).get_int("gx"), 1);
}

// The discard strip asks before it deletes a loadout item or high-value loot.
TEST(XuhaiZones, DiscardAndHoldRules) {
    FakeGearHost h;
    h.live = Dict{{"inventory_items", Array()}};
    Dict run = run_with_hold(4, 3);
    run.set("loot_items", Array{loot("r", "red", 1, 1), loot("g", "green", 1, 1, 1, 0)});
    // Asking must leave the run untouched: the red item is still in the list until the same call
    // comes again with the final argument true.
    ZoneMove ask =
        handle_drop(h, run, "discard", Dict{{"instance_id", "r"}}, "loot", {-1, -1}, {1, 1});
    EXPECT_TRUE(ask.needs_confirm);
    EXPECT_EQ(run.get_array("loot_items").size(), 2u);
    EXPECT_TRUE(
        handle_drop(h, run, "discard", Dict{{"instance_id", "r"}}, "loot", {-1, -1}, {1, 1}, true)
            .changed);
    // A green item goes at once, without the confirming argument.
    EXPECT_TRUE(handle_drop(h, run, "discard", Dict{{"instance_id", "g"}}, "loot", {-1, -1}, {1, 1})
                    .changed);
    EXPECT_TRUE(run.get_array("loot_items").empty());
    Dict hold = run.get_dict("equipment").get_dict("cargo");
    EXPECT_TRUE(
        handle_drop(h, run, "discard", hold, "equipment:cargo", {-1, -1}, {3, 3}).needs_confirm);
    // Confirmation does not override this rule: the hold cannot be discarded while anything lies
    // in it, since its contents would lose their grid.
    run.set("cargo_items", Array{loot("c", "green", 1, 1)});
    EXPECT_EQ(handle_drop(h, run, "discard", hold, "equipment:cargo", {-1, -1}, {3, 3}, true).tip,
              "请先清空货舱");
    // Organising packs by priority, quality, area and natural id order, or leaves all.
    Dict org = run_with_hold(4, 2);
    // Natural order puts item2 before item10, where plain text order would do the opposite. The
    // blue item leads by quality.
    org.set("cargo_items",
            Array{loot("item10", "green", 1, 1, 3, 1), loot("item2", "green", 1, 1, 2, 1),
                  loot("big", "blue", 2, 2, 0, 0)});
    ASSERT_TRUE(organize_cargo(org, h.live));
    Array packed = org.get_array("cargo_items");
    EXPECT_EQ(packed.get_dict(0).get_string("instance_id"), "big");
    EXPECT_EQ(packed.get_dict(1).get_string("instance_id"), "item2");
    // The 2 by 2 item takes columns 0 and 1, so the next free cell in the top row is column 2.
    EXPECT_EQ(packed.get_dict(1).get_int("gx"), 2);
    // The three items need 2 + 2 + 1 = 5 cells and the hold has 4, so no packing exists.
    Dict tight = run_with_hold(2, 2);
    tight.set("cargo_items", Array{loot("a", "green", 1, 2, 0, 0), loot("b", "green", 1, 2, 1, 0),
                                   loot("c2", "green", 1, 1, 5, 5)});
    // The deep copy is taken first so that a half-finished packing would show up in the
    // comparison.
    Array before = tight.get_array("cargo_items").duplicate(true);
    EXPECT_FALSE(organize_cargo(tight, h.live));
    EXPECT_EQ(tight.get_array("cargo_items"), before);
}

TEST(XuhaiValues, CarriedValueAndReturnStorage) {
    // The ship stands in its own slot and in support_1 with the same inventory_instance_id, and is
    // counted once. For cargo, a quantity of 0 counts as one piece, which gives 200 × 5 + 200 =
    // 1200.
    Dict run{{"equipment", Dict{{"ship", Dict{{"definition_id", "xuhai_ship_gray_1"},
                                              {"inventory_instance_id", "9"}}}}},
             {"support_1_item",
              Dict{{"definition_id", "xuhai_ship_gray_1"}, {"inventory_instance_id", "9"}}},
             {"cargo_items", Array{Dict{{"id", "loot_green_1"}, {"value", 200}, {"quantity", 5}},
                                   Dict{{"id", "loot_green_1"}, {"value", 200}, {"quantity", 0}}}}};
    int64_t ship = prep_purchase_value(Dict{{"definition_id", "xuhai_ship_gray_1"}});
    EXPECT_GT(ship, 0);
    EXPECT_EQ(prep_carried_value(run), ship + 200 * 5 + 200);
    Dict state{{"inventory_items", Array()}, {"inventory_unlocked_pages", 1}};
    items::ensure_state(state);
    Dict safe_run{{"cargo_items",
                   Array{Dict{{"instance_id", "c"}, {"id", "loot_blue_3"}, {"w", 2}, {"h", 2}}}},
                  {"safe_items",
                   Array{Dict{{"instance_id", "s"}, {"id", "loot_red_1"}, {"w", 1}, {"h", 1}}}}};
    // The last argument marks the extraction as failed: the hold's contents are not returned,
    // while the safe box's item goes to its return list with its zone and kind written on it.
    ExtractionStore failed = store_extracted_items(state, safe_run, false);
    EXPECT_EQ(failed.stored_cargo, 0);
    EXPECT_TRUE(state.get_array("xuhai_return_cargo_items").empty());
    Dict back = state.get_array("xuhai_return_safe_items").get_dict(0);
    EXPECT_EQ(back.get_string("return_zone"), "safe");
    EXPECT_EQ(back.get_string("inventory_kind"), "xuhai_loot");
    EXPECT_TRUE(back.get_bool("searched"));
    // A list whose first item does not fit still stores the later ones.
    TreasuryStore t = store_items_array_in_treasury(
        state, Array{Dict{{"id", "loot_green_10"}, {"w", 40}, {"h", 40}}, back});
    // One item stored and full set at the same time: full means that something did not fit, not
    // that nothing was stored.
    EXPECT_EQ(t.stored, 1);
    EXPECT_TRUE(t.full);
    EXPECT_TRUE(store_item_in_treasury(state, back));  // already home
    // Neither record was given a value field, unlike the cargo above, so the amounts have to be
    // found another way.
    EXPECT_EQ(cargo_value(safe_run.get_array("cargo_items"), safe_run.get_array("safe_items")),
              2500 + 80000);
}

// The one drop rule of every grid: the nearest valid corner within 1.45 steps, turned only
// when that alone fits or is clearly nearer.
TEST(XuhaiDropPlace, NearestAndTurned) {
    // Turns a test of one cell into the test of a whole footprint that the search expects. The
    // predicate is captured by copy because the returned function outlives this call.
    auto cells = [](std::function<bool(int, int)> free) {
        return [free](Cell at, std::pair<int, int> size) {
            for (int y = at.second; y < at.second + size.second; ++y)
                for (int x = at.first; x < at.first + size.first; ++x)
                    if (!free(x, y)) return false;
            return true;
        };
    };
    // The pixel position is divided by the step: 70 / 67 is about 1.04 and 5 / 67 about 0.07, so
    // the nearest corner is (1, 0) and there is no gain in turning.
    NearestPlace p = nearest_free_place(70, 5, {2, 1}, {10, 12}, 67, {});
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.slot, Cell(1, 0));
    EXPECT_EQ(p.size, std::make_pair(2, 1));
    EXPECT_FALSE(p.rotated);
    // Only a turned place fits in a one-column gap.
    p = nearest_free_place(3 * 67, 0, {2, 1}, {10, 12}, 67,
                           cells([](int x, int) { return x == 3; }));
    // Unturned, the item would need columns 3 and 4, and only column 3 is free.
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.size, std::make_pair(1, 2));
    EXPECT_TRUE(p.rotated);
    // Farther than 1.45 steps: nothing.
    EXPECT_FALSE(nearest_free_place(0, 0, {1, 1}, {10, 12}, 67,
                                    cells([](int x, int y) { return x == 9 && y == 11; }))
                     .found);
}
