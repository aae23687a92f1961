/*
 * Plays through the actions on owned items: selling, opening stone bundles, composing fragments,
 * unlocking formations, exploring maps and handling goods in the return storage. An action changes
 * the state it's given and answers with a Dict that carries either its results or a reason for
 * refusing, so the tests look at both the answer and the record afterwards. A map that meets its
 * guardian leaves the inventory and becomes a pending entry, which a later call refunds or pays
 * out once. Random draws come from generators with fixed seeds, which keeps the counts and ranges
 * repeatable.
 */
#include <gtest/gtest.h>

#include "core/record_io.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

Dict action_state(int64_t funds = 0) {
    Dict s{{"funds", funds}, {"recruit_jade", 0}, {"aptitude_jade", 0}};
    ensure_state(s);
    return s;
}

// Slot actions take a position in the item list, which shifts as entries come and go, so it's
// looked up right before use. The result is -1 when the item isn't there.
int index_of(const Dict& s, const std::string& id) {
    Array items = s.get_array("inventory_items");
    for (size_t i = 0; i < items.size(); ++i)
        if (items.get_dict(static_cast<int64_t>(i)).get_string("definition_id") == id)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(ItemActions, SellAndBundles) {
    // Fixes the clock at 1000, inside the blessing's span of 0 to 5000 set below, so that the sale
    // bonus applies. The hooks are shared, so the setting outlasts this test.
    fangshi_hooks().now_unix = [] { return int64_t{1000}; };
    Dict s = action_state();
    Dict sand = facility_material("sand", 1);
    sand.set("quantity", 200);
    add_xuhai_loot(s, sand);
    Dict r = sell_inventory_slot(s, 0, 1);
    EXPECT_EQ(r.get_int("gained"), 10);
    EXPECT_EQ(s.get_array("inventory_items").get_dict(0).get_int("quantity"), 199);
    // A quantity of 0 still sells one unit, taking 199 to 198, and 999 is cut down to the 198 that
    // are left. The emptied stack leaves the list, so slot 0 is invalid afterwards.
    EXPECT_EQ(sell_inventory_slot(s, 0, 0).get_int("quantity"), 1);
    EXPECT_EQ(sell_inventory_slot(s, 0, 999).get_int("quantity"), 198);
    EXPECT_TRUE(s.get_array("inventory_items").empty());
    EXPECT_EQ(sell_inventory_slot(s, 0).get_string("reason"), "invalid_slot");
    add_item(s, "formation_01_complete");
    // get_dict gives access to the stored entry itself, so the flag set here is what the sale
    // below runs into.
    s.get_array("inventory_items").get_dict(0).set("tutorial_protected", true);
    EXPECT_EQ(sell_inventory_slot(s, 0).get_string("reason"), "tutorial_protected");
    s.set("immortal_blessing_started_at", 0);
    s.set("immortal_blessing_expires_at", 5000);
    EXPECT_EQ(inventory_sale_value(s, Dict{{"definition_id", "luck_accessory_03"}}),
              3780);  // 3600 x 1.05

    // Stones average their mean: the jackpot and the pull to the minimum balance.
    Dict bundle = item_by_id("formation_stone_bundle");
    SeededRandom rng(4);
    int64_t total = 0;
    int at_min = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        int64_t q = roll_formation_stone_bundle(bundle, &rng).get_int("quantity");
        EXPECT_TRUE(q == 250 || (q >= 40 && q <= 60));
        total += q;
        at_min += q == 40;
    }
    // A jackpot of 250 lies 200 above the mean of 50 and a draw pulled to 40 lies 10 below it, so
    // twenty such pulls balance one jackpot.
    EXPECT_NEAR(static_cast<double>(total) / n, 50.0, 0.6);
    // An even spread over 40 to 60 gives each of the 21 values about 0.9 / 21 = 0.043 of the
    // draws. The pull adds 0.1005 at 40, for about 0.143 in all.
    EXPECT_NEAR(static_cast<double>(at_min) / n, 0.1005 + 0.9 / 21, 0.02);
}

TEST(ItemActions, ComposeInAFullTreasury) {
    Dict s = action_state();
    for (const char* piece :
         {"treasure_map_01_upper", "treasure_map_01_middle", "treasure_map_01_lower"})
        ASSERT_TRUE(add_item(s, piece));
    // Fills the grid until add_item refuses another 2 x 2 block. Composing must still succeed
    // then, with the cells of the three used pieces coming free for the result.
    while (add_item(s, "inventory_material_01_01")) {
    }
    Dict r = compose_treasure_map_set(s, "treasure_map_01_middle");
    ASSERT_TRUE(r.get_bool("ok")) << r.get_string("reason");
    EXPECT_EQ(inventory_quantity(s, "treasure_map_01_complete"), 1);
    EXPECT_EQ(inventory_quantity(s, "treasure_map_01_upper"), 0);
    // The pieces are used up by now, so the set is incomplete; an item that is no map piece at all
    // gets a different reason.
    EXPECT_EQ(compose_treasure_map_set(s, "treasure_map_01_upper").get_string("reason"),
              "treasure_map_set_incomplete");
    EXPECT_EQ(compose_treasure_map_set(s, "luck_accessory_01").get_string("reason"),
              "not_treasure_map_fragment");

    Dict f = action_state();
    for (const char* piece : {"formation_02_upper", "formation_02_middle", "formation_02_lower"})
        add_item(f, piece);
    Dict c = compose_formation_set(f, "formation_02_lower");
    ASSERT_TRUE(c.get_bool("ok"));
    EXPECT_EQ(c.get_string("formation_name"), "离火阵");
    // Composing yields an item, and unlocking is a separate step that consumes it and marks the
    // formation as known.
    Dict u = unlock_formation_set(f, "formation_02_complete");
    ASSERT_TRUE(u.get_bool("ok"));
    EXPECT_TRUE(fangshi_hooks().formation_unlocked(f, "formation_02"));
    EXPECT_EQ(inventory_quantity(f, "formation_02_complete"), 0);
    // A second copy is refused although it's in the inventory, since the formation is already
    // unlocked.
    add_item(f, "formation_02_complete");
    EXPECT_EQ(unlock_formation_set(f, "formation_02_complete").get_string("reason"),
              "formation_locked_or_missing");
}

TEST(ItemActions, CompositionChecksAskForEveryPiece) {
    const char* map_pieces[] = {"treasure_map_01_upper", "treasure_map_01_middle",
                                "treasure_map_01_lower"};
    const char* formation_pieces[] = {"formation_02_upper", "formation_02_middle",
                                      "formation_02_lower"};
    // Round -1 holds all the pieces, and rounds 0 to 2 each leave out the upper, middle or lower
    // one of both kinds.
    for (int missing = -1; missing < 3; ++missing) {
        Dict s = action_state();
        for (int i = 0; i < 3; ++i) {
            if (i == missing) continue;
            ASSERT_TRUE(add_item(s, map_pieces[i]));
            ASSERT_TRUE(add_item(s, formation_pieces[i]));
        }
        const bool whole = missing < 0;
        // Asks with each of the three ids, the absent one included, since a piece stands for its
        // whole set. This has to come before the composers below, which use the pieces up.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(can_compose_treasure_map_set(s, map_pieces[i]), whole) << missing;
            EXPECT_EQ(can_compose_formation_set(s, formation_pieces[i]), whole) << missing;
        }
        // A piece of the other kind, or no piece at all, never composes.
        EXPECT_FALSE(can_compose_treasure_map_set(s, formation_pieces[0]));
        EXPECT_FALSE(can_compose_formation_set(s, map_pieces[0]));
        EXPECT_FALSE(can_compose_treasure_map_set(s, "luck_accessory_01"));
        EXPECT_FALSE(can_compose_formation_set(s, "formation_02_complete"));
        // The check agrees with the composer.
        EXPECT_EQ(compose_treasure_map_set(s, map_pieces[0]).get_bool("ok"), whole);
        EXPECT_EQ(compose_formation_set(s, formation_pieces[0]).get_bool("ok"), whole);
    }
}

TEST(ItemActions, ExploreAndBeastRewards) {
    Dict s = action_state();
    SeededRandom rng(21);
    int beasts = 0, plain = 0;
    for (int i = 0; i < 200; ++i) {
        add_item(s, "treasure_map_01_complete");
        Dict r = explore_treasure_map_slot(s, index_of(s, "treasure_map_01_complete"), &rng);
        ASSERT_TRUE(r.get_bool("ok"));
        EXPECT_EQ(inventory_quantity(s, "treasure_map_01_complete"), 0)
            << "explored maps are consumed";
        if (r.get_bool("boss_triggered")) {
            ++beasts;
            EXPECT_EQ(r.get_dict("boss").get_string("name"), "负甲旋龟");
            EXPECT_EQ(r.get_dict("boss").get_int("sublevel_index"), 2);
        } else {
            ++plain;
            int64_t funds = r.get_int("funds");
            // Funds fall into one of two separate bands, 7200 to 10800 or 27000 to 45000; an
            // amount between them is an error.
            EXPECT_TRUE((funds >= 7200 && funds <= 10800) || (funds >= 27000 && funds <= 45000));
        }
    }
    // Loose bounds for 200 maps: more than 120 plain finds leave room for at most 79 beasts, and
    // more than 15 beasts are required.
    EXPECT_GT(beasts, 15);
    EXPECT_GT(plain, 120);
    // Rewards go by the map's id, though no such map is left in the inventory. The doubled payout
    // must be even and at least 2 x 7200 = 14400.
    Dict won = grant_treasure_map_boss_rewards(s, "treasure_map_01_complete", &rng, true);
    EXPECT_EQ(won.get_int("reward_multiplier"), 2);
    EXPECT_EQ(won.get_int("funds") % 2, 0);
    EXPECT_GE(won.get_int("funds"), 14400);
    EXPECT_EQ(grant_treasure_map_boss_rewards(s, "treasure_map_01_upper").get_string("reason"),
              "not_treasure_map_complete");
}

// A chance of 0 never fires, not even for a draw of exactly 0.
TEST(ItemActions, ZeroBeastChanceNeverFires) {
    EXPECT_FALSE(beast_met(0.0, 0.0));
    EXPECT_TRUE(beast_met(0.2, 0.0));
    // A draw equal to the chance still counts as a meeting. That inclusive bound is why a chance
    // of 0 needs its own case.
    EXPECT_TRUE(beast_met(0.2, 0.2));
    EXPECT_FALSE(beast_met(0.2, 0.2000001));
}

// A map explored into its guardian waits in the save until the battle pays; across a save
// and reload it is still there, and it can be refunded or resolved once.
TEST(ItemActions, PendingMapSurvivesReload) {
    Dict s = action_state();
    SeededRandom rng(2);
    Dict beast;
    // Explores fresh maps until one meets its guardian. Stopping at the first is what makes the
    // count of exactly one pending battle below hold.
    for (int i = 0; i < 100 && beast.empty(); ++i) {
        add_item(s, "treasure_map_03_complete");
        Dict r = explore_treasure_map_slot(s, index_of(s, "treasure_map_03_complete"), &rng);
        if (r.get_bool("boss_triggered")) beast = r;
    }
    ASSERT_FALSE(beast.empty());
    std::string pending_id = beast.get_string("pending_id");
    // Goes through JSON text and ensure_state, so the pending entry has to survive both the
    // writing and the repair done on loading.
    RecordResult loaded = parse_json(to_json(s));
    ASSERT_TRUE(loaded.ok);
    Dict reloaded = loaded.value.as_dict();
    ensure_state(reloaded);
    ASSERT_EQ(pending_treasure_map_battles(reloaded).size(), 1u);
    // Taken before the refund, as a deep copy, so that refunding and resolving can each start from
    // the same waiting battle.
    Dict again = reloaded.duplicate(true);

    Dict refund = refund_pending_treasure_map(reloaded, pending_id);
    ASSERT_TRUE(refund.get_bool("ok"));
    EXPECT_EQ(inventory_quantity(reloaded, "treasure_map_03_complete"), 1);
    EXPECT_TRUE(pending_treasure_map_battles(reloaded).empty());
    // The first refund removed the pending entry, so repeating it can't hand out a second map.
    EXPECT_EQ(refund_pending_treasure_map(reloaded, pending_id).get_string("reason"),
              "item_missing");

    int64_t funds = again.get_int("funds");
    Dict paid = resolve_pending_treasure_map_battle(again, pending_id, false, &rng);
    ASSERT_TRUE(paid.get_bool("ok"));
    EXPECT_GT(again.get_int("funds"), funds);
    EXPECT_TRUE(pending_treasure_map_battles(again).empty());
    EXPECT_EQ(inventory_quantity(again, "treasure_map_03_complete"), 0);
    // The battle has been settled, so a second attempt is refused, even with the flag changed.
    EXPECT_FALSE(resolve_pending_treasure_map_battle(again, pending_id, true, &rng).get_bool("ok"));
}

TEST(ReturnStorage, ActsAcrossPlaces) {
    Dict s = action_state();
    Dict sand = facility_material("sand", 1);
    sand.set("quantity", 120);
    sand.set("instance_id", "treasury_50");
    sand.set("gx", 3);
    sand.set("gy", 1);
    s.get_array("xuhai_return_cargo_items").push_back(sand);
    // No quantity is given, so one unit is sold for 10 and 119 remain. The rest of the stack keeps
    // its cell.
    Dict r = act_on_return_storage_item(s, "cargo", "treasury_50", "sell");
    ASSERT_TRUE(r.get_bool("ok")) << r.get_string("reason");
    Dict kept = s.get_array("xuhai_return_cargo_items").get_dict(0);
    EXPECT_EQ(kept.get_int("quantity"), 119);
    EXPECT_EQ(kept.get_int("gx"), 3);
    EXPECT_EQ(s.get_int("funds"), 10);

    // Spreads the three pieces over the safe, the inventory and the cargo, since composing from
    // the return storage must gather them from all three places.
    Dict m = action_state();
    m.get_array("xuhai_return_safe_items")
        .push_back(Dict{
            {"instance_id", 70}, {"definition_id", "treasure_map_02_upper"}, {"gx", 0}, {"gy", 0}});
    add_item(m, "treasure_map_02_middle");
    m.get_array("xuhai_return_cargo_items")
        .push_back(Dict{
            {"instance_id", 71}, {"definition_id", "treasure_map_02_lower"}, {"gx", 0}, {"gy", 0}});
    // Needs the deep copy: clearing the cargo of a shared list would take the lower piece from m
    // as well.
    Dict missing = m.duplicate(true);
    missing.get_array("xuhai_return_cargo_items").clear();
    EXPECT_EQ(act_on_return_storage_item(missing, "safe", "70", "compose_map").get_string("reason"),
              "treasure_map_set_incomplete");
    // A refused composition must leave the piece it started from where it was.
    EXPECT_EQ(missing.get_array("xuhai_return_safe_items").size(), 1u);
    // The id is stored as the number 70 but passed as text, and the lookup has to match the two.
    Dict c = act_on_return_storage_item(m, "safe", "70", "compose_map");
    ASSERT_TRUE(c.get_bool("ok")) << c.get_string("reason");
    EXPECT_TRUE(m.get_array("xuhai_return_safe_items").empty());
    EXPECT_TRUE(m.get_array("xuhai_return_cargo_items").empty());
    EXPECT_EQ(inventory_quantity(m, "treasure_map_02_complete"), 1);
    EXPECT_EQ(inventory_quantity(m, "treasure_map_02_middle"), 0);
    EXPECT_EQ(act_on_return_storage_item(m, "elsewhere", "70", "sell").get_string("reason"),
              "item_missing");
    // The item has to exist here, because a failed lookup gives item_missing, as above, and the
    // unknown action would never be reached.
    m.get_array("xuhai_return_safe_items")
        .push_back(Dict{{"instance_id", 80}, {"definition_id", "luck_accessory_01"}});
    EXPECT_EQ(act_on_return_storage_item(m, "safe", "80", "juggle").get_string("reason"),
              "invalid_action");
}
