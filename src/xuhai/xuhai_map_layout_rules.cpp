/*
 * Gives every route a set of node places for its map, and finds the authored curve between two
 * nodes. Authored places win; a route without them is laid out by search, in an order that
 * matters: the main chain first, then the side nodes next to whatever is already placed, then the
 * two boss branches in the room left. Each search scores candidate points and rejects those that
 * would crowd a node or foul a link. Layouts and curves are cached by route id for the life of the
 * process, behind one mutex.
 */
#include "xuhai/xuhai_map_layout_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "xuhai/xuhai_route_graph_rules.h"

namespace veltmar::xuhai {

namespace {

struct P {
    double x = 0, y = 0;
};

double dist(P a, P b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double seg_dist(P p, P a, P b) {
    return point_segment_distance(p.x, p.y, a.x, a.y, b.x, b.y);
}

bool cross(P a1, P a2, P b1, P b2) {
    return map_segments_cross(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y);
}

const P CENTRE{MAP_BACKGROUND_WIDTH / 2, MAP_BACKGROUND_HEIGHT / 2};

// The layout in progress. Once the grid is filled, `placed`, `occupied` and `grid` change only
// through take(), which keeps them in step.
struct Work {
    std::vector<Dict> nodes;  // route order
    std::map<std::string, Dict> by_id;
    std::map<std::string, P> placed;
    std::vector<P> occupied;
    std::vector<P> grid;

    std::vector<std::string> neighbours(const std::string& id) const {
        std::vector<std::string> out;
        auto it = by_id.find(id);
        if (it == by_id.end()) return out;
        for (const Value& v : it->second.get_array("n")) out.push_back(v.str());
        return out;
    }
    // Links whose two ends have places, once each (from the end whose id sorts first).
    std::vector<std::pair<P, P>> placed_links() const {
        std::vector<std::pair<P, P>> out;
        for (const Dict& n : nodes) {
            std::string a = n.get_string("id");
            auto pa = placed.find(a);
            if (pa == placed.end()) continue;
            for (const std::string& b : neighbours(a)) {
                // The comparison is by text, so "p10" comes before "p2"; a link counts only if the
                // end that sorts first lists the other.
                if (!(a < b)) continue;
                auto pb = placed.find(b);
                if (pb != placed.end()) out.push_back({pa->second, pb->second});
            }
        }
        return out;
    }
    void take(const std::string& id, P p) {
        placed[id] = p;
        occupied.push_back(p);
        // Exact equality is enough, since a grid candidate is a copy of its slot; a ring point
        // normally matches none and leaves the grid as it was.
        grid.erase(
            std::remove_if(grid.begin(), grid.end(), [&](P g) { return g.x == p.x && g.y == p.y; }),
            grid.end());
    }
    bool crowded(P c) const {
        for (P o : occupied)
            if (dist(c, o) < MAP_NODE_MIN_CENTER_DISTANCE) return true;
        return false;
    }
    // Keeps a new node off the links already drawn; passes_node is the converse and keeps a new
    // link off the nodes already placed.
    bool blocks_link(P c, const std::vector<std::pair<P, P>>& links) const {
        for (const auto& [a, b] : links)
            if (seg_dist(c, a, b) < MAP_LINK_CLEARANCE) return true;
        return false;
    }
    // A segment from c to an end that passes too near an occupied place other than its ends.
    bool passes_node(P c, P end) const {
        for (P o : occupied) {
            // The link's own ends lie at distance 0 from it and would reject every candidate, so
            // they are skipped by position.
            if (std::abs(o.x - end.x) < 1e-6 && std::abs(o.y - end.y) < 1e-6) continue;
            if (std::abs(o.x - c.x) < 1e-6 && std::abs(o.y - c.y) < 1e-6) continue;
            if (seg_dist(o, c, end) < MAP_LINK_CLEARANCE) return true;
        }
        return false;
    }
    static bool crosses_link(P c, P end, const std::vector<std::pair<P, P>>& links) {
        for (const auto& [a, b] : links)
            if (cross(c, end, a, b)) return true;
        return false;
    }
};

void add_rings(std::vector<P>& out, P centre) {
    for (double radius : {260.0, MAP_NODE_TARGET_DISTANCE, 340.0})
        for (int k = 0; k < 36; ++k) {
            double a = k * 10.0 * 3.14159265358979323846 / 180.0;
            P p{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
            // Keeps candidates inside the map's margins: around (600, 2040) the point straight
            // down at radius 340 has y 2380 and is dropped.
            if (p.x >= 90 && p.x <= 1410 && p.y >= 160 && p.y <= 2050) out.push_back(p);
        }
}

// Grid slots come before ring points, and the searches replace their best only on a strictly lower
// score, so a tie goes to the grid.
std::vector<P> with_ring_candidates(const std::vector<P>& base, const std::vector<P>& centres) {
    std::vector<P> out = base;
    for (P c : centres) add_rings(out, c);
    return out;
}

std::optional<P> first_placed_neighbour(const Work& w, const std::string& id) {
    for (const std::string& n : w.neighbours(id)) {
        auto it = w.placed.find(n);
        if (it != w.placed.end()) return it->second;
    }
    return std::nullopt;
}

// Places an approach node and its boss together, because the link between them depends on both
// places. Each needs a neighbour that already has a place; without one, or when no pair fits, both
// are left unplaced. Up to 36 grid slots and 108 ring points a side make some 20,000 pairs.
void place_branch_pair(Work& w, const std::string& approach, const std::string& boss) {
    if (!w.by_id.count(approach) || !w.by_id.count(boss)) return;
    std::optional<P> A = first_placed_neighbour(w, approach);
    std::optional<P> B = first_placed_neighbour(w, boss);
    if (!A || !B) return;
    std::vector<P> a_options = with_ring_candidates(w.grid, {*A});
    std::vector<P> b_options = with_ring_candidates(w.grid, {*B});
    auto links = w.placed_links();
    bool found = false;
    double best = 0;
    P best_a, best_b;
    for (P a : a_options) {
        if (w.crowded(a)) continue;
        for (P b : b_options) {
            if (dist(a, b) < MAP_NODE_MIN_CENTER_DISTANCE || w.crowded(b)) continue;
            double score = 80 * (std::abs(dist(*A, a) - 300) + std::abs(dist(a, b) - 300) +
                                 std::abs(dist(b, *B) - 300)) -
                           0.08 * (dist(a, CENTRE) + dist(b, CENTRE));
            // The score is cheap, so a pair that cannot win is dropped before the geometry tests,
            // which walk all nodes and links.
            if (found && score >= best) continue;
            if (w.blocks_link(a, links) || w.blocks_link(b, links)) continue;
            if (w.passes_node(a, *A) || w.passes_node(b, *B) || w.passes_node(a, b)) continue;
            if (Work::crosses_link(a, *A, links) || Work::crosses_link(a, b, links) ||
                Work::crosses_link(b, *B, links))
                continue;
            found = true;
            best = score;
            best_a = a;
            best_b = b;
        }
    }
    if (!found) return;
    w.take(approach, best_a);
    w.take(boss, best_b);
}

// Nodes without a place are left out, so a reader must allow for a missing id. Coordinates are
// rounded to single precision.
Dict to_layout(const Work& w) {
    Dict out;
    for (const Dict& n : w.nodes) {
        std::string id = n.get_string("id");
        auto it = w.placed.find(id);
        if (it != w.placed.end())
            out.set(id, Array{static_cast<double>(static_cast<float>(it->second.x)),
                              static_cast<double>(static_cast<float>(it->second.y))});
    }
    return out;
}

std::mutex& cache_guard() {
    // Built on first use, which the language makes thread-safe. The mutex is not recursive, so the
    // lock is held only around cache access and never while a layout is built.
    static std::mutex m;
    return m;
}

}  // namespace

bool map_segments_cross(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                        double b2x, double b2y) {
    auto cr = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    double ax = a2x - a1x, ay = a2y - a1y, bx = b2x - b1x, by = b2y - b1y;
    // Negative when b's ends lie on opposite sides of a's line; d2 asks the same of a's ends. For
    // (0,0)-(10,0) and (5,-5)-(5,5) both are -50 * 50 = -2500, a crossing. Links that share an end
    // give 0, and the margin keeps them from counting.
    double d1 = cr(ax, ay, b1x - a1x, b1y - a1y) * cr(ax, ay, b2x - a1x, b2y - a1y);
    double d2 = cr(bx, by, a1x - b1x, a1y - b1y) * cr(bx, by, a2x - b1x, a2y - b1y);
    return d1 < -0.01 && d2 < -0.01;
}

Dict generated_map_layout(const Dict& route) {
    Work w;
    for (const Value& v : route.get_array("nodes")) {
        Dict n = v.as_dict();
        w.nodes.push_back(n);
        w.by_id[n.get_string("id")] = n;
    }
    for (int r = 0; r < 8; ++r) {
        double y = 220 + 260.0 * r;
        if (r % 2 == 0)
            for (double x : {150.0, 450.0, 750.0, 1050.0, 1350.0}) w.grid.push_back({x, y});
        else
            for (double x : {300.0, 600.0, 900.0, 1200.0}) w.grid.push_back({x, y});
    }
    // The main chain, zigzagging up from the bottom; a chain past its 20 slots leaves its
    // further nodes to the passes.
    std::vector<std::string> chain = {route.get_string("spawn_node", "s1")};
    for (int64_t r = 1; r <= route.get_int("row_count"); ++r)
        chain.push_back("p" + std::to_string(r));
    chain.push_back(route.get_string("extract_node", "e1"));
    std::set<std::string> chained;
    for (size_t i = 0; i < chain.size() && i < 20; ++i) {
        // A missing node still uses up its index, so the rest of the chain keeps its places.
        if (!w.by_id.count(chain[i])) continue;
        // Slot 0 is (600, 2040), slot 1 (900, 1942), and slot 19 ends at y 178; neighbours in the
        // chain stand about 316 apart.
        w.take(chain[i], P{i % 2 == 0 ? 600.0 : 900.0, 2040.0 - 98.0 * static_cast<double>(i)});
        chained.insert(chain[i]);
    }
    std::set<std::string> branch = {"bs0", route.get_string("small_boss_node", "bs1"), "bl0",
                                    route.get_string("large_boss_node", "bl1")};
    std::vector<std::string> pending;
    for (const Dict& n : w.nodes) {
        std::string id = n.get_string("id");
        if (!chained.count(id) && !branch.count(id)) pending.push_back(id);
    }
    for (int pass = 0; pass < 128 && !pending.empty(); ++pass) {
        bool placed_any = false;
        // A copy, because `pending` shrinks inside the loop. A node placed here can already anchor
        // a later one in the same pass.
        std::vector<std::string> this_pass = pending;
        for (const std::string& id : this_pass) {
            std::vector<P> anchors;
            for (const std::string& n : w.neighbours(id)) {
                auto it = w.placed.find(n);
                if (it != w.placed.end()) anchors.push_back(it->second);
            }
            // A node with no placed neighbour waits for a later pass, unless it is the last one
            // left; that one is drawn toward the centre.
            if (anchors.empty() && pending.size() > 1) continue;
            P target = CENTRE;
            if (!anchors.empty()) {
                target = P{0, 0};
                for (P a : anchors) {
                    target.x += a.x / anchors.size();
                    target.y += a.y / anchors.size();
                }
            }
            const Dict& node = w.by_id[id];
            bool reward = node.get_bool("dead_end") || node.get_bool("mid_extract") ||
                          node.has("boss_size") || node.get_string("t") == "locked";
            std::vector<P> candidates = with_ring_candidates(w.grid, anchors);
            auto links = w.placed_links();
            bool found = false;
            double best = 0;
            P best_p;
            for (P c : candidates) {
                if (w.crowded(c) || w.blocks_link(c, links)) continue;
                bool bad = false;
                for (P a : anchors)
                    if (w.passes_node(c, a) || Work::crosses_link(c, a, links)) {
                        bad = true;
                        break;
                    }
                if (bad) continue;
                double score = 0.1 * dist(c, target);
                // Link length dominates: one pixel off the target distance costs 80, as much as
                // 800 pixels away from the anchors' mean. The smaller terms settle near ties, and
                // reward nodes lean outward.
                for (P a : anchors) score += 80 * std::abs(dist(c, a) - MAP_NODE_TARGET_DISTANCE);
                if (reward) score -= 0.12 * dist(c, CENTRE);
                if (!found || score < best) {
                    found = true;
                    best = score;
                    best_p = c;
                }
            }
            if (!found) continue;
            w.take(id, best_p);
            pending.erase(std::find(pending.begin(), pending.end(), id));
            placed_any = true;
        }
        // A stalled pass puts one node on the first free slot without the clearance tests. It can
        // then anchor its neighbours, and every pass shortens the list.
        if (!placed_any && !pending.empty()) {
            std::string last = pending.back();
            P at = w.grid.empty() ? CENTRE : w.grid.front();
            w.take(last, at);
            pending.pop_back();
        }
    }
    place_branch_pair(w, "bs0", route.get_string("small_boss_node", "bs1"));
    place_branch_pair(w, "bl0", route.get_string("large_boss_node", "bl1"));
    return to_layout(w);
}

Dict build_map_layout(const Dict& route) {
    // The id alone is the key: routes with the same id share the first layout built, and those
    // without one share "default".
    std::string key = route.get_string("id", "default");
    static std::map<std::string, Dict> cache;
    {
        std::lock_guard<std::mutex> lock(cache_guard());
        auto it = cache.find(key);
        if (it != cache.end()) return it->second.duplicate(true);
    }
    Dict layout = authored_positions(key);
    if (layout.empty()) layout = generated_map_layout(route);
    std::lock_guard<std::mutex> lock(cache_guard());
    // Stores a deep copy, as the hit above returns one, so a caller may change its layout without
    // touching the cache.
    cache[key] = layout.duplicate(true);
    return layout;
}

Dict authored_curve_cache(const std::string& route_id) {
    static std::map<std::string, Dict> cache;
    {
        std::lock_guard<std::mutex> lock(cache_guard());
        auto it = cache.find(route_id);
        if (it != cache.end()) return it->second;
    }
    Dict curves = authored_curves(route_id);
    std::lock_guard<std::mutex> lock(cache_guard());
    // If another thread stored the route meanwhile, emplace keeps that entry and this returns it.
    return cache.emplace(route_id, curves).first->second;
}

CurveLookup authored_curve_between(const std::string& route_id, const std::string& first,
                                   const std::string& second) {
    Dict set = authored_curve_cache(route_id);
    CurveLookup out;
    std::string forward = first + ">" + second, backward = second + ">" + first;
    if (const Value* c = set.find(forward)) {
        out = {true, c->as_array(), false, forward};
    } else if (const Value* b = set.find(backward)) {
        // The points stay in stored order and the flag marks them as reversed: asking for p2 to p1
        // when only "p1>p2" exists gives that curve, flagged.
        out = {true, b->as_array(), true, backward};
    }
    return out;
}

}  // namespace veltmar::xuhai
