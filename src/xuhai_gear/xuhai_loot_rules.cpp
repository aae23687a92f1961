/*
 * Turns route and node qualities into loot: a draw picks one of eight tiers by its odds, then a
 * weighted template from that tier's pool. The odds start from a band blended from both qualities,
 * take over the route's rare tiers, are lifted to floors derived from pity limits and container
 * counts, and may be tilted by a high-value bonus. Qualities travel as indices 0 to 5 that address
 * table rows, so table order matters. The table and derived caches are built on first use and kept
 * for the process.
 */
#include "xuhai_gear/xuhai_loot_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "items/xuhai_item_catalog.h"
#include "platform/packaged_data.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"

namespace veltmar::xuhai_gear {

namespace {

const std::vector<std::string>& qualities() {
    static const std::vector<std::string> q = {"green",  "blue", "purple",
                                               "orange", "red",  "rainbow"};
    return q;
}

int64_t round_half_away(double x) {
    return static_cast<int64_t>(std::llround(x));
}

// Accepts "1" to "10" without a leading zero, so "07" and "11" fail. The length and digit checks
// come before stoi, which therefore cannot throw. n may be written even when the result is false.
bool parse_serial(const std::string& text, int& n) {
    if (text.empty() || text.size() > 2 || text[0] == '0') return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    n = std::stoi(text);
    return n >= 1 && n <= 10;
}

Dict route_row(const std::string& route_id) {
    for (const Value& v : gear_table().get_array("routes"))
        if (v.as_dict().get_string("id") == route_id) return v.as_dict();
    return Dict();
}

// Takes the row by position, so the routes in the table have to stand in quality order, green
// first; route_row searches by id and needs no order.
Dict route_row_by_quality(const std::string& quality) {
    int q = quality_index(quality);
    return gear_table().get_array("routes").get_dict(q);
}

double base_tier_price(int tier) {
    static const std::vector<std::string> prefixes = {"green", "blue",    "purple",  "orange",
                                                      "red",   "rainbow", "top_red", "top_rainbow"};
    // The tier's base price is its 1x1 serial: tenths 10.
    Dict probe{{"id", "loot_" + prefixes[static_cast<size_t>(std::clamp(tier, 0, 7))] + "_1"}};
    return static_cast<double>(items::fixed_loot_price(probe));
}

// Tallies the loot_small_ items of the rainbow pool by their own quality, once; map_loot_weight
// uses the count to thin out 1x1 items.
int extra_count_of_quality(const std::string& quality) {
    static const std::array<int, 6> counts = [] {
        std::array<int, 6> c{};
        for (const Value& v : items::loot_pool("rainbow")) {
            Dict d = v.as_dict();
            if (d.get_string("id").rfind("loot_small_", 0) == 0)
                ++c[static_cast<size_t>(quality_index(d.get_string("quality")))];
        }
        return c;
    }();
    return counts[static_cast<size_t>(quality_index(quality))];
}

}  // namespace

const Array& tier_pool(int tier) {
    // The catalogue's pools are fixed for the process: built once per tier, copied on a pick.
    static const std::array<Array, LOOT_TIERS> pools = [] {
        std::array<Array, LOOT_TIERS> p;
        for (int t = 0; t < 6; ++t) {
            const std::string& q = qualities()[static_cast<size_t>(t)];
            for (const Value& v : items::loot_pool(q))
                if (v.as_dict().get_string("quality") == q) p[static_cast<size_t>(t)].push_back(v);
        }
        p[6] = items::top_loot_pool("red");
        p[7] = items::top_loot_pool("rainbow");
        return p;
    }();
    return pools[static_cast<size_t>(std::clamp(tier, 0, LOOT_TIERS - 1))];
}

const Dict& gear_table() {
    // An empty result is cached like a full one, so a failed load is reported once and not tried
    // again.
    static const Dict t = [] {
        Dict d = platform::packaged_data_table("data/xuhai_gear.json").as_dict();
        if (d.empty()) std::fprintf(stderr, "xuhai gear: data table missing\n");
        return d;
    }();
    return t;
}

const std::vector<std::string>& loot_tier_order() {
    static const std::vector<std::string> t = {"green", "blue",    "purple",  "orange",
                                               "red",   "rainbow", "top_red", "top_rainbow"};
    return t;
}

int quality_index(const std::string& quality) {
    const auto& q = qualities();
    auto it = std::find(q.begin(), q.end(), quality);
    return it == q.end() ? 0 : static_cast<int>(it - q.begin());
}

int loot_tier_index(const Dict& item) {
    std::string q = item.get_string("quality");
    if (item.get_bool("top_tier")) return q == "rainbow" ? 7 : 6;
    return quality_index(q);
}

bool has_quality_color(const std::string& name) {
    return gear_table().get_dict("quality_colors").has(name);
}

std::string quality_color(const std::string& name) {
    Dict colors = gear_table().get_dict("quality_colors");
    return colors.has(name) ? colors.get_string(name) : colors.get_string("white");
}

TierOdds loot_quality_probabilities(const std::string& route_quality,
                                    const std::string& node_quality, double quality_bonus,
                                    double high_value_bonus) {
    Array bands = gear_table().get_array("quality_probability_bands");
    int r = quality_index(route_quality), n = quality_index(node_quality);
    // The node counts slightly more than the route. An orange route (3) with a rainbow node (5)
    // gives 1.35 + 2.75 = 4.1, so band 4; the clamp keeps a large bonus within the six bands.
    double effective = r * 0.45 + n * 0.55 + quality_bonus;
    int band = static_cast<int>(std::clamp<int64_t>(round_half_away(effective), 0, 5));
    TierOdds p{}, route{};
    for (int i = 0; i < LOOT_TIERS; ++i) {
        p[i] = bands.get_array(band).get_float(i);
        route[i] = bands.get_array(r).get_float(i);
    }
    // The rare tiers are the route's own: the top tiers take its values (green takes up the
    // difference), red and rainbow are capped by it (orange takes the surplus).
    p[0] += (p[6] + p[7]) - (route[6] + route[7]);
    p[6] = route[6];
    p[7] = route[7];
    double removed = 0.0;
    for (int i : {4, 5}) {
        if (p[i] > route[i]) {
            removed += p[i] - route[i];
            p[i] = route[i];
        }
    }
    p[3] += removed;
    FloorOdds floors = natural_probability_floors(route_quality, node_quality);
    double added = 0.0;
    // Floor k belongs to tier k + 2, since green and blue have none. Floors come after the caps,
    // so they can lift red or rainbow above the route's value again.
    for (int k = 0; k < 6; ++k) {
        if (p[k + 2] < floors[k]) {
            added += floors[k] - p[k + 2];
            p[k + 2] = floors[k];
        }
    }
    // Green and blue pay for the raised tiers in proportion: with 0.5 between them and 0.1 added,
    // both shrink to 0.8 of their value. If the floors add more than the two hold, the share stops
    // at 0 and the sum of the odds grows.
    double share = std::max(0.0, 1.0 - added / std::max(1e-9, p[0] + p[1]));
    p[0] *= share;
    p[1] *= share;
    // The bonus multiplies orange and above, then all tiers are rescaled to a sum of 1. With 0.2
    // of a sum of 1 in those tiers, a bonus of 0.5 makes it 0.3 / 1.1, about 0.27.
    double b = std::clamp(high_value_bonus, 0.0, 1.2);
    if (b > 0) {
        for (int i = 3; i < LOOT_TIERS; ++i) p[i] *= 1.0 + b;
        double sum = 0.0;
        for (double v : p) sum += v;
        for (double& v : p) v /= sum;
    }
    return p;
}

FloorOdds natural_probability_floors(const std::string& route_quality,
                                     const std::string& node_quality) {
    static const std::array<FloorOdds, 36> memo = [] {
        std::array<FloorOdds, 36> m{};
        Array waits = gear_table().get_array("natural_wait_factors");
        for (int r = 0; r < 6; ++r)
            for (int n = 0; n < 6; ++n) {
                auto [lo, hi] = loot_count_bounds(qualities()[r], qualities()[n]);
                double d = (lo + hi) / 2.0;
                for (int k = 0; k < 6; ++k) {
                    auto [a, b] = pity::map_limits(k, r);
                    // w is the middle pity limit on this route times the counter's wait factor, d
                    // the mean number of draws per container. The floor is the chance per draw at
                    // which d draws succeed at least once with chance 1 / w: for w = 10 and d = 5,
                    // 1 - 0.9^(1/5) is about 0.021. The formula expects w of at least 1.
                    double w = (a + b) / 2.0 * waits.get_float(k);
                    m[static_cast<size_t>(r * 6 + n)][static_cast<size_t>(k)] =
                        1.0 - std::pow(1.0 - 1.0 / w, 1.0 / d);
                }
            }
        return m;
    }();
    return memo[static_cast<size_t>(quality_index(route_quality) * 6 +
                                    quality_index(node_quality))];
}

Dict roll_loot_template(SeededRandom& rng, const std::string& route_quality,
                        const std::string& node_quality, double quality_bonus,
                        double high_value_bonus) {
    TierOdds p =
        loot_quality_probabilities(route_quality, node_quality, quality_bonus, high_value_bonus);
    // Drawn within the sum of the odds: without the high-value bonus they are not normalised,
    // and a draw past their sum would always land on the last tier.
    double sum = 0.0;
    for (double v : p) sum += v;
    double u = rng.randf() * sum;
    int tier = LOOT_TIERS - 1;
    double running = 0.0;
    for (int i = 0; i < LOOT_TIERS; ++i) {
        running += p[i];
        if (u <= running) {
            tier = i;
            break;
        }
    }
    // The item takes a second draw after the tier's, unless the pool is empty. The pick is a deep
    // copy, so calibrating it cannot change the shared pool.
    Dict pick = roll_map_weighted_loot(rng, tier_pool(tier), route_quality, high_value_bonus);
    return items::calibrate_loot_value(pick, route_quality);
}

// Grows with the price above the tier's 1x1 base: 1 at the base or below, the full bonus from six
// times it. At 3.5 times the base, a bonus of 0.6 gives 1 + 0.6 * 0.5 = 1.3.
double high_value_item_factor(const Dict& item, double bonus) {
    if (bonus <= 0) return 1.0;
    double base = base_tier_price(loot_tier_index(item));
    double relative = base > 0 ? static_cast<double>(items::fixed_loot_price(item)) / base : 0.0;
    return 1.0 + std::min(bonus, 1.2) * std::clamp((relative - 1.0) / 5.0, 0.0, 1.0);
}

double map_loot_weight(const Dict& item, const std::string& route_quality,
                       double high_value_bonus) {
    if (item.get_bool("top_tier")) {
        std::string prefix = "loot_top_" + item.get_string("quality") + "_";
        std::string id = item.get_string("id");
        int n = 0;
        // An id without a serial from 1 to 10 weighs a flat 1.0, without the high-value factor.
        // The check also keeps n - 1 within 0 to 9 for both lookups.
        if (id.rfind(prefix, 0) != 0 || !parse_serial(id.substr(prefix.size()), n)) return 1.0;
        double early = gear_table().get_array("top_loot_early_weights").get_float(n - 1);
        double late = gear_table().get_array("top_loot_late_weights").get_float(n - 1);
        // Blends from the early weight on a green route to the late one on a rainbow route. Orange
        // has t = 0.6, so 10 early and 4 late would give 6.4.
        double t = quality_index(route_quality) / 5.0;
        return (early + (late - early) * t) * high_value_item_factor(item, high_value_bonus);
    }
    int64_t w = std::max<int64_t>(1, item.get_int("w", 1)),
            h = std::max<int64_t>(1, item.get_int("h", 1));
    double weight = 1.0;
    if (w == 1 && h == 1) {
        // The small extras share the weight instead of adding to it: with four of them in a
        // quality, each of its 1x1 items weighs 1/5.
        weight = 1.0 / (1.0 + extra_count_of_quality(item.get_string("quality")));
    } else {
        for (const Value& v : gear_table().get_array("loot_shape_value_weights")) {
            Dict s = v.as_dict();
            int64_t sw = s.get_int("w"), sh = s.get_int("h");
            // Matches the shape either way round, so 1x2 and 2x1 share a row. A shape missing from
            // the table keeps weight 1.0.
            if ((sw == w && sh == h) || (sw == h && sh == w)) {
                weight = s.get_float("weight") / 48.0;
                break;
            }
        }
    }
    return weight * high_value_item_factor(item, high_value_bonus);
}

Dict roll_map_weighted_loot(SeededRandom& rng, const Array& candidates,
                            const std::string& route_quality, double high_value_bonus) {
    if (candidates.empty()) return Dict();
    std::vector<double> weights;
    double total = 0.0;
    for (const Value& v : candidates) {
        weights.push_back(map_loot_weight(v.as_dict(), route_quality, high_value_bonus));
        total += weights.back();
    }
    double u = rng.randf() * total;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // Weights are taken off the draw until it is used up: with weights 1, 2, 1 and a draw of
        // 2.5, u becomes 1.5, then -0.5, and the second item is picked. The return after the loop
        // covers rounding.
        u -= weights[i];
        if (u <= 0) return candidates.get_dict(static_cast<int64_t>(i)).duplicate(true);
    }
    return candidates.get_dict(static_cast<int64_t>(candidates.size() - 1)).duplicate(true);
}

std::pair<int, int> loot_count_bounds(const std::string& route_quality,
                                      const std::string& node_quality) {
    int r = quality_index(route_quality), n = quality_index(node_quality);
    Array bounds = gear_table().get_array("loot_count_bounds_by_route").get_array(r);
    Array cargo = gear_table().get_array("expected_cargo_sizes_by_route").get_array(r);
    int lo = static_cast<int>(bounds.get_int(0)), hi = static_cast<int>(bounds.get_int(1));
    int diff = n - r + 1;
    // A node one or two steps above the route adds 1, three or more add 2, and an equal or lower
    // one adds nothing. Green route, orange node: diff is 4, bonus 2.
    int bonus = std::clamp(diff >= 0 ? diff / 2 : -((-diff + 1) / 2), 0, 2);
    // Caps the upper count at one item per 5.3 cells of the expected hold, rounded up: 6x5 gives
    // 6. Starting from lo keeps the cap from falling below the lower bound.
    int limit = std::max(lo, static_cast<int>(std::ceil(
                                 static_cast<double>(cargo.get_int(0) * cargo.get_int(1)) / 5.3)));
    return {lo + bonus, std::min(hi + bonus, limit + bonus)};
}

double full_box_chance(const std::string& route_quality, const std::string& node_quality) {
    double x = (quality_index(route_quality) + quality_index(node_quality)) / 10.0;
    return 0.04 * x * x;
}

Dict enemy_cargo_for_level(int64_t level) {
    Array holds = items::equipment_options("cargo");
    // Levels 1 to 16 map to holds 0 to 15; with a shorter list, the high levels share its last
    // hold.
    int64_t index =
        std::llround(static_cast<double>(std::clamp<int64_t>(level, 1, 16) - 1) * 15.0 / 15.0);
    return holds.get_dict(std::clamp<int64_t>(index, 0, static_cast<int64_t>(holds.size()) - 1))
        .duplicate(true);
}

// The grid is one cell larger than the hold each way, and only the width is capped, at 10: 5x4
// becomes 6x5. An empty hold means the level's default one.
std::pair<int, int> enemy_search_grid_size(int64_t level, const Dict& hold) {
    Dict h = hold.empty() ? enemy_cargo_for_level(level) : hold;
    return {static_cast<int>(std::min<int64_t>(10, h.get_int("w", 0) + 1)),
            static_cast<int>(h.get_int("h", 0) + 1)};
}

double enemy_utility_drop_chance(bool boss) {
    return boss ? 0.3 : 0.2;
}

// The limits are cumulative: an even roll between 0 and 1 gives 60%, 25% and 15%.
Dict roll_enemy_utility(double roll) {
    if (roll < 0.6) return items::utility_by_kind("time_core");
    if (roll < 0.85) return items::utility_by_kind("scout");
    return items::utility_by_kind("stealth");
}

int64_t route_entry_value(const std::string& route_id) {
    return route_row(route_id).get_int("entry_value", 0);
}

int64_t route_recommended_power(const std::string& route_id) {
    Dict row = route_row(route_id);
    return row.empty() ? gear_table().get_int("default_recommended_power", 20000)
                       : row.get_int("recommended_power");
}

std::string route_quality(const std::string& route_id) {
    Dict row = route_row(route_id);
    return row.empty() ? "green" : row.get_string("quality");
}

std::pair<int64_t, int64_t> route_battle_stone_range(const std::string& quality) {
    Array r = route_row_by_quality(quality).get_array("battle_stones");
    return {r.get_int(0), r.get_int(1)};
}

int64_t route_battle_stones(const std::string& quality, bool /*boss*/, SeededRandom& rng) {
    auto [lo, hi] = route_battle_stone_range(quality);
    return rng.randi_range(lo, hi);
}

Dict route_battle_rewards(const std::string& quality, bool boss, double supplement_roll,
                          SeededRandom& rng) {
    // Funds take the one draw from rng; the caller's supplement_roll picks exactly one supplement,
    // doubled for a boss.
    Dict out{{"funds", route_battle_stones(quality, boss, rng)}};
    if (supplement_roll < 0.5)
        out.set("aptitude_jade", boss ? 2 : 1);
    else
        out.set("formation_stone", boss ? 10 : 5);
    return out;
}

}  // namespace veltmar::xuhai_gear
