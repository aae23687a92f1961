/*
 * Drives the treasury's moves, stores, sales, sorting and equipping on hand-built states and reads
 * the same states back. An item lies on an inventory page, in the return list of the safe box or
 * of the hold, or in the equipment loadout, and the tests carry it between these places. Refused
 * moves are compared with a snapshot taken before the call. Copies of a Dict or Array share one
 * record, so a snapshot has to be made with duplicate(true). Two tests also run the expedition's
 * own functions on a second copy and demand the same outcome.
 */
#include "treasury/treasury_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/record_io.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "platform/file_system.h"
#include "rules/shell/shell_test_support.h"
#include "rules/xuhai_gear/xuhai_gear_fake_host.h"
#include "shell/authenticated_save.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"

namespace veltmar::treasury {
namespace {

using items::instance_id_text;

// A treasury with one page and a few items placed by hand.
class TreasuryRulesTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so no item placed by one test is seen
    // by another. ensure_state has to run before the helpers below, which push into the state's
    // arrays and write into its loadout.
    Dict state;
    void SetUp() override { items::ensure_state(state); }

    // The extra fields are merged before the size is worked out, so they can replace a default and
    // take part in page_footprint; its answer then overwrites any storage_w and storage_h given by
    // the caller. Nothing here checks that the cells are free, so the caller must choose places
    // that do not collide. The returned Dict is the same record that was pushed, and a later set
    // on it changes the stored item.
    Dict entry(const std::string& id, const std::string& def, int page, int gx, int gy,
               Dict extra = Dict()) {
        Dict e{{"instance_id", id}, {"definition_id", def},
               {"quantity", 1},     {"inventory_page", page},
               {"gx", gx},          {"gy", gy}};
        e.merge(extra, true);
        auto fp = page_footprint(e);
        e.set("storage_w", fp.first);
        e.set("storage_h", fp.second);
        state.get_array("inventory_items").push_back(e);
        return e;
    }
    // Only builds the record; the caller decides which list it goes into. It has no gx or gy
    // unless extra brings them, which is how a test tells loot with a saved place from loot that
    // still needs one. Fields in extra win over the defaults, so passing an id replaces
    // loot_green_1.
    Dict loot(const std::string& id, int w, int h, int64_t value, Dict extra = Dict()) {
        Dict l{{"instance_id", id},
               {"id", "loot_green_1"},
               {"name", "古镜"},
               {"inventory_kind", "xuhai_loot"},
               {"w", w},
               {"h", h},
               {"value", value},
               {"sell_price", value},
               {"quality", "green"}};
        l.merge(extra, true);
        return l;
    }
    // Ids are compared as text, because some records hold a number and others a string as their
    // instance_id. An id that is not on a page gives an empty Dict, since the return lists and the
    // loadout are not searched.
    Dict find(const std::string& id) {
        for (const Value& v : state.get_array("inventory_items"))
            if (instance_id_text(v.as_dict().get("instance_id")) == id) return v.as_dict();
        return Dict();
    }
    // Writes the hold straight into the loadout, without the equip rules. Its w and h are the
    // number of cells it offers to cargo, not the room the hold itself takes on a page.
    void equip_hold(int w, int h) {
        state.get_dict("xuhai_equipment_loadout")
            .set("cargo", Dict{{"instance_id", "hold"},
                               {"definition_id", "xuhai_cargo_gray_1"},
                               {"xuhai_slot", "cargo"},
                               {"w", w},
                               {"h", h}});
    }
    // No two items of a page share a cell.
    void expect_no_overlap(int page) {
        // Each item is spread over its footprint and its cells are added to the set one at a time.
        // An insert that finds the cell already there returns false, which fails the check and
        // names the later of the two items. For example, 2 x 2 items at (0,0) and (1,1) would
        // collide on cell (1,1). Items of other pages are skipped, as the same coordinates may be
        // used once per page.
        std::set<std::pair<int, int>> cells;
        for (const Value& v : state.get_array("inventory_items")) {
            Dict e = v.as_dict();
            if (e.get_int("inventory_page") != page) continue;
            auto [w, h] = page_footprint(e);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_TRUE(cells
                                    .insert({static_cast<int>(e.get_int("gx")) + x,
                                             static_cast<int>(e.get_int("gy")) + y})
                                    .second)
                        << "cell shared by " << instance_id_text(e.get("instance_id"));
        }
    }
};

TEST_F(TreasuryRulesTest, MovesOnThePage) {
    entry("a", "luck_accessory_01", 0, 0, 0);
    entry("b", "luck_accessory_02", 0, 4, 0);
    entry("herb", "facility_herb_1", 0, 8, 10, Dict{{"facility_material", "herb"}});
    struct Case {
        const char* what;
        std::string id;
        int gx, gy, w, h;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"free place", "a", 0, 2, 2, 2, true},
        {"onto another item", "a", 3, 0, 2, 2, false},
        {"half over the edge", "a", 9, 0, 2, 2, false},
        {"wrong shape", "a", 0, 6, 3, 1, false},
        {"gone", "zz", 0, 6, 2, 2, false},
    };
    // The cases share one state and run in order. The first moves a from (0,0) to (2,2), and the
    // others must leave it there. At (3,0) a 2 x 2 item would cover column 4, where b begins; at
    // gx 9 it would need column 10 of a page whose columns end at 9; and 3 x 1 is not a shape that
    // a 2 x 2 item can take.
    for (const auto& c : cases) {
        Dict before = state.duplicate(true);
        MoveResult r = move_on_page(state, c.id, 0, c.gx, c.gy, c.w, c.h);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(state, before) << c.what;
        }
    }
    EXPECT_EQ(find("a").get_int("gy"), 2);
    // A herb dropped onto another item goes to the first free place instead.
    ASSERT_TRUE(move_on_page(state, "herb", 0, 4, 0, 2, 2).ok);
    // The drop aimed at (4,0), which b holds. The top left corner is free only because the first
    // case moved a away from it, so the search from the start of the page ends at (0,0).
    EXPECT_EQ(find("herb").get_int("gx"), 0);
    EXPECT_EQ(find("herb").get_int("gy"), 0);
    expect_no_overlap(0);

    // A full page leaves the herb where it was.
    state.set("inventory_items", Array());
    // Thirty 2 x 2 items cover the 10 x 12 cells of page 0 without a gap. The herb waits on page
    // 1, which needs a second unlocked page, and asks for page 0. Even the fallback to a first
    // free place finds nothing there, so the move is refused and the herb keeps its old page and
    // place.
    for (int y = 0; y < 12; y += 2)
        for (int x = 0; x < 10; x += 2)
            entry("f" + std::to_string(x) + "_" + std::to_string(y), "luck_accessory_01", 0, x, y);
    entry("h2", "facility_herb_1", 1, 0, 0, Dict{{"facility_material", "herb"}});
    state.set("inventory_unlocked_pages", 2);
    Dict before = state.duplicate(true);
    EXPECT_FALSE(move_on_page(state, "h2", 0, 0, 0, 2, 2).ok);
    EXPECT_EQ(state, before);
}

// Safe box cells by capacity, with the blessing's two extra cells.
TEST_F(TreasuryRulesTest, SafeBoxCapacityAndCells) {
    // Lists the usable cells of a 4 x 4 box by number, with i = y * 4 + x. Capacity 4 gives 0, 1,
    // 4, 5, a 2 x 2 block in the corner and not the first four cells of the top row; capacity 6
    // widens that block to 3 x 2.
    auto enabled = [](int cap) {
        std::vector<int> out;
        for (int i = 0; i < 16; ++i)
            if (safe_cell_enabled(i % 4, i / 4, cap)) out.push_back(i);
        return out;
    };
    EXPECT_EQ(enabled(4), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(enabled(6), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(enabled(14).size(), 14u);
    EXPECT_FALSE(safe_cell_enabled(2, 3, 14));
    // The second number is the count of rows to draw. Twelve cells fill three rows of four, and
    // the two beyond them open a fourth row.
    EXPECT_EQ(xuhai_gear::safe_display_grid(14, Array()).second, 4);
    EXPECT_EQ(xuhai_gear::safe_display_grid(12, Array()).second, 3);
    state.set("xuhai_safe_capacity", 12);
    EXPECT_EQ(safe_capacity(state), 12);
    // The blessing runs from 0 to 2^40, a span meant to contain the present moment, and lifts 12
    // to 14. The shift is done on int64_t because shifting a 32-bit int by 40 is undefined. A
    // stored capacity of 99 still gives 14, so an oversized value cannot open more cells than
    // this.
    state.set("immortal_blessing_started_at", 0);
    state.set("immortal_blessing_expires_at", int64_t{1} << 40);
    EXPECT_EQ(safe_capacity(state), 14);
    state.set("xuhai_safe_capacity", 99);
    EXPECT_EQ(safe_capacity(state), 14);
}

TEST_F(TreasuryRulesTest, PanelPlacementWritesBackFirstFreePlace) {
    Array list{Value(loot("l1", 2, 2, 10, Dict{{"gx", 0}, {"gy", 0}})),
               Value(loot("l2", 2, 2, 10, Dict{{"gx", 1}, {"gy", 1}})),
               Value(loot("l3", 5, 5, 10))};
    // Placement runs in list order on a panel of 4 x 3 cells and writes the result into the
    // records themselves. l1 keeps (0,0); l2 was saved at (1,1), a cell that l1 covers, and moves
    // to (2,0); l3 is 5 x 5 and fits nowhere. The returned flags have the same order as the list,
    // so false at index 2 belongs to l3.
    auto placed = place_panel_items(list, 4, 3);
    EXPECT_EQ(placed, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(list.get_dict(1).get_int("gx"), 2) << "an overlapping saved place moves";
    EXPECT_EQ(list.get_dict(1).get_int("gy"), 0);
}

// Page to the safe box and the hold, between them, back to the page; refusals change nothing.
TEST_F(TreasuryRulesTest, StorageMovesAndBack) {
    equip_hold(4, 2);
    entry("a", "luck_accessory_01", 0, 0, 0);
    entry("b", "luck_accessory_02", 0, 2, 0);
    struct Step {
        const char* what;
        std::function<MoveResult()> run;
        bool ok;
    };
    // Each step starts from what the steps before it left, so their order matters. a goes into the
    // safe box and b into the right half of the 4 x 2 hold. a is then refused at gx 3, where 3 + 2
    // passes the width of 4, and at gx 2, where b lies, before it takes the left half. That
    // empties the safe box, which is why b can go to (0,0) there in the last step.
    const std::vector<Step> steps = {
        {"onto disabled safe cells",
         [&] { return page_to_storage(state, "a", "safe", 2, 0, 2, 2); }, false},
        {"into the safe box", [&] { return page_to_storage(state, "a", "safe", 0, 0, 2, 2); },
         true},
        {"into the hold", [&] { return page_to_storage(state, "b", "cargo", 2, 0, 2, 2); }, true},
        {"over the hold's edge",
         [&] { return storage_to_storage(state, "safe", "cargo", "a", 3, 0, 2, 2); }, false},
        {"onto the other item",
         [&] { return storage_to_storage(state, "safe", "cargo", "a", 2, 0, 2, 2); }, false},
        {"safe to hold",
         [&] { return storage_to_storage(state, "safe", "cargo", "a", 0, 0, 2, 2); }, true},
        {"hold to safe",
         [&] { return storage_to_storage(state, "cargo", "safe", "b", 0, 0, 2, 2); }, true},
    };
    for (const auto& s : steps) {
        Dict before = state.duplicate(true);
        EXPECT_EQ(s.run().ok, s.ok) << s.what;
        if (!s.ok) {
            EXPECT_EQ(state, before) << s.what;
        }
    }
    EXPECT_TRUE(state.get_array("inventory_items").empty());
    EXPECT_EQ(state.get_array("xuhai_return_cargo_items").size(), 1u);
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u);
    // With a page and a place given, the item must land exactly there. a takes (6,6), and b, aimed
    // at the same cells afterwards, is refused although the rest of the page is empty. Without a
    // place, as in the sand test below, store_return_item looks for room by itself.
    StoreResult back = store_return_item(state, "cargo", "a", 0, 6, 6, 2, 2);
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(find("a").get_int("gx"), 6);
    EXPECT_TRUE(state.get_array("xuhai_return_cargo_items").empty());
    // Into an occupied cell of the page: refused, aboard still.
    StoreResult onto = store_return_item(state, "safe", "b", 0, 6, 6, 2, 2);
    EXPECT_FALSE(onto.changed);
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u);
    // Quick move: into the first free cell of the hold, none without a hold.
    EXPECT_TRUE(quick_move_to_cargo(state, "a").ok);
    EXPECT_EQ(state.get_array("xuhai_return_cargo_items").get_dict(0).get_int("gx"), 0);
    state.get_dict("xuhai_equipment_loadout").erase("cargo");
    entry("c", "luck_accessory_03", 0, 0, 0);
    // The reason here is a code for the caller to act on, not a text to show as the other refusals
    // have.
    EXPECT_EQ(quick_move_to_cargo(state, "c").reason, "open_detail");
}

TEST_F(TreasuryRulesTest, UnequipHoldOnlyWhenEmpty) {
    equip_hold(4, 2);
    state.get_array("xuhai_return_cargo_items").push_back(loot("l1", 1, 1, 10));
    // The page is empty, so the refusal can only come from the loot in the hold. Once the return
    // list is cleared, the same hold may leave the loadout.
    Dict before = state.duplicate(true);
    auto fp0 = page_footprint(loadout_item(state, "cargo"));
    MoveResult r = unequip_to_page(state, "cargo", 0, 0, 0, fp0.first, fp0.second);
    EXPECT_EQ(r.reason, "请先清空飞舟货舱，再移动货舱本体");
    EXPECT_EQ(state, before);
    state.set("xuhai_return_cargo_items", Array());
    auto fp = page_footprint(loadout_item(state, "cargo"));
    ASSERT_TRUE(unequip_to_page(state, "cargo", 0, 4, 4, fp.second, fp.first).ok)
        << "dropped turned, it keeps the turn";
    EXPECT_EQ(find("hold").get_int("storage_w"), fp.second);
    EXPECT_EQ(find("hold").get_int("gx"), 4);
    EXPECT_FALSE(state.get_dict("xuhai_equipment_loadout").has("cargo"));
}

// The one-click store: the hold before the safe box, each in order; what does not fit
// stays aboard; sand tops up its stacks.
TEST_F(TreasuryRulesTest, OneClickStoreAndSand) {
    // Leaves a free strip four cells wide and two high at the bottom right, from (6,10) to (9,11).
    // The 3 x 3 item cannot fit into two rows and stays aboard. The 1 x 1 item and s1 use five of
    // the eight cells, and the three that remain are too few for s2. Two are therefore stored and
    // two remain, one in each return list.
    for (int y = 0; y < 12; y += 2)
        for (int x = 0; x < 10; x += 2)
            if (!(y == 10 && x >= 6))
                entry("f" + std::to_string(x) + std::to_string(y), "luck_accessory_01", 0, x, y);
    Array cargo{Value(loot("big", 3, 3, 10)), Value(loot("small", 1, 1, 10))};
    Array safe{Value(loot("s1", 2, 2, 10)), Value(loot("s2", 2, 2, 10))};
    state.set("xuhai_return_cargo_items", cargo);
    state.set("xuhai_return_safe_items", safe);
    StoreResult r = store_return_cargo(state);
    EXPECT_EQ(r.stored, 2) << "the big one does not stop the small ones after it";
    EXPECT_EQ(r.remaining, 2);
    EXPECT_EQ(r.tip, "宝库空间不足，未入库物品已保留");
    ASSERT_EQ(state.get_array("xuhai_return_cargo_items").size(), 1u);
    EXPECT_EQ(state.get_array("xuhai_return_cargo_items").get_dict(0).get_string("instance_id"),
              "big");
    ASSERT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u);
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").get_dict(0).get_string("instance_id"),
              "s2");
    expect_no_overlap(0);

    // Stored again: the already-held copy leaves the storage as stored.
    Dict again = loot("small", 1, 1, 10);
    state.set("xuhai_return_safe_items", Array{Value(again)});
    state.set("xuhai_return_cargo_items", Array());
    r = store_return_cargo(state);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.tip, "物品已收入宝库");

    Dict fresh;
    items::ensure_state(fresh);
    state = fresh;
    // A sand stack holds at most 200. The 120 at home take 80 of the 150 aboard, and the other 70
    // open a second stack, giving 200 and 70. The record aboard is a deep copy, so its new
    // quantity and instance id cannot reach the stack already in the treasury.
    Dict sand{{"facility_material", "sand"},        {"material_tier", 1}, {"quantity", 120},
              {"definition_id", "facility_sand_1"}, {"storage_w", 2},     {"storage_h", 1}};
    ASSERT_TRUE(items::add_xuhai_loot(state, sand));
    Dict more = sand.duplicate(true);
    more.set("quantity", 150);
    more.set("instance_id", "aboard");
    state.set("xuhai_return_safe_items", Array{Value(more)});
    r = store_return_item(state, "safe", "aboard");
    EXPECT_EQ(r.tip, "物品已收入宝库");
    Array inv = state.get_array("inventory_items");
    ASSERT_EQ(inv.size(), 2u);
    EXPECT_EQ(inv.get_dict(0).get_int("quantity"), 200);
    EXPECT_EQ(inv.get_dict(1).get_int("quantity"), 70);
    expect_no_overlap(0);
}

// During a voyage the return lists hold what sailed out: the one-click store refuses.
TEST_F(TreasuryRulesTest, OneClickStoreWaitsForTheVoyageToEnd) {
    state.set("xuhai_return_cargo_items", Array{Value(loot("aboard", 1, 1, 10))});
    // Either key alone is enough to refuse. xuhai_active_equipment counts by being present, even
    // as an empty Dict, while xuhai_saved_run is given with active set to true. Each round marks
    // its own deep copy, so the keys do not add up, and the last check shows that the same lists
    // are accepted when neither mark is there.
    for (const char* key : {"xuhai_active_equipment", "xuhai_saved_run"}) {
        Dict s = state.duplicate(true);
        s.set(key, std::string(key) == "xuhai_saved_run" ? Dict{{"active", true}} : Dict());
        Dict before = s.duplicate(true);
        StoreResult r = store_return_cargo(s);
        EXPECT_TRUE(r.refused) << key;
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(s, before) << key;
    }
    EXPECT_FALSE(store_return_cargo(state).refused);
}

// What comes home is stored by one rule, whether the treasury's one-click store or the
// expedition's own store takes it: each case is stored both ways and must leave the same
// treasury and the same items aboard, and land where the case says.
TEST(TreasuryHomeStore, OneClickStoreIsTheExpeditionStore) {
    // An empty id leaves the key out altogether instead of storing an empty text. The case of two
    // records without an instance depends on this.
    auto ship = [](const std::string& id) {
        Dict raw{{"definition_id", "xuhai_ship_gray_1"}};
        if (!id.empty()) raw.set("instance_id", id);
        return xuhai_gear::normalize_return_loot(raw);
    };
    auto pearl = [](const std::string& id) {
        return xuhai_gear::normalize_return_loot(
            Dict{{"instance_id", id}, {"id", "loot_green_1"}, {"w", 1}, {"h", 1}});
    };
    Dict sand{{"instance_id", "sand_aboard"},
              {"facility_material", "sand"},
              {"material_tier", 1},
              {"quantity", 150},
              {"definition_id", "facility_sand_1"},
              {"storage_w", 2},
              {"storage_h", 1}};
    // Fills a page with 2 x 2 items, thirty on one page. The records carry their storage size
    // themselves, since they do not pass through the fixture's entry helper.
    auto fill_page = [](Dict& s, int page) {
        for (int y = 0; y < xuhai_gear::PAGE_ROWS; y += 2)
            for (int x = 0; x < xuhai_gear::PAGE_COLUMNS; x += 2)
                s.get_array("inventory_items")
                    .push_back(
                        Dict{{"instance_id", "f" + std::to_string(page) + "_" + std::to_string(x) +
                                                 "_" + std::to_string(y)},
                             {"definition_id", "luck_accessory_01"},
                             {"quantity", 1},
                             {"inventory_page", page},
                             {"gx", x},
                             {"gy", y},
                             {"storage_w", 2},
                             {"storage_h", 2}});
    };
    // The treasury entry whose `key` reads `id`, or nothing.
    auto held = [](const Dict& s, const char* key, const std::string& id) {
        for (const Value& v : s.get_array("inventory_items"))
            if (instance_id_text(v.as_dict().get(key)) == id) return v.as_dict();
        return Dict();
    };
    auto by_id = [&](const Dict& s, const std::string& id) { return held(s, "instance_id", id); };
    auto by_source = [&](const Dict& s, const std::string& id) {
        return held(s, "xuhai_source_instance_id", id);
    };
    // A ship at home under its own instance, a catalogue entry (never loot).
    auto expect_ship_home = [&](const Dict& s, const std::string& id, int page) {
        Dict e = by_id(s, id);
        ASSERT_FALSE(e.empty()) << id << " kept its instance";
        EXPECT_EQ(e.get_string("definition_id"), "xuhai_ship_gray_1");
        EXPECT_FALSE(e.has("inventory_kind"));
        EXPECT_EQ(e.get_int("inventory_page"), page);
    };
    struct Case {
        const char* what;
        std::function<void(Dict&)> before;  // the treasury before the store
        Array cargo, safe;
        int active_page;  // written after the state was normalised; -1 keeps it
        int stored, left;
        std::function<void(const Dict&)> check;
    };
    // An empty std::function; the loop tests before for a target and skips the call, as calling an
    // empty one would throw.
    const std::function<void(Dict&)> nothing;
    Dict shorthand_ship{{"instance_id", "g2"}, {"id", "xuhai_ship_gray_1"}};
    Dict stale_kind = ship("g4");
    stale_kind.set("inventory_kind", "xuhai_loot");
    std::vector<Case> cases = {
        {"catalogue gear keeps its instance", nothing, Array{ship("g1")}, Array{}, -1, 1, 0,
         [&](const Dict& s) { expect_ship_home(s, "g1", 0); }},
        {"gear named by its id alone is still gear", nothing, Array{shorthand_ship}, Array{}, -1, 1,
         0, [&](const Dict& s) { expect_ship_home(s, "g2", 0); }},
        {"a catalogue id wins over a stale loot mark", nothing, Array{stale_kind}, Array{}, -1, 1,
         0, [&](const Dict& s) { expect_ship_home(s, "g4", 0); }},
        {"loot becomes a new entry that remembers its source", nothing, Array{}, Array{pearl("L1")},
         -1, 1, 0,
         [&](const Dict& s) {
             Dict e = by_source(s, "L1");
             ASSERT_FALSE(e.empty());
             EXPECT_EQ(e.get_string("inventory_kind"), "xuhai_loot");
             EXPECT_EQ(e.get_string("definition_id"), "loot_green_1");
             EXPECT_EQ(instance_id_text(e.get("instance_id")).rfind("treasury_", 0), 0u);
         }},
        {"sand tops up its stack, then a new one",
         [&](Dict& s) {
             // The stack at home must not carry the id sand_aboard. With it, the stack and the
             // sand aboard would be two records under one instance, and the case would no longer
             // be about topping up.
             Dict stack = sand.duplicate(true);
             stack.erase("instance_id");
             stack.set("quantity", 120);
             ASSERT_TRUE(items::add_xuhai_loot(s, stack));
         },
         Array{}, Array{sand}, -1, 1, 0,
         [&](const Dict& s) {
             Array inv = s.get_array("inventory_items");
             ASSERT_EQ(inv.size(), 2u);
             EXPECT_EQ(inv.get_dict(0).get_int("quantity"), 200);
             EXPECT_EQ(inv.get_dict(1).get_int("quantity"), 70);
         }},
        {"an item already home under its source counts as stored",
         [&](Dict& s) {
             s.get_array("inventory_items")
                 .push_back(Dict{{"instance_id", "treasury_9"},
                                 {"xuhai_source_instance_id", "L2"},
                                 {"id", "loot_green_1"},
                                 {"definition_id", "loot_green_1"},
                                 {"inventory_kind", "xuhai_loot"},
                                 {"inventory_page", 0},
                                 {"gx", 0},
                                 {"gy", 0},
                                 {"storage_w", 1},
                                 {"storage_h", 1}});
         },
         Array{pearl("L2")}, Array{}, -1, 1, 0,
         [&](const Dict& s) { EXPECT_EQ(s.get_array("inventory_items").size(), 1u); }},
        {"a full treasury keeps everything aboard, in order", [&](Dict& s) { fill_page(s, 0); },
         Array{ship("g5"), pearl("L3")}, Array{pearl("L4")}, -1, 0, 3,
         [&](const Dict& s) {
             EXPECT_EQ(s.get_array("inventory_items").size(), 30u);
             EXPECT_TRUE(by_source(s, "L3").empty());
         }},
        {"the page on show is the last unlocked one when the stored page runs past them",
         [&](Dict& s) {
             // Two pages are unlocked, numbered 0 and 1, while the stored active page is 7. Both
             // items must land on page 1, the last one that exists, and not on page 0, which is
             // just as empty.
             s.set("inventory_unlocked_pages", 2);
             s.set("inventory_upgrade_count", 1);
         },
         Array{ship("g6")}, Array{pearl("L5")}, 7, 2, 0,
         [&](const Dict& s) {
             expect_ship_home(s, "g6", 1);
             EXPECT_EQ(by_source(s, "L5").get_int("inventory_page"), 1);
         }},
        {"two records without an instance are both kept", nothing, Array{ship(""), ship("")},
         Array{}, -1, 2, 0,
         [&](const Dict& s) {
             Array inv = s.get_array("inventory_items");
             ASSERT_EQ(inv.size(), 2u) << "the second must not count as home already";
             EXPECT_NE(instance_id_text(inv.get_dict(0).get("instance_id")),
                       instance_id_text(inv.get_dict(1).get("instance_id")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dict one_click;
        items::ensure_state(one_click);
        if (c.before) c.before(one_click);
        one_click.set("xuhai_return_cargo_items", c.cargo.duplicate(true));
        one_click.set("xuhai_return_safe_items", c.safe.duplicate(true));
        // Normalises the whole state once the return lists are in it. The active page is written
        // after this call so that the stores themselves meet the number that runs past the
        // unlocked pages.
        items::ensure_state(one_click);
        if (c.active_page >= 0) one_click.set("inventory_active_page", c.active_page);
        // The second treasury is copied before either store runs, so both start from equal records
        // and ids and share none of them. From here a difference can only come from the stores.
        Dict expedition = one_click.duplicate(true);

        StoreResult r = store_return_cargo(one_click);
        // The expedition's function takes one list at a time, so the hold goes first and the safe
        // box second, the order of the one-click store. The second call sees the page as the first
        // left it; the other way round, the items could land in different places and get different
        // new ids.
        xuhai_gear::TreasuryStore cargo = xuhai_gear::store_items_array_in_treasury(
            expedition, expedition.get_array("xuhai_return_cargo_items").duplicate(true));
        xuhai_gear::TreasuryStore safe = xuhai_gear::store_items_array_in_treasury(
            expedition, expedition.get_array("xuhai_return_safe_items").duplicate(true));

        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(r.remaining, c.left);
        EXPECT_EQ(cargo.stored + safe.stored, c.stored);
        EXPECT_EQ(one_click.get("inventory_items"), expedition.get("inventory_items"))
            << to_json(one_click.get("inventory_items")) << "\n"
            << to_json(expedition.get("inventory_items"));
        // The counters must agree as well as the items. With equal inventories but different
        // counters, the next item added to each treasury would get a different instance id.
        EXPECT_EQ(one_click.get("next_item_instance_id"), expedition.get("next_item_instance_id"));
        EXPECT_EQ(one_click.get_array("xuhai_return_cargo_items"), cargo.remaining);
        EXPECT_EQ(one_click.get_array("xuhai_return_safe_items"), safe.remaining);
        c.check(one_click);
    }
}

TEST_F(TreasuryRulesTest, SaleEligibilitySelectionAndTotals) {
    struct Case {
        const char* what;
        Dict e;
        // plain is the answer with both switches off and supplies the answer with the first one
        // on. rare marks what the second switch adds, so the third check expects plain or rare.
        // Utility loot and catalogue goods need the first switch, top-tier loot the second, and
        // the protected item and the unknown definition are refused under all three settings
        // tried.
        bool plain, supplies, rare;
    };
    const std::vector<Case> cases = {
        {"plain loot", loot("l", 1, 1, 10), true, true, false},
        {"protected loot", loot("p", 1, 1, 10, Dict{{"tutorial_protected", true}}), false, false,
         false},
        {"true tier", loot("t", 1, 1, 10, Dict{{"top_tier", true}}), false, false, true},
        {"loot_top_ id", loot("t2", 1, 1, 10, Dict{{"id", "loot_top_red_1"}}), false, false, true},
        {"utility loot", loot("u", 1, 1, 10, Dict{{"utility_kind", "scout"}}), false, true, false},
        {"catalogue good", Dict{{"instance_id", "g"}, {"definition_id", "luck_accessory_01"}},
         false, true, false},
        {"unknown good", Dict{{"instance_id", "x"}, {"definition_id", "no_such"}}, false, false,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(auto_sale_eligible(c.e, false, false), c.plain) << c.what;
        EXPECT_EQ(auto_sale_eligible(c.e, true, false), c.supplies) << c.what;
        EXPECT_EQ(auto_sale_eligible(c.e, false, true), c.plain || c.rare) << c.what;
    }

    // The loot lies on page 2, so its place in the selection shows that the search does not stop
    // at the page on show. The bell is a catalogue good and stays out while both switches are off.
    Dict page_loot = loot("p1", 1, 1, 12000);
    page_loot.set("inventory_page", 2);
    page_loot.set("gx", 0);
    page_loot.set("gy", 0);
    state.get_array("inventory_items").push_back(page_loot);
    entry("bell", "luck_accessory_01", 0, 0, 0);
    Dict kept = loot("kept", 1, 1, 5, Dict{{"tutorial_protected", true}});
    state.get_array("xuhai_return_safe_items").push_back(loot("s1", 1, 1, 300));
    state.get_array("xuhai_return_safe_items").push_back(kept);
    state.get_array("xuhai_return_cargo_items").push_back(loot("c1", 1, 1, 45));
    auto picked = auto_select(state, false, false);
    EXPECT_EQ(picked, (std::vector<std::string>{"p1", "s1", "c1"}))
        << "every page, safe, then cargo";
    EXPECT_FALSE(selectable(state, "kept"));
    EXPECT_FALSE(selectable(state, ""));
    std::set<std::string> ids(picked.begin(), picked.end());
    ids.insert("kept");
    // The expected sum asks inventory_sale_value for each picked item instead of adding 12000, 300
    // and 45 here. The test thus checks which items are counted and leaves the price to the rule
    // that sets it. The check for more than 0 keeps two empty sums from passing as equal.
    int64_t expected = 0;
    for (const char* key :
         {"inventory_items", "xuhai_return_safe_items", "xuhai_return_cargo_items"})
        for (const Value& v : state.get_array(key))
            if (picked.end() != std::find(picked.begin(), picked.end(),
                                          instance_id_text(v.as_dict().get("instance_id"))))
                expected += items::inventory_sale_value(state, v.as_dict());
    ASSERT_GT(expected, 0);
    EXPECT_EQ(selection_total(state, ids), expected) << "the protected one counts nothing";
    // Starting from 10 shows that the sale adds to the funds and does not replace them. The ids
    // still include the protected item, which must bring in nothing and stay in the safe box. The
    // one entry left on the pages is the bell, which was not selected.
    state.set("funds", 10);
    EXPECT_EQ(sell_selection(state, ids), expected);
    EXPECT_EQ(state.get_int("funds"), 10 + expected);
    EXPECT_EQ(state.get_array("inventory_items").size(), 1u);
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u) << "the protected one stays";
    EXPECT_TRUE(state.get_array("xuhai_return_cargo_items").empty());
}

TEST_F(TreasuryRulesTest, OrganiseOrderAndRefusal) {
    entry("loot9", "x", 0, 8, 10, Dict{{"inventory_kind", "xuhai_loot"}, {"storage_w", 1}});
    // entry has just overwritten the size with its own footprint, so the 1 x 1 size is set on the
    // stored record afterwards. Index 0 is loot9 because it was entered first.
    state.get_array("inventory_items").get_dict(0).set("storage_w", 1);
    state.get_array("inventory_items").get_dict(0).set("storage_h", 1);
    entry("bell10", "luck_accessory_01", 0, 0, 4);
    entry("bell9", "luck_accessory_01", 0, 4, 4);
    entry("bell_hi", "luck_accessory_05", 0, 6, 6);
    entry("ship", "xuhai_ship_gray_1", 0, 2, 8);
    entry("other_page", "luck_accessory_01", 1, 0, 0);
    // The top row then fills from left to right: the ship takes columns 0 to 2, bell_hi 3 and 4,
    // bell9 5 and 6, bell10 7 and 8, and the loot the last column, 9. bell10 is entered before
    // bell9 and would also come first as plain text, so only a comparison of the numbers gives
    // this order. The item on page 1 must not move.
    ASSERT_TRUE(organize_page(state, 0));
    auto at = [&](const std::string& id) {
        Dict e = find(id);
        return std::pair<int64_t, int64_t>{e.get_int("gx"), e.get_int("gy")};
    };
    EXPECT_EQ(at("ship"), (std::pair<int64_t, int64_t>{0, 0})) << "gear first";
    ASSERT_EQ(page_footprint(find("ship")).first, 3);
    EXPECT_EQ(at("bell_hi"), (std::pair<int64_t, int64_t>{3, 0})) << "then higher tier";
    EXPECT_EQ(at("bell9"), (std::pair<int64_t, int64_t>{5, 0})) << "natural order: 9 before 10";
    EXPECT_EQ(at("bell10"), (std::pair<int64_t, int64_t>{7, 0}));
    EXPECT_EQ(at("loot9"), (std::pair<int64_t, int64_t>{9, 0})) << "loot last";
    EXPECT_EQ(at("other_page"), (std::pair<int64_t, int64_t>{0, 0}));
    expect_no_overlap(0);

    // A page whose sorted items do not all fit stays as it was.
    Dict fresh;
    items::ensure_state(fresh);
    state = fresh;
    // Twenty-nine 2 x 2 items leave one 2 x 2 hole at (8,10), and three loot items of one cell
    // each go into it. That makes 116 + 3 = 119 of 120 cells, so sorting still succeeds. Setting
    // the size on the returned Dicts reaches the stored records, because entry hands back the same
    // ones.
    for (int y = 0; y < 12; y += 2)
        for (int x = 0; x < 10; x += 2)
            if (!(x == 8 && y == 10))
                entry("b" + std::to_string(x) + std::to_string(y), "luck_accessory_01", 0, x, y);
    Dict odd = entry("odd1", "x", 0, 8, 10, Dict{{"inventory_kind", "xuhai_loot"}});
    odd.set("storage_w", 1);
    odd.set("storage_h", 1);
    Dict odd2 = entry("odd2", "x", 0, 9, 11, Dict{{"inventory_kind", "xuhai_loot"}});
    odd2.set("storage_w", 1);
    odd2.set("storage_h", 1);
    Dict tall = entry("tall", "x", 0, 9, 10, Dict{{"inventory_kind", "xuhai_loot"}});
    tall.set("storage_w", 1);
    tall.set("storage_h", 1);
    Dict before = state.duplicate(true);
    EXPECT_TRUE(organize_page(state, 0)) << "everything still fits";
    state = before.duplicate(true);
    // Turning the first bell into a ship three cells wide breaks the fit. At three by two it alone
    // needs 6 cells, and 28 * 4 + 6 + 3 = 121 is more than the page has. The snapshot is taken
    // again after this change, because the refusal must keep the altered page, not the earlier
    // one.
    state.get_array("inventory_items").get_dict(0).set("definition_id", "xuhai_ship_gray_1");
    state.get_array("inventory_items").get_dict(0).set("storage_w", 3);
    before = state.duplicate(true);
    EXPECT_FALSE(organize_page(state, 0));
    EXPECT_EQ(state, before);
}

TEST(TreasuryLoadout, SupportSlotChoice) {
    Dict repair{{"xuhai_slot", "repair"}};
    Dict escape{{"xuhai_slot", "escape"}};
    // A free support slot is taken first, support_1 before support_2. With both full, the slot
    // that already holds the same kind is replaced: a repair item passes over the escape item in
    // support_1 and goes to support_2, and of two repair items the one in support_1 gives way.
    // Kinds outside the supports go to the slot of their own name.
    EXPECT_EQ(target_slot(Dict(), "repair"), "support_1");
    EXPECT_EQ(target_slot(Dict{{"support_1_item", repair}}, "repair"), "support_2");
    EXPECT_EQ(target_slot(Dict{{"support_1_item", repair}, {"support_2_item", repair}}, "repair"),
              "support_1");
    EXPECT_EQ(target_slot(Dict{{"support_1_item", escape}, {"support_2_item", repair}}, "repair"),
              "support_2");
    EXPECT_EQ(target_slot(Dict(), "ship"), "ship");
    // The kind can be read from the definition id or from a slot field. An item that is no
    // expedition gear gives an empty text.
    EXPECT_EQ(expedition_kind(Dict{{"definition_id", "xuhai_time_core_green"}}), "time_core");
    EXPECT_EQ(expedition_kind(Dict{{"slot", "banner"}}), "banner");
    EXPECT_EQ(expedition_kind(Dict{{"definition_id", "luck_accessory_01"}}), "");
}

// Equipping from the treasury commits through a transactional save; when that save fails
// the state and the holder are exactly as they were.
class TreasuryEquipTest : public ::testing::Test {
  protected:
    shell::testing::TempDir dir;
    // The registry is a function-local static, so it exists before the host is built and outlives
    // every fixture that refers to it.
    static const registry::FeatureRegistry& no_features() {
        static const registry::FeatureRegistry none;
        return none;
    }
    // Declared after dir, so it is destroyed before it; the host's save path points into that
    // directory. The protected save works on the real file system, which means that a successful
    // equip in these tests writes an actual file.
    Host host{no_features()};
    void SetUp() override {
        host.save_path = dir.file("autosave.dat");
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        // A save needs this leader. The test below empties the record to make a save fail and puts
        // it back to let the next one succeed.
        host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}};
        items::ensure_state(host.roster.state);
        // inv shares its record with the state, so pushing into it fills the state's own
        // inventory. The instance ids are the numbers 1 and 2, while equip_instance is given them
        // as text.
        Array inv = host.roster.state.get_array("inventory_items");
        for (int i = 0; i < 2; ++i) {
            Dict e{{"instance_id", i + 1},
                   {"definition_id", i ? "xuhai_ship_white_1" : "xuhai_ship_gray_1"},
                   {"quantity", 1},
                   {"inventory_page", 0},
                   {"gx", 2 * i},
                   {"gy", 0}};
            items::normalize_xuhai_ship_instance(e,
                                                 items::item_by_id(e.get_string("definition_id")));
            inv.push_back(e);
        }
    }
};

TEST_F(TreasuryEquipTest, EquipsReplacesAndRestoresOnFailedSave) {
    Dict holder = holder_from_state(host.roster.state);
    EquipResult r = equip_instance(host, holder, "treasury", "1");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(host.roster.state.get_dict("xuhai_equipment_loadout")
                  .get_dict("ship")
                  .get_string("inventory_instance_id"),
              "1");
    EXPECT_EQ(host.roster.state.get_array("inventory_items").size(), 1u);

    // The second ship replaces the first, which goes back to the treasury; but the save fails.
    holder = holder_from_state(host.roster.state);
    holder.set("marker", 7);
    // A second handle on the holder's equipment, not a copy. After the failed save, same() must
    // find this very record again, since other code may hold it too; an equal copy would not be
    // enough.
    Dict held_equipment = holder.get_dict("equipment");
    // Two different checks need both lines. The deep copy shows that the contents are back as they
    // were, and live shows that the state is still the same record and was not exchanged for a
    // restored copy.
    Dict state_before = host.roster.state.duplicate(true);
    Dict live = host.roster.state;
    host.roster.leader = Dict();
    r = equip_instance(host, holder, "treasury", "2");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "保存失败，装备和物品已恢复，请重试");
    EXPECT_TRUE(host.roster.state.same(live));
    EXPECT_EQ(host.roster.state, state_before);
    EXPECT_TRUE(holder.get_dict("equipment").same(held_equipment))
        << "the holder's own records are back";
    EXPECT_EQ(holder.get_int("marker"), 7);

    host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}};
    // The same request now succeeds, so the failed attempt left nothing behind that blocks it.
    // Ship 2 leaves the inventory and ship 1 returns to it, which keeps the count at one.
    r = equip_instance(host, holder, "treasury", "2");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(host.roster.state.get_dict("xuhai_equipment_loadout")
                  .get_dict("ship")
                  .get_string("inventory_instance_id"),
              "2");
    ASSERT_EQ(host.roster.state.get_array("inventory_items").size(), 1u);
    EXPECT_EQ(instance_id_text(
                  host.roster.state.get_array("inventory_items").get_dict(0).get("instance_id")),
              "1");

    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"", "该物品已装备或已不在原处"}, {"404", "该物品已不在原处"}};
    for (const auto& [id, why] : refusals)
        EXPECT_EQ(equip_instance(host, holder, "treasury", id).reason, why);
    EXPECT_EQ(equip_instance(host, holder, "attic", "1").reason, "该物品已装备或已不在原处");
    // The item exists and could be equipped a moment ago; the searched mark set to false is enough
    // to refuse it, with a reason of its own.
    host.roster.state.get_array("inventory_items").get_dict(0).set("searched", false);
    EXPECT_EQ(equip_instance(host, holder, "treasury", "1").reason, "请先完成物品搜刮");
}

// An equipped hold keeps the size its kind gives it: the treasury shows its cells and the
// loadout card its size.
TEST_F(TreasuryEquipTest, AnEquippedHoldKeepsItsSize) {
    // The catalogue definition is the reference for the size. The entry pushed below has no w or
    // h, so the grid and the caption can only be right if equipping takes them from the
    // definition.
    const Dict def = items::item_by_id("xuhai_cargo_gray_1");
    ASSERT_GT(def.get_int("w"), 0);
    host.roster.state.get_array("inventory_items")
        .push_back(Dict{{"instance_id", 3},
                        {"definition_id", "xuhai_cargo_gray_1"},
                        {"quantity", 1},
                        {"inventory_page", 0},
                        {"gx", 6},
                        {"gy", 0}});
    Dict holder = holder_from_state(host.roster.state);
    EquipResult r = equip_instance(host, holder, "treasury", "3");
    ASSERT_TRUE(r.ok) << r.reason;
    const Dict loadout = host.roster.state.get_dict("xuhai_equipment_loadout");
    const auto grid = cargo_grid(loadout);
    EXPECT_EQ(grid.first, def.get_int("w"));
    EXPECT_EQ(grid.second, def.get_int("h"));
    EXPECT_EQ(xuhai_gear::loadout_caption("cargo", loadout.get_dict("cargo"), Dict()),
              std::to_string(def.get_int("w")) + "×" + std::to_string(def.get_int("h")));
    EXPECT_EQ(instance_id_text(loadout.get_dict("cargo").get("inventory_instance_id")), "3");

    // Taken off again, it goes back to the page as one 3 x 3 item.
    auto fp = page_footprint(loadout_item(host.roster.state, "cargo"));
    ASSERT_TRUE(unequip_to_page(host.roster.state, "cargo", 0, 6, 6, fp.first, fp.second).ok);
    EXPECT_GE(items::inventory_index_for_instance_id(host.roster.state, "3"), 0);
}

// A drop on one support card aims at that slot; a support dragged to the other slot moves
// there, and what that slot held goes back to the treasury.
TEST_F(TreasuryEquipTest, DropsAimAtTheirSlot) {
    Array inv = host.roster.state.get_array("inventory_items");
    for (int i = 0; i < 2; ++i)
        inv.push_back(Dict{{"instance_id", 10 + i},
                           {"definition_id", "xuhai_repair_green"},
                           {"quantity", 1},
                           {"inventory_page", 0},
                           {"gx", 0},
                           {"gy", 2 + 2 * i}});
    Dict holder = holder_from_state(host.roster.state);
    // Left to itself, target_slot would choose support_1 while both slots are empty. The slot
    // named in the options wins, so the first item goes to support_2 and support_1 stays empty.
    EquipResult r = equip_instance(host, holder, "treasury", "10", EquipOptions{"support_2", {}});
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(host.roster.state.get_dict("xuhai_support_1_loadout").empty());
    EXPECT_FALSE(host.roster.state.get_dict("xuhai_support_2_loadout").empty());
    EXPECT_EQ(equip_instance(host, holder, "treasury", "1", EquipOptions{"support_1", {}}).reason,
              "装备类型与栏位不匹配。")
        << "a ship never goes into a support slot";

    holder = holder_from_state(host.roster.state);
    r = equip_instance(host, holder, "treasury", "11", EquipOptions{"support_1", {}});
    ASSERT_TRUE(r.ok) << r.reason;
    holder = holder_from_state(host.roster.state);
    // The source now names a worn slot instead of the treasury. Item 11 leaves support_1 for
    // support_2, where item 10 lies. The two do not change places: 10 goes back to the treasury
    // and support_1 ends up empty.
    r = equip_instance(host, holder, "equipment:support_1", "11", EquipOptions{"support_2", {}});
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(host.roster.state.get_dict("xuhai_support_1_loadout").empty());
    EXPECT_EQ(
        instance_id_text(
            host.roster.state.get_dict("xuhai_support_2_loadout").get("inventory_instance_id")),
        "11");
    EXPECT_GE(items::inventory_index_for_instance_id(host.roster.state, "10"), 0)
        << "the talisman it replaced is back in the treasury";
}

// The preparation screen's records and the state stand for one another, and the
// exploration screen's supports are found by slot and instance.
TEST_F(TreasuryRulesTest, ExpeditionScreenRecords) {
    Dict records{{"equipment", Dict{{"ship", Dict{{"instance_id", "s1"}}}}},
                 {"support_1_item", Dict{{"instance_id", "t1"}}},
                 {"safe_items", Array{Value(loot("l1", 1, 1, 10))}},
                 {"cargo_items", Array()}};
    // Maps the screen's keys to the state's: equipment to the loadout, support_1_item to its
    // support record, and the safe and cargo lists to the return lists. A key the screen does not
    // give must clear its slot, or an item taken off on the screen would still be worn in the
    // state.
    prep_records_into_state(records, state);
    EXPECT_EQ(state.get_dict("xuhai_equipment_loadout").get_dict("ship").get_string("instance_id"),
              "s1");
    EXPECT_TRUE(state.get_dict("xuhai_support_2_loadout").empty()) << "absent: an empty slot";
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u);
    // Copies, not shared records.
    records.get_array("safe_items").clear();
    EXPECT_EQ(state.get_array("xuhai_return_safe_items").size(), 1u);
    Dict back;
    state_into_prep_records(state, back);
    EXPECT_EQ(back.get_array("safe_items").size(), 1u);
    EXPECT_EQ(back.get_int("safe_capacity"), safe_capacity(state));

    state.set("xuhai_active_equipment", Dict{{"ship", Dict{{"instance_id", "s1"}}}});
    // The position in this list stands for the slot: index 0 is support_1 and index 1 is
    // support_2. The equipment beside it is keyed by slot name, so clearing the ship removes its
    // key.
    state.set("xuhai_active_supports", Array{Value(Dict{{"instance_id", "t1"}}), Value(Dict())});
    clear_active_run_slot(state, "ship");
    clear_active_run_slot(state, "support_1");
    EXPECT_FALSE(state.get_dict("xuhai_active_equipment").has("ship"));
    EXPECT_TRUE(state.get_array("xuhai_active_supports").get_dict(0).empty());

    Dict run{
        {"support_1_item", Dict{{"inventory_instance_id", "r1"}, {"restore_value", 800}}},
        {"support_2_item", Dict{{"instance_id", "c1"}, {"xuhai_slot", "time_core"}}},
        {"loot_items", Array{Value(Dict{{"instance_id", "c2"},
                                        {"xuhai_slot", "time_core"},
                                        {"time_add", 9},
                                        {"searched", false}}),
                             Value(Dict{{"instance_id", "c3"}, {"xuhai_slot", "time_core"}})}}};
    struct Case {
        const char* slot;
        const char* id;
        bool usable;
    };
    // The slot and the instance must both match, and the item found must be a repair item. r2 is
    // not what support_1 holds, c1 is a time core, and cargo is no support slot, although r1 does
    // exist elsewhere. r1 is matched by its inventory_instance_id.
    for (const Case& c : {Case{"support_1", "r1", true}, Case{"support_1", "r2", false},
                          Case{"support_2", "c1", false}, Case{"cargo", "r1", false}})
        EXPECT_EQ(repair_talisman_in_slot(run, c.slot, c.id), c.usable) << c.slot << " " << c.id;

    TimeCoreTake in_slot = take_time_core(run, "support_2", "c1");
    EXPECT_TRUE(in_slot.found);
    EXPECT_EQ(in_slot.slot, "support_2");
    EXPECT_EQ(in_slot.time_add, 6) << "the default";
    // c2 has searched set to false and stays in the box. c3 has no such mark at all and counts as
    // searched. A core taken from the loot reports an empty slot, and asking for it again finds
    // nothing, so one core cannot be used twice.
    EXPECT_FALSE(take_time_core(run, "loot", "c2").found) << "not yet searched";
    TimeCoreTake taken = take_time_core(run, "loot", "c3");
    EXPECT_TRUE(taken.found);
    EXPECT_TRUE(taken.slot.empty());
    EXPECT_EQ(run.get_array("loot_items").size(), 1u) << "taken out of the loot box";
    EXPECT_FALSE(take_time_core(run, "loot", "c3").found) << "gone";
}

// Where the page's packing rule and the expedition's storage rule tell an item's size apart
// (sand without a stored size: 2 x 1 on a page, its own w x h aboard; loot longer than the
// page rule's 64 cells), the treasury draws, blocks, drops and moves the return lists exactly
// as the expedition's screens do over the same lists.
TEST_F(TreasuryRulesTest, ReturnListsMeasureAsTheExpeditionDoes) {
    using xuhai_gear::Cell;
    using xuhai_gear::Cells;
    state.set("xuhai_safe_capacity", 12);
    equip_hold(2, 80);  // a fixture hold long enough for the long loot
    Dict sand{{"instance_id", "sand"},
              {"facility_material", "sand"},
              {"material_tier", 1},
              {"quantity", 5},
              {"w", 1},
              {"h", 1},
              {"gx", 0},
              {"gy", 0}};
    Dict mast = loot("mast", 1, 70, 10, Dict{{"gx", 0}, {"gy", 0}});
    Dict pearl = loot("pearl", 1, 1, 5, Dict{{"gx", 3}, {"gy", 2}});
    // If both rules gave the same size, the comparisons below would pass whichever rule the
    // treasury used. The sand is 1 x 1 aboard but 2 x 1 on a page, and the mast is 70 cells long
    // where the page rule stops at 64.
    for (const Dict& d : {sand, mast})
        ASSERT_NE(page_footprint(d), xuhai_gear::xuhai_storage_footprint(d))
            << instance_id_text(d.get("instance_id")) << ": the fixture must tell the rules apart";
    state.set("xuhai_return_safe_items", Array{Value(sand), Value(pearl)});
    state.set("xuhai_return_cargo_items", Array{Value(mast)});

    // Draw: each item keeps its place, at the expedition's footprint; the blocked cells are
    // the ones the expedition counts as taken.
    for (const char* zone : {"safe", "cargo"}) {
        Array list = state
                         .get_array(zone == std::string("safe") ? "xuhai_return_safe_items"
                                                                : "xuhai_return_cargo_items")
                         .duplicate(true);
        auto grid = zone == std::string("safe")
                        ? xuhai_gear::safe_display_grid(safe_capacity(state), list)
                        : cargo_grid(state.get_dict("xuhai_equipment_loadout"));
        // place_panel_items writes places and sizes into the list it is given, so the records are
        // copied first. The later checks read the untouched copy, where the sand still has no
        // stored size.
        Array original = list.duplicate(true);
        std::vector<bool> shown = place_panel_items(list, grid.first, grid.second);
        for (size_t i = 0; i < list.size(); ++i) {
            Dict was = original.get_dict(static_cast<int64_t>(i));
            Dict now = list.get_dict(static_cast<int64_t>(i));
            std::string id = instance_id_text(was.get("instance_id"));
            ASSERT_TRUE(shown[i]) << id;
            EXPECT_EQ(now.get_int("gx"), was.get_int("gx")) << id;
            EXPECT_EQ(now.get_int("gy"), was.get_int("gy")) << id;
            EXPECT_EQ((std::pair<int, int>{static_cast<int>(now.get_int("storage_w")),
                                           static_cast<int>(now.get_int("storage_h"))}),
                      xuhai_gear::xuhai_storage_footprint(was))
                << id;
        }
        Cells taken = xuhai_gear::occupied_slots_except(original, "");
        std::set<Cell> expected(taken.begin(), taken.end());
        // The blocked cells are compared over the whole grid and in both directions. A treasury
        // that blocks too much, such as (1,0) beside the sand, fails just as one that blocks too
        // little, such as row 66 of the mast.
        CellTest blocked = list_blocked_cells(original, "");
        for (int y = 0; y < grid.second; ++y)
            for (int x = 0; x < grid.first; ++x)
                EXPECT_EQ(blocked(x, y), expected.count({x, y}) > 0)
                    << zone << " cell " << x << "," << y;
    }

    // Move: the treasury's move and the expedition's drop accept and refuse alike, and
    // leave the item at the same place and size.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const char* id;
        int gx, gy, w, h;
        bool ok;
    };
    // The sand covers (0,0) alone, so the pearl may lie at (1,0), which the page size would have
    // blocked. The mast covers rows 0 to 69 of column 0: row 66 is taken there and free in column
    // 1. A move must also state the item's true size, so the sand as 2 x 1 and the mast as 64 are
    // refused. The whole mast fits at row 2, as 2 + 70 stays within 80.
    const std::vector<Case> cases = {
        {"beside the sand, where its page size would lie", "safe", "safe", "pearl", 1, 0, 1, 1,
         true},
        {"the sand in its own size", "safe", "safe", "sand", 2, 1, 1, 1, true},
        {"the sand in its page size", "safe", "safe", "sand", 2, 1, 2, 1, false},
        {"onto the sand", "safe", "safe", "pearl", 0, 0, 1, 1, false},
        {"under the long loot's 64th cell", "safe", "cargo", "pearl", 0, 66, 1, 1, false},
        {"beside the long loot", "safe", "cargo", "pearl", 1, 66, 1, 1, true},
        {"the long loot cut to the page's 64", "cargo", "cargo", "mast", 1, 0, 1, 64, false},
        {"the long loot whole", "cargo", "cargo", "mast", 1, 2, 1, 70, true},
    };
    // Gives the place and the storage size, or an empty list when the item is not in the zone. An
    // item lost on both sides would make the two results equal, which is why they are also
    // compared with the place the case asks for.
    auto placed = [](const Dict& s, const char* zone, const std::string& id) {
        std::string key =
            zone == std::string("safe") ? "xuhai_return_safe_items" : "xuhai_return_cargo_items";
        for (const Value& v : s.get_array(key))
            if (instance_id_text(v.as_dict().get("instance_id")) == id) {
                Dict d = v.as_dict();
                auto fp = xuhai_gear::xuhai_storage_footprint(d);
                return std::vector<int64_t>{d.get_int("gx"), d.get_int("gy"), fp.first, fp.second};
            }
        return std::vector<int64_t>{};
    };
    for (const Case& c : cases) {
        // Unlike the step lists above, each case starts again from the same state, so a move that
        // succeeds does not change the ground for the next one.
        Dict treasury_side = state.duplicate(true);
        MoveResult moved =
            storage_to_storage(treasury_side, c.from, c.to, c.id, c.gx, c.gy, c.w, c.h);

        // The expedition's side gets its own deep copies: the fake host holds the live state, and
        // run holds the screen's records of the same lists. The item has to be looked up in run,
        // as the drop takes the zone's record and not just an id.
        xuhai_gear::testing::FakeGearHost host;
        host.live = state.duplicate(true);
        Dict run{{"safe_items", state.get_array("xuhai_return_safe_items").duplicate(true)},
                 {"cargo_items", state.get_array("xuhai_return_cargo_items").duplicate(true)},
                 {"equipment", state.get_dict("xuhai_equipment_loadout").duplicate(true)}};
        Dict item = xuhai_gear::live_zone_item(run, c.from, Dict{{"instance_id", c.id}});
        ASSERT_FALSE(item.empty()) << c.what;
        xuhai_gear::ZoneMove dropped =
            xuhai_gear::handle_prep_drop(host, run, c.to, item, c.from, {c.gx, c.gy}, {c.w, c.h});

        EXPECT_EQ(moved.ok, c.ok) << c.what;
        EXPECT_EQ(dropped.changed, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(placed(treasury_side, c.to, c.id), placed(host.live, c.to, c.id)) << c.what;
            EXPECT_EQ(placed(treasury_side, c.to, c.id),
                      (std::vector<int64_t>{c.gx, c.gy, c.w, c.h}))
                << c.what;
        } else {
            EXPECT_EQ(treasury_side, state) << c.what;
        }
    }

    // Drop: the place the treasury's drop zones offer for a dragged storage card (the
    // nearest free place by the zone's own measure) is one its move accepts.
    for (const char* id : {"sand", "pearl"}) {
        Array safe = state.get_array("xuhai_return_safe_items");
        Dict dragged;
        for (const Value& v : safe)
            if (instance_id_text(v.as_dict().get("instance_id")) == id) dragged = v.as_dict();
        auto fp = drag_footprint("safe", dragged);
        EXPECT_EQ(fp, xuhai_gear::xuhai_storage_footprint(dragged)) << id;
        // The dragged item's own cells are left out, so it can be offered a place that overlaps
        // the one it leaves.
        CellTest blocked = list_blocked_cells(safe, id);
        int cap = safe_capacity(state);
        auto grid = xuhai_gear::safe_display_grid(cap, safe);
        // The pointer is given in pixels, 1.2 steps to the right and 0.1 down, near cell (1,0).
        // The callback accepts a place only if each cell under the item is both unblocked and
        // enabled at this capacity. Leaving out either half could offer a place that the move then
        // refuses.
        auto near = xuhai_gear::nearest_free_place(
            1.2 * xuhai_gear::SMALL_STEP, 0.1 * xuhai_gear::SMALL_STEP, fp, grid,
            xuhai_gear::SMALL_STEP, [&](Cell at, std::pair<int, int> size) {
                for (int y = at.second; y < at.second + size.second; ++y)
                    for (int x = at.first; x < at.first + size.first; ++x)
                        if (blocked(x, y) || !safe_cell_enabled(x, y, cap)) return false;
                return true;
            });
        ASSERT_TRUE(near.found) << id;
        Dict copy = state.duplicate(true);
        EXPECT_TRUE(storage_to_storage(copy, "safe", "safe", id, near.slot.first, near.slot.second,
                                       near.size.first, near.size.second)
                        .ok)
            << id << " offered at " << near.slot.first << "," << near.slot.second;
    }
    EXPECT_EQ(drag_footprint("treasury", sand), page_footprint(sand))
        << "over a page the card measures as the page packs it";
}

}  // namespace
}  // namespace veltmar::treasury
