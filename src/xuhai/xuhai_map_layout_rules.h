#pragma once

// Where the nodes of a route stand on its map and which curve a link follows. A route with
// a packaged layout takes its markers as they stand; one without gets a layout worked out on
// the 1500 x 2250 canvas (a zigzag chain, then every other node on a grid or a ring around
// the nodes it links to, clear of the others and of the links). Both are cached per route
// for the process: layouts leave the cache as deep copies, curve sets shared (read only).

#include <string>

#include "core/value.h"

namespace veltmar::xuhai {

inline constexpr double MAP_BACKGROUND_WIDTH = 1500;
inline constexpr double MAP_BACKGROUND_HEIGHT = 2250;
inline constexpr double MAP_NODE_ICON_MAX_EXTENT = 120;
inline constexpr double MAP_LINE_ENDPOINT_GAP = 30;
inline constexpr double MAP_NODE_MIN_CENTER_DISTANCE = 180;
inline constexpr double MAP_NODE_TARGET_DISTANCE = 300;
inline constexpr double MAP_LINK_CLEARANCE = 90;
inline constexpr double MAP_CURVE_TANGENT_SAMPLE = 3;

// Node id to [x, y]: a fresh deep copy of the route's cached layout.
Dict build_map_layout(const Dict& route);
// The worked-out layout (what a route without markers gets), uncached.
Dict generated_map_layout(const Dict& route);

// The route's curve set (link key -> curve points), filled from its layout on first need.
Dict authored_curve_cache(const std::string& route_id);
struct CurveLookup {
    bool found = false;
    Array curve;            // the points [x, y, in_x, in_y, out_x, out_y] as the layout gives them
    bool reversed = false;  // stored from the second asked node to the first
    std::string key;        // the key it is stored under
};
CurveLookup authored_curve_between(const std::string& route_id, const std::string& first,
                                   const std::string& second);

// ---- geometry of the worked-out layout
bool map_segments_cross(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                        double b2x, double b2y);

}  // namespace veltmar::xuhai
