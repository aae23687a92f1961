// The task catalogue: every row, the cycle rotation, the stage tables and the move of an
// older save's tutorial progress onto the current chain.

#include "tasks/task_catalog.h"

#include <gtest/gtest.h>

#include <set>

#include "items/fangshi_catalog.h"

namespace veltmar::tasks {
namespace {

// The chain is spelled out as literals because position carries meaning: tutorial_task_index in a
// saved state is an index into this same order. A row inserted or moved in the catalogue fails
// here and calls for a matching step in migrate_tutorial_order.
TEST(TaskCatalog, EveryRowNamesARealMetricGuideAndItems) {
    const std::vector<std::string> chain = {"tutorial_xunyuan",       "tutorial_formation_unlock",
                                            "tutorial_formation",     "tutorial_formation_members",
                                            "tutorial_challenge",     "tutorial_xuhai_equip",
                                            "tutorial_xuhai_explore", "tutorial_xuhai_extract",
                                            "tutorial_market_up",     "tutorial_sect",
                                            "tutorial_welfare",       "tutorial_sign_in",
                                            "tutorial_market",        "tutorial_product",
                                            "tutorial_facility",      "tutorial_settings",
                                            "tutorial_batch",         "tutorial_cave_view",
                                            "tutorial_cave_resident", "tutorial_cave_upgrade",
                                            "tutorial_smith_use",     "tutorial_refine",
                                            "tutorial_furnace_use",   "tutorial_brew",
                                            "tutorial_pill_claim"};
    ASSERT_EQ(tutorial_rows().size(), 25u);
    ASSERT_EQ(cycle_rows().size(), 14u);
    std::set<std::string> ids;
    // A retired row keeps its slot, so the rows behind it keep their indexes: tutorial_batch stays
    // at 16 and tutorial_cave_view at 17. The ids gathered here are used again for the cycle rows.
    for (size_t i = 0; i < chain.size(); ++i) {
        Dict row = tutorial(static_cast<int64_t>(i));
        EXPECT_EQ(row.get_string("id"), chain[i]);
        EXPECT_EQ(row.get_bool("retired"), chain[i] == "tutorial_batch") << chain[i];
        ids.insert(row.get_string("id"));
    }
    // One set of rules serves both tables. These are EXPECT checks, so a single run reports every
    // broken row, and the id in the message tells which one it was.
    auto check = [](const Dict& row) {
        const std::string id = row.get_string("id");
        EXPECT_FALSE(row.get_string("title").empty()) << id;
        EXPECT_FALSE(row.get_string("metric").empty()) << id;
        EXPECT_FALSE(row.get_string("guide").empty()) << id;
        EXPECT_GE(row.get_int("target", 0), 1) << id;
        EXPECT_TRUE(row.get("rewards").is_dict()) << id;
        for (const Value& item : row.get_array("items"))
            EXPECT_FALSE(items::item_by_id(item.str()).empty()) << id << " " << item.str();
        // A row with target_max has its target drawn when the task is issued, and the drawn number
        // takes the place of %d in the title. Without the placeholder the player would not see how
        // many are asked for.
        if (row.has("target_max")) {
            EXPECT_NE(row.get_string("title").find("%d"), std::string::npos) << id;
        }
    };
    for (const Dict& row : tutorial_rows()) check(row);
    for (const Dict& row : cycle_rows()) {
        check(row);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test.
        EXPECT_EQ(row.get_string("id").rfind("cycle_", 0), 0u);
        // The set already holds the tutorial ids, so a cycle row that reuses one of them fails
        // here just as a repeat among the cycle rows does.
        EXPECT_TRUE(ids.insert(row.get_string("id")).second) << "ids are unique";
    }
    EXPECT_EQ(tutorial(0).get_array("items").get_string(0), "formation_01_complete");
    EXPECT_EQ(tutorial(20).get("items").is_array(), true) << "an explicit empty list";
    // One past the last row and a negative index both give an empty row. Index 25 is also where
    // the state stands once the chain is finished. The cycle lookup differs: it wraps round.
    EXPECT_TRUE(tutorial(25).empty());
    EXPECT_TRUE(tutorial(-1).empty());
    // An older save's index counts along one of these orders, so ids dropped from or added to such
    // a list would turn the same index into a different set of claims.
    EXPECT_EQ(legacy_order("before_direct_expedition").size(), 25u);
    EXPECT_EQ(legacy_order("before_early_expedition").size(), 25u);
    EXPECT_EQ(legacy_order("before_batch_delay").size(), 17u);
    EXPECT_EQ(legacy_order("before_features").size(), 12u);
    // Every stage item a task may append exists, at every stage and serial.
    for (int64_t stage = 0; stage < 8; ++stage)
        for (int64_t serial = 0; serial < 4; ++serial)
            for (const char* kind : {"starter_xuhai_support", "stage_xuhai_support",
                                     "stage_xuhai_cargo", "stage_xuhai"})
                EXPECT_FALSE(items::item_by_id(stage_item_id(kind, stage, serial)).empty())
                    << kind << " " << stage << " " << serial;
}

// The serial goes round the 14 rows in both directions: 14 lands on row 0, while -1 and 27 (14 +
// 13) both land on row 13, which is cycle_alchemy.
TEST(TaskCatalog, TheCycleSerialSelectsItsRowEitherWay) {
    EXPECT_EQ(cycle(14).get_string("id"), cycle(0).get_string("id"));
    EXPECT_EQ(cycle(-1).get_string("id"), "cycle_alchemy");
    EXPECT_EQ(cycle(27).get_string("id"), "cycle_alchemy");
    // Issuing a task writes a baseline and a drawn target into its row, so a row that shared its
    // contents with the table would carry one task's values into the next.
    Dict a = cycle(3);
    a.set("title", "changed");
    EXPECT_EQ(cycle(3).get_string("title"), "消耗20个玄晶") << "rows are copies";
}

// The arguments are the task id, the stage and the row's own amount. Known ids take their number
// from a stage table and ignore the amount, as the 1 passed here shows. An unknown id uses the
// amount, held between 20 and 200: 7 gives 20, 64 stays 64, 700 gives 200.
TEST(TaskCatalog, FormationStonesFollowTheStage) {
    EXPECT_EQ(formation_stone_reward("tutorial_market_up", 3, 1), 100);
    EXPECT_EQ(formation_stone_reward("tutorial_market_up", 4, 1), 200);
    EXPECT_EQ(formation_stone_reward("tutorial_product", 0, 1), 30);
    EXPECT_EQ(formation_stone_reward("cycle_xuhai_explore", 2, 1), 80);
    EXPECT_EQ(formation_stone_reward("no_such_task", 5, 7), 20);
    EXPECT_EQ(formation_stone_reward("no_such_task", 5, 700), 200);
    EXPECT_EQ(formation_stone_reward("no_such_task", 5, 64), 64);
    EXPECT_EQ(stage_funds(0), 1000);
    EXPECT_EQ(stage_funds(3), 150000);
    EXPECT_EQ(stage_funds(7), 500000);
    // The stage changes which support item is given as well as its colour: a time core at stage 0,
    // a compass at 3 and a lamp at 6, all for serial 0.
    EXPECT_EQ(stage_item_id("stage_xuhai_support", 3, 0), "xuhai_scout_compass_blue");
    EXPECT_EQ(stage_item_id("stage_xuhai_support", 0, 0), "xuhai_time_core_green");
    EXPECT_EQ(stage_item_id("stage_xuhai_support", 6, 0), "xuhai_stealth_lamp_purple");
    EXPECT_EQ(stage_item_id("stage_xuhai_cargo", 2, 0), "xuhai_cargo_green_1");
    // Serials 8 and 22 stand on the same cycle row, one full turn of 14 apart, and that turn is
    // what swaps the ship for the banner. Both serials are even, so odd or even alone could not
    // tell them apart.
    EXPECT_EQ(stage_item_id("stage_xuhai", 4, 8), "xuhai_ship_purple_1");
    EXPECT_EQ(stage_item_id("stage_xuhai", 4, 22), "xuhai_banner_purple_1");
}

TEST(TaskCatalog, ANewGameIsAlreadyOnTheCurrentOrder) {
    Dict state{{"tutorial_task_index", 0}};
    migrate_tutorial_order(state);
    EXPECT_EQ(state.get_int("tutorial_task_index"), 0);
    EXPECT_TRUE(state.get_array("tutorial_claimed_ids").empty());
    for (const char* flag : TUTORIAL_MIGRATION_FLAGS) EXPECT_TRUE(state.get_bool(flag)) << flag;
    EXPECT_FALSE(state.get_bool("formation_tutorial_item_pending"));
    // Later checks stop at once.
    state.set("tutorial_task_index", 9);
    // All flags are set by now, so this call must leave the index alone. Working it out again from
    // the empty claimed list would throw the player back from 9 to 0.
    migrate_tutorial_order(state);
    EXPECT_EQ(state.get_int("tutorial_task_index"), 9);
}

TEST(TaskCatalog, ASaveOnTheDirectExpeditionOrderMovesByItsClaims) {
    Dict state{{"tutorial_task_index", 7}};
    // Every flag is set and then one is cleared, so only the last move runs and the earlier orders
    // play no part in the result.
    for (const char* flag : TUTORIAL_MIGRATION_FLAGS) state.set(flag, true);
    state.set("direct_expedition_tutorial_v2", false);
    migrate_tutorial_order(state);
    Array claimed = state.get_array("tutorial_claimed_ids");
    // Index 7 in the older order means that its first seven tasks were claimed, and those ids
    // become the claimed list.
    ASSERT_EQ(claimed.size(), 7u);
    EXPECT_EQ(claimed.get_string(6), "tutorial_sect");
    // The new index is the first current row whose id is not claimed. It may be lower than before:
    // tutorial_sect is claimed but now sits at 9, so the player returns to row 5 and the sect row
    // is stepped over later.
    EXPECT_EQ(state.get_int("tutorial_task_index"), 5);
    EXPECT_EQ(tutorial(5).get_string("id"), "tutorial_xuhai_equip");
    // The granted flags keep the hold and the ship from being handed out a second time when the
    // chain reaches the rows that give them.
    EXPECT_TRUE(state.get_bool("tutorial_cargo_granted"));
    EXPECT_TRUE(state.get_bool("tutorial_extra_ship_granted"));
    EXPECT_FALSE(state.get_bool("formation_tutorial_item_pending"));
}

TEST(TaskCatalog, ASaveThatFinishedAnOldShortChainGetsTheEarlyTasksClaimed) {
    Dict state{{"tutorial_task_index", 11}};
    // No flag is set in this state, so all the moves run one after another, starting from the
    // oldest order.
    migrate_tutorial_order(state);
    Array claimed = state.get_array("tutorial_claimed_ids");
    // This id has no row in the current chain. It stays in the list and cannot affect the search
    // for the next unclaimed row.
    EXPECT_TRUE(claimed.has(Value("tutorial_breakthrough"))) << "kept, and ignored";
    EXPECT_TRUE(claimed.has(Value("tutorial_batch")));
    EXPECT_EQ(state.get_int("tutorial_task_index"), 17);
    EXPECT_EQ(tutorial(17).get_string("id"), "tutorial_cave_view");
    // The state now owes the player the formation item. ensure_task_state hands it over later and
    // clears this flag.
    EXPECT_TRUE(state.get_bool("formation_tutorial_item_pending"));
}

TEST(TaskCatalog, AStoredTaskSurvivesOnlyForTheRowItLandsOn) {
    Dict keep{{"tutorial_task_index", 7},
              {"tutorial_task", Dict{{"id", "tutorial_xuhai_equip"}, {"baseline", 1}}}};
    Dict drop{{"tutorial_task_index", 7},
              {"tutorial_task", Dict{{"id", "tutorial_welfare"}, {"baseline", 1}}}};
    // Both states make the same move, from index 7 to row 5, tutorial_xuhai_equip. They differ
    // only in the id of the stored task.
    for (Dict* s : {&keep, &drop}) {
        for (const char* flag : TUTORIAL_MIGRATION_FLAGS) s->set(flag, true);
        s->set("direct_expedition_tutorial_v2", false);
        migrate_tutorial_order(*s);
    }
    // The stored id matches the row landed on, so the task and its baseline stay. In the other
    // state tutorial_welfare does not match, and an empty task lets the next check issue the right
    // one.
    EXPECT_EQ(keep.get_dict("tutorial_task").get_int("baseline"), 1);
    EXPECT_TRUE(drop.get_dict("tutorial_task").empty());
    // Duplicates and non-texts in a stored claimed list are dropped.
    Dict messy{{"tutorial_task_index", 0},
               {"tutorial_claimed_ids",
                Array{Value("tutorial_xunyuan"), Value(3), Value("tutorial_xunyuan")}}};
    migrate_tutorial_order(messy);
    // Of three entries the number and the repeated id go, leaving one. Row 0 is therefore claimed
    // and the index moves from 0 to 1.
    EXPECT_EQ(messy.get_array("tutorial_claimed_ids").size(), 1u);
    EXPECT_EQ(messy.get_int("tutorial_task_index"), 1);
}

}  // namespace
}  // namespace veltmar::tasks
