/*
 * Simulates the rival groups that share a route's map with the player. Once spawned, they act one
 * after another each turn, resting, moving or scavenging, and clashes are resolved after the last
 * has acted. All state lives in the run: the groups, what they took from each node, the wrecks and
 * a short event log. The code counts on Dict copies sharing their contents, which is how an edit
 * to a group reaches the stored array; duplicate is used where a separate record is wanted. Random
 * draws come from the host's generator, so their order is part of the result.
 */
#include "xuhai/xuhai_rival_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_route_catalog.h"

namespace veltmar::xuhai::rivals {

namespace {

// The text is cut at 511 bytes. The arguments pass through C varargs, so strings must be given as
// c_str().
std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

std::string node_label(const Dict& node) {
    std::string name = node.get_string("name");
    return name.empty() ? node.get_string("id") : name;
}

std::string group_name(const Dict& g, const char* fallback = "敌宗") {
    std::string n = g.get_string("name");
    return n.empty() ? fallback : n;
}

// A group without the key counts as living.
bool alive(const Dict& g) {
    return g.get_bool("alive", true);
}

std::vector<std::string> neighbours(const Dict& route, const std::string& id) {
    std::vector<std::string> out;
    for (const Value& v : route_node(route, id).get_array("n")) out.push_back(v.as_string());
    return out;
}

// Keeps the newest EVENT_LOG_LIMIT entries by dropping the oldest from the front.
void log_event(Dict& run, const std::string& text) {
    Array log = run.get_array("enemy_event_log");
    log.push_back(text);
    while (log.size() > EVENT_LOG_LIMIT) log.erase_at(0);
    run.set("enemy_event_log", log);
}

// Scores each node that is not an exit by quality rank, plus 2 for rare loot and 1 for a boss:
// rank 2 with rare loot makes 4 and beats a plain rank 3. On a tie the earlier node stays, so the
// route's order matters. A route with nothing but exits gives an empty Dict.
Dict high_value_node(const Dict& route) {
    Dict best;
    int best_score = -1;
    for (const Value& v : route.get_array("nodes")) {
        Dict n = v.as_dict();
        if (is_extract(n)) continue;
        int score = quality_rank(n) + (n.get_bool("rare_loot") ? 2 : 0) +
                    (n.get_string("encounter") == "boss" ? 1 : 0);
        if (score > best_score) {
            best_score = score;
            best = n;
        }
    }
    return best;
}

// Picks a random neighbour of the route's first exit, passing over other exits. Without an exit,
// the highest scoring node takes its place; if no neighbour will do, the target itself is the
// ambush spot.
std::string ambush_target(const Dict& route, SeededRandom& rng) {
    Dict target;
    for (const Value& v : route.get_array("nodes"))
        if (is_extract(v.as_dict())) {
            target = v.as_dict();
            break;
        }
    if (target.empty()) target = high_value_node(route);
    if (target.empty()) return "";
    std::vector<std::string> n = neighbours(route, target.get_string("id"));
    rng.shuffle(n);
    for (const std::string& id : n)
        if (!is_extract(route_node(route, id))) return id;
    return target.get_string("id");
}

// Relies on reachable_ids listing nearer nodes first, so the first exit met is a nearest one. An
// empty answer makes next_step stay put.
std::string extract_target(const Dict& route, const std::string& from) {
    if (is_extract(route_node(route, from))) return from;
    for (const std::string& id : reachable_ids(route, from, 99))
        if (is_extract(route_node(route, id))) return id;
    return "";
}

// A breadth-first search that notes from where each node was reached, then follows those notes
// back from the target to the node just after start. On a chain A, B, C, D from A to D it goes
// back over C to B and returns B. An empty or unreachable target returns start.
std::string next_step(const Dict& route, const std::string& start, const std::string& target) {
    if (start.empty() || target.empty() || start == target) return start;
    std::map<std::string, std::string> from;
    std::deque<std::string> queue{start};
    // This entry also marks start as visited, so the search can't come back to it.
    from[start] = "";
    while (!queue.empty()) {
        std::string at = queue.front();
        queue.pop_front();
        for (const std::string& n : neighbours(route, at)) {
            if (from.count(n)) continue;
            from[n] = at;
            if (n == target) {
                std::string step = n;
                while (from[step] != start) step = from[step];
                return step;
            }
            queue.push_back(n);
        }
    }
    return start;
}

// The bar is the middle of the route's level range, rounded up: a range of 3 to 6 would give 10 /
// 2 = 5, so levels 5 and 6 pass.
bool strong_hunter(const Dict& run, const Dict& g) {
    if (g.get_string("strategy") != "hunter") return false;
    int tier = enemies::quality_index(run.get_dict("route").get_string("quality", "green"));
    auto [low, high] = enemies::level_range(tier);
    return g.get_int("level", 1) >= (low + high + 1) / 2;
}

// The default value means that nothing was used and carries a bonus of 0, so callers can add the
// bonus unchecked.
struct SupportUse {
    bool used = false;
    std::string name, kind;
    double bonus = 0;
};

// Spends one charge of the first item that is allowed, has charges and passes its roll; a failed
// roll moves on to the next item. Repair is skipped from 0.85 health upward and otherwise restores
// 0.28 plus its bonus, up to 1.0: health 0.5 with a bonus of 0.1 becomes 0.88.
SupportUse use_support(Dict& g, const std::set<std::string>& allowed, SeededRandom& rng) {
    Array items = g.get_array("support_items");
    for (const Value& v : items) {
        Dict item = v.as_dict();
        std::string kind = item.get_string("kind");
        if (!allowed.count(kind) || item.get_int("charges") <= 0) continue;
        if (kind == "repair" && g.get_float("health_ratio", 1.0) >= 0.85) continue;
        if (rng.randf() > item.get_float("use_chance")) continue;
        item.set("charges", item.get_int("charges") - 1);
        SupportUse u{true, item.get_string("name", "支援道具"), kind,
                     item.get_float("power_bonus")};
        if (kind == "repair")
            g.set("health_ratio", std::min(1.0, g.get_float("health_ratio", 1.0) + 0.28 + u.bonus));
        return u;
    }
    return {};
}

// The exception is matched by identity, not by id, so a group can leave itself out. A fresh Dict
// leaves nobody out.
std::vector<Dict> living_on(const Array& groups, const std::string& node, const Dict& except) {
    std::vector<Dict> out;
    for (const Value& v : groups) {
        Dict o = v.as_dict();
        if (o.same(except) || !alive(o) || o.get_string("node_id") != node) continue;
        out.push_back(o);
    }
    return out;
}

// The checks run in order of priority and the first that applies decides: carrying treasure out,
// hunting the player's treasure, lying in ambush, chasing, intercepting, then scored wandering.
// The answer is a neighbouring node or the present one. It also writes to the group: the reason in
// most branches, and evacuating when it carries treasure.
std::string move_target(const Dict& run, const Array& groups, Dict& g, SeededRandom& rng) {
    Dict route = run.get_dict("route");
    std::string at = g.get_string("node_id");
    bool evacuating = g.get_bool("evacuating");
    std::vector<std::string> cands;
    // Exits are open only to a group already evacuating; with no candidate left the group stays
    // where it is.
    for (const std::string& n : neighbours(route, at))
        if (evacuating || !is_extract(route_node(route, n))) cands.push_back(n);
    if (cands.empty()) return at;
    std::string player = run.get_string("current");
    std::string strategy = g.get_string("strategy");
    if (g.get_bool("has_high_value_loot")) {
        g.set("evacuating", true);
        g.set("decision", "携重宝撤离");
        return next_step(route, at, extract_target(route, at));
    }
    if (run.get_bool("player_high_value_loot") && strong_hunter(run, g)) {
        g.set("decision", "追猎玩家重宝");
        return next_step(route, at, player);
    }
    if (strategy == "ambusher") {
        g.set("decision", "撤离点伏击");
        return next_step(route, at, g.get_string("ambush_node_id"));
    }
    if (strategy == "hunter" && rng.randf() < 0.55) return next_step(route, at, player);
    if (strategy == "opportunist" && rng.randf() < 0.6) {
        double own = g.get_float("combat_power", 100);
        for (const Value& v : groups) {
            Dict o = v.as_dict();
            if (o.same(g) || !alive(o)) continue;
            std::string on = o.get_string("node_id");
            if (std::find(cands.begin(), cands.end(), on) == cands.end()) continue;
            // Slightly stronger rivals are still attacked: with a power of 100, one of 110 is a
            // target and one of 120 is not. The first match in group order is taken, not the
            // weakest.
            if (o.get_float("combat_power", 100) <= 1.15 * own) {
                g.set("decision", "截击弱敌");
                return on;
            }
        }
    }
    // This random pick stands only if no candidate scores above -100 in the loop below.
    std::string best =
        cands[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(cands.size()) - 1))];
    int64_t best_score = -100;
    Array looted = g.get_array("looted_nodes");
    double own = g.get_float("combat_power", 100);
    for (const std::string& c : cands) {
        Dict n = route_node(route, c);
        // An unlooted node of rank 3 with rare loot scores 12 + 5 + 4 = 21, plus a random 0 to 3.
        // Each rival there with more than 1.2 times the group's power takes off 100, so a single
        // one brings it down to about -79.
        int64_t score = 4 * quality_rank(n);
        if (looted.find(Value(c)) < 0) score += 5;
        if (n.get_bool("rare_loot")) score += 4;
        for (const Dict& o : living_on(groups, c, g))
            if (o.get_float("combat_power", 100) > 1.2 * own) score -= 100;
        score += rng.randi_range(0, 3);
        if (score > best_score) {
            best_score = score;
            best = c;
        }
    }
    g.set("decision", best_score < 0 ? "避强搜刮" : "巡航搜刮");
    return best;
}

// Containers rolled for this run take precedence; the node's own list serves when the run has none
// for it.
Array rolled_containers(const Dict& run, const Dict& node) {
    Array rolled = run.get_dict("node_loot_actions").get_array(node.get_string("id"));
    if (!rolled.empty()) return rolled;
    return node.get_array("loot_actions");
}

// Takes at most one container a turn. The limits are checked before the roll, so a group that may
// not loot uses up no random draw.
void try_scavenge(Dict& run, Dict& g, SeededRandom& rng) {
    if (g.get_int("loot_count") >= g.get_int("loot_limit", 1)) return;
    Dict route = run.get_dict("route");
    Dict node = route_node(route, g.get_string("node_id"));
    if (node.empty() || is_extract(node) || node.get_string("t") == "locked" ||
        node.get_string("encounter") == "boss")
        return;
    // All groups together may take a third of the route's node count, at least 1: with 14 nodes
    // the cap is 4.
    int64_t cap = std::max<int64_t>(1, static_cast<int64_t>(route.get_array("nodes").size()) / 3);
    if (total_stolen(run) >= cap) return;
    static const std::map<std::string, double> chance = {
        {"scavenger", 0.55}, {"ambusher", 0.18}, {"hunter", 0.22}, {"opportunist", 0.38}};
    auto it = chance.find(g.get_string("strategy"));
    if (rng.randf() > (it == chance.end() ? 0.3 : it->second)) return;
    std::string id = node.get_string("id");
    Dict looted_sources = run.get_dict("enemy_looted_sources");
    Array taken = looted_sources.get_array(id);
    // Takes the first container no rival has had yet, in list order. The taken list belongs to the
    // run and not to the group, which keeps two groups from looting the same one.
    std::string pick;
    for (const Value& v : rolled_containers(run, node))
        if (taken.find(v) < 0) {
            pick = v.as_string();
            break;
        }
    if (pick.empty()) return;
    taken.push_back(pick);
    looted_sources.set(id, taken);
    run.set("enemy_looted_sources", looted_sources);
    Array nodes = g.get_array("looted_nodes");
    if (nodes.find(Value(id)) < 0) nodes.push_back(id);
    g.set("looted_nodes", nodes);
    g.set("loot_count", g.get_int("loot_count") + 1);
    g.set("cargo_load", g.get_int("cargo_load") + 1 + quality_rank(node));
    std::string q = node_visual_quality(node);
    // These flags act on the group's next move, when move_target sends it toward an exit.
    if (q == "red" || q == "rainbow" || node.get_bool("rare_loot")) {
        g.set("has_high_value_loot", true);
        g.set("evacuating", true);
        g.set("decision", "搜得重宝，准备撤离");
    }
    log_event(run, fmt("%s搜刮了%s的%s。", group_name(g).c_str(), node_label(node).c_str(),
                       pick.c_str()));
}

// Short of time means at or below a quarter of the maximum, but no less than 2: the limit is 5 for
// a maximum of 20 and 2 for a maximum of 4. The roll is made only when the group is hurt or short.
bool should_rest(const Dict& g, SeededRandom& rng) {
    int64_t max = g.get_int("sailing_time_max", 1);
    bool hurt = g.get_float("health_ratio", 1.0) < 0.72;
    bool short_of_time = g.get_int("sailing_time", max) <= std::max<int64_t>(2, max / 4);
    return (hurt || short_of_time) && rng.randf() < 0.62;
}

// Heals by a repair item or by a flat 0.12, not both. The unit of sailing time it gives back is
// what lets a group that has run out move again.
void rest(Dict& run, Dict& g, SeededRandom& rng) {
    g.set("resting", true);
    g.set("decision", "原地休整补给");
    if (!use_support(g, {"repair"}, rng).used)
        g.set("health_ratio", std::min(1.0, g.get_float("health_ratio", 1.0) + 0.12));
    int64_t max = g.get_int("sailing_time_max", 1);
    g.set("sailing_time", std::min(max, g.get_int("sailing_time", max) + 1));
    log_event(run, fmt("%s原地休整补给，恢复了部分状态。", group_name(g).c_str()));
}

// The charge is spent before a way out is sought, so a group with only exits around it uses the
// item and still fails. Otherwise it lands on a random neighbour, out of hiding.
bool attempt_escape(Dict& run, Dict& g, SeededRandom& rng) {
    SupportUse u = use_support(g, {"escape"}, rng);
    if (!u.used) return false;
    Dict route = run.get_dict("route");
    std::vector<std::string> n = neighbours(route, g.get_string("node_id"));
    rng.shuffle(n);
    for (const std::string& id : n) {
        if (is_extract(route_node(route, id))) continue;
        g.set("node_id", id);
        g.set("hidden", false);
        log_event(run, fmt("%s使用%s脱离了敌宗交战。", group_name(g).c_str(),
                           u.name.empty() ? "遁空符" : u.name.c_str()));
        return true;
    }
    return false;
}

// Support items are used before the powers are compared, so a repair counts at once through
// health_ratio and an assault item through its bonus.
void clash(Dict& run, Dict& first, Dict& second, SeededRandom& rng) {
    SupportUse a = use_support(first, {"repair", "assault"}, rng);
    SupportUse b = use_support(second, {"repair", "assault"}, rng);
    auto power = [&](const Dict& g, const SupportUse& u) {
        return g.get_float("combat_power", 100) * g.get_float("health_ratio", 1.0) * (1 + u.bonus) *
               rng.randf_range(0.88, 1.12);
    };
    double pa = power(first, a);
    double pb = power(second, b);
    Dict winner = pa >= pb ? first : second;
    Dict loser = pa >= pb ? second : first;
    double pw = std::max(pa, pb), pl = std::min(pa, pb);
    // The closer the fight, the more it costs the winner: equal powers cost 0.34 health, 100
    // against 50 costs 0.17, and a rout still costs 0.12. The floor of 1.0 prevents a division by
    // zero.
    double loss = std::clamp(pl / std::max(1.0, pw) * 0.34, 0.12, 0.55);
    winner.set("health_ratio", std::clamp(winner.get_float("health_ratio", 1.0) - loss, 0.05, 1.0));
    // The winner has already paid, so a loser that slips away still leaves it damaged.
    if (attempt_escape(run, loser, rng)) return;
    loser.set("alive", false);
    loser.set("health_ratio", 0.0);
    // The group keeps its victor's id, while the wreck's copy is marked with the plain "enemy".
    std::string by = winner.get_string("group_id");
    loser.set("defeated_by", by.empty() ? "enemy" : by);
    std::string node = loser.get_string("node_id");
    record_enemy_wreck(run, node, loser, "enemy");
    log_event(run, fmt("%s在%s击败了%s，现场留下敌舟残骸。", group_name(winner).c_str(),
                       node_label(route_node(run.get_dict("route"), node)).c_str(),
                       group_name(loser).c_str()));
}

// Groups are gathered by node, and the nodes are visited in the order they first appear among the
// groups, not in the map's key order, which settles the order of the rolls. Groups held up by the
// player are left out. Only the first two at a node can clash in a turn, and the strategy of the
// first sets the chance.
void resolve_clashes(Dict& run, Array& groups, SeededRandom& rng) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<Dict>> by_node;
    for (const Value& v : groups) {
        Dict g = v.as_dict();
        if (!alive(g) || g.get_bool("player_intercepted")) continue;
        std::string n = g.get_string("node_id");
        if (!by_node.count(n)) order.push_back(n);
        by_node[n].push_back(g);
    }
    for (const std::string& n : order) {
        auto& here = by_node[n];
        if (here.size() < 2) continue;
        std::string s = here[0].get_string("strategy");
        double chance = (s == "hunter" || s == "opportunist") ? 0.68 : 0.42;
        if (rng.randf() <= chance) clash(run, here[0], here[1], rng);
    }
}

}  // namespace

int quality_rank(const Dict& node) {
    return enemies::quality_index(node_visual_quality(node));
}

bool is_extract(const Dict& node) {
    return node.get_string("t") == "extract";
}

// Breadth-first, so nearer nodes come first. The starting node is not listed; nodes at
// max_distance are listed but not searched beyond, and a distance of 0 gives an empty list.
std::vector<std::string> reachable_ids(const Dict& route, const std::string& from,
                                       int64_t max_distance) {
    std::vector<std::string> out;
    std::set<std::string> seen{from};
    std::deque<std::pair<std::string, int64_t>> queue{{from, 0}};
    while (!queue.empty()) {
        auto [at, d] = queue.front();
        queue.pop_front();
        if (d >= max_distance) continue;
        for (const std::string& n : neighbours(route, at)) {
            if (!seen.insert(n).second) continue;
            out.push_back(n);
            queue.push_back({n, d + 1});
        }
    }
    return out;
}

namespace {
// One set of hooks serves the whole program, created on first use.
VoyageHooks& hooks() {
    static VoyageHooks h;
    return h;
}
}  // namespace

}  // namespace veltmar::xuhai::rivals

namespace veltmar::xuhai {

void set_voyage_hooks(VoyageHooks h) {
    rivals::hooks() = std::move(h);
}

// Without a hook the enemy keeps the values it came with. The hook's edits reach the caller
// through the shared Dict.
void VoyageHost::calibrate_enemy(Dict enemy) {
    if (rivals::hooks().calibrate_enemy) rivals::hooks().calibrate_enemy(enemy);
}

std::string VoyageHost::current_tutorial_task() {
    return rivals::hooks().current_tutorial_task ? rivals::hooks().current_tutorial_task() : "";
}

}  // namespace veltmar::xuhai

namespace veltmar::xuhai::rivals {

// An index of 0 or less is looked up from the host. Protection then needs all of the conditions
// together: this route, no more than one exploration, no extraction so far and one of the two
// tutorial tasks.
bool first_extraction_protected(VoyageHost& host, const std::string& route_id,
                                int64_t exploration_index) {
    if (route_id != "qingming") return false;
    if (exploration_index <= 0) exploration_index = host.exploration_count("qingming");
    if (exploration_index > 1 || host.task_metric("xuhai_extractions") > 0) return false;
    std::string task = host.current_tutorial_task();
    return task == TUTORIAL_EXPLORE || task == TUTORIAL_EXTRACT;
}

// With enough candidates, each group takes the middle of its own share of the list: 3 groups over
// 12 nodes get indexes 2, 6 and 10. With more groups than candidates the index wraps and nodes are
// shared, so c must not be 0.
size_t spawn_candidate_index(size_t i, size_t n, size_t c) {
    if (n <= c) return static_cast<size_t>(std::floor((static_cast<double>(i) + 0.5) * c / n));
    return i % c;
}

Array spawn_enemy_groups(VoyageHost& host, const Dict& route, const std::string& start_id,
                         int64_t exploration_index, bool protect) {
    int tier = enemies::quality_index(route.get_string("quality", "green"));
    std::vector<Dict> cands;
    for (const Value& v : route.get_array("nodes")) {
        Dict n = v.as_dict();
        if (!is_extract(n) && n.get_string("id") != start_id) cands.push_back(n);
    }
    Array out;
    // Returning here also keeps spawn_candidate_index from dividing by a count of 0.
    if (cands.empty()) return out;
    // Ordering by position makes the evenly spaced picks spread over the map instead of following
    // the catalogue's order.
    std::stable_sort(cands.begin(), cands.end(), [](const Dict& a, const Dict& b) {
        double ay = a.get_array("p").get_float(1), by = b.get_array("p").get_float(1);
        if (std::abs(ay - by) > 1e-6) return ay < by;
        return a.get_array("p").get_float(0) < b.get_array("p").get_float(0);
    });
    std::string route_id = route.get_string("id");
    size_t n = static_cast<size_t>(enemies::group_count(tier));
    if (exploration_index <= 0) exploration_index = host.exploration_count(route_id) + 1;
    std::vector<int64_t> levels = enemies::levels_for_route(tier, exploration_index, host.rng());
    int64_t low = enemies::level_range(tier).first;
    const auto& strategies = enemies::strategies();
    for (size_t i = 0; i < n; ++i) {
        Dict node = cands[spawn_candidate_index(i, n, cands.size())];
        // The levels are drawn in either case; protect only puts the lowest level of the range in
        // their place.
        int64_t level = protect ? low : levels[i];
        Dict g = enemies::normal_data(tier, node_visual_quality(node), route_id, level,
                                      exploration_index, host.rng());
        host.calibrate_enemy(g);
        // Defeats, wrecks and battle support find the group by this id. Numbering starts at 01
        // although i starts at 0.
        g.set("group_id", fmt("%s_enemy_%02zu", route_id.c_str(), i + 1));
        g.set("map_icon_index", static_cast<int64_t>(i));
        g.set("node_id", node.get_string("id"));
        g.set("alive", true);
        g.set("health_ratio", 1.0);
        // Strategies are dealt in rotation, with the tier shifting which one the first group gets.
        g.set("strategy", strategies[(i + static_cast<size_t>(tier)) % strategies.size()]);
        g.set("looted_nodes", Array());
        g.set("loot_count", 0);
        g.set("cargo_load", 0);
        g.set("ambush_node_id", ambush_target(route, host.rng()));
        g.set("ambush_ready", false);
        g.set("hidden", false);
        g.set("turns_waiting", 0);
        g.set("bypass_move_delay", 0);
        g.set("has_high_value_loot", false);
        g.set("evacuating", false);
        g.set("extracted", false);
        g.set("resting", false);
        g.set("decision", "巡航");
        out.push_back(g);
    }
    return out;
}

// Groups act in array order and each sees what the earlier ones have already done this turn, such
// as a new position or an emptied container.
void advance_enemy_turns(VoyageHost& host, Dict& run, bool player_moved) {
    Array groups = run.get_array("enemy_groups");
    if (groups.empty()) return;
    SeededRandom& rng = host.rng();
    run.set("enemy_turn", run.get_int("enemy_turn") + 1);
    std::string player = run.get_string("current");
    Dict route = run.get_dict("route");
    for (const Value& v : groups) {
        Dict g = v.as_dict();
        if (!alive(g)) continue;
        g.set("resting", false);
        // A delayed group neither rests, moves nor spends time, and it does not count as
        // intercepted even on the player's node. The delay runs down only on turns in which the
        // player moved.
        if (g.get_int("bypass_move_delay") > 0) {
            if (player_moved) g.set("bypass_move_delay", g.get_int("bypass_move_delay") - 1);
            g.set("player_intercepted", false);
            continue;
        }
        // Judged before the group moves, so one that walks onto the player this turn is marked
        // only on the next.
        bool intercepted = g.get_string("node_id") == player;
        g.set("player_intercepted", intercepted);
        if (intercepted) {
            g.set("ambush_ready", false);
            g.set("hidden", false);
        }
        if (!intercepted && should_rest(g, rng)) {
            rest(run, g, rng);
            continue;
        }
        int64_t time = g.get_int("sailing_time", g.get_int("sailing_time_max", 1));
        if (time <= 0) {
            g.set("turns_waiting", g.get_int("turns_waiting") + 1);
            continue;
        }
        // The unit is spent before the interception check, so being held up costs sailing time
        // too.
        g.set("sailing_time", time - 1);
        if (intercepted) {
            log_event(run, fmt("玩家截住了%s的航路。", group_name(g, "敌宗修士").c_str()));
            continue;
        }
        g.set("node_id", move_target(run, groups, g, rng));
        Dict at = route_node(route, g.get_string("node_id"));
        // Leaving also clears alive; extracted tells it apart from a defeat, and no wreck is
        // recorded.
        if (g.get_bool("evacuating") && is_extract(at)) {
            g.set("alive", false);
            g.set("extracted", true);
            g.set("decision", "携重宝撤离成功");
            log_event(run, fmt("%s携带高级物品提前撤离了秘境。", group_name(g).c_str()));
            continue;
        }
        // Worked out again after a move, so an ambusher hides only once it has reached its chosen
        // node.
        bool lying = g.get_string("strategy") == "ambusher" &&
                     g.get_string("node_id") == g.get_string("ambush_node_id");
        g.set("ambush_ready", lying);
        g.set("hidden", lying);
        try_scavenge(run, g, rng);
    }
    // Clashes wait until every group has acted, so they depend on where the groups ended the turn.
    resolve_clashes(run, groups, rng);
    run.set("enemy_groups", groups);
}

std::vector<Dict> enemy_groups_at_node(const Dict& run, const std::string& node_id) {
    return living_on(run.get_array("enemy_groups"), node_id, Dict());
}

int64_t total_stolen(const Dict& run) {
    int64_t n = 0;
    for (const auto& e : run.get_dict("enemy_looted_sources"))
        if (e.second.is_array()) n += static_cast<int64_t>(e.second.as_array().size());
    return n;
}

// When the enemy has no id, the run's pending one is used. A matching group is marked dead and its
// stored entry becomes the wreck; without a match the wreck is made from the enemy as passed in.
void mark_enemy_group_defeated(Dict& run, const std::string& node_id, const Dict& enemy,
                               const std::string& defeated_by) {
    std::string id = enemy.get_string("group_id");
    if (id.empty()) id = run.get_string("pending_enemy_group_id");
    Dict record = enemy;
    Array groups = run.get_array("enemy_groups");
    if (!id.empty())
        for (const Value& v : groups) {
            Dict g = v.as_dict();
            if (g.get_string("group_id") != id) continue;
            g.set("alive", false);
            g.set("health_ratio", 0.0);
            g.set("defeated_by", defeated_by);
            record = g;
            break;
        }
    run.set("enemy_groups", groups);
    record_enemy_wreck(run, node_id, record, defeated_by);
}

void record_enemy_wreck(Dict& run, const std::string& node_id, const Dict& record,
                        const std::string& defeated_by) {
    if (node_id.empty() || record.empty()) return;
    // A deep copy keeps later changes to the group out of the wreck.
    Dict copy = record.duplicate(true);
    copy.set("defeated_by", defeated_by);
    Dict all = run.get_dict("defeated_encounters");
    Array here = defeated_enemies_for_node(run, node_id);
    std::string gid = copy.get_string("group_id");
    // A group leaves one wreck at a node, so a repeated report is dropped. A record without an id
    // can't be recognised and is added each time.
    if (!gid.empty())
        for (const Value& v : here)
            if (v.as_dict().get_string("group_id") == gid) return;
    if (copy.get_string("enemy_kind", "raider") != "boss") {
        // Two wrecks of one sect at a node get their own names, so both stay searchable.
        std::string base = enemies::wreck_source_name(copy.get_string("sect_name"));
        std::string name = base;
        // Tries the base name, then base2, base3 and so on until one is free at this node.
        for (int k = 2;; ++k) {
            bool taken = false;
            for (const Value& v : here) taken |= v.as_dict().get_string("wreck_source") == name;
            if (!taken) break;
            name = base + std::to_string(k);
        }
        copy.set("wreck_source", name);
    }
    here.push_back(copy);
    all.set(node_id, here);
    run.set("defeated_encounters", all);
}

// Accepts a single Dict or an array under the node. The entries are deep copies, so changing them
// does not touch the run.
Array defeated_enemies_for_node(const Dict& run, const std::string& node_id) {
    Array out;
    const Value* v = run.get_dict("defeated_encounters").find(node_id);
    if (!v) return out;
    if (v->is_dict()) {
        out.push_back(v->as_dict().duplicate(true));
    } else if (v->is_array()) {
        for (const Value& e : v->as_array())
            if (e.is_dict()) out.push_back(e.as_dict().duplicate(true));
    }
    return out;
}

// The charge and any healing go to the stored group first, and the battle's copy is taken after
// that, so it shows the result. Without an id or a matching group, the enemy comes back as a plain
// copy with no support fields added.
Dict activate_enemy_support_for_battle(VoyageHost& host, Dict& run, const Dict& enemy) {
    Dict result = enemy.duplicate(true);
    std::string id = enemy.get_string("group_id");
    if (id.empty()) id = run.get_string("pending_enemy_group_id");
    if (id.empty()) return result;
    Array groups = run.get_array("enemy_groups");
    for (const Value& v : groups) {
        Dict g = v.as_dict();
        if (g.get_string("group_id") != id) continue;
        SupportUse u = use_support(g, {"repair", "assault", "stealth"}, host.rng());
        result = g.duplicate(true);
        result.set("active_support_name", u.name);
        // A ready ambush adds 0.12 even when no item was used.
        result.set("active_support_power_bonus",
                   u.bonus + (g.get_bool("ambush_ready") ? 0.12 : 0.0));
        break;
    }
    run.set("enemy_groups", groups);
    return result;
}

// The double modulo brings negative indexes into range: -1 becomes 15, the last cell. The result
// is left, top, right, bottom. Each edge is rounded from the full size, so neighbouring cells meet
// exactly even when 4 doesn't divide it: a width of 10 has edges at 0, 3, 5, 8 and 10.
std::vector<int> marker_cell(int64_t index, int sheet_w, int sheet_h) {
    int64_t i = ((index % 16) + 16) % 16;
    int col = static_cast<int>(i % 4), row = static_cast<int>(i / 4);
    auto edge = [](int size, int k) { return static_cast<int>(std::lround(size * k / 4.0)); };
    return {edge(sheet_w, col), edge(sheet_h, row), edge(sheet_w, col + 1), edge(sheet_h, row + 1)};
}

}  // namespace veltmar::xuhai::rivals
