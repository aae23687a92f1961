#pragma once

// The expedition's route catalogue: the six route definitions with their node content, the
// six built routes (graphs made once per process, shared read-only), and the small node
// lookups every page of a run uses. The rows live in assets/data/xuhai_items.json beside the
// items of the same routes; the quality colours, entry values and recommended power are the
// gear rules' (xuhai_gear/xuhai_loot_rules.h), the quality words and substat texts the item
// catalogue's (items/xuhai_item_catalog.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::xuhai {

inline constexpr const char* EXTRACT_NAME = "撤离航标";

struct RouteDefinition {
    std::string id;
    std::string name;
    std::string quality;
    int unlock_realm = 0;
    int enemy_realm_max = 0;
    int boss_realm = 0;
    int boss_formation_tier = 0;
    int steps = 0;
    int base_time = 0;
    int detours = 0;
    int dead_ends = 0;
    int spawn_count = 0;
    double content_width = 1500;
    double content_height = 2250;
    std::string background;
    std::string boss_quality;
    std::array<std::string, 2> small_boss;  // name, lair opened after the fight
    std::array<std::string, 2> large_boss;
    std::array<std::string, 3> vault;  // name, seal, vault container
};

// The six rows in tier order (qingming .. guixu); a row's index is its route tier.
const std::vector<RouteDefinition>& route_definitions();
// The quality words of routes, nodes and loot, green .. rainbow.
const std::vector<std::string>& quality_order();
// 0..5 on that scale, 0 for any other word.
int quality_index(const std::string& quality);
// The one-character name of a quality (灰 .. 彩), the word itself for any other.
std::string quality_name(const std::string& quality);
// The three content options of a quality: {name, first container, second container}.
const std::vector<std::array<std::string, 3>>& generic_node_content(const std::string& quality);
const std::vector<double>& node_quality_ratios(int tier);
int rare_node_tier(int tier);
// The layout of a route ("scenes/xuhai_map_<id>_layout"), empty for an id that is none.
std::string authored_layout_scene(const std::string& route_id);

// The six built routes in tier order: the same records every call (read, never change).
const Array& route_options();
// Builds the next route not built yet (the loading screen spreads them over its frames);
// true once all are. `built` says how many are.
bool build_next_route_option(int& built);
// The route with that id; any other id (the empty one too) gives the first route.
Dict route_by_id(const std::string& id);
// qingming 0 .. guixu 5 by the route's id; 0 when it names none.
int route_index(const Dict& route);

// ---- nodes
// The first node with the id, or an empty record.
Dict route_node(const Dict& route, const std::string& id);
// The quality a node shows: its type, a sealed vault's `q` ("locked" without one).
std::string node_visual_quality(const Dict& node);
// The node's name, else its type's short label and "节点".
std::string node_name(const Dict& node);
// 出 撤 封 绿 蓝 紫 橙 红 彩 for the node types, "?" for any other.
std::string node_short(const std::string& type);
// The node's icon variant 0..2: its stored variant, else a fixed hash of its id.
int node_variant_index(const Dict& node);

}  // namespace veltmar::xuhai
