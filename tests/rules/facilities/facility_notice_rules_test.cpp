/*
 * Checks the hints drawn from the facility state: the notice dots of the three buildings, the
 * tutorial metrics, and the items granted as rewards. Flags and availability are questions, so
 * they must work out their answer without changing the live state, even where that means trying an
 * action. The tests change one resource at a time and ask again, so each change of a flag can be
 * traced to a single cause. Handles are shared, so gear put on a person shows up through the
 * roster as well.
 */
#include <gtest/gtest.h>

#include "facilities/facility_notice_rules.h"
#include "facilities/sect_facility_rules.h"
#include "facility_test_support.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

TEST(FacilityNotices, LookingChangesNothingInTheLiveState) {
    Dict live{{"funds", 0}};
    // This state has not been through ensure and still holds herb_repository. The checks below
    // show that asking for flags neither creates the facilities nor turns that entry into
    // inventory items.
    live.set("herb_repository", Dict{{"1", 1}});
    Array roster{person(2)};
    facility_notice_flags(live, roster, FACILITY_T0);
    EXPECT_FALSE(live.has("sect_facilities"));
    EXPECT_TRUE(live.has("herb_repository"));
    EXPECT_FALSE(live.has("inventory_items"));
}

TEST(FacilityNotices, CaveForgeAndAlchemyDots) {
    Dict s = fresh_state(0);
    ensure(s, FACILITY_T0);
    Dict p = person(2);
    Array roster{p};
    // An idle person and a free seat light the cave dot without any stones.
    Dict flags = facility_notice_flags(s, roster, FACILITY_T0);
    EXPECT_TRUE(flags.get_bool("CaveWorld"));
    EXPECT_FALSE(flags.get_bool("ForgePavilion"));
    EXPECT_FALSE(flags.get_bool("AlchemyPavilion"));
    // Takes the one seat of cave 0. With no funds for an upgrade either, both reasons for the cave
    // dot are gone.
    ASSERT_EQ(assign(s, roster, 0, 0, "2", FACILITY_T0), "");
    EXPECT_FALSE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("CaveWorld"))
        << "every seat full";
    s.set("funds", 16000);
    EXPECT_TRUE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("CaveWorld"))
        << "an upgrade";

    // Refinement needs equipment, stones and the sand of the next star's tier.
    p.set("equipment", Array{Dict{{"kind", "artifact"}}});
    // An entry with quantity 0 must not count as sand, so the forge dot stays dark although a
    // tier-1 entry exists. Tier 2 does not help either, since the first star wants tier 1.
    Dict empty_sand = material("sand", 1);
    empty_sand.set("quantity", 0);
    s.get_array("inventory_items").push_back(empty_sand);
    EXPECT_FALSE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("ForgePavilion"));
    give(s, "sand", 2, 1);
    EXPECT_FALSE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("ForgePavilion"));
    give(s, "sand", 1, 1);
    EXPECT_TRUE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("ForgePavilion"));

    // Only the 聚元丹 counts for alchemy; a ready pill counts while a cell is free.
    s.set("funds", 3000);
    give(s, "herb", 1, 1);
    EXPECT_TRUE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("AlchemyPavilion"));
    s.set("funds", 1999);
    EXPECT_FALSE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("AlchemyPavilion"));
    // The funds are still at 1999, too little for brewing, so the dot can come only from the
    // finished pill. Its kind is 3, which shows that claiming is not tied to the kind that counts
    // for brewing.
    s.get_dict("sect_facilities")
        .get_array("alchemy_queue")
        .set(0,
             Dict{{"id", 1}, {"kind", 3}, {"tier", 1}, {"status", "ready"}, {"end", FACILITY_T0}});
    EXPECT_TRUE(facility_notice_flags(s, roster, FACILITY_T0).get_bool("AlchemyPavilion"));
}

TEST(FacilityTutorial, MetricsAvailableAndProgress) {
    Dict s = fresh_state(16000);
    ensure(s, FACILITY_T0);
    Array roster{person(2)};
    EXPECT_TRUE(tutorial_available(s, roster, "cave_views", FACILITY_T0));
    EXPECT_FALSE(tutorial_available(s, roster, "unknown", FACILITY_T0));
    // A result of -1 does not tell a known metric from an unknown one: both give it here, and only
    // tutorial_available separates them.
    EXPECT_EQ(tutorial_progress(s, roster, "cave_views", FACILITY_T0), -1);
    EXPECT_EQ(tutorial_progress(s, roster, "unknown", FACILITY_T0), -1);
    EXPECT_TRUE(tutorial_available(s, roster, "cave_upgrades", FACILITY_T0));
    EXPECT_EQ(tutorial_progress(s, roster, "cave_upgrades", FACILITY_T0), 0);
    // The upgrade costs the whole 16000. That it can still be paid, and leaves exactly 0, shows
    // that the earlier availability check spent nothing.
    ASSERT_EQ(start_cave(s, 0, FACILITY_T0), "");
    EXPECT_EQ(tutorial_progress(s, roster, "cave_upgrades", FACILITY_T0), 1)
        << "already while it runs";
    EXPECT_EQ(s.get_int("funds"), 0) << "the availability test ran on a copy";

    s.set("funds", 10000);
    give(s, "herb", 1, 2);
    enqueue_pill(s, 0, 1, FACILITY_T0);
    tick(s, FACILITY_T0 + 1000);
    EXPECT_TRUE(tutorial_available(s, roster, "alchemy_claimed", FACILITY_T0 + 1000));
    Dict e = s.get_dict("sect_facilities").get_array("alchemy_queue").get_dict(0);
    ASSERT_EQ(claim_pill(s, 0, e.get_int("id"), FACILITY_T0 + 1000), "");
    // Claiming empties the cell, so progress cannot rest on the queue alone; the claimed pill
    // still counts as enqueued.
    EXPECT_EQ(tutorial_progress(s, roster, "alchemy_enqueued", FACILITY_T0), 1)
        << "claimed ones count";
    EXPECT_EQ(tutorial_progress(s, roster, "alchemy_claimed", FACILITY_T0), 1);
    // The metric reads 1 although the test has installed nothing, so the smith a new state starts
    // with is counted.
    EXPECT_EQ(tutorial_progress(s, roster, "smith_installed", FACILITY_T0), 1);
}

TEST(FacilityTutorial, GrantItemSkipsFurnacesAlreadyHeld) {
    Dict s = fresh_state();
    // ensure returns the live facilities, so the new smith tier lands in the state itself.
    // Furnaces up to tier 3 then count as held.
    ensure(s, FACILITY_T0).set("smith", 3);
    SeededRandom rng(4);
    const size_t before = s.get_array("inventory_items").size();
    // True means that the grant is settled, not that something was added. A furnace already held,
    // in use or in the treasury, gives true and leaves the inventory size alone, so a reward can
    // be granted again without piling up. False is kept for ids that name no item, such as sand of
    // tier 9.
    EXPECT_TRUE(grant_item(s, "refining_furnace_02", rng, FACILITY_T0));
    EXPECT_EQ(s.get_array("inventory_items").size(), before);
    EXPECT_TRUE(grant_item(s, "refining_furnace_05", rng, FACILITY_T0));
    EXPECT_EQ(s.get_array("inventory_items").size(), before + 1);
    EXPECT_TRUE(grant_item(s, "refining_furnace_05", rng, FACILITY_T0))
        << "already in the treasury";
    EXPECT_EQ(s.get_array("inventory_items").size(), before + 1);
    EXPECT_TRUE(grant_item(s, "facility_sand_2", rng, FACILITY_T0));
    EXPECT_EQ(material_count(s, "sand", 2), 1);
    EXPECT_FALSE(grant_item(s, "facility_sand_9", rng, FACILITY_T0));
    EXPECT_FALSE(grant_item(s, "no_such_item", rng, FACILITY_T0));
}
