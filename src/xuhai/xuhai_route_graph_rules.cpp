/*
 * Builds one route as a graph of nodes on three lanes and turns it into the record a run reads.
 * generate_route lays a backbone of one node per step, then adds boss branches, detours, a
 * mid-route extraction point and dead ends; after that it deals out qualities, applies the
 * authored layout and fills in names and containers. The order matters, because each placing step
 * looks at the nodes and links already there, and the names depend on the final qualities and
 * links. Nothing is drawn at random, so the same definition, tier, tables and layout give the same
 * route.
 */
#include "xuhai/xuhai_route_graph_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/int_math.h"
#include "core/record_io.h"
#include "core/stable_hash.h"
#include "platform/folders.h"

namespace veltmar::xuhai {

namespace {

// Three lane columns and the distance between rows, in layout units. For detours and the mid-route
// extraction point, a new link must stay 72 away from other nodes and open at least 18 degrees
// from the links it meets.
constexpr double LANE_X[3] = {125, 360, 595};
constexpr double ROW_STEP = 210;
constexpr double CLEARANCE = 72;
constexpr double MIN_ANGLE = 18;
constexpr const char* LINK_REFUSED = "沧溟秘境航线分支超限：%s—%s";

// A node while the graph is being built; node_record gives its stored form. `t` is a quality word,
// "extract" or "locked", and `q` holds the quality of a locked node. `has_dead_end` marks a node
// created as a dead end, while `dead_end` says whether it still is one once the layout's links are
// in.
struct GNode {
    std::string id;
    std::string t;
    std::string q;
    double x = 0, y = 0;
    std::vector<std::string> n;
    bool spawn = false;
    int row = 0, lane = 0;
    std::string region;
    std::string encounter;
    std::string boss_size;
    bool mid_extract = false;
    bool has_dead_end = false;
    bool dead_end = false;
    bool rare_loot = false;
    std::string name;
    std::vector<std::string> loot_actions;
    std::string battle_loot;
    int visual_variant = -1;
};

// Stays in 0..2 for negative values too: -1 gives 2, where % alone would give -1.
int mod3(int v) {
    return ((v % 3) + 3) % 3;
}

// Nodes live in a vector with an index from id to position. add may reallocate it, so a pointer or
// reference from add, find, backbone or nodes must not be used after the next add; ids stay good,
// and links are stored by id. The definition is held by reference and must outlive the graph.
class Graph {
  public:
    Graph(const RouteDefinition& def, int tier) : def_(def), tier_(tier), n_(def.steps) {
        // Room for n + 1 row steps plus 110 at each end: 10 steps give 220 + 11 * 210 = 2530. y
        // shrinks from the start toward the exit.
        h_ = 220 + (n_ + 1) * ROW_STEP;
    }

    GNode& add(const std::string& id) {
        nodes_.push_back(GNode{});
        nodes_.back().id = id;
        index_[id] = nodes_.size() - 1;
        return nodes_.back();
    }
    GNode* find(const std::string& id) {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &nodes_[it->second];
    }
    std::vector<GNode>& nodes() { return nodes_; }

    double start_y() const { return h_ - 110; }
    // The lane column and row height, shifted by up to 12 sideways and 14 up or down so the grid
    // looks less regular. With 10 steps on tier 0, lane 1 of row 1 lands at x = 360 + 12 = 372 and
    // y = 2530 - 110 - 210 + 14 = 2224.
    std::pair<double, double> point(int lane, int row) const {
        double x = LANE_X[lane] + (mod3(2 * row + tier_) - 1) * 12.0;
        double y = h_ - 110 - ROW_STEP * row + (mod3(row + lane + tier_) - 1) * 14.0;
        return {x, y};
    }
    // Thirds by share of the steps taken: with 10 steps, rows 1 to 3 are low, 4 to 7 middle and 8
    // to 10 high.
    std::string region(int row) const {
        double progress = static_cast<double>(row) / std::max(1, n_);
        if (progress <= 0.34) return "low";
        if (progress <= 0.7) return "middle";
        return "high";
    }
    // Odd rows run down the middle and even rows swing to a side, the side order flipping every
    // four rows: rows 1 to 8 take lanes 1, 0, 1, 2, 1, 2, 1, 0.
    static int backbone_lane(int row) {
        int phase = (row - 1) % 4, block = (row - 1) / 4;
        if (phase == 0 || phase == 2) return 1;
        if (phase == 1) return block % 2 == 0 ? 0 : 2;
        return block % 2 == 0 ? 2 : 0;
    }
    // Valid only for rows 1..n, once the backbone has been placed.
    GNode& backbone(int row) { return *find("p" + std::to_string(row)); }

    // The first lane of the row no node takes, in the order the anchor lane sets; -1 if none.
    int free_lane(int row, int anchor) const {
        // The anchor's own lane is tried last, and for a side anchor the far side comes first:
        // anchor 0 tries 2, 1, 0.
        static const int orders[3][3] = {{2, 1, 0}, {0, 2, 1}, {0, 1, 2}};
        const int* order = anchor == 0 ? orders[0] : anchor == 2 ? orders[2] : orders[1];
        for (int i = 0; i < 3; ++i)
            if (!lane_taken(row, order[i])) return order[i];
        return -1;
    }
    // Goes by the stored row and lane, not by coordinates, so em1 can occupy a lane of r1's row
    // although it is drawn elsewhere.
    bool lane_taken(int row, int lane) const {
        for (const GNode& g : nodes_)
            if (g.row == row && g.lane == lane) return true;
        return false;
    }

    // Links both ends to each other without doubling an entry. An unknown id gives false silently;
    // an end already at the link limit gives false and is recorded in `refusals`. Neither end
    // changes on a refusal, and the builders carry on without the link.
    bool connect(const std::string& a, const std::string& b, std::vector<std::string>& refusals) {
        GNode* x = find(a);
        GNode* y = find(b);
        if (!x || !y) return false;
        if (x->n.size() >= MAX_NODE_LINKS || y->n.size() >= MAX_NODE_LINKS) {
            char buf[256];
            std::snprintf(buf, sizeof buf, LINK_REFUSED, a.c_str(), b.c_str());
            refusals.push_back(buf);
            std::fprintf(stderr, "%s\n", buf);
            return false;
        }
        if (std::find(x->n.begin(), x->n.end(), b) == x->n.end()) x->n.push_back(b);
        if (std::find(y->n.begin(), y->n.end(), a) == y->n.end()) y->n.push_back(a);
        return true;
    }

    const RouteDefinition& def_;
    int tier_;
    int n_;
    double h_;

  private:
    std::vector<GNode> nodes_;
    std::map<std::string, size_t> index_;
};

// ---- detours

std::optional<int> middle_row(int desired, int n, const std::set<int>& forbidden,
                              const std::set<int>& reserved) {
    // Works outward from the desired row, the lower number first: 7, then 6 and 8, then 5 and 9.
    // Rows 1 and n are out because a detour hangs between the backbone nodes on the rows before
    // and after it.
    for (int offset = 0; offset < n; ++offset) {
        std::vector<int> candidates = offset == 0
                                          ? std::vector<int>{desired}
                                          : std::vector<int>{desired - offset, desired + offset};
        for (int m : candidates) {
            if (m < 2 || m > n - 1) continue;
            if (forbidden.count(m)) continue;
            // `forbidden` bars the row itself, `reserved` bars rows as anchors. With bosses on
            // rows 6 and 10, rows 5, 7 and 9 already carry a boss link, so row 8 is refused while
            // row 7, anchored on 6 and 8, is allowed.
            if (reserved.count(m - 1) || reserved.count(m + 1)) continue;
            return m;
        }
    }
    return std::nullopt;
}

// Scores each free lane of row m by its narrowest angle, both against the links already at the two
// backbone neighbours and between the detour's own two links, and takes the lane whose narrowest
// angle is widest. Ties go to the lower lane; -1 means that no lane fits.
int best_detour_lane(Graph& g, int m) {
    GNode& a = g.backbone(m - 1);
    GNode& z = g.backbone(m + 1);
    int best = -1;
    double best_score = -1;
    for (int lane = 0; lane < 3; ++lane) {
        if (g.lane_taken(m, lane)) continue;
        auto [px, py] = g.point(lane, m);
        double score = 180;
        bool valid = true;
        for (GNode* anchor : {&a, &z}) {
            for (const std::string& linked : anchor->n) {
                GNode* o = g.find(linked);
                if (!o) continue;
                score = std::min(score, angle_between_degrees(o->x - anchor->x, o->y - anchor->y,
                                                              px - anchor->x, py - anchor->y));
            }
            // One node too close to either new link rules the lane out, whatever its angles.
            for (const GNode& other : g.nodes()) {
                if (other.id == anchor->id) continue;
                if (point_segment_distance(other.x, other.y, anchor->x, anchor->y, px, py) <
                    CLEARANCE) {
                    valid = false;
                    break;
                }
            }
            if (!valid) break;
        }
        if (!valid) continue;
        score = std::min(score, angle_between_degrees(a.x - px, a.y - py, z.x - px, z.y - py));
        if (score > best_score) {
            best_score = score;
            best = lane;
        }
    }
    // A best angle under 18 degrees counts as no lane, and so does the starting -1 when all were
    // rejected.
    return best_score >= MIN_ANGLE ? best : -1;
}

// Hangs each detour beside the backbone, joined to the rows before and after it. `reserved` comes
// in with the boss anchors and grows with each detour, so no backbone node becomes an anchor twice
// here.
void place_detours(Graph& g, int small_boss_row, std::set<int>& reserved,
                   std::vector<std::string>& refusals, std::vector<std::string>& detours) {
    const int n = g.n_;
    std::set<int> forbidden = {small_boss_row, n};
    for (int k = 1; k <= g.def_.detours; ++k) {
        // Spreads the detours evenly along the route: two on 10 steps aim at rows 3 and 7, from
        // 3.33 and 6.67.
        int desired = static_cast<int>(std::clamp<int64_t>(
            round_to_int(static_cast<double>(k) * n / (g.def_.detours + 1)), 2, n - 1));
        int row = -1, lane = -1;
        for (int attempt = 0; attempt < n; ++attempt) {
            std::optional<int> m = middle_row(desired, n, forbidden, reserved);
            if (!m) break;
            int l = best_detour_lane(g, *m);
            if (l >= 0) {
                row = *m;
                lane = l;
                break;
            }
            // This row has no usable lane. Barring it makes middle_row offer the next nearest one,
            // and it stays barred for the later detours too.
            forbidden.insert(*m);
        }
        if (row < 0) return;  // no row or no lane: the later detours are not placed
        std::string id = "r" + std::to_string(k);
        GNode& r = g.add(id);
        auto [x, y] = g.point(lane, row);
        r.x = x;
        r.y = y;
        r.t = "green";
        r.row = row;
        r.lane = lane;
        r.region = g.region(row);
        r.encounter = "normal";
        detours.push_back(id);
        g.connect("p" + std::to_string(row - 1), id, refusals);
        g.connect(id, "p" + std::to_string(row + 1), refusals);
        reserved.insert(row - 1);
        reserved.insert(row + 1);
        forbidden.insert(row);
    }
}

// ---- the mid-route extraction point

void place_mid_extract(Graph& g, std::vector<std::string>& refusals) {
    // Without a first detour there is nothing to hang the point on, and the route gets no
    // mid-route extraction.
    GNode* r1p = g.find("r1");
    if (!r1p) return;
    // A copy, because adding em1 below may move the node storage while r1's values are still
    // needed.
    GNode r1 = *r1p;
    // Straight below r1, on the side of the start; used when no candidate passes the tests.
    double best_x = r1.x, best_y = r1.y + 180;
    bool found = false;
    double best_score = 0;
    // Every link now in the graph, once.
    std::vector<std::pair<const GNode*, const GNode*>> links;
    for (const GNode& a : g.nodes())
        for (const std::string& b : a.n)
            if (a.id < b)
                if (const GNode* o = g.find(b)) links.push_back({&a, o});
    // Offsets from r1's height, tried for 14 columns from x = 50 to 635. The smallest is 150,
    // which matches the least link length allowed below.
    static const double offsets[] = {-315, -270, -225, -180, -150, 150, 180, 225, 270, 315};
    for (double x = 50; x <= 635.5; x += 45) {
        for (double off : offsets) {
            double cx = x, cy = r1.y + off;
            double len = std::hypot(cx - r1.x, cy - r1.y);
            if (len < 150 || len > 365) continue;
            bool bad = false;
            // The spot must lie at least 150 from every other node, and the link to it must clear
            // them too. The next two tests keep the spot off existing links and its link apart
            // from those already at r1.
            for (const GNode& o : g.nodes()) {
                if (o.id == r1.id) continue;
                if (std::hypot(o.x - cx, o.y - cy) < 150 ||
                    point_segment_distance(o.x, o.y, r1.x, r1.y, cx, cy) < CLEARANCE) {
                    bad = true;
                    break;
                }
            }
            if (bad) continue;
            for (const auto& [a, b] : links)
                if (point_segment_distance(cx, cy, a->x, a->y, b->x, b->y) < CLEARANCE) {
                    bad = true;
                    break;
                }
            if (bad) continue;
            for (const std::string& linked : r1.n) {
                const GNode* o = g.find(linked);
                if (o && angle_between_degrees(cx - r1.x, cy - r1.y, o->x - r1.x, o->y - r1.y) <
                             MIN_ANGLE) {
                    bad = true;
                    break;
                }
            }
            if (bad) continue;
            // The lowest score wins, so short links are preferred, with a small bonus for lying
            // off centre: a length of 200 scores 200 at x = 360 but 178 at x = 635.
            double score = len - 0.08 * std::abs(x - 360);
            if (!found || score < best_score) {
                found = true;
                best_score = score;
                best_x = cx;
                best_y = cy;
            }
        }
    }
    int lane = g.free_lane(r1.row, r1.lane);
    GNode& em = g.add("em1");
    em.x = best_x;
    em.y = best_y;
    em.t = "extract";
    em.row = r1.row;
    em.lane = lane >= 0 ? lane : r1.lane;
    em.region = "middle";
    em.mid_extract = true;
    g.connect("r1", "em1", refusals);
}

// ---- dead ends and the vault

void make_dead_end(Graph& g, int row, int lane, std::vector<std::string>& refusals, int& count) {
    // The first dead end, d1, is made locked and becomes the route's vault. Later ones are
    // ordinary nodes and get a normal encounter only in the low and middle regions.
    ++count;
    std::string id = "d" + std::to_string(count);
    GNode& d = g.add(id);
    auto [x, y] = g.point(lane, row);
    d.x = x;
    d.y = y;
    d.row = row;
    d.lane = lane;
    d.region = g.region(row);
    d.has_dead_end = true;
    d.dead_end = true;
    if (count == 1) {
        d.t = "locked";
        d.q = g.def_.boss_quality;
    } else {
        d.t = "green";
        if (d.region == "low" || d.region == "middle") d.encounter = "normal";
    }
    g.connect("p" + std::to_string(row), id, refusals);
}

// Walks up from the first row and hangs at most one dead end on each backbone node with fewer than
// three links and a free lane. The vault therefore lands on the lowest row that qualifies. Boss
// branches, detours and em1 must be in place first, as they use up links and lanes.
void place_dead_ends(Graph& g, std::vector<std::string>& refusals) {
    const int n = g.n_, wanted = g.def_.dead_ends;
    int count = 0;
    for (int r = 1; r <= n && count < wanted; ++r) {
        GNode& p = g.backbone(r);
        if (p.n.size() >= 3) continue;
        int lane = g.free_lane(r, p.lane);
        if (lane < 0) continue;
        make_dead_end(g, r, lane, refusals, count);
    }
    // The fallback: on the row after the count, one lane past the backbone's, taken or not.
    while (count < wanted) {
        // With one dead end made and another wanted, this gives row 2, whose backbone lane is 0,
        // and so lane 1.
        int row = std::clamp(count + 1, 1, n);
        int lane = (Graph::backbone_lane(row) + 1) % 3;
        make_dead_end(g, row, lane, refusals, count);
    }
}

// ---- qualities

void assign_qualities(Graph& g, const std::string& rare_id) {
    const std::vector<std::string>& order = quality_order();
    // Ordinary nodes stay at least one step below the boss quality, but never below index 0: a
    // boss at index 2 caps them at 1.
    int cap = std::max(0, quality_index(g.def_.boss_quality) - 1);
    std::vector<GNode*> eligible;
    for (GNode& n : g.nodes()) {
        // Bosses and the rare node are left out because their quality is fixed. The vault and s1
        // are not: they take a place in the sequence although generate_route overwrites their
        // result, so leaving them out would shift the quality of the nodes after them.
        if (n.t == "extract" || n.id == "bs1" || n.id == "bl1" || n.id == rare_id) continue;
        eligible.push_back(&n);
    }
    // From the start toward the exit, then by lane. The generated positions are used here, so
    // moving a node in the layout does not change its quality.
    std::stable_sort(eligible.begin(), eligible.end(), [](const GNode* a, const GNode* b) {
        if (a->y != b->y) return a->y > b->y;
        return a->lane < b->lane;
    });
    const std::vector<double>& ratios = node_quality_ratios(g.tier_);
    for (size_t i = 0; i < eligible.size(); ++i) {
        // A golden ratio step spreads the rolls evenly without a generator, the tier only shifting
        // where they begin. On tier 0 the first three are 0.17, 0.788 and 0.406; with shares of
        // 0.5, 0.3 and 0.2 they would pick indices 0, 1 and 0.
        double raw = 0.17 + g.tier_ * 0.071 + static_cast<double>(i) * 0.61803398875;
        double roll = raw - std::floor(raw);
        // Holds when the shares add up to less than the roll, for instance through rounding; the
        // cap still applies.
        int taken = 5;
        double sum = 0;
        for (size_t k = 0; k < ratios.size(); ++k) {
            sum += ratios[k];
            if (sum >= roll) {
                taken = static_cast<int>(k);
                break;
            }
        }
        const std::string& q = order[static_cast<size_t>(std::min(taken, cap))];
        // A locked node keeps "locked" as its type, so the quality goes into `q`.
        if (eligible[i]->t == "locked")
            eligible[i]->q = q;
        else
            eligible[i]->t = q;
    }
}

// ---- names and containers

std::map<std::string, int> variant_assignment(const std::vector<GNode*>& group) {
    // Gives linked nodes of one quality different variants, as a colouring with three colours.
    // Links that leave the group do not count, since other qualities have their own content.
    std::set<std::string> members;
    for (const GNode* n : group) members.insert(n->id);
    std::map<std::string, std::vector<std::string>> links;
    for (const GNode* n : group)
        for (const std::string& o : n->n)
            if (members.count(o) && o != n->id) links[n->id].push_back(o);
    std::vector<std::string> ids(members.begin(), members.end());
    // The nodes with the most links go first, as they are the hardest to fit; the id breaks ties
    // so the result does not depend on the order of the group.
    std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
        size_t da = links[a].size(), db = links[b].size();
        if (da != db) return da > db;
        return a < b;
    });
    std::map<std::string, int> chosen;
    // Bounds the backtracking. Once it is spent every further call fails, the search unwinds and
    // the simple pass below takes over.
    long budget = 2'000'000;
    std::function<bool(size_t)> search = [&](size_t at) {
        if (at == ids.size()) return true;
        if (--budget < 0) return false;
        const std::string& id = ids[at];
        std::set<int> blocked;
        for (const std::string& o : links[id])
            if (auto it = chosen.find(o); it != chosen.end()) blocked.insert(it->second);
        // Each node tries the variant its own id hashes to first, then the other two in turn,
        // which mixes variants among nodes that have no conflict.
        int start = static_cast<int>(text_hash32(id) % 3u);
        for (int k = 0; k < 3; ++k) {
            int v = (start + k) % 3;
            if (blocked.count(v)) continue;
            chosen[id] = v;
            if (search(at + 1)) return true;
            chosen.erase(id);
        }
        return false;
    };
    if (search(0)) return chosen;
    chosen.clear();
    // Takes the lowest variant no linked node has yet. When all three are used it settles for 0,
    // so here two linked nodes may share a variant.
    for (const std::string& id : ids) {
        std::set<int> used;
        for (const std::string& o : links[id])
            if (auto it = chosen.find(o); it != chosen.end()) used.insert(it->second);
        int v = 0;
        while (v < 3 && used.count(v)) ++v;
        chosen[id] = v < 3 ? v : 0;
    }
    return chosen;
}

// Bosses, the vault and extraction points take fixed names; the rest are grouped by quality and
// named through their variant. Run it after the layout, because the variants depend on the final
// links. Bosses get their container as `battle_loot`, not among the `loot_actions`. An empty
// `vault_id` matches no node.
void assign_content(Graph& g, const std::string& vault_id) {
    const RouteDefinition& def = g.def_;
    std::map<std::string, std::vector<GNode*>> groups;
    for (GNode& n : g.nodes()) {
        if (n.id == "bs1") {
            n.name = def.small_boss[0];
            n.battle_loot = def.small_boss[1];
        } else if (n.id == "bl1") {
            n.name = def.large_boss[0];
            n.battle_loot = def.large_boss[1];
        } else if (n.id == vault_id) {
            n.name = def.vault[0];
            n.loot_actions = {def.vault[1], def.vault[2]};
        } else if (n.t == "extract") {
            n.name = EXTRACT_NAME;
        } else {
            groups[n.t].push_back(&n);
        }
    }
    for (auto& [quality, group] : groups) {
        std::map<std::string, int> variants = variant_assignment(group);
        const auto& content = generic_node_content(quality);
        for (GNode* n : group) {
            int v = variants[n->id];
            const auto& option = content[static_cast<size_t>(v)];
            n->name = option[0];
            n->loot_actions = {option[1], option[2]};
            n->visual_variant = v;
        }
    }
}

// The layout's curves replace all generated links, so a layout with no curves leaves the nodes
// unlinked. A node without a marker keeps its generated place, and a curve naming an unknown node
// is passed over. The link limit still applies, and its refusals join those from the generation.
void apply_layout(Graph& g, const AuthoredLayout& layout, std::vector<std::string>& refusals) {
    for (GNode& n : g.nodes()) n.n.clear();
    for (GNode& n : g.nodes()) {
        Array p = layout.positions.get_array(n.id);
        if (p.size() >= 2) {
            n.x = p.get_float(0);
            n.y = p.get_float(1);
        }
    }
    for (const Value& e : authored_edges(layout.curves)) {
        Array pair = e.as_array();
        std::string a = pair.get_string(0), b = pair.get_string(1);
        if (g.find(a) && g.find(b)) g.connect(a, b, refusals);
    }
    // Counted afresh from the drawn links: a dead end that the layout gives two links is stored
    // with `dead_end` false.
    for (GNode& n : g.nodes())
        if (n.has_dead_end) n.dead_end = n.n.size() == 1;
}

// Optional fields are written only when set, so readers must allow for absent keys.
// node_variant_index, for one, tests for `visual_variant`.
Dict node_record(const GNode& n) {
    // Eighteen is the number of keys a record can get below.
    Dict d = Dict::with_room(18);
    d.set("id", n.id);
    d.set("t", n.t);
    if (!n.q.empty()) d.set("q", n.q);
    d.set("p", Array{n.x, n.y});
    Array links;
    for (const std::string& o : n.n) links.push_back(o);
    d.set("n", links);
    if (n.spawn) d.set("spawn", true);
    d.set("row", n.row);
    d.set("lane", n.lane);
    d.set("region", n.region);
    if (!n.encounter.empty()) d.set("encounter", n.encounter);
    if (!n.boss_size.empty()) d.set("boss_size", n.boss_size);
    if (n.mid_extract) d.set("mid_extract", true);
    if (n.has_dead_end) d.set("dead_end", n.dead_end);
    if (n.rare_loot) d.set("rare_loot", true);
    if (!n.name.empty()) d.set("name", n.name);
    if (!n.loot_actions.empty()) {
        Array a;
        for (const std::string& s : n.loot_actions) a.push_back(s);
        d.set("loot_actions", a);
    }
    if (!n.battle_loot.empty()) d.set("battle_loot", n.battle_loot);
    if (n.visual_variant >= 0) d.set("visual_variant", n.visual_variant);
    return d;
}

// A curve may be a bare list of points or a record holding them under `points`; any other form
// gives an empty list.
Array curve_points(const Value& curve) {
    if (curve.is_array()) return curve.as_array();
    if (curve.is_dict()) return curve.as_dict().get_array("points");
    return Array();
}

}  // namespace

// Distance to the nearest point of the segment, not of the endless line. From (14, 3) to the
// segment (0, 0)-(10, 0) the foot at 1.4 is held to 1, giving 5 rather than 3.
double point_segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    double vx = bx - ax, vy = by - ay;
    double len2 = vx * vx + vy * vy;
    // The ends practically coincide, and dividing by their squared distance would be meaningless.
    if (len2 <= 0.001) return std::hypot(px - ax, py - ay);
    double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0);
    return std::hypot(px - (ax + vx * t), py - (ay + vy * t));
}

double angle_between_degrees(double ax, double ay, double bx, double by) {
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // A vector without length has no direction. The 0 makes callers treat it as too narrow.
    if (la <= 0 || lb <= 0) return 0;
    // Rounding can push the cosine just past 1, where acos would give NaN.
    double c = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 180.0 / 3.14159265358979323846;
}

// Takes marker positions from the "Layout" child and curves from "Routes". Both must exist, else
// `present` stays false and the generated graph is kept. The markers are read first because the
// curve ends are fitted to them.
AuthoredLayout read_authored_layout(const Value& description) {
    AuthoredLayout out;
    if (!description.is_dict()) return out;
    Dict layout_part, routes_part;
    bool has_layout = false, has_routes = false;
    for (const Value& c : description.as_dict().get_array("children")) {
        Dict child = c.as_dict();
        if (child.get_string("name") == "Layout") {
            layout_part = child;
            has_layout = true;
        } else if (child.get_string("name") == "Routes") {
            routes_part = child;
            has_routes = true;
        }
    }
    if (!has_layout || !has_routes) return out;
    out.present = true;
    for (const Value& m : layout_part.get_array("children")) {
        Dict marker = m.as_dict();
        Array pos = marker.get_dict("props").get_array("position");
        if (marker.get_string("name").empty() || pos.size() < 2) continue;
        out.positions.set(marker.get_string("name"), Array{pos.get_float(0), pos.get_float(1)});
    }
    for (const Value& r : routes_part.get_array("children")) {
        Dict path = r.as_dict();
        Value* curve = path.get_dict("props").find("curve");
        if (path.get_string("type") != "Path2D" || !curve) continue;
        std::string name = path.get_string("name");
        size_t at = name.find("_to_");
        // A path is named after its two nodes: "p1_to_p2" splits into p1 and p2 and is stored as
        // "p1>p2". A name lacking either side is skipped.
        if (at == std::string::npos || at == 0 || at + 4 >= name.size()) continue;
        std::string first = name.substr(0, at), second = name.substr(at + 4);
        // The first and last points are moved onto the markers so that the drawn line meets its
        // nodes, and this is done on a duplicate of the curve. With fewer than two points or a
        // marker missing, nothing is moved, but the curve is still stored and counts as a link.
        Array points = curve_points(*curve).duplicate(true);
        if (points.size() >= 2 && out.positions.has(first) && out.positions.has(second)) {
            for (auto [index, id] : {std::pair<size_t, std::string>{0, first},
                                     std::pair<size_t, std::string>{points.size() - 1, second}}) {
                Array p = points.get_array(static_cast<int64_t>(index));
                Array marker = out.positions.get_array(id);
                p.set(0, marker.get_float(0));
                p.set(1, marker.get_float(1));
            }
        }
        out.curves.set(first + ">" + second, points);
    }
    return out;
}

// An unknown route, an unreadable file and malformed JSON all give a layout that is not present;
// only the malformed file is logged here.
AuthoredLayout load_authored_layout(const std::string& route_id) {
    std::string scene = authored_layout_scene(route_id);
    if (scene.empty()) return AuthoredLayout{};
    platform::ReadResult read = platform::read_packaged_text(scene + ".json");
    if (!read.ok()) return AuthoredLayout{};
    RecordResult parsed = parse_json(read.bytes);
    if (!parsed.ok) {
        std::fprintf(stderr, "xuhai routes: %s.json is malformed: %s\n", scene.c_str(),
                     parsed.reason.c_str());
        return AuthoredLayout{};
    }
    return read_authored_layout(parsed.value);
}

Dict authored_positions(const std::string& route_id) {
    return load_authored_layout(route_id).positions;
}

Dict authored_curves(const std::string& route_id) {
    return load_authored_layout(route_id).curves;
}

// Splits each "a>b" key back into its pair of ids; the points play no part. Keys without an id on
// both sides are dropped.
Array authored_edges(const Dict& curves) {
    Array out;
    for (const auto& [key, value] : curves) {
        (void)value;
        size_t at = key.find('>');
        if (at == std::string::npos || at == 0 || at + 1 >= key.size()) continue;
        out.push_back(Array{key.substr(0, at), key.substr(at + 1)});
    }
    return out;
}

// A null layout skips names and containers as well as the authored places. A layout that is not
// present still gets them, on the generated graph. The steps must number at least 5, since the
// small boss row is clamped to 3..n - 2.
RouteBuild generate_route(const RouteDefinition& def, int tier, const AuthoredLayout* layout) {
    RouteBuild out;
    std::vector<std::string>& refusals = out.refusals;
    Graph g(def, tier);
    const int n = def.steps;
    // Start points.
    for (int k = 1; k <= def.spawn_count; ++k) {
        GNode& s = g.add("s" + std::to_string(k));
        // s1 takes the middle, s2 lane 2 and s3 lane 0. Only s1 is linked during generation;
        // further starts can get links only from the layout.
        s.lane = k == 1 ? 1 : k % 3;
        s.x = LANE_X[s.lane];
        s.y = g.start_y();
        s.spawn = true;
        s.region = "spawn";
        s.row = 0;
        s.t = "green";
    }
    // The backbone.
    for (int r = 1; r <= n; ++r) {
        GNode& p = g.add("p" + std::to_string(r));
        p.lane = Graph::backbone_lane(r);
        auto [x, y] = g.point(p.lane, r);
        p.x = x;
        p.y = y;
        p.row = r;
        p.region = g.region(r);
        // Backbone nodes in the high region carry no encounter.
        if (p.region == "low" || p.region == "middle") p.encounter = "normal";
    }
    GNode& e = g.add("e1");
    e.x = 360;
    e.y = 100;
    e.t = "extract";
    e.region = "extract";
    e.row = n + 1;
    e.lane = 1;
    g.connect("s1", "p1", refusals);
    for (int r = 1; r < n; ++r)
        g.connect("p" + std::to_string(r), "p" + std::to_string(r + 1), refusals);
    g.connect("p" + std::to_string(n), "e1", refusals);
    // The boss rows.
    int s_row = static_cast<int>(std::clamp<int64_t>(round_to_int(n * 0.54), 3, n - 2));
    // An even row has its backbone node on a side lane. Ten steps give 5, raised to 6; five steps
    // give 3, raised to 4 and brought back to 3 by the next line, which keeps the row clear of the
    // large boss.
    if (s_row % 2 != 0) s_row += 1;
    s_row = std::min(s_row, n - 2);
    // The backbone rows that the two boss branches link to; detours must not anchor there.
    std::set<int> reserved = {s_row - 1, s_row + 1, n - 1};
    auto boss_branch = [&](int row, const char* approach_id, const char* boss_id, const char* size,
                           const std::string& region, const std::string& before,
                           const std::string& after) {
        // An approach and a boss node run beside the backbone row, from `before` to `after`. On
        // row 6 the backbone holds lane 2, so the approach takes lane 0 and the boss lane 1.
        int anchor = g.backbone(row).lane;
        int la = g.free_lane(row, anchor);
        GNode& approach = g.add(approach_id);
        auto [ax, ay] = g.point(std::max(la, 0), row);
        approach.x = ax;
        approach.y = ay;
        approach.t = "green";
        approach.row = row;
        approach.lane = la;
        approach.region = region;
        // Asked only after the approach has its row and lane, otherwise both nodes would get the
        // same lane.
        int lb = g.free_lane(row, anchor);
        GNode& boss = g.add(boss_id);
        auto [bx, by] = g.point(std::max(lb, 0), row);
        boss.x = bx;
        boss.y = by;
        boss.t = def.boss_quality;
        boss.row = row;
        boss.lane = lb;
        boss.region = region;
        boss.boss_size = size;
        boss.encounter = "boss";
        g.connect(before, approach_id, refusals);
        g.connect(approach_id, boss_id, refusals);
        g.connect(boss_id, after, refusals);
    };
    boss_branch(s_row, "bs0", "bs1", "small", "middle", "p" + std::to_string(s_row - 1),
                "p" + std::to_string(s_row + 1));
    boss_branch(n, "bl0", "bl1", "large", "high", "p" + std::to_string(n - 1), "e1");
    std::vector<std::string> detours;
    place_detours(g, s_row, reserved, refusals, detours);
    place_mid_extract(g, refusals);
    place_dead_ends(g, refusals);
    std::string rare_id = detours.empty() ? "" : detours.back();
    assign_qualities(g, rare_id);
    // The last detour placed is the rare node. With no detours the id is empty and the lookup
    // finds nothing.
    if (GNode* rare = g.find(rare_id)) {
        rare->t = quality_order()[static_cast<size_t>(rare_node_tier(tier))];
        rare->rare_loot = true;
        rare->encounter = "normal";
    }
    std::string vault_id = def.dead_ends > 0 ? "d1" : "";
    // assign_qualities has just given the vault and s1 rolled qualities; these lines put the fixed
    // ones back, so they must come after it.
    if (GNode* vault = g.find(vault_id)) vault->q = def.boss_quality;
    if (GNode* s1 = g.find("s1")) s1->t = "green";
    for (const char* boss : {"bs1", "bl1"})
        if (GNode* b = g.find(boss)) b->t = def.boss_quality;
    // A route without a layout keeps its generated places and links.
    if (layout) {
        if (layout->present) apply_layout(g, *layout, refusals);
        assign_content(g, vault_id);
    }

    Dict& route = out.route;
    route.set("id", def.id);
    route.set("name", def.name);
    route.set("quality", def.quality);
    route.set("unlock_realm", def.unlock_realm);
    route.set("base_time", def.base_time);
    route.set("content_size", Array{def.content_width, def.content_height});
    route.set("background_path", def.background);
    route.set("row_count", n);
    Array nodes;
    for (const GNode& node : g.nodes()) nodes.push_back(node_record(node));
    route.set("nodes", nodes);
    route.set("spawn_node", "s1");
    route.set("extract_node", "e1");
    route.set("small_boss_node", "bs1");
    route.set("large_boss_node", "bl1");
    route.set("locked_node", vault_id);
    return out;
}

// `tier` must be a valid index into the definitions; build_next sees to that. A layout is passed
// even when none was found, so the nodes get their names and containers in either case. The list
// of refused links is dropped here, though connect has already printed each one.
Dict build_route(size_t tier) {
    const RouteDefinition& definition = route_definitions()[tier];
    AuthoredLayout layout = load_authored_layout(definition.id);
    return generate_route(definition, static_cast<int>(tier), &layout).route;
}

}  // namespace veltmar::xuhai
