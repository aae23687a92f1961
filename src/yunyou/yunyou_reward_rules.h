#pragma once

// A departure's reward roll: spirit stones scaled by the squad's tier and its members'
// contributions, and two distinct extras (玄晶, 宗门令, 阵法石, a material, expedition loot
// or a pill), one of which a full squad may turn into a red or rainbow top-loot jackpot.
// Rolled once from the departure's snapshot with a generator of that departure; the claim
// grants the stored result.
//
// A snapshot is a list of rows {person, tier, multiplier}; a reward is {resource, amount}
// or {kind ("loot"/"pill"), item, amount}.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "yunyou/yunyou_host.h"

namespace veltmar::yunyou {

// The factor 0.2..1 of a squad against six full contributors (0 for nobody).
double reward_factor(const Array& snapshot);
// Lifts a weak squad to a fifth of the full rate.
double minimum_factor(const Array& snapshot);
// The funds a roll brings back, or with `item_budget` the budget that prices its items.
int64_t expected(const Array& snapshot, bool item_budget = false);
double resource_expected(const Array& snapshot, const std::string& key);
int grade_cap(int full_cap, double factor);
int item_quantity_cap(const Array& snapshot);
int route_for_realm(int64_t tier);
std::string reward_identity(const Dict& reward);
// {route, highest_realm, market_level} of a departure now.
Dict reward_context(YunyouHost& host);

// The three rewards, funds first; empty when nobody contributes.
Array roll(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route,
           const Dict& context = Dict());

// The roll's steps, open for tests and the benchmark.
namespace detail {
// A weight of 0 (or below) is never chosen; -1 when no weight is positive.
int weighted_index(const std::vector<double>& weights, double draw);
int weighted_index(const std::vector<double>& weights, SeededRandom& rng);
int64_t round_random(double value, SeededRandom& rng);
Dict pill_record(int kind, int grade);
// Deep copy of a drawn item; empty when the pool is empty.
Dict loot(const std::string& quality, int route, bool top, double factor, SeededRandom& rng);
struct MaterialPool {
    std::string group;
    double weight = 0.0;
    std::vector<Dict> entries;
};
std::vector<MaterialPool> material_pools(int tier, const Dict& context);
Dict material(int tier, const Dict& context, SeededRandom& rng);
std::optional<Dict> roll_extra(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route,
                               const Dict& context, const std::vector<std::string>& excluded);
std::optional<Dict> fallback_extra(const Array& snapshot, SeededRandom& rng,
                                   const std::vector<std::string>& excluded);
std::optional<Dict> draw_unique_extra(const Array& snapshot, SeededRandom& rng,
                                      int64_t unlocked_route, const Dict& context,
                                      const std::vector<std::string>& excluded);
// The loot quality weights of a route at a reward factor: zero from the capped grade on, the
// rest scaled by rf to the power of their position.
std::vector<double> loot_quality_weights(int route, double reward_factor);
// The jackpot a draw `r` in [0, 1) falls on: {quality, capped tier}, or an empty quality.
std::pair<std::string, int> jackpot_quality(const Array& snapshot, int64_t unlocked_route,
                                            double r);
std::optional<Dict> roll_jackpot(const Array& snapshot, SeededRandom& rng, int64_t unlocked_route);
}  // namespace detail

}  // namespace veltmar::yunyou
