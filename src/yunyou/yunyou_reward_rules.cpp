/*
 * Turns a squad's snapshot, an Array of rows with a `multiplier` and a `tier`, into its list of
 * rewards. `roll` drops rows that contribute nothing, pays the funds without a draw, then fills
 * two extra places, one of which a jackpot may take. The factor helpers scale amounts, grades and
 * quantities by the squad's strength, and the functions in `detail` make the random choices from
 * the shared tables. One generator is threaded through them all, so the number and order of draws
 * are part of the result: an added, dropped or moved draw changes what the same seed gives
 * afterwards.
 */
#include "yunyou/yunyou_reward_rules.h"

#include <algorithm>
#include <cmath>

#include "facilities/sect_facility_catalog.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "yunyou/yunyou_catalog.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar::yunyou {

namespace {

// The unique extra's tries before the fallback.
constexpr int ATTEMPTS = 128;
// What the full rates are measured against: six members who each contribute fully.
constexpr int FULL_SQUAD = 6;
// A weaker squad is still paid at least this share of the full rate.
constexpr double MIN_REWARD_FACTOR = 0.2;
// The item budget prices the item extras at 72 months of the tier's income.
constexpr double ITEM_BUDGET_INCOMES = 72.0;
// An item extra brings a quarter of the budget's worth, at most three pieces.
constexpr double ITEM_BUDGET_SHARE = 0.25;
constexpr int MAX_ITEM_QUANTITY = 3;
// The higher grade of a material or pill comes with 0.2 x the reward factor squared.
constexpr double HIGH_GRADE_CHANCE = 0.2;
// The jackpot takes extra place 1 or 2 with equal chance.
constexpr double FIRST_PLACE_CHANCE = 0.5;
// Guards against a product landing a hair below a whole number; the resource snap's step.
constexpr double FLOOR_EPSILON = 0.000001;
constexpr double GRADE_EPSILON = 0.00000001;
constexpr double RESOURCE_STEP = 0.00000001;

int clamp_tier(int64_t t) {
    return static_cast<int>(std::clamp<int64_t>(t, 0, TIER_COUNT - 1));
}

int clamp_route(int64_t r) {
    return static_cast<int>(std::clamp<int64_t>(r, 0, ROUTE_COUNT - 1));
}

const RewardTier& tier_row(int64_t tier) {
    return tables().reward_tiers[clamp_tier(tier)];
}

double multiplier(const Dict& row) {
    return row.get_float("multiplier", 0.0);
}

int64_t row_tier(const Dict& row) {
    return row.get_int("tier", 0);
}

// Negative multipliers count as 0, as in `reward_factor`, so the two agree on what the squad
// contributes.
double multiplier_sum(const Array& snapshot) {
    double t = 0.0;
    for (const Value& v : snapshot) t += std::max(0.0, multiplier(v.as_dict()));
    return t;
}

int64_t resource_full(const RewardTier& row, const std::string& key) {
    if (key == "recruit_jade") return row.recruit_jade;
    if (key == "aptitude_jade") return row.aptitude_jade;
    if (key == "formation_stone") return row.formation_stone;
    return 0;
}

bool is_resource_kind(const std::string& kind) {
    return kind == "recruit_jade" || kind == "aptitude_jade" || kind == "formation_stone";
}

bool excluded_has(const std::vector<std::string>& excluded, const std::string& identity) {
    return std::find(excluded.begin(), excluded.end(), identity) != excluded.end();
}

Dict item_reward(const std::string& kind, const Dict& item, int64_t amount) {
    return Dict{{"kind", kind}, {"item", item}, {"amount", amount}};
}

Dict resource_reward(const std::string& key, int64_t amount) {
    return Dict{{"resource", key}, {"amount", amount}};
}

// A position outside the quality order gives an empty word, not an error.
const std::string& quality_word(int position) {
    static const std::string none;
    const auto& order = tables().quality_order;
    return position >= 0 && position < static_cast<int>(order.size()) ? order[position] : none;
}

int64_t herb_value(int tier) {
    return facilities::material("herb", std::clamp(tier, 1, 8)).get_int("price", 0);
}

int64_t item_cost(const Dict& item, const std::string& kind, int64_t budget) {
    // A pill costs its gold plus its herbs at the price of its own tier: 100 gold and 3 herbs at
    // 20 make 160. Other items use `price`, then `value`. With neither, the cost is the whole
    // budget, which in `roll_extra` leaves a one in four chance of a single piece. The result is
    // at least 1 because the caller divides by it.
    if (kind == "pill")
        return std::max<int64_t>(
            1, item.get_int("gold", 0) + herb_value(static_cast<int>(item.get_int("tier", 1))) *
                                             item.get_int("herbs", 1));
    double cost = static_cast<double>(budget);
    if (const Value* p = item.find("price"); p && p->is_number())
        cost = p->as_float();
    else if (const Value* v = item.find("value"); v && v->is_number())
        cost = v->as_float();
    return std::max<int64_t>(1, static_cast<int64_t>(cost));
}

}  // namespace

// ---------------------------------------------------------------- factors and amounts

double reward_factor(const Array& snapshot) {
    int n = 0;
    double t = 0.0;
    for (const Value& v : snapshot) {
        const double m = multiplier(v.as_dict());
        if (m > 0) {
            ++n;
            t += m;
        }
    }
    // A squad in which nobody contributes is paid nothing; the minimum share below is only for
    // squads with some contribution. Three members at 1.0 give 0.5, and one member at 0.3 gives
    // 0.05, raised to 0.2.
    if (n == 0) return 0.0;
    return std::clamp(t / FULL_SQUAD, MIN_REWARD_FACTOR, 1.0);
}

double minimum_factor(const Array& snapshot) {
    const double sum = multiplier_sum(snapshot);
    if (sum <= 0) return 0.0;
    // The correction that makes per-member sums add up to the reward factor. It is 1 while the
    // multipliers sum to 1.2 up to 6, above 1 for weaker squads and below 1 for stronger ones: a
    // sum of 0.6 gives 0.2 x 6 / 0.6 = 2, and a sum of 9 gives 6 / 9.
    return reward_factor(snapshot) * FULL_SQUAD / sum;
}

int64_t expected(const Array& snapshot, bool item_budget) {
    double gold = 0.0;
    for (const Value& v : snapshot) {
        Dict row = v.as_dict();
        const RewardTier& t = tier_row(row_tier(row));
        const double full = item_budget ? ITEM_BUDGET_INCOMES * static_cast<double>(t.income)
                                        : static_cast<double>(t.full_gold);
        // Each member earns a sixth of the full amount of their own tier, so mixed squads blend
        // their tiers. Two members at 0.3 in a tier paying 600 earn 30 each, and the factor of 2
        // lifts the 60 to 120, the minimum fifth of 600.
        gold += full / FULL_SQUAD * std::max(0.0, multiplier(row));
    }
    return static_cast<int64_t>(std::floor(gold * minimum_factor(snapshot) + FLOOR_EPSILON));
}

double resource_expected(const Array& snapshot, const std::string& key) {
    double sum = 0.0;
    for (const Value& v : snapshot) {
        Dict row = v.as_dict();
        sum += static_cast<double>(resource_full(tier_row(row_tier(row)), key)) *
               std::max(0.0, multiplier(row)) / FULL_SQUAD;
    }
    const double value = sum * minimum_factor(snapshot);
    // Unlike `expected` this keeps the fraction, which `round_random` later turns into a chance of
    // one more. Snapping to the small step trims noise left by the sums.
    return std::round(value / RESOURCE_STEP) * RESOURCE_STEP;
}

int grade_cap(int full_cap, double factor) {
    if (factor >= 1.0) return full_cap;
    if (full_cap <= 0 || factor <= 0) return 0;
    // Below the full factor at least one grade is lost, but never the last one. A cap of 6 at 0.95
    // gives 5, at 0.5 gives 3, and a cap of 1 stays 1. The `full_cap - 1` bound matters when the
    // factor is so close to 1 that the epsilon would lift the product to the full cap.
    return std::max(
        1, std::min(full_cap - 1, static_cast<int>(std::floor(
                                      static_cast<double>(full_cap) * factor + GRADE_EPSILON))));
}

int item_quantity_cap(const Array& snapshot) {
    int n = 0;
    for (const Value& v : snapshot)
        if (multiplier(v.as_dict()) > 0) ++n;
    // The smallest of three limits: the fixed maximum, the number of contributing members, and the
    // squad size scaled by the factor. Four members summing to 1.2 have a factor of 0.2 and may
    // bring one piece; three full members may bring three. With no contributors it is 0.
    return std::min(
        {MAX_ITEM_QUANTITY, n, std::max(1, grade_cap(FULL_SQUAD, reward_factor(snapshot)))});
}

int route_for_realm(int64_t tier) {
    // Indexed by realm: realms 0 and 1 share route 0, realms 2 and 3 share route 1, and from realm
    // 4 each has its own.
    static constexpr int ROUTES[TIER_COUNT] = {0, 0, 1, 1, 2, 3, 4, 5};
    return ROUTES[clamp_tier(tier)];
}

std::string reward_identity(const Dict& reward) {
    // The key by which two rewards count as the same. A resource is named by its key alone, which
    // `roll_extra` relies on when it compares kinds with the excluded list. An item is kind, first
    // non-empty name field and tier. The amount is left out, so another quantity of the same item
    // is still a duplicate.
    if (reward.has("resource")) return reward.get_string("resource");
    Dict item = reward.get_dict("item");
    std::string id;
    for (const char* key : {"definition_id", "id", "key", "name"}) {
        if (const Value* v = item.find(key); v && v->is_string() && !v->str().empty()) {
            id = v->str();
            break;
        }
    }
    return reward.get_string("kind", "loot") + ":" + id + ":" +
           std::to_string(item.get_int("tier", 0));
}

Dict reward_context(YunyouHost& host) {
    const int highest = std::clamp(host.xuhai_highest_realm_reached(), 0, TIER_COUNT - 1);
    // The material steps read `market_level` from here and also `reward_factor`, which
    // `roll_extra` adds to its own copy because it depends on the squad.
    return Dict{{"route", route_for_realm(highest)},
                {"highest_realm", highest},
                {"market_level", host.state().get_int("market_level", 1)}};
}

// ---------------------------------------------------------------- the steps

namespace detail {

int weighted_index(const std::vector<double>& weights, double draw) {
    double total = 0.0;
    int last = -1;
    for (size_t i = 0; i < weights.size(); ++i)
        if (weights[i] > 0) {
            total += weights[i];
            last = static_cast<int>(i);
        }
    if (last < 0) return -1;
    // The draw is stretched over the total and each weight is taken off in turn. Weights 2, 0, 3
    // with a draw of 0.5 start at 2.5: the first leaves 0.5, the second is skipped, the third goes
    // below 0 and index 2 wins. The result is -1 only when no weight is positive.
    double pick = std::clamp(draw, 0.0, 1.0) * total;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (!(weights[i] > 0)) continue;  // a weight of 0 never fires, even for a pick of 0
        pick -= weights[i];
        if (pick < 0) return static_cast<int>(i);
    }
    return last;  // rounding left a remainder: the last weight that can fire
}

int weighted_index(const std::vector<double>& weights, SeededRandom& rng) {
    // Takes one number from the generator even when no weight can fire.
    return weighted_index(weights, rng.randf());
}

int64_t round_random(double value, SeededRandom& rng) {
    const double base = std::floor(value);
    // Rounds up with a chance equal to the fraction, so the average stays at `value`: 2.4 becomes
    // 3 for rolls below 0.4 and 2 otherwise. The draw is made for whole values too, so the
    // sequence does not depend on the fraction.
    const double roll = rng.randf();
    return static_cast<int64_t>(base) + (roll < value - base ? 1 : 0);
}

Dict pill_record(int kind, int grade) {
    facilities::PillRecipe p = facilities::pill(kind, grade);
    const auto& qualities = tables().pill_qualities;
    // Grade 1 takes the first quality word, and grades past the end of the list share the last.
    const int q = std::clamp(grade, 1, static_cast<int>(qualities.size())) - 1;
    return Dict{{"key", p.key},         {"name", p.name},
                {"kind", p.kind},       {"tier", p.tier},
                {"stat", p.stat},       {"effect", p.effect},
                {"gold", p.gold},       {"herbs", p.herbs},
                {"seconds", p.seconds}, {"quality", q >= 0 ? qualities[q] : std::string()}};
}

Dict loot(const std::string& quality, int route, bool top, double factor, SeededRandom& rng) {
    std::vector<Dict> pool;
    if (top) {
        for (const Value& v : items::top_loot_pool(quality)) pool.push_back(v.as_dict());
    } else {
        for (const Value& v : items::loot_pool(quality))
            if (v.as_dict().get_string("quality") == quality) pool.push_back(v.as_dict());
    }
    // Has to come before `pool.front()` below; callers read the empty Dict as "no item".
    if (pool.empty()) return Dict();
    auto value_of = [](const Dict& item) {
        const Value* v = item.find("value");
        return std::max(1.0, v && v->is_number() ? v->as_float() : 1.0);
    };
    double cheapest = value_of(pool.front());
    for (const Dict& item : pool) cheapest = std::min(cheapest, value_of(item));
    const std::string& route_quality = quality_word(clamp_route(route));
    std::vector<double> weights;
    // The map weight is damped for costly items when the squad is weak. At factor 0.5 an item
    // worth four times the cheapest keeps (1/4)^0.5, half its weight. At factor 1 the power is 0
    // and value plays no part. `value_of` is at least 1, so the division is defined.
    for (const Dict& item : pool)
        weights.push_back(xuhai_gear::map_loot_weight(item, route_quality) *
                          std::pow(cheapest / value_of(item), 1.0 - factor));
    const int i = weighted_index(weights, rng);
    return i < 0 ? Dict() : pool[i].duplicate(true);
}

std::vector<MaterialPool> material_pools(int tier, const Dict& context) {
    tier = clamp_tier(tier);
    const RewardTier& row = tier_row(tier);
    const int64_t market_level = context.get_int("market_level", 1);
    const double rf = context.get_float("reward_factor", 1.0);
    std::vector<MaterialPool> out;
    for (const MaterialGroup& g : tables().material_groups) {
        MaterialPool pool{g.group, g.weight, {}};
        if (g.group == "sand" || g.group == "herb") {
            const int high = g.group == "sand" ? row.sand_high : row.herb_high;
            for (int grade = 1; grade <= high; ++grade) {
                Dict m = facilities::material(g.group, grade);
                if (!m.empty()) pool.entries.push_back(m);
            }
        } else {
            for (const Dict& def : items::all_items()) {
                if (def.get_string("category") != g.group) continue;
                // Squad tiers start at 0, so the first tier already admits items of tier 1.
                if (def.get_int("tier", 0) > tier + 1) continue;
                if (!items::market_item_unlocked(def, static_cast<int>(market_level))) continue;
                pool.entries.push_back(def);
            }
        }
        if (pool.entries.empty()) continue;
        int64_t highest = 0;
        for (const Dict& e : pool.entries) highest = std::max(highest, e.get_int("tier", 0));
        // Only the two highest grades the factor allows stay in the pool. With a highest tier of
        // 6, a full factor keeps 5 and 6, and 0.5 keeps 2 and 3. `material` later chooses between
        // these two.
        const int top = grade_cap(static_cast<int>(highest), rf);
        const int low = std::max(1, top - 1);
        std::vector<Dict> kept;
        for (const Dict& e : pool.entries) {
            const int64_t t = e.get_int("tier", 0);
            if (t >= low && t <= top) kept.push_back(e);
        }
        // A group with nothing in that range drops out together with its weight, so the remaining
        // groups share its chance.
        if (kept.empty()) continue;
        pool.entries = std::move(kept);
        out.push_back(std::move(pool));
    }
    return out;
}

Dict material(int tier, const Dict& context, SeededRandom& rng) {
    std::vector<MaterialPool> pools = material_pools(tier, context);
    if (pools.empty()) return Dict();
    std::vector<double> weights;
    for (const MaterialPool& p : pools) weights.push_back(p.weight);
    const int g = weighted_index(weights, rng);
    if (g < 0) return Dict();
    const MaterialPool& pool = pools[g];
    int64_t high = 0, low = INT64_MAX;
    for (const Dict& e : pool.entries) {
        high = std::max(high, e.get_int("tier", 0));
        low = std::min(low, e.get_int("tier", 0));
    }
    const double rf = context.get_float("reward_factor", 1.0);
    // The chance shrinks with the square of the factor: 20% at full strength, 5% at 0.5. When the
    // pool holds a single grade, `high` equals `low` and the draw is spent without effect.
    const int64_t grade = rng.randf() < HIGH_GRADE_CHANCE * rf * rf ? high : low;
    std::vector<const Dict*> of_grade;
    for (const Dict& e : pool.entries)
        if (e.get_int("tier", 0) == grade) of_grade.push_back(&e);
    if (of_grade.empty()) return Dict();
    const int64_t pick = rng.randi_range(0, static_cast<int64_t>(of_grade.size()) - 1);
    return of_grade[pick]->duplicate(true);
}

std::optional<Dict> roll_extra(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route,
                               const Dict& context, const std::vector<std::string>& excluded) {
    const YunyouTables& t = tables();
    std::vector<double> weights = t.extra_weights;
    // Only resources can be ruled out before the draw, since their identity is the kind itself. An
    // item's identity is known after it is drawn, so `draw_unique_extra` checks it then.
    for (size_t i = 0; i < weights.size() && i < t.extra_kinds.size(); ++i)
        if (is_resource_kind(t.extra_kinds[i]) && excluded_has(excluded, t.extra_kinds[i]))
            weights[i] = 0.0;
    const int group = weighted_index(weights, rng);
    if (group < 0 || group >= static_cast<int>(t.extra_kinds.size())) return std::nullopt;
    const std::string& kind = t.extra_kinds[group];
    if (is_resource_kind(kind)) {
        const int64_t amount = round_random(resource_expected(snapshot, kind), rng);
        // An empty result here and below means the drawn kind yielded nothing; the caller then
        // goes to the fallback and does not draw again.
        if (amount <= 0) return std::nullopt;
        return resource_reward(kind, amount);
    }

    const int64_t budget = expected(snapshot, true);
    // One member is drawn in proportion to their multiplier, and that member's tier sets the grade
    // of the item, while the budget comes from the whole squad.
    std::vector<double> row_weights;
    for (const Value& v : snapshot) row_weights.push_back(multiplier(v.as_dict()));
    const int row = weighted_index(row_weights, rng);
    const int tier = row < 0 ? 0 : clamp_tier(row_tier(snapshot.get_dict(row)));
    const double rf = reward_factor(snapshot);

    Dict item;
    std::string reward_kind = "loot";
    if (kind == "material") {
        // The factor is set on a copy, so the caller's context stays free of this squad's value.
        Dict ctx = context.duplicate(false);
        ctx.set("reward_factor", rf);
        item = material(tier, ctx, rng);
    } else if (kind == "loot") {
        // The lower of the member's own route and the unlocked one, so neither a strong member nor
        // a far unlocked route is enough alone.
        const int route =
            std::min(route_for_realm(tier), clamp_route(std::max<int64_t>(0, unlocked_route)));
        std::vector<double> qw = loot_quality_weights(route, rf);
        if (grade_cap(t.quality_routes[route].highest_grade, rf) <= 0) return std::nullopt;
        const int quality = weighted_index(qw, rng);
        if (quality < 0) return std::nullopt;
        item = loot(quality_word(quality), route, false, rf, rng);
    } else if (kind == "pill") {
        const int cap = grade_cap(tier + 1, rf);
        if (cap <= 0) return std::nullopt;
        // A full-strength member of tier 3 has a cap of 4 and brings grade 4 one time in five,
        // otherwise grade 3. At cap 1 both outcomes are grade 1.
        const int grade = rng.randf() < HIGH_GRADE_CHANCE * rf * rf ? cap : std::max(1, cap - 1);
        const int pill_kind = std::max(0, weighted_index(t.pill_kind_weights, rng));
        item = pill_record(pill_kind, grade);
        reward_kind = "pill";
    }
    if (item.empty()) return std::nullopt;
    const int64_t cost = item_cost(item, reward_kind, budget);
    // With a budget of 7200 and a cost of 1000 the quarter share buys 1.8 pieces: two with 80%
    // chance, otherwise one, then limited by the quantity cap. A costly item often rounds to 0 and
    // gives no extra.
    const int64_t amount = std::min<int64_t>(
        item_quantity_cap(snapshot),
        round_random(static_cast<double>(budget) * ITEM_BUDGET_SHARE / static_cast<double>(cost),
                     rng));
    if (amount <= 0) return std::nullopt;
    return item_reward(reward_kind, item, amount);
}

std::optional<Dict> fallback_extra(const Array& snapshot, SeededRandom& rng,
                                   const std::vector<std::string>& excluded) {
    Dict sand = facilities::material("sand", 1);
    Dict reward = item_reward("loot", sand, 1);
    // One piece of the lowest sand comes first, then the resources in the order below, each at
    // least 1 however small the expected amount. `roll` excludes at most one identity at a time,
    // so one of these is always left for it.
    if (!sand.empty() && !excluded_has(excluded, reward_identity(reward))) return reward;
    for (const char* key : {"aptitude_jade", "formation_stone", "recruit_jade"}) {
        if (excluded_has(excluded, key)) continue;
        return resource_reward(
            key, std::max<int64_t>(1, round_random(resource_expected(snapshot, key), rng)));
    }
    return std::nullopt;
}

std::optional<Dict> draw_unique_extra(const Array& snapshot, SeededRandom& rng,
                                      int64_t unlocked_route, const Dict& context,
                                      const std::vector<std::string>& excluded) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::optional<Dict> extra = roll_extra(snapshot, rng, unlocked_route, context, excluded);
        // Only duplicates are tried again. A roll that yields nothing ends the loop at once, so a
        // weak squad gets the fallback and not a fresh chance at something better.
        if (!extra) return fallback_extra(snapshot, rng, excluded);
        if (!excluded_has(excluded, reward_identity(*extra))) return extra;
    }
    return fallback_extra(snapshot, rng, excluded);
}

std::vector<double> loot_quality_weights(int route, double reward_factor) {
    const QualityRoute& q = tables().quality_routes[clamp_route(route)];
    const int cap = grade_cap(q.highest_grade, reward_factor);
    std::vector<double> out(q.weights.begin(), q.weights.end());
    // The index is the quality's position in the order. Positions at or above the cap cannot fire,
    // and the rest shrink faster the higher they are: at 0.5 the first three are multiplied by 1,
    // 0.5 and 0.25.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int>(i) >= cap
                     ? 0.0
                     : out[i] * std::pow(reward_factor, static_cast<double>(i));
    return out;
}

std::pair<std::string, int> jackpot_quality(const Array& snapshot, int64_t unlocked_route,
                                            double r) {
    const int u = clamp_route(std::max<int64_t>(0, unlocked_route));
    const double mf = minimum_factor(snapshot);
    for (const Value& v : snapshot) {
        Dict row = v.as_dict();
        // A member's jackpot chances come from a realm no higher than the unlocked route allows.
        const int capped = std::min(clamp_tier(row_tier(row)), tables().route_realms[u]);
        const RewardTier& t = tier_row(capped);
        const std::pair<const char*, double> chances[] = {{"red", t.red}, {"rainbow", t.rainbow}};
        for (const auto& [quality, chance] : chances) {
            // One number walks through every member's chances, red before rainbow, and the slice
            // that takes it below 0 wins. With six full members, red 0.03 and rainbow 0.01, the
            // first member's slices are 0.005 and about 0.0017: 0.004 gives red and 0.006 gives
            // rainbow. A number that outlasts all slices means no jackpot.
            r -= chance * multiplier(row) * mf / FULL_SQUAD;
            if (r < 0) return {quality, capped};
        }
    }
    return {"", 0};
}

std::optional<Dict> roll_jackpot(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route) {
    if (reward_factor(snapshot) < 1.0) return std::nullopt;  // no draw below a full squad
    const auto [quality, capped] = jackpot_quality(snapshot, unlocked_route, rng.randf());
    if (quality.empty()) return std::nullopt;
    const int u = clamp_route(std::max<int64_t>(0, unlocked_route));
    // The factor is passed as 1.0, so an item's value does not lower its weight in the top pool.
    Dict item = loot(quality, std::min(route_for_realm(capped), u), true, 1.0, rng);
    if (item.empty()) return std::nullopt;
    return item_reward("loot", item, 1);
}

}  // namespace detail

Array roll(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route, const Dict& context) {
    Array rows;
    // Later steps count on this filter: `jackpot_quality`, for one, uses the multipliers without
    // clamping, so a negative row would add to its number.
    for (const Value& v : snapshot)
        if (multiplier(v.as_dict()) > 0) rows.push_back(v);
    if (rows.empty()) return Array();
    Array out;
    out.push_back(resource_reward("funds", expected(rows)));
    std::vector<std::string> taken;
    std::optional<Dict> jackpot = detail::roll_jackpot(rows, rng, unlocked_route);
    int jackpot_place = 0;
    // The place is drawn only when there is a jackpot. Its identity is recorded before either
    // place is filled, so the ordinary extra cannot repeat it even when the jackpot stands second.
    if (jackpot) {
        jackpot_place = rng.randf() < FIRST_PLACE_CHANCE ? 1 : 2;
        taken.push_back(reward_identity(*jackpot));
    }
    for (int place = 1; place <= 2; ++place) {
        std::optional<Dict> extra =
            place == jackpot_place
                ? jackpot
                : detail::draw_unique_extra(rows, rng, unlocked_route, context, taken);
        if (!extra) continue;
        // The jackpot is already in the list, so only an ordinary extra is added, which keeps
        // place 2 from repeating place 1.
        if (place != jackpot_place) taken.push_back(reward_identity(*extra));
        out.push_back(*extra);
    }
    return out;
}

}  // namespace veltmar::yunyou
