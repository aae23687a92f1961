/*
 * Works out how far from a node's centre a link begins, how the remaining length is cut into
 * pieces, and how each piece is turned. The inset is found by sending a ray from the centre
 * through the icon and name-frame boxes and looking for the last visible pixel along it. Piece
 * layout and angles are separate steps that work on plain lengths and points. Apart from the
 * metrics table, which is loaded once and kept, the functions hold no state.
 */
#include "xuhai/xuhai_connection_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/int_math.h"
#include "platform/packaged_data.h"
#include "xuhai/xuhai_map_layout_rules.h"

namespace veltmar::xuhai {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.14159265358979323846;

double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

// A zero vector comes back as zero rather than dividing by zero.
Vec normalised(Vec d) {
    double l = std::hypot(d.x, d.y);
    return l > 0 ? Vec{d.x / l, d.y / l} : Vec{0, 0};
}

// Column and row must already be within the picture; the grid is read without a bounds check.
double alpha_at(const AlphaPicture& p, int column, int row) {
    return p.alpha[static_cast<size_t>(row) * static_cast<size_t>(p.width) +
                   static_cast<size_t>(column)] /
           255.0;
}

}  // namespace

Box node_icon_box(const NodeArt& art) {
    return {-art.icon_width / 2, -art.icon_height / 2, art.icon_width, art.icon_height};
}

// The frame overlaps the icon's lower edge: for an icon 120 high it starts at 60 - 20 = 40 below
// the centre.
Box node_frame_box(const NodeArt& art) {
    return {-MAP_NODE_LABEL_WIDTH / 2, art.icon_height / 2 - MAP_NODE_LABEL_OVERLAP,
            MAP_NODE_LABEL_WIDTH, art.frame_height};
}

// Intersects the ranges in which the ray's line is within the box on each axis. For direction (1,
// 0) and a box from -60 to 60 both ways the result is (-60, 60); the entry is negative because the
// origin lies inside.
std::pair<double, double> ray_rect_interval(Vec d, Box r) {
    double entry = -INF, exit = INF;
    const double comps[2] = {d.x, d.y};
    const double lows[2] = {r.x, r.y};
    const double highs[2] = {r.x + r.w, r.y + r.h};
    for (int axis = 0; axis < 2; ++axis) {
        double c = comps[axis];
        // Parallel to this axis's sides, the line is either within them throughout or never, so
        // the axis sets no limit or rules the box out.
        if (std::abs(c) <= 0.0001) {
            if (0 < lows[axis] || 0 > highs[axis]) return {INF, -INF};
            continue;
        }
        double a = lows[axis] / c, b = highs[axis] / c;
        if (a > b) std::swap(a, b);
        entry = std::max(entry, a);
        exit = std::min(exit, b);
        if (entry > exit) return {INF, -INF};
    }
    return {entry, exit};
}

// Returns a distance from the node's centre, or 0 when there is no picture or the box is not
// ahead. Unreadable pixels give the box's far side.
double texture_alpha_exit(const AlphaPicture& pic, Box rect, Vec direction) {
    if (!pic.present || dot(direction, direction) <= 0.0001 || rect.w <= 0 || rect.h <= 0) return 0;
    Vec d = normalised(direction);
    Vec p{-d.y, d.x};
    auto [entry, exit] = ray_rect_interval(d, rect);
    if (entry > exit || exit <= 0) return 0;
    if (!pic.readable || pic.width <= 0 || pic.height <= 0) return std::max(0.0, exit);
    double start = std::max(0.0, entry);
    // The small surplus keeps rounding from skipping a step that falls exactly on the exit.
    double end = std::max(exit, start) + 0.01;
    double found = -1;
    // Walks outwards in unit steps, testing a band 18 units to either side. The break leaves just
    // the band loop, so later hits replace earlier ones: if the art ends just short of 40 along
    // (1, 0), steps 0 to 39 hit and 39 is returned.
    for (double s = start; s <= end; s += 1) {
        for (int off = -MAP_CONNECTION_ALPHA_SCAN_HALF_WIDTH;
             off <= MAP_CONNECTION_ALPHA_SCAN_HALF_WIDTH; ++off) {
            double x = d.x * s + p.x * off, y = d.y * s + p.y * off;
            if (x < rect.x || y < rect.y || x >= rect.x + rect.w || y >= rect.y + rect.h) continue;
            int col = std::clamp(static_cast<int>(std::floor((x - rect.x) / rect.w * pic.width)), 0,
                                 pic.width - 1);
            int row = std::clamp(static_cast<int>(std::floor((y - rect.y) / rect.h * pic.height)),
                                 0, pic.height - 1);
            if (alpha_at(pic, col, row) >= MAP_CONNECTION_ALPHA_THRESHOLD) {
                found = s;
                break;
            }
        }
    }
    if (found >= 0) return found;
    // Nothing along the band: the farthest visible pixel among those nearest the ray's line.
    double px = rect.w / pic.width, py = rect.h / pic.height;
    double tolerance = 0.75 * std::max(px, py);
    double nearest = INF, best = -1;
    for (int row = 0; row < pic.height; ++row)
        for (int col = 0; col < pic.width; ++col) {
            if (alpha_at(pic, col, row) < MAP_CONNECTION_ALPHA_THRESHOLD) continue;
            Vec c{rect.x + (col + 0.5) * px, rect.y + (row + 0.5) * py};
            double along = dot(c, d);
            if (along < 0) continue;
            double lateral = std::abs(dot(c, p));
            // A pixel clearly nearer the line restarts the choice; one about as near can only push
            // the distance out. With tolerance 0.75, a pixel 20 aside at 30 along, then one 20.5
            // aside at 35, give 35; one 19 aside at 10 then resets it to 10.
            if (lateral < nearest - tolerance) {
                nearest = lateral;
                best = along;
            } else if (lateral <= nearest + tolerance) {
                best = std::max(best, along);
            }
        }
    if (best >= 0) return best;
    return std::max(0.0, exit);
}

double calculate_node_connection_inset(const NodeArt& art, Vec direction, double gap) {
    if (dot(direction, direction) <= 0.0001) return MAP_NODE_ICON_MAX_EXTENT / 2 + gap;
    Vec d = normalised(direction);
    Box icon = node_icon_box(art), frame = node_frame_box(art);
    double exit = texture_alpha_exit(art.icon, icon, d);
    auto icon_ray = ray_rect_interval(d, icon);
    auto frame_ray = ray_rect_interval(d, frame);
    // The frame counts only if the ray reaches it before leaving the icon's box, give or take 0.5.
    // Straight down, with a 120 icon, the frame begins at 40 and the icon ends at 60, so it
    // counts; straight sideways the ray misses it.
    if (frame_ray.first <= icon_ray.second + 0.5 && frame_ray.second >= 0)
        exit = std::max(exit, texture_alpha_exit(art.frame, frame, d));
    return exit + gap;
}

// The text must match the table's keys exactly, so the format is part of the data: direction (3,
// 4) is written 0.60000|0.80000.
std::string connection_metric_key(const std::string& route_id, const std::string& node_id,
                                  Vec direction) {
    Vec d = normalised(direction);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s|%s|%.5f|%.5f", route_id.c_str(), node_id.c_str(), d.x, d.y);
    return buf;
}

const Dict& connection_metrics() {
    // Read on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const Dict table =
        platform::packaged_data_table(CONNECTION_METRICS_TABLE).as_dict().get_dict("insets");
    return table;
}

// Tries piece counts and keeps the width closest to 19 within 14 to 24. For 100 units, four pieces
// of 21.25 beat five of 16, giving a step of 26.25. On a tie the smaller count stays.
PieceLayout adaptive_connection_piece_layout(double usable) {
    // The bound covers each count the minimum width allows, because 14 plus a gap of 5 is no less
    // than the 19 divided by here; keep that in mind when changing these constants.
    int top = std::max(1, static_cast<int>(std::ceil((usable + MAP_CONNECTION_PIECE_GAP) /
                                                     MAP_CONNECTION_PIECE_WIDTH))) +
              2;
    bool found = false;
    PieceLayout best;
    double best_off = 0;
    for (int n = 1; n <= top; ++n) {
        double width = (usable - MAP_CONNECTION_PIECE_GAP * (n - 1)) / n;
        if (width < MAP_CONNECTION_MIN_PIECE_WIDTH || width > MAP_CONNECTION_MAX_PIECE_WIDTH)
            continue;
        double off = std::abs(width - MAP_CONNECTION_PIECE_WIDTH);
        if (!found || off < best_off) {
            found = true;
            best_off = off;
            best = {n, width, width + MAP_CONNECTION_PIECE_GAP};
        }
    }
    if (found) return best;
    // Reached when no count fits the width range: 30 units are too long for one piece and too
    // short for two, so one piece of 30 is used. The width never falls below 1, even for a zero or
    // negative length.
    int n = std::max<int>(1, static_cast<int>(round_to_int((usable + MAP_CONNECTION_PIECE_GAP) /
                                                           MAP_CONNECTION_PIECE_STEP)));
    double width = std::max(1.0, (usable - MAP_CONNECTION_PIECE_GAP * (n - 1)) / n);
    return {n, width, width + MAP_CONNECTION_PIECE_GAP};
}

std::vector<double> connection_piece_angles(const std::vector<Vec>& centres, Vec single_tangent) {
    const size_t n = centres.size();
    std::vector<double> raw(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        Vec v;
        if (n == 1)
            v = single_tangent;
        else if (i == 0)
            v = {centres[1].x - centres[0].x, centres[1].y - centres[0].y};
        else if (i == n - 1)
            v = {centres[i].x - centres[i - 1].x, centres[i].y - centres[i - 1].y};
        else
            v = {centres[i + 1].x - centres[i - 1].x, centres[i + 1].y - centres[i - 1].y};
        // Coinciding centres have no direction, so the piece keeps the angle of the one before it.
        double a = dot(v, v) <= 0.0001 ? (i == 0 ? 0.0 : raw[i - 1]) : std::atan2(v.y, v.x);
        if (i > 0) {
            // Whole turns are removed before clamping, so 170 degrees followed by -170 is a turn
            // of 20, not 340. Results may therefore lie outside -PI to PI.
            double prev = raw[i - 1];
            while (a - prev > PI) a -= 2 * PI;
            while (a - prev < -PI) a += 2 * PI;
            a = std::clamp(a, prev - MAP_CONNECTION_MAX_ANGLE_STEP,
                           prev + MAP_CONNECTION_MAX_ANGLE_STEP);
        }
        raw[i] = a;
    }
    if (n < 3) return raw;
    std::vector<double> out = raw;
    // Reads raw, not out, so smoothing does not build on itself: 0, 20, 20 degrees gives 18 in the
    // middle. The end pieces keep their angles.
    for (size_t i = 1; i + 1 < n; ++i) out[i] = 0.1 * raw[i - 1] + 0.8 * raw[i] + 0.1 * raw[i + 1];
    return out;
}

}  // namespace veltmar::xuhai
