/*
 * Supplies the voyage tests with an in-memory host and with builders for nodes, routes, runs and
 * enemy groups. A test builds a route, wraps it in a run and passes the run to the rules together
 * with the host, whose fields set what the rules are told. Dict acts as a shared handle here: a
 * group placed in a run is the same object the test still holds, so the test can read a rule's
 * changes through it, and a true snapshot needs duplicate(true).
 */
#pragma once

// A voyage host over a plain state (saves succeed or fail on demand) and small hand-made
// routes whose shape each test can read at a glance.

#include <string>
#include <vector>

#include "xuhai/xuhai_voyage_host.h"

namespace veltmar::xuhai::testing {

struct FakeVoyageHost : VoyageHost {
    Dict live;
    SeededRandom random{7};
    bool save_ok = true;
    int saves = 0;
    std::string task;
    int64_t extractions = 0;
    int64_t explorations = 0;

    Dict& state() override { return live; }
    SeededRandom& rng() override { return random; }
    std::string current_tutorial_task() override { return task; }
    int64_t task_metric(const std::string& m) override {
        return m == "xuhai_extractions" ? extractions : 0;
    }
    int64_t exploration_count(const std::string&) override { return explorations; }
    // The deep copy keeps later changes to the run out of the saved one until this is called
    // again.
    void write_active_run(Dict& run) override { live.set("xuhai_saved_run", run.duplicate(true)); }
    Dict written;  // the state the last save that held wrote
    bool save_game() override {
        ++saves;
        // A failed save leaves the previous snapshot in place, so a test can tell what would
        // survive on disk from what is merely live.
        if (save_ok) written = live.duplicate(true);
        return save_ok;
    }
};

inline Dict make_node(const std::string& id, const std::string& type,
                      const std::vector<std::string>& links, double x, double y) {
    Array n;
    for (const auto& l : links) n.push_back(l);
    return Dict{{"id", id}, {"t", type}, {"n", n}, {"p", Array{x, y}}, {"name", id + "岛"}};
}

// A chain s - a - b - c - x (extraction) with a side vault v off b and a boss lair k off c.
inline Dict chain_route(const std::string& quality = "green") {
    // Linked nodes lie 100 apart. The quality argument colours a, b, c and the route itself, while
    // v and k stay purple whatever is passed.
    Array nodes;
    nodes.push_back(make_node("s", "spawn", {"a"}, 0, 500));
    nodes.push_back(make_node("a", quality, {"s", "b"}, 0, 400));
    nodes.push_back(make_node("b", quality, {"a", "c", "v"}, 0, 300));
    Dict vault = make_node("v", "locked", {"b"}, 100, 300);
    vault.set("q", "purple");
    vault.set("loot_actions", Array{Value("镇云封印"), Value("浮山秘库")});
    nodes.push_back(vault);
    nodes.push_back(make_node("c", quality, {"b", "x", "k"}, 0, 200));
    Dict lair = make_node("k", "purple", {"c"}, 100, 200);
    lair.set("encounter", "boss");
    lair.set("boss_size", "small");
    lair.set("battle_loot", "玄甲巢藏");
    nodes.push_back(lair);
    nodes.push_back(make_node("x", "extract", {"c"}, 0, 100));
    return Dict{{"id", "qingming"}, {"name", "青岚浮山"}, {"quality", quality}, {"nodes", nodes}};
}

// Index 2 keeps the run out of the first-run protection, which a test switches on by setting 1.
// Shield, support slots and pending fields are absent until a test adds them.
inline Dict make_run(const Dict& route, const std::string& at, int64_t time) {
    return Dict{{"route", route},
                {"current", at},
                {"time_max", time},
                {"time_remaining", time},
                {"enemy_groups", Array()},
                {"loot_boxes", Dict()},
                {"route_exploration_index", 2},
                {"item_detail_source", "xuhai_exploration"}};
}

inline Dict make_group(const std::string& id, const std::string& node, int64_t level,
                       const std::string& strategy = "scavenger") {
    return Dict{{"group_id", id},        {"name", "飞剑宗"},      {"sect_name", "飞剑宗"},
                {"level", level},        {"node_id", node},       {"alive", true},
                {"health_ratio", 1.0},   {"strategy", strategy},  {"combat_power", 100},
                {"sailing_time", 9},     {"sailing_time_max", 9}, {"loot_limit", 1},
                {"enemy_kind", "raider"}};
}

}  // namespace veltmar::xuhai::testing
