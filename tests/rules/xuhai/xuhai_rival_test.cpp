#include <gtest/gtest.h>

#include "rules/xuhai/xuhai_voyage_fixture.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"

namespace veltmar::xuhai::rivals {
namespace {

using testing::chain_route;
using testing::FakeVoyageHost;
using testing::make_group;
using testing::make_run;

TEST(XuhaiRivals, SpawnSpreadsGroupsDownTheMapWithStrategiesByTier) {
    std::vector<size_t> spread;
    for (size_t i = 0; i < 6; ++i) spread.push_back(spawn_candidate_index(i, 6, 20));
    EXPECT_EQ(spread, (std::vector<size_t>{1, 5, 8, 11, 15, 18}));
    EXPECT_EQ(spawn_candidate_index(7, 9, 4), 3u);  // more groups than nodes: shared nodes

    FakeVoyageHost host;
    Dict route = chain_route();
    Array groups = spawn_enemy_groups(host, route, "s", 2, false);
    ASSERT_EQ(groups.size(), 6u);  // the green route holds six
    const char* expected[6] = {"scavenger",   "ambusher",  "hunter",
                               "opportunist", "scavenger", "ambusher"};
    for (size_t i = 0; i < 6; ++i) {
        Dict g = groups.get_dict(static_cast<int64_t>(i));
        EXPECT_EQ(g.get_string("strategy"), expected[i]);
        EXPECT_NE(g.get_string("node_id"), "s");
        EXPECT_NE(g.get_string("node_id"), "x");
        EXPECT_EQ(g.get_string("group_id"), "qingming_enemy_0" + std::to_string(i + 1));
        // An ambush node is a neighbour of the extraction point that is not one itself.
        EXPECT_EQ(g.get_string("ambush_node_id"), "c");
    }
    Dict blue = chain_route("blue");
    EXPECT_EQ(spawn_enemy_groups(host, blue, "s", 1, false).get_dict(0).get_string("strategy"),
              "ambusher");
}

TEST(XuhaiRivals, FirstRunProtectionFollowsTheTutorial) {
    FakeVoyageHost host;
    host.task = TUTORIAL_EXPLORE;
    EXPECT_TRUE(first_extraction_protected(host, "qingming", 1));
    EXPECT_FALSE(first_extraction_protected(host, "suiyun", 1));
    EXPECT_FALSE(first_extraction_protected(host, "qingming", 2));
    host.extractions = 1;
    EXPECT_FALSE(first_extraction_protected(host, "qingming", 1));
    host.extractions = 0;
    host.task = "tutorial_other";
    EXPECT_FALSE(first_extraction_protected(host, "qingming", 1));
    Array groups = spawn_enemy_groups(host, chain_route(), "s", 1, true);
    for (const Value& v : groups) EXPECT_EQ(v.as_dict().get_int("level"), 1);
}

TEST(XuhaiRivals, AGroupOnThePlayersNodeIsHeldAndAFrozenOneWaitsForMoves) {
    FakeVoyageHost host;
    Dict run = make_run(chain_route(), "b", 10);
    Dict caught = make_group("g1", "b", 3);
    Dict frozen = make_group("g2", "c", 3);
    frozen.set("bypass_move_delay", 2);
    run.set("enemy_groups", Array{caught, frozen});
    for (int i = 0; i < 5; ++i) advance_enemy_turns(host, run, false);  // searches
    EXPECT_EQ(frozen.get_int("bypass_move_delay"), 2);
    EXPECT_EQ(frozen.get_string("node_id"), "c");
    EXPECT_EQ(caught.get_string("node_id"), "b");
    EXPECT_TRUE(caught.get_bool("player_intercepted"));
    EXPECT_LT(caught.get_int("sailing_time"), 9);
    EXPECT_NE(run.get_array("enemy_event_log").get_string(0).find("玩家截住了飞剑宗的航路"),
              std::string::npos);
    advance_enemy_turns(host, run, true);
    advance_enemy_turns(host, run, true);
    EXPECT_EQ(frozen.get_int("bypass_move_delay"), 0);
    EXPECT_EQ(frozen.get_string("node_id"), "c");
    EXPECT_LE(run.get_array("enemy_event_log").size(), EVENT_LOG_LIMIT);
}

TEST(XuhaiRivals, WrecksKeepOneRecordAGroupAndTheirOwnNames) {
    Dict run = make_run(chain_route(), "b", 10);
    Dict a = make_group("g1", "b", 1);
    Dict b = make_group("g2", "b", 1);
    run.set("enemy_groups", Array{a, b});
    mark_enemy_group_defeated(run, "b", a, "player");
    mark_enemy_group_defeated(run, "b", a, "player");  // the same group twice: one record
    mark_enemy_group_defeated(run, "b", b, "player");
    Array here = defeated_enemies_for_node(run, "b");
    ASSERT_EQ(here.size(), 2u);
    EXPECT_EQ(here.get_dict(0).get_string("wreck_source"), "飞剑残骸");
    EXPECT_EQ(here.get_dict(1).get_string("wreck_source"), "飞剑残骸2");
    EXPECT_FALSE(a.get_bool("alive"));
    EXPECT_EQ(a.get_float("health_ratio"), 0.0);
    // Each wreck is found by its own name; the node's own "修士遗物" container is not a wreck.
    EXPECT_EQ(xuhai_gear::defeated_enemy_for_source(run, "b", "飞剑残骸2").get_string("group_id"),
              "g2");
    EXPECT_TRUE(xuhai_gear::defeated_enemy_for_source(run, "b", "修士遗物").empty());
    // Bosses have no group: every record is kept.
    Dict boss{{"enemy_kind", "boss"}, {"name", "负甲旋龟"}};
    record_enemy_wreck(run, "k", boss, "player");
    record_enemy_wreck(run, "k", boss, "player");
    EXPECT_EQ(defeated_enemies_for_node(run, "k").size(), 2u);
    EXPECT_FALSE(defeated_enemies_for_node(run, "k").get_dict(0).has("wreck_source"));
    // A single record of an older save reads as a list of one.
    run.get_dict("defeated_encounters").set("a", boss);
    EXPECT_EQ(defeated_enemies_for_node(run, "a").size(), 1u);
}

TEST(XuhaiRivals, ClashesScavengingAndEvacuation) {
    FakeVoyageHost host;
    Dict route = chain_route("red");
    // Two groups of equal strength on one node, many turns: every clash is settled once, the
    // winner keeps at least 5 % health, a loser without escape leaves a wreck.
    int clashes = 0;
    for (int seed = 0; seed < 200; ++seed) {
        host.random.seed(static_cast<uint64_t>(seed));
        Dict run = make_run(route, "s", 10);
        Dict first = make_group("g1", "a", 3, "hunter");
        Dict second = make_group("g2", "a", 3);
        first.set("support_items", Array());
        first.set("sailing_time", 0);  // waits in place
        second.set("sailing_time", 0);
        run.set("enemy_groups", Array{first, second});
        advance_enemy_turns(host, run, true);
        int dead = !first.get_bool("alive", true) + !second.get_bool("alive", true);
        EXPECT_LE(dead, 1);
        if (dead) {
            ++clashes;
            Dict winner = first.get_bool("alive", true) ? first : second;
            EXPECT_GE(winner.get_float("health_ratio"), 0.05);
            EXPECT_LE(winner.get_float("health_ratio"), 0.88);
            EXPECT_EQ(defeated_enemies_for_node(run, "a").size(), 1u);
        }
    }
    EXPECT_GT(clashes, 80);  // 0.68 a turn for a hunter first
    EXPECT_LT(clashes, 190);

    // A scavenger on a red node takes a container, turns for home and leaves at the exit.
    Dict run = make_run(route, "s", 10);
    run.set("node_loot_actions", Dict{{"c", Array{Value("主殿遗物")}}});
    Dict g = make_group("g1", "b", 3);
    g.set("has_high_value_loot", true);
    run.set("enemy_groups", Array{g});
    for (int i = 0; i < 6 && g.get_bool("alive", true); ++i) advance_enemy_turns(host, run, true);
    EXPECT_FALSE(g.get_bool("alive", true));
    EXPECT_TRUE(g.get_bool("extracted"));
    EXPECT_EQ(g.get_string("node_id"), "x");
    EXPECT_LE(total_stolen(run), 2);  // seven nodes: at most two containers taken
}

TEST(XuhaiRivals, MarkerCellsCoverOddSheets) {
    EXPECT_EQ(marker_cell(0, 400, 400), (std::vector<int>{0, 0, 100, 100}));
    EXPECT_EQ(marker_cell(5, 401, 399), (std::vector<int>{100, 100, 201, 200}));
    EXPECT_EQ(marker_cell(17, 400, 400), marker_cell(1, 400, 400));
    EXPECT_EQ(marker_cell(15, 401, 401), (std::vector<int>{301, 301, 401, 401}));
}

}  // namespace
}  // namespace veltmar::xuhai::rivals
