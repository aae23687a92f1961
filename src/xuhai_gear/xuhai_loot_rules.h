#pragma once

// The expedition catalogue's loot and run rules: the quality odds of one draw with their
// natural floors, container counts and full boxes, the weighted pick of a template (shape
// weights, the 1x1 share, the top loot weights, the high-value factor), raider drops, the
// route entry values and battle rewards. Every draw comes from the generator handed in.
// Tables: assets/data/xuhai_gear.json; the item records themselves are the item catalogue's.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::xuhai_gear {

constexpr int LOOT_TIERS = 8;  // green .. rainbow, top red, top rainbow
using TierOdds = std::array<double, LOOT_TIERS>;
using FloorOdds = std::array<double, 6>;  // purple .. top rainbow

const Dict& gear_table();
// The templates of one loot tier (0..5 its quality's pool filtered to it, 6 and 7 the top
// pools); shared and read-only: take a copy before changing one.
const Array& tier_pool(int tier);

// green .. rainbow, top_red, top_rainbow.
const std::vector<std::string>& loot_tier_order();
// 0..5 for the six loot qualities, 0 for anything else.
int quality_index(const std::string& quality);
// 6 or 7 for a top-tier item, else its quality's index.
int loot_tier_index(const Dict& item);
// The catalogue colour of a quality or node word; white for other words.
std::string quality_color(const std::string& name);
bool has_quality_color(const std::string& name);

TierOdds loot_quality_probabilities(const std::string& route_quality,
                                    const std::string& node_quality, double quality_bonus = 0.0,
                                    double high_value_bonus = 0.0);
FloorOdds natural_probability_floors(const std::string& route_quality,
                                     const std::string& node_quality);

Dict roll_loot_template(SeededRandom& rng, const std::string& route_quality,
                        const std::string& node_quality, double quality_bonus = 0.0,
                        double high_value_bonus = 0.0);
double map_loot_weight(const Dict& item, const std::string& route_quality,
                       double high_value_bonus = 0.0);
double high_value_item_factor(const Dict& item, double bonus);
Dict roll_map_weighted_loot(SeededRandom& rng, const Array& candidates,
                            const std::string& route_quality, double high_value_bonus = 0.0);

std::pair<int, int> loot_count_bounds(const std::string& route_quality,
                                      const std::string& node_quality);
double full_box_chance(const std::string& route_quality, const std::string& node_quality);

Dict enemy_cargo_for_level(int64_t level);
std::pair<int, int> enemy_search_grid_size(int64_t level, const Dict& hold = Dict());
double enemy_utility_drop_chance(bool boss = false);
Dict roll_enemy_utility(double roll);

// Route order qingming .. guixu; 0 / the default for an id that names no route.
int64_t route_entry_value(const std::string& route_id);
int64_t route_recommended_power(const std::string& route_id);
std::string route_quality(const std::string& route_id);
std::pair<int64_t, int64_t> route_battle_stone_range(const std::string& route_quality);
int64_t route_battle_stones(const std::string& route_quality, bool boss, SeededRandom& rng);
Dict route_battle_rewards(const std::string& route_quality, bool boss, double supplement_roll,
                          SeededRandom& rng);

}  // namespace veltmar::xuhai_gear
