#pragma once

// The links of the route map: where a link's drawing begins beside a node (the node's
// visible art along the link's direction, from the pictures' alpha or from the packaged
// table of insets), how many pieces it is cut into and at which angles they lie. Pure
// numbers and alpha grids: the map hands in the pictures' pixels and the curve's points.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xuhai {

inline constexpr double MAP_CONNECTION_PIECE_WIDTH = 19;
inline constexpr double MAP_CONNECTION_MIN_PIECE_WIDTH = 14;
inline constexpr double MAP_CONNECTION_MAX_PIECE_WIDTH = 24;
inline constexpr double MAP_CONNECTION_PIECE_GAP = 5;
inline constexpr double MAP_CONNECTION_PIECE_STEP = 24;
inline constexpr double MAP_CONNECTION_PIECE_HEIGHT = 8;
inline constexpr double MAP_LINE_THICKNESS = 5;
inline constexpr double MAP_CONNECTION_ENDPOINT_GAP = 10;
inline constexpr double MAP_CONNECTION_MAX_ANGLE_STEP = 24.0 * 3.14159265358979323846 / 180.0;
inline constexpr double MAP_CONNECTION_ALPHA_THRESHOLD = 0.06;
inline constexpr int MAP_CONNECTION_ALPHA_SCAN_HALF_WIDTH = 18;
inline constexpr double MAP_NODE_LABEL_WIDTH = 130;
inline constexpr double MAP_NODE_LABEL_OVERLAP = 20;
inline constexpr const char* CONNECTION_METRICS_TABLE = "data/xuhai_connection_metrics.json";

struct Vec {
    double x = 0, y = 0;
};

struct Box {
    double x = 0, y = 0, w = 0, h = 0;  // relative to the node's centre
};

// A picture's alpha, row by row from the top (0..255); `readable` false for a picture whose
// pixels cannot be read (it then ends at its rectangle's far side).
struct AlphaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    bool readable = false;
    bool present = false;
};

// A node's two pictures as the map shows them: the icon scaled until its longer side is 120,
// the name frame 130 wide under it.
struct NodeArt {
    AlphaPicture icon;
    double icon_width = 120, icon_height = 120;
    AlphaPicture frame;
    double frame_width = 130, frame_height = 130;
};
Box node_icon_box(const NodeArt& art);
Box node_frame_box(const NodeArt& art);

// (entry, exit) along the ray; empty as (+inf, -inf).
std::pair<double, double> ray_rect_interval(Vec direction, Box rect);
double texture_alpha_exit(const AlphaPicture& picture, Box rect, Vec direction);
double calculate_node_connection_inset(const NodeArt& art, Vec direction, double gap);
// "route|node|x|y" with the normalised direction at five decimals (a small negative value
// reads "-0.00000").
std::string connection_metric_key(const std::string& route_id, const std::string& node_id,
                                  Vec direction);
// The packaged table of visible exits (key -> map units, the gap not included).
const Dict& connection_metrics();

struct PieceLayout {
    int count = 1;
    double width = 0;
    double step = 0;
};
PieceLayout adaptive_connection_piece_layout(double usable);
// One angle per piece centre; a single piece takes the angle of `single_tangent`.
std::vector<double> connection_piece_angles(const std::vector<Vec>& centres, Vec single_tangent);

}  // namespace veltmar::xuhai
