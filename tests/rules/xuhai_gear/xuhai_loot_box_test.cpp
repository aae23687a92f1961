/*
 * Seeded and hand-built runs are pushed through the loot box rules, and the resulting dictionaries
 * are checked for layout, identity and pity state. A box is reached by making a key from node and
 * source, then asking for the box under that key. The run dictionary is the shared state: it holds
 * the opened boxes, the pity counters and the search queue, and later calls read what earlier ones
 * stored there. The last test walks the search cycle of start, cancel, start again, finish and
 * release, where a serial number ties each finish to its start.
 */
#include <gtest/gtest.h>

#include <set>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;

namespace {

// The order from low to high matters, because loops use the index both as the route tier and as
// the position in tables of expected values.
const char* BOX_QUALITIES[] = {"green", "blue", "purple", "orange", "red", "rainbow"};

// Builds the smallest run these tests need. The node ids "sb" and "lb" make a node count as a boss
// node by id alone, and the empty pity dictionary leaves the counters to be filled in by the
// rules.
Dict run_on(const char* quality) {
    return Dict{{"route", Dict{{"id", "r"},
                               {"quality", quality},
                               {"small_boss_node", "sb"},
                               {"large_boss_node", "lb"}}},
                {"loot_boxes", Dict()},
                {"quality_pity", Dict()}};
}

// No item outside the grid, no cell taken twice.
void expect_packed(const Dict& box) {
    auto grid = loot_grid_size(box.get("grid_size"));
    // Holds every cell claimed so far. Inserting a cell that is already there returns false in
    // `second`, which is how an overlap shows up.
    std::set<Cell> taken;
    for (const Value& v : box.get_array("items")) {
        Dict it = v.as_dict();
        auto fp = xuhai_storage_footprint(it);
        Cell at{static_cast<int>(it.get_int("gx")), static_cast<int>(it.get_int("gy"))};
        // A fatal assertion in a helper leaves the helper but not the calling test, so the seeded
        // loop goes on with the next box after a failure here.
        ASSERT_TRUE(slot_fits(at, fp, grid)) << it.get_string("instance_id");
        for (int y = at.second; y < at.second + fp.second; ++y)
            for (int x = at.first; x < at.first + fp.first; ++x)
                ASSERT_TRUE(taken.insert({x, y}).second) << it.get_string("instance_id");
    }
}

}  // namespace

// A thousand seeded boxes across routes and containers: packed, inside, full when full, ids
// unique across the run.
TEST(XuhaiLootBox, ThousandSeededBoxes) {
    // The fixed seed makes the item sequence repeatable, so a failing instance id can be found
    // again.
    SeededRandom rng(20270101);
    int full_boxes = 0;
    for (int r = 0; r < 6; ++r) {
        Dict run = run_on(BOX_QUALITIES[r]);
        // Defeated enemies are filed under the node id, so "raid" has to match the id given to the
        // raider nodes below.
        run.set(
            "defeated_encounters",
            Dict{{"raid", Array{Dict{{"enemy_kind", "raider"}, {"level", 9}, {"cargo_load", 4}}}}});
        // Declared inside the route loop, so instance ids have to differ among the boxes of one
        // run, not between runs.
        std::set<std::string> ids;
        for (int i = 0; i < 167; ++i) {
            Dict node{{"id", "n" + std::to_string(i)}, {"q", BOX_QUALITIES[(r + i) % 6]}};
            std::string source = "物资箱";
            if (i % 7 == 0) node.set("t", "locked");
            // The comma makes both assignments depend on the condition. Replacing the whole node
            // also drops a lock set just above: i = 77 is a multiple of 7 and 11 and ends up as an
            // unlocked raider node.
            if (i % 11 == 0) node = Dict{{"id", "raid"}}, source = RAIDER_SOURCE;
            // Changes just the id, so whatever lock or source was chosen above stays. At i = 143,
            // a multiple of 11 and 13, a raider source meets the large boss node.
            if (i % 13 == 0) node.set("id", "lb");
            std::string key = loot_box_key(node, source);
            // The ids "raid" and "lb" come up repeatedly and can lead to a key that is already
            // filled. Such a box was checked when it was created.
            if (run.get_dict("loot_boxes").has(key)) continue;
            Dict box = ensure_loot_box(run, node, key, source, rng);
            expect_packed(box);
            int cells = 0;
            for (const Value& v : box.get_array("items")) {
                auto fp = xuhai_storage_footprint(v.as_dict());
                cells += fp.first * fp.second;
                EXPECT_TRUE(ids.insert(v.as_dict().get_string("instance_id")).second);
                EXPECT_FALSE(v.as_dict().get_bool("searched"));
            }
            // Reads the lock from the final node, not from i, since a raider replacement may have
            // removed it.
            if (node.get_string("t") == "locked") {
                ++full_boxes;
                // A sealed vault fills every cell of its grid (a material may add rows).
                EXPECT_GE(cells, 60);
            }
            // Reopening finds the same box.
            EXPECT_EQ(ensure_loot_box(run, node, key, source, rng), box);
        }
    }
    // Guards against the locked branch being skipped unnoticed. Of 167 values of i, 24 are
    // multiples of 7 and three of those (0, 77, 154) lose the lock, which leaves at most 21 per
    // route and 126 in all.
    EXPECT_GT(full_boxes, 100);
}

TEST(XuhaiLootBox, SpecsAndContexts) {
    Dict run = run_on("green");
    Dict small = boss_loot_context(false), large = boss_loot_context(true);
    EXPECT_DOUBLE_EQ(large.get_float("quality_bonus"), 0.75);
    EXPECT_EQ(large.get_int("count_bonus"), 3);
    EXPECT_DOUBLE_EQ(small.get_float("pity_progress"), 2.0);
    Dict sealed = vault_loot_context(true);
    EXPECT_EQ(sealed.get_string("reward_profile"), "vault");
    EXPECT_DOUBLE_EQ(sealed.get_float("high_value_bonus"), 1.2);
    EXPECT_DOUBLE_EQ(sealed.get_float("pity_progress"), 5.0);
    EXPECT_TRUE(sealed.get_bool("force_full"));
    // The first flag asks for a sealed vault, the second for a rare one. The rare vault has a
    // high-value bonus of 0.4 against 1.2 for the sealed one.
    Dict rare_vault = vault_loot_context(false, true);
    EXPECT_DOUBLE_EQ(rare_vault.get_float("quality_bonus"), 0.45);
    EXPECT_DOUBLE_EQ(rare_vault.get_float("high_value_bonus"), 0.4);
    // A container on the large boss node keeps its own grid and title but the boss's values.
    Dict plan = loot_box_plan(run, Dict{{"id", "lb"}}, "物资箱");
    EXPECT_EQ(plan.get_string("title"), "物资箱");
    EXPECT_EQ(loot_grid_size(plan.get("grid_size")), std::make_pair(10, 6));
    EXPECT_DOUBLE_EQ(plan.get_dict("roll_context").get_float("high_value_bonus"), 0.85);
    EXPECT_DOUBLE_EQ(plan.get_dict("roll_context").get_float("utility_drop_chance"), 0.3);
    // A locked node is never a boss node.
    EXPECT_EQ(loot_node_boss_size(run, Dict{{"id", "lb"}, {"t", "locked"}}), "");
    // A node can also state its boss size itself, without its id matching the route's boss nodes.
    EXPECT_EQ(loot_node_boss_size(run, Dict{{"encounter", "boss"}, {"boss_size", "small"}}),
              "small");
    // A raider of level 8 with a load of 3 counts 2; level 16 with 9 still 2.
    run.set("defeated_encounters",
            Dict{{"a", Array{Dict{{"enemy_kind", "raider"}, {"level", 8}, {"cargo_load", 3}}}},
                 {"b", Array{Dict{{"enemy_kind", "boss"},
                                  {"boss_size", "large"},
                                  {"realm_index", 4},
                                  {"name", "赤鳞蛟"}}}}});
    Dict raider = loot_box_plan(run, Dict{{"id", "a"}}, RAIDER_SOURCE);
    EXPECT_EQ(raider.get_dict("roll_context").get_int("count_bonus"), 2);
    EXPECT_EQ(raider.get_string("title"), "敌对宗门 · 修士遗物");
    // The title takes the name from the defeated boss record, and the large size gives the 10 by 9
    // grid instead of the container's 10 by 6.
    Dict boss = loot_box_plan(run, Dict{{"id", "b"}}, DEFAULT_BOSS_SOURCE);
    EXPECT_EQ(boss.get_string("title"), "赤鳞蛟 · 兽王秘藏");
    EXPECT_EQ(loot_grid_size(boss.get("grid_size")), std::make_pair(10, 9));
    // The action list marks a vault here even though the source is that of an ordinary container.
    EXPECT_TRUE(is_vault_container(Dict{{"loot_actions", Array{"封印宝库"}}}, "物资箱"));
    // A node without an id gets the prefix "direct", so the key still has two parts.
    EXPECT_EQ(loot_box_key(Dict(), "物资箱"), "direct::物资箱");
}

// A forced true red key puts a relic of the cycle into the box; the pity keeps the state the
// relic guarantee returned.
TEST(XuhaiLootBox, ForcedRelicAndNoRepeatRoll) {
    SeededRandom rng(9);
    Dict run = run_on("red");
    Dict state = pity::normalize(Value(), rng);
    state.get_dict("true_red").set("limit", 50);
    // Limit 50 is the bottom of the base range and corresponds to 60 on a red map. A count of 179
    // is far past that, even if cut to the green map's 120, so the guarantee is certain to fire.
    state.get_dict("true_red").set("count", 179.0);
    run.set("quality_pity", state);
    Dict box = ensure_loot_box(run, Dict{{"id", "x"}}, "x::物资箱", "物资箱", rng);
    EXPECT_TRUE(box.get_bool("relic_pity_guaranteed"));
    bool relic = false;
    for (const Value& v : box.get_array("items"))
        if (v.as_dict().get_bool("top_tier") && v.as_dict().get_string("quality") == "red")
            relic = true;
    EXPECT_TRUE(relic);
    // The prepared state had an empty cycle. One entry shows that the state returned with the
    // relic was written back to the run.
    EXPECT_EQ(run.get_dict("quality_pity").get_dict("true_red").get_array("relic_cycle_ids").size(),
              1u);
    // A drawn item already in the box gives way to an absent one of its quality and shape.
    Array held{Dict{{"id", "loot_green_2"}, {"quality", "green"}, {"w", 1}, {"h", 2}}};
    // The replacement is drawn at random, so one try could miss the held item by luck; fifty make
    // that unlikely.
    for (int i = 0; i < 50; ++i) {
        Dict t = avoid_consecutive_loot_duplicate(veltmar::items::loot_by_id("loot_green_2"), held,
                                                  false, 0, rng);
        EXPECT_NE(t.get_string("id"), "loot_green_2");
        EXPECT_EQ(t.get_string("quality"), "green");
    }
}

TEST(XuhaiLootSearch, DurationsQueueAndVolumes) {
    const double BASE[] = {1.0, 1.5, 2.1, 2.8, 3.6, 4.6};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(search_duration(BOX_QUALITIES[i]), BASE[i], 1e-12);
    EXPECT_NEAR(search_duration("gray"), 1.0, 1e-12);
    // Speed effects divide the time: 4.6 / 1.5 / 1.1 is about 2.79 seconds while the blessing
    // runs.
    Dict run{{"relic_effects", Dict{{"search_speed", 0.5}}}};
    const Dict blessed{{"immortal_blessing_started_at", 0}, {"immortal_blessing_expires_at", 500}};
    EXPECT_NEAR(loot_search_seconds(run, Dict{{"quality", "rainbow"}}, blessed, 100),
                4.6 / 1.5 / 1.1, 1e-12);
    // The expiry time itself is already outside the blessing, so the factor 1.1 is gone at 500.
    EXPECT_NEAR(loot_search_seconds(run, Dict{{"quality", "rainbow"}}, blessed, 500), 4.6 / 1.5,
                1e-12);
    EXPECT_EQ(reward_kind("blue"), "ordinary");
    EXPECT_EQ(reward_kind("orange"), "rare");
    EXPECT_EQ(reward_kind("true_rainbow"), "supreme");
    EXPECT_EQ(reward_kind("gray"), "");
    // Volume 0 has no finite decibel value, so a floor of -80 stands in for silence.
    EXPECT_DOUBLE_EQ(clip_volume_db("rare", 0), -80.0);
    EXPECT_NEAR(clip_volume_db("ordinary", 100), 2.92, 0.01);
    // At the same setting this clip is 6.02 dB below the ordinary one, half its amplitude, so
    // clips carry their own gain.
    EXPECT_NEAR(clip_volume_db("rare", 100), -3.10, 0.01);
    EXPECT_EQ(clip_file("search"), "音频/搜索音效.mp3");

    SeededRandom rng(1);
    // The open box starts with no items while the working list has two, so the later size check
    // can tell whether finishing copies the list back.
    Dict q{{"active_loot_box_key", "k"},
           {"loot_boxes", Dict{{"k", Dict{{"items", Array()}}}}},
           {"loot_items",
            Array{Dict{{"instance_id", "a"}, {"quality", "orange"}, {"searched", false}},
                  Dict{{"instance_id", "b"}, {"quality", "green"}, {"searched", false}}}}};
    SearchStart s = start_next_loot_search(q, Dict());
    ASSERT_TRUE(s.started);
    EXPECT_EQ(s.item_id, "a");
    EXPECT_NEAR(s.seconds, 2.8, 1e-12);
    EXPECT_FALSE(start_next_loot_search(q, Dict()).started);  // one at a time
    // Closing mid-search leaves the item hidden; the stale timer does nothing.
    cancel_loot_search(q);
    // Passes the serial of the cancelled start. Box key and item id still match, so the serial is
    // what rejects the call.
    EXPECT_FALSE(finish_loot_search_item(q, "k", "a", s.serial, rng).done);
    EXPECT_FALSE(q.get_array("loot_items").get_dict(0).get_bool("searched"));
    SearchStart again = start_next_loot_search(q, Dict());
    SearchFinish f = finish_loot_search_item(q, "k", "a", again.serial, rng);
    EXPECT_TRUE(f.done && f.found);
    EXPECT_EQ(f.quality, "orange");
    EXPECT_TRUE(q.get_array("loot_items").get_dict(0).get_bool("quality_pity_reset_done"));
    // The queue began without any pity state, so finishing has to create it as well as reset the
    // orange counter.
    EXPECT_EQ(q.get_dict("quality_pity").get_dict("orange").get_float("count"), 0.0);
    EXPECT_EQ(q.get_dict("loot_boxes").get_dict("k").get_array("items").size(), 2u);
    release_loot_search(q);
    // Item "a" is now searched, so once the finished search is released the scan moves on to "b".
    EXPECT_EQ(start_next_loot_search(q, Dict()).item_id, "b");
}
