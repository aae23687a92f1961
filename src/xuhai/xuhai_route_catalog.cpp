/*
 * Reads the route rows from the packaged item table on first use and keeps the definitions, and
 * the graphs built from them, for the life of the process. A row's position in the table is its
 * route tier, and that number selects the quality ratios, the rare node quality and the slot in
 * the built array. Graphs come from build_route one at a time under a mutex, either spread over
 * calls of build_next_route_option or all that remain on a call of route_options. The node lookups
 * at the end keep no progress of their own and only read the records they are given.
 */
#include "xuhai/xuhai_route_catalog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/stable_hash.h"
#include "items/xuhai_item_catalog.h"
#include "platform/packaged_data.h"
#include "xuhai/xuhai_route_graph_rules.h"

namespace veltmar::xuhai {

namespace {

// Loaded on first use and kept. A missing table is logged once and leaves an empty record, so
// route_definitions then comes out with no rows.
const Dict& items_table() {
    static const Dict t = [] {
        Dict d = platform::packaged_data_table("data/xuhai_items.json").as_dict();
        if (d.empty()) std::fprintf(stderr, "xuhai routes: data table missing\n");
        return d;
    }();
    return t;
}

std::array<std::string, 2> pair_of(const Array& a) {
    return {a.get_string(0), a.get_string(1)};
}

}  // namespace

// Filled once in table order and not changed afterwards, so references into it hold for the whole
// process; Graph relies on that. A key the row lacks takes the default given here, such as green
// for the quality or 1500 by 2250 for the content size.
const std::vector<RouteDefinition>& route_definitions() {
    static const std::vector<RouteDefinition> definitions = [] {
        std::vector<RouteDefinition> out;
        for (const Value& v : items_table().get_array("routes")) {
            Dict r = v.as_dict();
            RouteDefinition s;
            s.id = r.get_string("id");
            s.name = r.get_string("name");
            s.quality = r.get_string("quality", "green");
            s.unlock_realm = static_cast<int>(r.get_int("unlock_realm"));
            s.enemy_realm_max = static_cast<int>(r.get_int("enemy_realm_max"));
            s.boss_realm = static_cast<int>(r.get_int("boss_realm"));
            s.boss_formation_tier = static_cast<int>(r.get_int("boss_formation_tier"));
            s.steps = static_cast<int>(r.get_int("steps"));
            s.base_time = static_cast<int>(r.get_int("base_time"));
            s.detours = static_cast<int>(r.get_int("detours"));
            s.dead_ends = static_cast<int>(r.get_int("dead_ends"));
            s.spawn_count = static_cast<int>(r.get_int("spawn_count"));
            Array size = r.get_array("content_size");
            s.content_width = size.get_float(0, 1500);
            s.content_height = size.get_float(1, 2250);
            s.background = r.get_string("background");
            s.boss_quality = r.get_string("boss_quality", "purple");
            s.small_boss = pair_of(r.get_array("small_boss"));
            s.large_boss = pair_of(r.get_array("large_boss"));
            Array vault = r.get_array("vault");
            s.vault = {vault.get_string(0), vault.get_string(1), vault.get_string(2)};
            out.push_back(std::move(s));
        }
        return out;
    }();
    return definitions;
}

const std::vector<std::string>& quality_order() {
    return items::loot_quality_order();
}

int quality_index(const std::string& quality) {
    return items::quality_index(quality);
}

std::string quality_name(const std::string& quality) {
    std::string label = items::quality_label(quality);
    return label.empty() ? quality : label;
}

// A word the table does not hold gets the options of the alphabetically first quality, since the
// map is sorted by key. The variant 0..2 of a node indexes the list directly, so a quality needs
// three options.
const std::vector<std::array<std::string, 3>>& generic_node_content(const std::string& quality) {
    static const std::map<std::string, std::vector<std::array<std::string, 3>>> table = [] {
        std::map<std::string, std::vector<std::array<std::string, 3>>> out;
        for (const auto& [q, options] : items_table().get_dict("generic_node_content")) {
            auto& list = out[q];
            for (const Value& o : options.as_array()) {
                Array a = o.as_array();
                list.push_back({a.get_string(0), a.get_string(1), a.get_string(2)});
            }
        }
        return out;
    }();
    auto it = table.find(quality);
    if (it != table.end()) return it->second;
    return table.begin()->second;
}

// A tier outside the table is held to the nearest end: with six rows, 9 reads row 5 and -1 reads
// row 0. assign_qualities adds the shares up from index 0, so they must stand in the order of
// quality_order.
const std::vector<double>& node_quality_ratios(int tier) {
    static const std::vector<std::vector<double>> rows = [] {
        std::vector<std::vector<double>> out;
        for (const Value& row : items_table().get_array("node_quality_ratios")) {
            std::vector<double> r;
            for (const Value& v : row.as_array()) r.push_back(v.as_float());
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows[static_cast<size_t>(std::clamp(tier, 0, static_cast<int>(rows.size()) - 1))];
}

// The result is an index into quality_order, not a route tier. An entry the table lacks counts as
// 1.
int rare_node_tier(int tier) {
    Array tiers = items_table().get_array("rare_node_tiers");
    return static_cast<int>(tiers.get_int(std::clamp<int64_t>(tier, 0, 5), 1));
}

std::string authored_layout_scene(const std::string& route_id) {
    for (const RouteDefinition& s : route_definitions())
        if (s.id == route_id) return "scenes/xuhai_map_" + route_id + "_layout";
    return "";
}

namespace {

// `routes` grows only while `lock` is held. `all` turns true once, after the last route is in, and
// from then on the array is read without the lock.
struct BuiltRoutes {
    std::mutex lock;
    Array routes;
    std::atomic<bool> all{false};
};

BuiltRoutes& built_routes() {
    static BuiltRoutes built;
    return built;
}

// Under the lock.
bool build_next(BuiltRoutes& built) {
    const size_t count = route_definitions().size();
    // Adds at most one route per call, at the index equal to the present size, so routes and
    // definitions stay in step. With six definitions, calls one to five return false and the sixth
    // adds the last route and returns true.
    if (built.routes.size() < count) built.routes.push_back(build_route(built.routes.size()));
    if (built.routes.size() < count) return false;
    // Must follow the last push: a reader that sees true skips the mutex and expects the whole
    // array.
    built.all = true;
    return true;
}

}  // namespace

const Array& route_options() {
    BuiltRoutes& built = built_routes();
    // Once everything is built no lock is taken. Before that, the caller waits for the mutex and
    // pays for whatever routes are still left.
    if (!built.all) {
        std::lock_guard<std::mutex> hold(built.lock);
        while (!build_next(built)) {
        }
    }
    return built.routes;
}

bool build_next_route_option(int& count) {
    BuiltRoutes& built = built_routes();
    std::lock_guard<std::mutex> hold(built.lock);
    const bool all = built.all || build_next(built);
    count = static_cast<int>(built.routes.size());
    return all;
}

Dict route_by_id(const std::string& id) {
    const Array& routes = route_options();
    for (const Value& v : routes)
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return routes.front().as_dict();
}

int route_index(const Dict& route) {
    std::string id = route.get_string("id");
    const std::vector<RouteDefinition>& definitions = route_definitions();
    for (size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].id == id) return static_cast<int>(i);
    return 0;
}

Dict route_node(const Dict& route, const std::string& id) {
    for (const Value& v : route.get_array("nodes"))
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return Dict();
}

std::string node_visual_quality(const Dict& node) {
    std::string t = node.get_string("t", "green");
    if (t == "locked") return node.get_string("q", "locked");
    return t;
}

std::string node_name(const Dict& node) {
    std::string name = node.get_string("name");
    if (!name.empty()) return name;
    return node_short(node.get_string("t", "green")) + "节点";
}

std::string node_short(const std::string& type) {
    static const std::map<std::string, std::string> shorts = {
        {"spawn", "出"},  {"extract", "撤"}, {"locked", "封"}, {"green", "绿"},  {"blue", "蓝"},
        {"purple", "紫"}, {"orange", "橙"},  {"red", "红"},    {"rainbow", "彩"}};
    auto it = shorts.find(type);
    return it == shorts.end() ? "?" : it->second;
}

// assign_content stores a variant for ordinary nodes only, so bosses, extraction points and the
// vault take the hash. It is the same hash and modulus from which variant_assignment starts its
// search.
int node_variant_index(const Dict& node) {
    if (node.has("visual_variant"))
        return static_cast<int>(std::clamp<int64_t>(node.get_int("visual_variant"), 0, 2));
    return static_cast<int>(text_hash32(node.get_string("id")) % 3u);
}

}  // namespace veltmar::xuhai
