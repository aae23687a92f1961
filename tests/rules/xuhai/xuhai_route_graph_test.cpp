// The route graphs: the generated structure of each route (before its layout), the fixed
// qualities, the layout step's links and flags, and the built routes' counts and repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/record_io.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_route_graph_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai;

namespace {

// Builds a route with a null layout, so links and positions are the generator's own, and drops the
// list of refusals. The same tier picks the definition and is passed on as the number, so the two
// cannot disagree.
Dict generated(int tier) {
    return generate_route(route_definitions()[static_cast<size_t>(tier)], tier, nullptr).route;
}

// An id that is not in the route comes back as an empty Dict, not as an error. The structure test
// relies on this to show that no further detour exists.
Dict node_of(const Dict& route, const std::string& id) {
    return route_node(route, id);
}

// Keeps the order in which the links are stored. Callers compare whole lists, so a change in the
// order of linking fails them as well as a missing link.
std::vector<std::string> links_of(const Dict& node) {
    std::vector<std::string> out;
    for (const Value& v : node.get_array("n")) out.push_back(v.str());
    return out;
}

// The expected skeleton of one route. The position in each list gives the node's number less one:
// detours[0] describes r1 and dead_end_rows[0] describes d1, so entries must not be sorted or
// regrouped.
struct StructureRow {
    const char* id;
    int small_boss_row;
    std::vector<std::pair<int, int>> detours;  // middle row, lane; r1 first
    std::vector<int> dead_end_rows;            // d1 first, the fallback ones last
    int mid_extract_row;
};

// Indexed by tier, so the entries must keep the order of route_definitions(). In the fallback dead
// ends at the end of each list the row equals the node's number: in qingming d5 is in row 5 and d6
// in row 6, in guixu d15 to d17 are in rows 15 to 17.
const std::vector<StructureRow> STRUCTURE = {
    {"qingming",
     12,
     {{3, 2}, {4, 0}, {8, 2}, {11, 2}, {15, 2}, {16, 2}, {20, 0}},
     {1, 6, 8, 18, 5, 6},
     3},
    {"suiyun",
     16,
     {{3, 0}, {6, 0}, {9, 0}, {12, 0}, {15, 2}, {19, 2}, {20, 0}, {24, 2}},
     {1, 6, 9, 12, 22, 24, 7, 8},
     3},
    {"xuanguan",
     18,
     {{2, 2}, {6, 0}, {9, 0}, {12, 0}, {15, 0}, {19, 0}, {22, 0}, {23, 2}, {26, 2}, {30, 0}},
     {4, 6, 9, 12, 15, 26, 28, 30, 9, 10, 11},
     2},
    {"yunxing",
     22,
     {{3, 2},
      {6, 0},
      {9, 0},
      {12, 0},
      {15, 2},
      {18, 2},
      {21, 2},
      {25, 0},
      {26, 2},
      {30, 0},
      {33, 0},
      {36, 0}},
     {1, 6, 9, 12, 15, 18, 28, 30, 33, 36, 11, 12, 13},
     3},
    {"jiehuo",
     24,
     {{3, 0},
      {6, 0},
      {9, 0},
      {12, 0},
      {15, 2},
      {18, 2},
      {21, 2},
      {25, 0},
      {28, 0},
      {29, 2},
      {33, 0},
      {36, 0},
      {39, 2},
      {42, 2}},
     {1, 6, 9, 12, 15, 18, 21, 31, 33, 36, 39, 42, 13, 14, 15},
     3},
    {"guixu",
     28,
     {{2, 2},
      {6, 0},
      {9, 0},
      {12, 0},
      {15, 0},
      {18, 2},
      {21, 2},
      {24, 2},
      {25, 0},
      {29, 2},
      {33, 0},
      {36, 0},
      {39, 0},
      {42, 2},
      {45, 2},
      {48, 2}},
     {4, 6, 9, 12, 15, 18, 21, 31, 33, 36, 39, 42, 45, 48, 15, 16, 17},
     2},
};

TEST(XuhaiRouteGraph, GeneratedStructureOfEveryRoute) {
    for (size_t tier = 0; tier < STRUCTURE.size(); ++tier) {
        const StructureRow& row = STRUCTURE[tier];
        SCOPED_TRACE(row.id);
        Dict route = generated(static_cast<int>(tier));
        EXPECT_EQ(node_of(route, "bs1").get_int("row"), row.small_boss_row);
        // Both nodes of the small boss pair sit in one row, so the table holds a single number for
        // them.
        EXPECT_EQ(node_of(route, "bs0").get_int("row"), row.small_boss_row);
        for (size_t k = 0; k < row.detours.size(); ++k) {
            Dict r = node_of(route, "r" + std::to_string(k + 1));
            // Asserted, since the row and lane of an empty Dict would say nothing useful. A
            // failure here ends the whole test, so the later routes are not checked in that run.
            ASSERT_FALSE(r.empty()) << "r" << k + 1;
            EXPECT_EQ(r.get_int("row"), row.detours[k].first) << "r" << k + 1;
            EXPECT_EQ(r.get_int("lane"), row.detours[k].second) << "r" << k + 1;
        }
        // Closes the list: qingming has seven detours, so r8 must not exist. Without this an extra
        // detour would pass the loop above, which looks only for the expected ones.
        EXPECT_TRUE(node_of(route, "r" + std::to_string(row.detours.size() + 1)).empty());
        for (size_t k = 0; k < row.dead_end_rows.size(); ++k)
            EXPECT_EQ(node_of(route, "d" + std::to_string(k + 1)).get_int("row"),
                      row.dead_end_rows[k])
                << "d" << k + 1;
        // The side beacon shares the row of r1, so this column follows the first detour: both are
        // 3 for qingming and both are 2 for xuanguan. Changing a route's first detour means
        // changing its beacon row too.
        EXPECT_EQ(node_of(route, "em1").get_int("row"), row.mid_extract_row);
        // The side beacon hangs 150 to 365 from r1; on xuanguan and guixu the candidates 150
        // above and 150 below r1 at the same x tie, and the one above (tried first) wins.
        Array r1p = node_of(route, "r1").get_array("p"), emp = node_of(route, "em1").get_array("p");
        const double reach =
            std::hypot(emp.get_float(0) - r1p.get_float(0), emp.get_float(1) - r1p.get_float(1));
        EXPECT_GE(reach, 150);
        EXPECT_LE(reach, 365);
        if (std::string(row.id) == "xuanguan" || std::string(row.id) == "guixu") {
            // y grows downwards, so the candidate above r1 has the smaller y. The check pins the
            // order in which candidates are tried, which is what settles the tie.
            EXPECT_DOUBLE_EQ(emp.get_float(1), r1p.get_float(1) - 150);
        }
        // Before the layout the other start points stand alone and s1 has its one link.
        EXPECT_EQ(links_of(node_of(route, "s1")), std::vector<std::string>{"p1"});
        // Starts at 2 because s1 was checked just above. The remaining start points get their
        // links only from a layout.
        for (int k = 2; k <= route_definitions()[tier].spawn_count; ++k)
            EXPECT_TRUE(links_of(node_of(route, "s" + std::to_string(k))).empty());
    }
}

TEST(XuhaiRouteGraph, NodeCountsFollowTheRows) {
    const int counts[] = {42, 52, 63, 74, 84, 95};
    for (size_t tier = 0; tier < 6; ++tier) {
        const RouteDefinition& s = route_definitions()[tier];
        Dict route = generated(static_cast<int>(tier));
        EXPECT_EQ(route.get_array("nodes").size(), static_cast<size_t>(counts[tier])) << s.id;
        // Ties the literal count to the definition's own fields, so neither can change alone. For
        // qingming, 42 less the fixed 1 + 4 + 1, the 7 detours and the 6 dead ends leaves 23 for
        // start points and steps together.
        EXPECT_EQ(counts[tier], s.spawn_count + s.steps + 1 + 4 + s.detours + 1 + s.dead_ends);
    }
}

TEST(XuhaiRouteGraph, QingmingQualitiesAndFixedSteps) {
    Dict route = generated(0);
    // Quality is held by id, not by row. A start point can be on the list too: s2 is blue while s1
    // falls through to the green case at the end.
    std::set<std::string> blue = {"s2", "p3", "p6", "p7", "p10", "p15", "p18", "p21", "r7"};
    for (const Value& v : route.get_array("nodes")) {
        Dict n = v.as_dict();
        std::string id = n.get_string("id");
        SCOPED_TRACE(id);
        if (id == "bs1" || id == "bl1") {
            EXPECT_EQ(n.get_string("t"), "purple");
        } else if (id == "d1") {
            // A locked node has "locked" as its type, so its real quality is kept apart in "q".
            // The node_visual_quality lookup reads it from there.
            EXPECT_EQ(n.get_string("t"), "locked");
            EXPECT_EQ(n.get_string("q"), "purple");
        } else if (id == "e1" || id == "em1") {
            EXPECT_EQ(n.get_string("t"), "extract");
        } else if (blue.count(id)) {
            EXPECT_EQ(n.get_string("t"), "blue");
        } else {
            EXPECT_EQ(n.get_string("t"), "green");
        }
    }
    // The last detour carries the rare loot flag in addition to its blue quality, which the loop
    // has already checked.
    EXPECT_TRUE(node_of(route, "r7").get_bool("rare_loot"));
}

TEST(XuhaiRouteGraph, RareNodeQualityByRoute) {
    const char* rare[] = {"blue", "purple", "orange", "red", "rainbow", "rainbow"};
    // The last detour of each route, so the numbers equal the detour counts in STRUCTURE: 7, 8,
    // 10, 12, 14 and 16. Adding a detour to a route moves the rare node and needs a change in both
    // tables.
    const char* last[] = {"r7", "r8", "r10", "r12", "r14", "r16"};
    for (int tier = 0; tier < 6; ++tier) {
        Dict r = node_of(generated(tier), last[tier]);
        EXPECT_EQ(r.get_string("t"), rare[tier]) << tier;
        EXPECT_TRUE(r.get_bool("rare_loot"));
        // The rare node differs in quality and loot only; its encounter stays the ordinary one.
        EXPECT_EQ(r.get_string("encounter"), "normal");
    }
}

TEST(XuhaiRouteGraph, GeneratedPositionsOfTheFixedNodes) {
    Dict route = generated(0);
    // qingming: 21 rows, H = 220 + 22 x 210 = 4840, start line 4730.
    Array s1 = node_of(route, "s1").get_array("p");
    EXPECT_DOUBLE_EQ(s1.get_float(0), 360);
    // The start line lies 110 above the bottom edge, 4840 - 110 = 4730, and the exit below is at y
    // 100, so a route is climbed from large y to small y.
    EXPECT_DOUBLE_EQ(s1.get_float(1), 4730);
    Array s2 = node_of(route, "s2").get_array("p");
    EXPECT_DOUBLE_EQ(s2.get_float(0), 595);
    Array e1 = node_of(route, "e1").get_array("p");
    EXPECT_DOUBLE_EQ(e1.get_float(0), 360);
    EXPECT_DOUBLE_EQ(e1.get_float(1), 100);
    // p1: lane 1, row 1, tier 0: x 360 + ((2 mod 3) - 1) 12 = 372, y 4730 - 210 + 14 = 4534.
    Array p1 = node_of(route, "p1").get_array("p");
    EXPECT_DOUBLE_EQ(p1.get_float(0), 372);
    EXPECT_DOUBLE_EQ(p1.get_float(1), 4534);
}

// ---- the layout step

Value layout_json(const std::string& text) {
    // A failed parse is reported with EXPECT and not ASSERT, because a fatal gtest assertion
    // cannot be used in a function that returns a value.
    RecordResult r = parse_json(text);
    EXPECT_TRUE(r.ok) << r.reason;
    return r.value;
}

TEST(XuhaiRouteGraph, LayoutReaderTakesMarkersAndNamedPaths) {
    Value desc = layout_json(R"({"type":"Control","name":"Root","children":[
      {"name":"Layout","children":[
        {"type":"Marker2D","name":"s1","props":{"position":[10,20]}},
        {"type":"Marker2D","name":"p1","props":{"position":[30,40]}},
        {"type":"Marker2D","name":"ghost","props":{"position":[1,1]}}]},
      {"name":"Routes","children":[
        {"type":"Path2D","name":"s1_to_p1","props":{"curve":{"points":[[0,0,0,0,5,5],[9,9,-5,-5,0,0]]}}},
        {"type":"Path2D","name":"p1_to_s1_to_x","props":{"curve":{"points":[[0,0,0,0,0,0],[1,1,0,0,0,0]]}}},
        {"type":"Path2D","name":"nope","props":{"curve":{"points":[[0,0,0,0,0,0],[1,1,0,0,0,0]]}}},
        {"type":"Control","name":"p1_to_ghost","props":{}}]}]})");
    AuthoredLayout l = read_authored_layout(desc);
    ASSERT_TRUE(l.present);
    // The reader does not compare markers with a route's nodes, so "ghost" counts as the third
    // position.
    EXPECT_EQ(l.positions.size(), 3u);
    // The curve's ends sit on the markers.
    Array c = l.curves.get_array("s1>p1");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_DOUBLE_EQ(c.get_array(0).get_float(0), 10);
    EXPECT_DOUBLE_EQ(c.get_array(0).get_float(1), 20);
    EXPECT_DOUBLE_EQ(c.get_array(1).get_float(0), 30);
    // Only the first two numbers of an end point are replaced by the marker's place. The authored
    // end [9,9,-5,-5,0,0] becomes 30, 40 and keeps -5 at index 2, so the curve's handles survive.
    EXPECT_DOUBLE_EQ(c.get_array(1).get_float(4 - 2), -5);
    // Two separators: the first id and the rest of the name, which names no node.
    EXPECT_TRUE(l.curves.has("p1>s1_to_x"));
    EXPECT_FALSE(l.curves.has("nope"));
    // Two of the four entries give a curve: "nope" has no separator in its name, and "p1_to_ghost"
    // is a Control and not a Path2D.
    EXPECT_EQ(l.curves.size(), 2u);
    Array edges = authored_edges(l.curves);
    ASSERT_EQ(edges.size(), 2u);
    // Edges come out in the order the curves were read; sorted by key, the p1 edge would be first.
    // The order matters because, once a node has four links, it is the later edge that is refused.
    EXPECT_EQ(edges.get_array(0).get_string(0), "s1");
    EXPECT_EQ(edges.get_array(0).get_string(1), "p1");
    // Without "Routes" the layout cannot be read.
    EXPECT_FALSE(read_authored_layout(layout_json(R"({"children":[{"name":"Layout"}]})")).present);
}

TEST(XuhaiRouteGraph, LayoutDecidesLinksPlacesAndDeadEnds) {
    const RouteDefinition& def = route_definitions()[0];
    AuthoredLayout l;
    // The layout is filled in by hand here, so the flag the reader would set has to be set as
    // well.
    l.present = true;
    l.positions.set("s1", Array{700.0, 2100.0});
    // p1 gets five links: the fifth is refused and reported, the four before stay.
    for (const char* other : {"s1", "p2", "d1", "s2", "r1"})
        l.curves.set(std::string("p1>") + other, Array{});
    // d6, a dead end by construction, linked twice.
    l.curves.set("d6>p5", Array{});
    // The second link is what takes the dead end flag from d6: the flag follows the final links,
    // not the node's id or how it was generated.
    l.curves.set("d6>p7", Array{});
    // An end that names no node is passed over without a report: the single refusal expected below
    // is the one for p1 and r1.
    l.curves.set("p2>nobody", Array{});
    RouteBuild b = generate_route(def, 0, &l);
    Dict p1 = node_of(b.route, "p1");
    // The layout's links replace the generated ones, and they stand in the order they were added.
    // The p1>r1 curve comes fifth and is missing.
    EXPECT_EQ(links_of(p1), (std::vector<std::string>{"s1", "p2", "d1", "s2"}));
    ASSERT_EQ(b.refusals.size(), 1u);
    EXPECT_EQ(b.refusals[0], "沧溟秘境航线分支超限：p1—r1");
    // A refused link is left off both ends. This also shows that r1 kept none of its generated
    // links.
    EXPECT_TRUE(links_of(node_of(b.route, "r1")).empty());
    EXPECT_TRUE(node_of(b.route, "d1").get_bool("dead_end"));
    // The default of true makes a missing flag fail, so the flag must have been written as false.
    // A dead end has exactly one link: d1 has one, d6 two and d2 none.
    EXPECT_FALSE(node_of(b.route, "d6").get_bool("dead_end", true));
    EXPECT_FALSE(node_of(b.route, "d2").get_bool("dead_end", true));  // no link at all
    // A marker moves its node; a node without one keeps its generated place.
    EXPECT_DOUBLE_EQ(node_of(b.route, "s1").get_array("p").get_float(0), 700);
    EXPECT_DOUBLE_EQ(node_of(b.route, "p1").get_array("p").get_float(0), 372);
}

TEST(XuhaiRouteGraph, NamesAndVariantsFollowTheLinks) {
    const RouteDefinition& def = route_definitions()[0];
    Dict route = route_by_id(def.id);
    EXPECT_EQ(node_of(route, "bs1").get_string("name"), "玄甲云潭");
    EXPECT_EQ(node_of(route, "bs1").get_string("battle_loot"), "玄甲巢藏");
    EXPECT_EQ(node_of(route, "bl1").get_string("battle_loot"), "狰王秘藏");
    Dict vault = node_of(route, "d1");
    EXPECT_EQ(vault.get_string("name"), "浮山镇云库");
    // The containers are compared as a list, so their order counts as well as their names.
    EXPECT_EQ(vault.get_array("loot_actions"), (Array{"镇云封印", "浮山秘库"}));
    EXPECT_EQ(node_of(route, "em1").get_string("name"), "撤离航标");
    // Linked ordinary nodes of one quality never share a variant; name and containers match
    // the variant's content option.
    for (const Value& routev : route_options()) {
        Dict r = routev.as_dict();
        std::map<std::string, Dict> by_id;
        for (const Value& v : r.get_array("nodes"))
            by_id[v.as_dict().get_string("id")] = v.as_dict();
        for (const auto& [id, n] : by_id) {
            // Nodes without a variant take no part in the check, either as the node itself or as
            // its neighbour.
            if (!n.has("visual_variant")) continue;
            int v = static_cast<int>(n.get_int("visual_variant"));
            // The variant indexes the content options of the node's own quality. Entry 0 of an
            // option is the name, entries 1 and 2 are the two containers in order.
            const auto& option = generic_node_content(n.get_string("t"))[static_cast<size_t>(v)];
            EXPECT_EQ(n.get_string("name"), option[0]) << r.get_string("id") << " " << id;
            EXPECT_EQ(n.get_array("loot_actions"), (Array{option[1], option[2]}));
            for (const Value& o : n.get_array("n")) {
                const Dict& other = by_id[o.str()];
                // The clash counts only within one quality, as each quality has its own option
                // list: variant 1 of a green node beside variant 1 of a blue one is allowed.
                if (other.has("visual_variant") && other.get_string("t") == n.get_string("t")) {
                    EXPECT_NE(other.get_int("visual_variant"), v)
                        << r.get_string("id") << " " << id << "-" << o.str();
                }
            }
        }
    }
}

// Built one a step (the loading screen's way) or all at once, the routes are the same.
TEST(XuhaiRouteGraph, BuildingTwiceGivesTheSameRoutes) {
    // Starts at a value that fails the check below if the call leaves the counter untouched.
    int built = -1;
    bool all = build_next_route_option(built);
    EXPECT_GE(built, 1);
    // The bound keeps a builder that never reports completion from looping for ever; the test then
    // fails on the next line.
    for (int steps = 0; !all && steps < 6; ++steps) all = build_next_route_option(built);
    EXPECT_TRUE(all);
    EXPECT_EQ(built, 6);
    Array again;
    for (size_t tier = 0; tier < 6; ++tier) again.push_back(build_route(tier));
    // Rebuilds each route apart from the stored options and compares the contents in full, so
    // anything random or left over from an earlier build that reached a node would show here.
    EXPECT_EQ(again, route_options());
    const char* ids[] = {"qingming", "suiyun", "xuanguan", "yunxing", "jiehuo", "guixu"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(route_options().get_dict(static_cast<int64_t>(i)).get_string("id"), ids[i]);
}

TEST(XuhaiRouteCatalog, LookupsAndNodeTexts) {
    EXPECT_EQ(route_by_id("").get_string("id"), "qingming");
    // An unknown id falls back to the first route, as does an empty one, and route_index likewise
    // gives 0. Callers cannot tell a wrong id from qingming by the result.
    EXPECT_EQ(route_by_id("nowhere").get_string("id"), "qingming");
    EXPECT_EQ(route_by_id("guixu").get_string("name"), "归墟天门");
    EXPECT_EQ(route_index(route_by_id("jiehuo")), 4);
    EXPECT_EQ(route_index(Dict{{"id", "x"}}), 0);
    EXPECT_EQ(quality_index("gray"), 0);
    EXPECT_EQ(quality_index("rainbow"), 5);
    EXPECT_EQ(quality_name("purple"), "紫");
    // The fallbacks differ: an unknown quality name is handed back as it came, while node_short
    // gives "?".
    EXPECT_EQ(quality_name("spawn"), "spawn");
    EXPECT_EQ(node_name(Dict()), "绿节点");
    EXPECT_EQ(node_name(Dict{{"t", "red"}}), "红节点");
    EXPECT_EQ(node_short("extract"), "撤");
    EXPECT_EQ(node_short("nope"), "?");
    EXPECT_EQ(node_visual_quality(Dict{{"t", "locked"}, {"q", "orange"}}), "orange");
    // Without "q" a locked node shows its type, and a node with neither field counts as green.
    EXPECT_EQ(node_visual_quality(Dict{{"t", "locked"}}), "locked");
    EXPECT_EQ(node_visual_quality(Dict()), "green");
    EXPECT_TRUE(route_node(route_by_id("qingming"), "zz").empty());
    // A stored 7 reads back as 2, where wrapping over three variants would have given 1.
    EXPECT_EQ(node_variant_index(Dict{{"visual_variant", 7}}), 2);
    // The routes' rows: unlock realms, base time, and content sizes.
    const int realms[] = {0, 2, 4, 5, 6, 7};
    const int times[] = {17, 20, 23, 25, 28, 30};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(route_definitions()[i].unlock_realm, realms[i]);
        EXPECT_EQ(route_definitions()[i].base_time, times[i]);
    }
    // These are the bounds of the authored map, which the layout test below uses for its margins;
    // the generated positions follow a height of their own, worked out from the rows.
    EXPECT_DOUBLE_EQ(route_definitions()[5].content_width, 2600);
    EXPECT_DOUBLE_EQ(route_definitions()[5].content_height, 3900);
}

}  // namespace

namespace {

// Every packaged layout: a marker for every node, inside the map; no node over four links
// (nothing refused); every node reached from every start point, the two beacons among them;
// the vault a dead end; nodes apart; each route with its number of links.
TEST(XuhaiRouteLayouts, EveryLayoutPlacesAndLinksEveryNode) {
    const size_t link_counts[] = {45, 57, 70, 83, 95, 108};
    size_t total = 0;
    for (size_t tier = 0; tier < route_definitions().size(); ++tier) {
        const RouteDefinition& def = route_definitions()[tier];
        SCOPED_TRACE(def.id);
        AuthoredLayout layout = load_authored_layout(def.id);
        // Asserted because without a layout the nodes would keep their generated places and links,
        // and every check below would measure the wrong thing.
        ASSERT_TRUE(layout.present);
        RouteBuild b = generate_route(def, static_cast<int>(tier), &layout);
        EXPECT_TRUE(b.refusals.empty());
        std::map<std::string, Dict> nodes;
        for (const Value& v : b.route.get_array("nodes")) {
            Dict n = v.as_dict();
            nodes[n.get_string("id")] = n;
            EXPECT_TRUE(layout.positions.has(n.get_string("id"))) << n.get_string("id");
            Array p = n.get_array("p");
            EXPECT_GE(p.get_float(0), 100);
            EXPECT_LE(p.get_float(0), def.content_width - 100);
            EXPECT_GE(p.get_float(1), 150);
            EXPECT_LE(p.get_float(1), def.content_height - 150);
            EXPECT_LE(n.get_array("n").size(), 4u);
            EXPECT_FALSE(n.get_array("n").empty()) << n.get_string("id");
        }
        // Together with the check for each node above, equal sizes mean that the markers and the
        // nodes have the same ids, with no marker left over.
        EXPECT_EQ(layout.positions.size(), nodes.size());
        size_t links = 0;
        for (const auto& [id, n] : nodes) links += n.get_array("n").size();
        // Each link is stored at both of its ends, so the sum over the nodes is halved. The curves
        // must give the same number, which shows that every curve became a link.
        EXPECT_EQ(links / 2, link_counts[tier]);
        EXPECT_EQ(layout.curves.size(), link_counts[tier]);
        total += links / 2;
        // Every link's curve runs between its two markers.
        for (const auto& [key, curve] : layout.curves) {
            Array pts = curve.as_array();
            // Guards the reads of the first point and of the last, which is fetched with index -1.
            ASSERT_GE(pts.size(), 2u) << key;
            std::string a = key.substr(0, key.find('>')), z = key.substr(key.find('>') + 1);
            EXPECT_DOUBLE_EQ(pts.get_array(0).get_float(0),
                             layout.positions.get_array(a).get_float(0));
            EXPECT_DOUBLE_EQ(pts.get_array(-1).get_float(1),
                             layout.positions.get_array(z).get_float(1));
        }
        // Reachable from every start point.
        for (const auto& [start, sn] : nodes) {
            if (!sn.get_bool("spawn")) continue;
            // A walk over the links from one start point. The start is put in the seen set at
            // once, so a loop back to it does not queue it again.
            std::set<std::string> seen = {start};
            std::vector<std::string> todo = {start};
            while (!todo.empty()) {
                // Copied, not referenced, because pop_back destroys the element before the links
                // are read.
                std::string at = todo.back();
                todo.pop_back();
                for (const Value& o : nodes[at].get_array("n"))
                    if (seen.insert(o.str()).second) todo.push_back(o.str());
            }
            // Equal sizes mean nothing is cut off from this start point; the beacons are then
            // named separately so that a failure points at them.
            EXPECT_EQ(seen.size(), nodes.size()) << "from " << start;
            EXPECT_TRUE(seen.count("e1") && seen.count("em1"));
        }
        EXPECT_EQ(nodes["d1"].get_string("t"), "locked");
        EXPECT_TRUE(nodes["d1"].get_bool("dead_end"));
        EXPECT_EQ(nodes["d1"].get_array("n").size(), 1u);
        // No two node centres closer than an icon and two gaps (180).
        for (auto a = nodes.begin(); a != nodes.end(); ++a)
            for (auto z = std::next(a); z != nodes.end(); ++z) {
                // The inner loop starts after the outer node, so each pair is measured once and a
                // node is never compared with itself: 861 pairs for the 42 nodes of qingming.
                Array pa = a->second.get_array("p"), pz = z->second.get_array("p");
                double d = std::hypot(pa.get_float(0) - pz.get_float(0),
                                      pa.get_float(1) - pz.get_float(1));
                EXPECT_GE(d, 180) << a->first << " " << z->first;
            }
    }
    // The sum of the table above, 45 + 57 + 70 + 83 + 95 + 108, so a change to one route's links
    // needs both edits.
    EXPECT_EQ(total, 458u);
}

}  // namespace
