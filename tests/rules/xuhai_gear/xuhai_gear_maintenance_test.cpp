/*
 * Checks the repair talismans' reserve tables, the arithmetic of wear and repair, and what a spent
 * reserve or a changed ship bonus does to a run. The maintenance functions hand back a new Dict
 * and leave their input alone, so one item serves several expectations. The two xuhai_gear
 * functions instead edit the state and run they are given, which makes the order of those calls
 * part of the test.
 */
#include <gtest/gtest.h>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loadout_rules.h"

using namespace veltmar;
using namespace veltmar::items;

// The two capacity tables of the repair talismans, walked; a stored reserve keeps its share.
TEST(XuhaiMaintenance, RepairReserveTables) {
    const int64_t BASE[] = {50000,    300000,    2000000,   10000000,
                            30000000, 150000000, 400000000, 1200000000};
    const int64_t LEGACY[] = {800, 5000, 25000, 100000, 400000, 1500000, 5000000, 15000000};
    const char* Q[] = {"gray", "white", "green", "blue", "purple", "orange", "red", "rainbow"};
    // The stored records carry no capacity version, so their remainder is read on the legacy
    // scale: tier 0 holds 400 of 800 and becomes 25000 of 50000.
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(repair_base_value(t), BASE[t]);
        EXPECT_EQ(repair_legacy_value(t), LEGACY[t]);
        Dict stored{{"definition_id", std::string("xuhai_repair_") + Q[t]},
                    {"remaining_restore_value", LEGACY[t] / 2}};
        EXPECT_EQ(repair_reserve_tier_index(stored), t);
        Dict n = repair_reserve_normalize(stored);
        EXPECT_EQ(n.get_int("repair_capacity_value"), BASE[t]);
        EXPECT_EQ(n.get_int("restore_value"), BASE[t]);
        EXPECT_EQ(n.get_int("remaining_restore_value"), BASE[t] / 2);
        EXPECT_EQ(n.get_int("repair_capacity_version"), 3);
        EXPECT_EQ(n.get_string("desc"), repair_usage_text());
        EXPECT_EQ(repair_reserve_normalize(n), n);  // a second call changes nothing
    }
    // A green record with its legacy capacity written out but no version: 5000 of 25000 is a
    // fifth, which leaves 400000 of 2000000.
    Dict old{
        {"quality", "green"}, {"repair_capacity_value", 25000}, {"remaining_restore_value", 5000}};
    Dict n = repair_reserve_normalize(old);
    EXPECT_EQ(n.get_int("repair_capacity_value"), 2000000);
    EXPECT_EQ(n.get_int("remaining_restore_value"), 400000);
    // A quality outside the table falls back to tier 0, so the index stays usable for the table
    // lookups.
    EXPECT_EQ(repair_reserve_tier_index(Dict{{"quality", "shiny"}}), 0);
}

TEST(XuhaiMaintenance, WearQuoteAndRepair) {
    Dict ship{
        {"durability_original_max", 120}, {"durability_max", 120}, {"durability_current", 120}};
    // A full loss takes a quarter of 120, or 30 points. A share of 0.05 is 1.5 points: one comes
    // off now and 0.5 waits in the remainder.
    Dict once = maintenance_damage(ship, 0.05);
    EXPECT_EQ(once.get_int("durability_current"), 119);
    EXPECT_DOUBLE_EQ(once.get_float("durability_damage_remainder"), 0.5);
    // The waiting 0.5 joins the next 1.5 and makes two whole points, so 119 falls to 117. Without
    // the remainder, repeated small losses would cost too little.
    Dict twice = maintenance_damage(once, 0.05);
    EXPECT_EQ(twice.get_int("durability_current"), 117);
    EXPECT_NEAR(twice.get_float("durability_damage_remainder"), 0.0, 1e-9);
    // The share is held between 0 and 1: 3.0 costs the full 30 points and a negative share heals
    // nothing.
    EXPECT_EQ(maintenance_damage(ship, 3.0).get_int("durability_current"), 90);
    EXPECT_EQ(maintenance_damage(ship, -1.0).get_int("durability_current"), 120);
    // Ten points cannot cover a loss of 30. Durability stops at 0 and no debt is carried into the
    // remainder.
    Dict low{{"durability_original_max", 120}, {"durability_max", 120}, {"durability_current", 10}};
    EXPECT_EQ(maintenance_damage(low, 1.0).get_int("durability_current"), 0);
    EXPECT_EQ(maintenance_damage(low, 1.0).get_float("durability_damage_remainder"), 0.0);

    Dict worn{{"durability_original_max", 120},
              {"durability_max", 120},
              {"durability_current", 60},
              {"price", 1200}};
    // Half the durability is missing, which wears 10 off the maximum. From 60 up to the new 110 is
    // 50 points, and at a price of 1200 for 120 points they cost 500.
    RepairQuote q = maintenance_quote(worn);
    EXPECT_TRUE(q.needed);
    EXPECT_EQ(q.wear, 10);
    EXPECT_EQ(q.new_max, 110);
    EXPECT_EQ(q.restored, 50);
    EXPECT_EQ(q.cost, 500);
    Dict fixed = maintenance_repaired(worn);
    EXPECT_EQ(fixed.get_int("durability_max"), 110);
    EXPECT_EQ(fixed.get_int("durability_current"), 110);
    // Maximum 21, current 20: a wear of 0.95 rounds down to none, so the point is restored.
    EXPECT_TRUE(maintenance_quote(Dict{{"durability_original_max", 120},
                                       {"durability_max", 21},
                                       {"durability_current", 20}})
                    .needed);
    // With so small a maximum a repair has nothing to give, so the quote asks for no money, and
    // the partial repair further down returns such an item unchanged.
    RepairQuote tiny = maintenance_quote(
        Dict{{"durability_original_max", 120}, {"durability_max", 20}, {"durability_current", 5}});
    EXPECT_FALSE(tiny.needed);
    EXPECT_EQ(tiny.cost, 0);
    // A needed repair costs at least 1, even when the item has no price to reckon from.
    EXPECT_EQ(maintenance_quote(Dict{{"durability_original_max", 120},
                                     {"durability_max", 120},
                                     {"durability_current", 60},
                                     {"price", 0}})
                  .cost,
              1);
    // A talisman's partial repair carries the fractions on.
    Dict half = maintenance_repaired_fraction(worn, 0.5);
    EXPECT_EQ(half.get_int("durability_max"), 115);
    EXPECT_EQ(half.get_int("durability_current"), 85);
    EXPECT_EQ(
        maintenance_repaired_fraction(Dict{{"durability_max", 20}, {"durability_current", 5}}, 0.5),
        (Dict{{"durability_max", 20}, {"durability_current", 5}}));
    // The whole fraction must meet the full repair exactly, or the two ways of repairing would
    // drift apart.
    EXPECT_EQ(maintenance_repaired_fraction(worn, 1.0), maintenance_repaired(worn));
}

TEST(XuhaiMaintenance, ReserveAndShipTime) {
    // The first entry of the active supports belongs to support_1, and the same instance 7 lies in
    // the run, so spending has to keep both records in step.
    Dict state{{"xuhai_active_supports", Array{Dict{{"inventory_instance_id", "7"}}, Dict()}}};
    Dict run{{"support_1_item", Dict{{"inventory_instance_id", "7"}, {"restore_value", 100}}},
             {"support_1_charges", 100}};
    // More than the reserve holds, or nothing at all, is refused without touching the charges; the
    // 40 and 60 spent below still add up to the full 100.
    EXPECT_FALSE(xuhai_gear::consume_repair_reserve(state, run, "support_1", 101));
    EXPECT_FALSE(xuhai_gear::consume_repair_reserve(state, run, "support_1", 0));
    EXPECT_TRUE(xuhai_gear::consume_repair_reserve(state, run, "support_1", 40));
    EXPECT_EQ(run.get_int("support_1_charges"), 60);
    EXPECT_EQ(
        state.get_array("xuhai_active_supports").get_dict(0).get_int("remaining_restore_value"),
        60);
    EXPECT_TRUE(xuhai_gear::consume_repair_reserve(state, run, "support_1", 60));
    // Spending the last charge clears the talisman from the run, the stored loadout and the active
    // list. The active entry is emptied rather than removed, so the second support keeps its
    // index.
    EXPECT_TRUE(run.get_dict("support_1_item").empty());
    EXPECT_TRUE(state.get_dict("xuhai_support_1_loadout").empty());
    EXPECT_TRUE(state.get_array("xuhai_active_supports").get_dict(0).empty());

    // The bonus fell from 10 to 9. Taking that point off a maximum of 1 would give 0, so the
    // maximum is held at 1 and the remaining time at 0.
    Dict r{{"equipment", Dict{{"ship", Dict{{"time_bonus", 9}}}}},
           {"time_max", 1},
           {"time_remaining", 0}};
    xuhai_gear::sync_ship_time_after_durability(r, 10);
    EXPECT_EQ(r.get_int("time_max"), 1);
    EXPECT_EQ(r.get_int("time_remaining"), 0);
    // A bonus grown from 10 to 12 lifts the maximum by 2, yet the time left stays at 5: a better
    // ship hands out no extra time here.
    Dict up{{"equipment", Dict{{"ship", Dict{{"time_bonus", 12}}}}},
            {"time_max", 20},
            {"time_remaining", 5}};
    xuhai_gear::sync_ship_time_after_durability(up, 10);
    EXPECT_EQ(up.get_int("time_max"), 22);
    EXPECT_EQ(up.get_int("time_remaining"), 5);
}
