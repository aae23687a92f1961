#pragma once

// The route graphs: each row of the route definitions made into a node graph without any
// draw (three lanes of rows, start points, a backbone, two boss branches, detours, a
// mid-route extraction point, dead ends with the sealed vault, a fixed quality schedule),
// then laid onto its authored layout, which gives the node places and every link, and named
// by a colouring of equal neighbours. Built once per process (`route_options`).
//
// A layout file is a node tree: a child "Layout" of markers named by node ids (their
// `position` in map units), and a child "Routes" of paths named "<a>_to_<b>" whose `curve`
// holds cubic points [x, y, in_x, in_y, out_x, out_y] (handles relative to their point).

#include <string>
#include <vector>

#include "core/value.h"
#include "xuhai/xuhai_route_catalog.h"

namespace veltmar::xuhai {

inline constexpr int MAX_NODE_LINKS = 4;

// What a layout file gives: marker positions (node id -> [x, y]) and the link curves under
// "<first>><second>" (a private copy; first and last points on the two markers).
struct AuthoredLayout {
    bool present = false;
    Dict positions;
    Dict curves;
};

// Reads a parsed layout description; `present` false when it lacks "Layout" or "Routes".
AuthoredLayout read_authored_layout(const Value& description);
// The packaged layout of a route, loaded anew each call; not present for a route without one.
AuthoredLayout load_authored_layout(const std::string& route_id);
Dict authored_positions(const std::string& route_id);
Dict authored_curves(const std::string& route_id);
// [first, second] for every key of `curves` that splits at its first ">".
Array authored_edges(const Dict& curves);

// One route's graph. `layout` null stops before the authored layout (the generated graph with
// its generated links and places, unnamed); otherwise the layout's places and links are laid
// on and the nodes named. Refused links are reported in `refusals` (and the developer log).
struct RouteBuild {
    Dict route;
    std::vector<std::string> refusals;
};
RouteBuild generate_route(const RouteDefinition& def, int tier, const AuthoredLayout* layout);
// The route of that tier with its packaged layout.
Dict build_route(size_t tier);

// ---- geometry shared with the map
double point_segment_distance(double px, double py, double ax, double ay, double bx, double by);
// The angle in degrees (0..180) between two directions.
double angle_between_degrees(double ax, double ay, double bx, double by);

}  // namespace veltmar::xuhai
