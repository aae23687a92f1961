#pragma once

// The expedition's enemies: sixteen raider levels (rival sect crews with their formation,
// gear and supports), twelve boss beasts (a small and a large one per route), the level band
// of each route, how many groups a route holds and their level mix. The rows and constants
// live in assets/data/xuhai_enemies.json; the route figures (enemy realm, boss realm and
// formation) come from the route rows of assets/data/xuhai_items.json. Both tables are built
// once per process; every record handed out is a deep copy.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::xuhai::enemies {

inline constexpr int RAIDER_LEVELS = 16;
inline constexpr int BOSS_COUNT = 12;

const std::vector<std::string>& quality_order();
const std::vector<std::string>& realm_names();
const std::vector<std::string>& strategies();

// Deep copy of the raider record of a level (kept within 1..16).
Dict level_data(int64_t level);
// Makes the raider and boss records now (once a process): a run start reads them all.
void prepare_catalog();
// 0..5 on green .. rainbow; any other text 0.
int quality_index(const std::string& quality);
int64_t group_count(int64_t route_tier);
// The raider level band {low, high} of a route tier (kept within 0..5).
std::pair<int64_t, int64_t> level_range(int64_t route_tier);
// The first route tier whose band holds the level, else 5.
int64_t route_tier_for_level(int64_t level);
// The four level weights of the starter route for the run's exploration number.
std::vector<double> starter_level_weights(int64_t exploration_index);
int64_t random_level_for_route(int64_t route_tier, int64_t exploration_index, SeededRandom& rng);
std::vector<int64_t> levels_for_route(int64_t route_tier, int64_t exploration_index,
                                      SeededRandom& rng);
// No node meets an enemy by chance: the raiders met on the map are the rival groups.
double encounter_chance(const std::string& node_quality);
Dict normal_data(int64_t route_tier, const std::string& node_quality, const std::string& route_id,
                 int64_t forced_level, int64_t exploration_index, SeededRandom& rng);
Dict boss_data(int64_t route_tier, const std::string& boss_size, const std::string& node_quality,
               const std::string& route_id);
Dict encounter_data(const std::string& route_quality, const std::string& node_quality,
                    const std::string& route_id, bool is_boss, const std::string& boss_size,
                    SeededRandom& rng);
// The route ids in tier order, as the battle's calibration reads them.
Array route_ids();

// A raider crew's wreck as a container: the sect name without 宗门阁宫殿观盟, its first three
// characters, then "残骸" (飞剑宗 -> 飞剑残骸).
std::string wreck_source_name(const std::string& sect_name);

}  // namespace veltmar::xuhai::enemies
