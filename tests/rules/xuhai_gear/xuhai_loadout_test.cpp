/*
 * Runs whole equipment moves against a host in memory and checks three places together: the
 * treasury, the loadout stored in the state, and the run that the screen shows. A move takes the
 * item from its source, finds room for whatever it replaces and commits; a refusal or a failed
 * commit puts state and run back. The run's item_detail_source decides whether replaced gear goes
 * home or aboard. Other tests cover the binding of stored loadouts, the ship's shield and the run
 * time a ship adds.
 */
#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"
#include "xuhai_gear_fake_host.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;
using veltmar::xuhai_gear::testing::FakeGearHost;

namespace {

// The instance goes in as a number, while the checks ask for it as text such as "5"; the rules
// compare instances by their text. Tests with several entries space them along gx so that they lie
// side by side.
Dict entry(const char* id, int64_t instance, int gx = 0, int gy = 0) {
    return Dict{{"definition_id", id},
                {"instance_id", instance},
                {"inventory_page", 0},
                {"gx", gx},
                {"gy", gy}};
}

// The state is normalised before a test takes its copies, so later differences come from the move
// alone. The next id, 100, lies above the ids the tests use and makes a freshly given one easy to
// spot.
FakeGearHost host_with(Array inventory) {
    FakeGearHost h;
    h.live = Dict{{"inventory_items", inventory}, {"next_item_instance_id", 100}};
    items::ensure_state(h.live);
    return h;
}

// Starts in preparation; a test that needs a run under way changes item_detail_source to
// xuhai_exploration. A new Dict on each call keeps the tests from sharing nested values.
Dict loadout_run() {
    return Dict{
        {"item_detail_source", "xuhai_prep"}, {"equipment", Dict()},    {"support_1_item", Dict()},
        {"support_2_item", Dict()},           {"cargo_items", Array()}, {"safe_items", Array()}};
}

}  // namespace

TEST(XuhaiLoadout, PickedShipLeavesTheTreasuryAndReplacesBack) {
    FakeGearHost h =
        host_with(Array{entry("xuhai_ship_gray_1", 5), entry("xuhai_ship_white_1", 6, 4, 0)});
    Dict run = loadout_run();
    // The instance id is enough to name the item; its definition is looked up in the treasury.
    ASSERT_TRUE(move_item_to_equipment(h, run, "ship", Dict{{"instance_id", 5}}, "treasury"));
    EXPECT_EQ(h.commits, 1);
    EXPECT_FALSE(inventory_instance_exists(h.live, "5"));
    EXPECT_EQ(run.get_dict("equipment").get_dict("ship").get_string("inventory_instance_id"), "5");
    // The stored loadout has to follow the run, since a ship gone from the treasury and missing
    // here would be lost on the next load.
    EXPECT_EQ(h.live.get_dict("xuhai_equipment_loadout").get_dict("ship").get_string("id"),
              "xuhai_ship_gray_1");
    // The same instance again stores nothing away; another ship sends the first home.
    ASSERT_TRUE(move_item_to_equipment(h, run, "ship", Dict{{"instance_id", 6}}, "treasury"));
    // Both halves of the swap must show: ship 5 is home again and ship 6 is out, so no ship is
    // lost or held twice.
    EXPECT_TRUE(inventory_instance_exists(h.live, "5"));
    EXPECT_FALSE(inventory_instance_exists(h.live, "6"));
    // A ship is no support item, and a vanished source is said so.
    EXPECT_FALSE(move_item_to_equipment(h, run, "support_1", Dict{{"instance_id", 5}}, "treasury"));
    EXPECT_EQ(h.tips.back(), "装备类型与栏位不匹配。");
    EXPECT_FALSE(move_item_to_equipment(h, run, "ship", Dict{{"instance_id", 77}}, "treasury"));
    EXPECT_EQ(h.tips.back(), "该物品已不在来源容器中。");
    EXPECT_FALSE(run.has("equipment_move_error"));  // rolled back with the rest
}

// A failing commit leaves the state and every value of the screen as before.
TEST(XuhaiLoadout, FailedSaveRestoresEverything) {
    FakeGearHost h = host_with(Array{entry("xuhai_ship_gray_1", 5)});
    Dict run = loadout_run();
    // Something in the hold gives the run a nested array, whose identity is checked after the
    // failure.
    run.set("cargo_items",
            Array{Dict{{"instance_id", "c1"}, {"id", "loot_green_1"}, {"w", 1}, {"h", 1}}});
    // Deep copies, because the move edits both in place and a plain handle would change along with
    // them.
    Dict before_state = h.live.duplicate(true);
    Dict before_run = run.duplicate(true);
    // Kept as a handle on purpose: an equal copy put back would pass a comparison of values, yet
    // leave a holder of the old array looking at a detached one.
    Array cargo_handle = run.get_array("cargo_items");
    h.commit_ok = false;
    EXPECT_FALSE(move_item_to_equipment(h, run, "ship", Dict{{"instance_id", 5}}, "treasury"));
    EXPECT_EQ(h.live, before_state);
    EXPECT_TRUE(run.get_array("cargo_items").same(cargo_handle));
    EXPECT_EQ(run.get_string("equipment_move_error"), "保存失败，装备和物品已恢复，请重试");
    // The message is the one value that a failed save leaves in the run, so it is taken out before
    // the rest is compared. A refused move, by contrast, rolls its message back too.
    run.erase("equipment_move_error");
    EXPECT_EQ(run, before_run);
    EXPECT_EQ(h.tips.back(), "保存失败，装备和物品已恢复，请重试");
}

TEST(XuhaiLoadout, HoldReplacementAndSupports) {
    FakeGearHost h =
        host_with(Array{entry("xuhai_cargo_green_1", 1), entry("xuhai_cargo_gray_1", 2, 3, 0),
                        entry("xuhai_repair_green", 3, 6, 0)});
    Dict run = loadout_run();
    ASSERT_TRUE(move_item_to_equipment(h, run, "cargo", Dict{{"instance_id", 1}}, "treasury"));
    auto grid = cargo_grid_size(run.get_dict("equipment"));
    // An item at the far column of a wide hold refuses a narrower one.
    run.set("cargo_items", Array{Dict{{"instance_id", "x"},
                                      {"id", "loot_green_1"},
                                      {"w", 1},
                                      {"h", 1},
                                      {"gx", grid.first - 1},
                                      {"gy", 0}}});
    // Built straight from an entry, without a move, so the check below can be asked without
    // changing the state.
    Dict small = equipment_candidate_from_entry(entry("xuhai_cargo_gray_1", 2), "cargo");
    // The item in column grid.first - 1 needs the whole old width, so the answer depends on the
    // new hold being at least as wide. Both widths come from the catalog and not from numbers
    // written here.
    EXPECT_EQ(can_replace_cargo_equipment(run, "cargo", small), small.get_int("w") >= grid.first);
    // With nothing aboard there is nothing to leave outside, and the same small hold is accepted.
    run.set("cargo_items", Array());
    EXPECT_TRUE(can_replace_cargo_equipment(run, "cargo", small));
    ASSERT_TRUE(move_item_to_equipment(h, run, "support_1", Dict{{"instance_id", 3}}, "treasury"));
    // Two million is the green talisman's full reserve; equipping fills the slot's charges from
    // the item.
    EXPECT_EQ(run.get_int("support_1_charges"), 2000000);
    EXPECT_EQ(support_kind(run.get_dict("support_1_item")), "repair");
    // Support 1 to support 2 empties support 1.
    ASSERT_TRUE(move_item_to_equipment(h, run, "support_2", run.get_dict("support_1_item"),
                                       "equipment:support_1"));
    EXPECT_TRUE(run.get_dict("support_1_item").empty());
    EXPECT_EQ(run.get_dict("support_2_item").get_string("inventory_instance_id"), "3");
    EXPECT_EQ(
        initial_support_charges(Dict{{"xuhai_slot", "unlock"}, {"id", "xuhai_unlock_qingming"}}),
        5);
    // A remainder stored below zero counts as spent, not as missing, so it does not fall back to
    // the full 9.
    EXPECT_EQ(initial_support_charges(Dict{{"restore_value", 9}, {"remaining_restore_value", -4}}),
              0);
    // A scout item without a quantity counts as one, while an empty slot has no charges at all.
    EXPECT_EQ(initial_support_charges(Dict{{"utility_kind", "scout"}}), 1);
    EXPECT_EQ(initial_support_charges(Dict()), 0);
}

TEST(XuhaiLoadout, StoredLoadoutBindsAndDrops) {
    FakeGearHost h = host_with(Array{entry("xuhai_ship_gray_1", 5)});
    // A legacy record without an instance takes the first treasury entry of its definition.
    h.live.set(
        "xuhai_equipment_loadout",
        Dict{{"ship", Dict{{"id", "xuhai_ship_gray_1"}, {"definition_id", "xuhai_ship_gray_1"}}}});
    // This call reads the loadout and edits the state as well: it binds the record to instance 5
    // and takes that entry out of the treasury, or the ship would exist twice.
    Dict eq = equipment_from_state(h.live);
    EXPECT_EQ(eq.get_dict("ship").get_string("inventory_instance_id"), "5");
    EXPECT_FALSE(inventory_instance_exists(h.live, "5"));
    // Without such an entry it gets a fresh id.
    h.live.set("xuhai_equipment_loadout",
               Dict{{"screen",
                     Dict{{"id", "xuhai_screen_gray_1"}, {"definition_id", "xuhai_screen_gray_1"}}},
                    {"banner", Dict{{"id", "nothing_known"}}}});
    Dict eq2 = equipment_from_state(h.live);
    // No screen lies in the treasury, so the record takes the next id, 100, and the counter moves
    // on to 101 to keep ids unique.
    EXPECT_EQ(eq2.get_dict("screen").get_string("inventory_instance_id"), "100");
    // An id that the catalog does not know is dropped and uses up no instance id.
    EXPECT_FALSE(eq2.has("banner"));
    EXPECT_EQ(h.live.get_int("next_item_instance_id"), 101);
    // A failed run takes the bound instances out of the treasury.
    Dict s{{"inventory_items", Array{entry("a", 1), entry("b", 2), entry("c", 3)}},
           {"xuhai_active_equipment", Dict{{"ship", Dict{{"inventory_instance_id", 1}}}}},
           {"xuhai_active_supports", Array{Dict{{"inventory_instance_id", "3"}}, Dict()}},
           {"xuhai_support_1_loadout", Dict{{"x", 1}}}};
    drop_active_equipment_from_inventory(s);
    drop_active_supports_from_inventory(s);
    // Entries 1 and 3 were bound to the failed run and are gone; entry 2 was not and stays.
    ASSERT_EQ(s.get_array("inventory_items").size(), 1u);
    EXPECT_EQ(s.get_array("inventory_items").get_dict(0).get_string("definition_id"), "b");
    // The stored slot has to be cleared as well, or the lost support would come back with the next
    // loadout.
    EXPECT_TRUE(s.get_dict("xuhai_support_1_loadout").empty());
    EXPECT_FALSE(s.has("xuhai_active_supports"));
}

// The ship shield: compounding health substats, the kept damage, the cache and the clamps.
TEST(XuhaiShield, CapacityDamageAndBattle) {
    FakeGearHost h;
    // Health of 1000 with a bonus of 0.1 makes 1100, the base for the numbers below.
    h.members["f"] = Array{Dict{{"health", 1000}}};
    h.bonuses["f"] = Dict{{"health_percent", 0.1}};
    // A shield rate of zero leaves the health substat as the screen's sole effect on the capacity.
    Dict screen{{"xuhai_slot", "screen"},
                {"substat_key", "health_percent"},
                {"xuhai_substat_version", 2},
                {"base_substat_value", 0.05},
                {"shield_rate", 0.0}};
    Dict banner{{"xuhai_slot", "banner"},
                {"substat_key", "health_percent"},
                {"xuhai_substat_version", 2},
                {"base_substat_value", 0.03}};
    EXPECT_EQ(estimated_shield_capacity(h, "f", Dict()), 1100);
    // The substats compound: 1100 times 1.05 is 1155, and the banner's 1.03 makes 1189.65, rounded
    // to 1190. Adding the three bonuses up would give 1180 instead.
    EXPECT_EQ(estimated_shield_capacity(h, "f", Dict{{"screen", screen}}), 1155);
    EXPECT_EQ(estimated_shield_capacity(h, "f", Dict{{"screen", screen}, {"banner", banner}}),
              1190);
    // An unknown formation, like one without health, still has a capacity of 1, so the maximum is
    // never zero in these cases.
    EXPECT_EQ(estimated_shield_capacity(h, "none", Dict()), 1);
    h.members["z"] = Array{Dict{{"health", 0}}};
    EXPECT_EQ(estimated_shield_capacity(h, "z", Dict()), 1);

    // The run keeps the damage taken, and the current shield is worked out from it: 1100 less 500
    // is 600.
    Dict run{{"formation_id", "f"},
             {"shield_max_value", 1100},
             {"ship_shield_damage", 500},
             {"equipment", Dict()}};
    refresh_equipped_ship_shield(h, run);
    EXPECT_EQ(run.get_int("shield_current_value"), 600);
    int scopes = h.capacity_scopes;
    refresh_equipped_ship_shield(h, run);
    EXPECT_EQ(h.capacity_scopes, scopes);  // unchanged inputs: the cached capacity
    // Capacity falls to 330, below the 500 of damage, so the shield shows 0. The damage itself is
    // not cut to fit, which is why the stronger formation below gets its 600 back and no more.
    h.members["f"] = Array{Dict{{"health", 300}}};
    refresh_equipped_ship_shield(h, run);
    EXPECT_EQ(run.get_int("shield_current_value"), 0);
    EXPECT_EQ(run.get_int("ship_shield_damage"), 500);
    h.members["f"] = Array{Dict{{"health", 1000}}};
    refresh_equipped_ship_shield(h, run);
    EXPECT_EQ(run.get_int("shield_current_value"), 600);

    // A current value above the maximum is cut to it, a missing one means a full shield, and an
    // explicit 0 breaks the formation. Missing and zero must therefore stay distinct.
    Dict battle;
    apply_ship_shield_to_battle(battle, Dict{{"maximum", 10}, {"current", 40}});
    EXPECT_EQ(battle.get_int("player_shield_current"), 10);
    apply_ship_shield_to_battle(battle, Dict{{"maximum", 10}});
    EXPECT_EQ(battle.get_int("player_shield_current"), 10);
    apply_ship_shield_to_battle(battle, Dict{{"maximum", 10}, {"current", 0}});
    EXPECT_TRUE(battle.get_bool("player_formation_broken"));
    // The percentage would give 90 of 100, but the stored value of 30 wins over it.
    Dict both{{"shield_max_value", 100}, {"shield_current_value", 30}, {"shield_percent", 0.9}};
    EXPECT_EQ(shield_current_value(both), 30);
}

// A ship taken off during a run takes its time bonus with it; putting it back adds it again.
TEST(XuhaiLoadout, ShipChangesShiftTheRunTime) {
    FakeGearHost h = host_with(Array{entry("xuhai_ship_green_1", 5)});
    Dict run = loadout_run();
    run.set("item_detail_source", "xuhai_exploration");
    ASSERT_TRUE(move_item_to_equipment(h, run, "ship", Dict{{"instance_id", 5}}, "treasury"));
    // Taken from the fitted ship, so the test holds for whatever bonus the catalog gives; it must
    // be above zero or the change would prove nothing.
    int64_t bonus = run.get_dict("equipment").get_dict("ship").get_int("time_bonus");
    ASSERT_GT(bonus, 0);
    // Set after the ship is fitted, so the run stands as if its 30 and the bonus had been granted
    // together.
    run.set("time_max", 30 + bonus);
    run.set("time_remaining", 30 + bonus);
    run.set("cargo_items", Array());
    Dict card = run.get_dict("equipment").get_dict("ship");
    ZoneMove off = handle_drop(h, run, "discard", card, "equipment:ship", {-1, -1}, {3, 3}, true);
    EXPECT_TRUE(off.changed);
    // The bonus leaves the maximum and the time left alike; keeping it in either would let a
    // player gain time by dropping the ship.
    EXPECT_EQ(run.get_int("time_max"), 30);
    EXPECT_EQ(run.get_int("time_remaining"), 30);
}

// The edges of a replacement: a support moved onto a held support slot sends the one it
// replaces home in preparation and into the hold during a run; a hold carried in the hold
// replaces the fitted one, which then lies in the new hold's grid.
TEST(XuhaiLoadout, ReplacedItemsGoHomeOrAboard) {
    for (const bool during_run : {false, true}) {
        SCOPED_TRACE(during_run ? "during a run" : "in preparation");
        FakeGearHost h =
            host_with(Array{entry("xuhai_cargo_gray_1", 1), entry("xuhai_repair_green", 3, 6, 0),
                            entry("xuhai_escape_green", 4, 8, 0)});
        Dict run = loadout_run();
        for (auto [slot, id] : {std::pair{"cargo", 1}, {"support_1", 3}, {"support_2", 4}})
            ASSERT_TRUE(move_item_to_equipment(h, run, slot, Dict{{"instance_id", id}}, "treasury"))
                << slot;
        // Switched after the three items are fitted, so both passes start from the same loadout
        // and differ in where the replaced support goes.
        if (during_run) run.set("item_detail_source", "xuhai_exploration");
        ASSERT_TRUE(move_item_to_equipment(h, run, "support_2", run.get_dict("support_1_item"),
                                           "equipment:support_1"));
        EXPECT_TRUE(run.get_dict("support_1_item").empty());
        // Charges must leave with the item, or an empty slot would still seem to hold uses.
        EXPECT_EQ(run.get_int("support_1_charges"), 0);
        EXPECT_TRUE(h.live.get_dict("xuhai_support_1_loadout").empty());
        EXPECT_EQ(run.get_dict("support_2_item").get_string("inventory_instance_id"), "3");
        EXPECT_EQ(h.live.get_dict("xuhai_support_2_loadout").get_string("inventory_instance_id"),
                  "3");
        const Array hold = run.get_array("cargo_items");
        if (during_run) {
            // During a run the replaced support must not slip home to the treasury; it lies in the
            // hold instead.
            EXPECT_FALSE(inventory_instance_exists(h.live, "4"));
            ASSERT_EQ(hold.size(), 1u);
            EXPECT_EQ(instance_text(hold.get_dict(0).get("instance_id")), "4");
            // Marked as searched, since the player already knows an item that came out of a slot.
            EXPECT_TRUE(hold.get_dict(0).get_bool("searched"));
            // The default of -1 keeps a missing position from passing as the first cell.
            EXPECT_EQ(hold.get_dict(0).get_int("gx", -1), 0);
            EXPECT_EQ(hold.get_dict(0).get_int("gy", -1), 0);
        } else {
            EXPECT_TRUE(inventory_instance_exists(h.live, "4")) << "home in the treasury";
            EXPECT_TRUE(hold.empty());
        }
    }

    // A larger hold carried in the fitted one: its own cells are left out of the check, and
    // the old hold is stored in the new hold's grid.
    FakeGearHost h = host_with(Array{entry("xuhai_cargo_gray_1", 1)});
    Dict run = loadout_run();
    ASSERT_TRUE(move_item_to_equipment(h, run, "cargo", Dict{{"instance_id", 1}}, "treasury"));
    run.set("item_detail_source", "xuhai_exploration");
    // The new hold lies as a 3 by 3 item inside the hold it is about to replace, so it leaves the
    // list of cargo as it is fitted.
    Dict carried{{"instance_id", "h2"},
                 {"definition_id", "xuhai_cargo_green_1"},
                 {"gx", 0},
                 {"gy", 0},
                 {"storage_w", 3},
                 {"storage_h", 3},
                 {"searched", true}};
    run.set("cargo_items", Array{carried});
    ASSERT_TRUE(move_item_to_equipment(h, run, "cargo", Dict{{"instance_id", "h2"}}, "cargo"));
    EXPECT_EQ(run.get_dict("equipment").get_dict("cargo").get_string("inventory_instance_id"),
              "h2");
    const Array hold = run.get_array("cargo_items");
    // One item remains: the new hold is out and the old one is in. Two would mean that the carried
    // hold was also kept as cargo.
    ASSERT_EQ(hold.size(), 1u);
    EXPECT_EQ(instance_text(hold.get_dict(0).get("instance_id")), "1");
    const auto grid = cargo_grid_size(run.get_dict("equipment"));
    // Checks the far edges and not just the corner, since the old hold has to lie wholly inside
    // the new grid.
    const auto fp = xuhai_storage_footprint(hold.get_dict(0));
    EXPECT_LE(hold.get_dict(0).get_int("gx") + fp.first, grid.first);
    EXPECT_LE(hold.get_dict(0).get_int("gy") + fp.second, grid.second);
}

// The two refusals that look at room: a hold item the new hold would leave outside, and a
// replaced ship that fits in none of the zones during a run (the open container of 3 x 2,
// no hold, the safe box's four cells). Each says why and leaves the state and the screen's
// values exactly as they were.
TEST(XuhaiLoadout, RefusalsForWantOfRoomChangeNothing) {
    // The name picks the setup and the message is the tip expected from it.
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case c :
         {Case{"the new hold", "当前货舱物品无法装入新货舱，请先整理或清空货舱。"},
          Case{"the replaced ship", "存储空间不足，无法放置换下的装备，请先整理。"}}) {
        SCOPED_TRACE(c.name);
        const bool hold = std::string(c.name) == "the new hold";
        FakeGearHost h =
            host_with(Array{entry(hold ? "xuhai_cargo_gray_2" : "xuhai_ship_gray_1", 1),
                            entry("xuhai_cargo_gray_1", 2, 6, 0)});
        Dict run = loadout_run();
        // This first move has to succeed: it fits the item that the refused move would then
        // replace.
        ASSERT_TRUE(move_item_to_equipment(h, run, hold ? "cargo" : "ship",
                                           Dict{{"instance_id", 1}}, "treasury"));
        Dict item{{"instance_id", 2}};
        std::string zone = "treasury";
        if (hold) {
            // The last column of the fitted hold, which the narrower one offered next does not
            // reach.
            const int wide = cargo_grid_size(run.get_dict("equipment")).first;
            run.set("cargo_items", Array{Dict{{"instance_id", "x"},
                                              {"id", "loot_green_1"},
                                              {"w", 1},
                                              {"h", 1},
                                              {"gx", wide - 1},
                                              {"gy", 0}}});
        } else {
            // A run must be under way for this refusal; in preparation the replaced ship would go
            // home to the treasury.
            run.set("item_detail_source", "xuhai_exploration");
            run.set("loot_grid_size", Array{3, 2});
            run.set("loot_items", Array{Dict{{"instance_id", "L6"},
                                             {"definition_id", "xuhai_ship_white_1"},
                                             {"gx", 0},
                                             {"gy", 0},
                                             {"searched", true}}});
            item = Dict{{"instance_id", "L6"}};
            zone = "loot";
        }
        // Taken after the first move, so the comparison covers the refused one alone.
        const Dict state_before = h.live.duplicate(true);
        const Dict run_before = run.duplicate(true);
        // The fake host counts failed commits too, so an equal count shows that the refusal came
        // before any attempt to save.
        const int commits = h.commits;
        EXPECT_FALSE(move_item_to_equipment(h, run, hold ? "cargo" : "ship", item, zone));
        ASSERT_FALSE(h.tips.empty());
        EXPECT_EQ(h.tips.back(), c.message);
        EXPECT_EQ(h.live, state_before);
        EXPECT_EQ(run, run_before) << "the refusal's own value rolled back too";
        EXPECT_EQ(h.commits, commits) << "nothing written";
    }
}
