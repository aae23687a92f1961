#pragma once

// The six loot pity counters (purple, orange, red, rainbow, true red, true rainbow): each
// container advances them all, a counter in its ramp may force its quality into the box, and
// only the reveal of an item of that quality resets it. True relics are given in cycles
// without repeats. Every function returns a normalised deep copy; draws from `rng`.

#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::xuhai_gear::pity {

constexpr int KEY_COUNT = 6;

const std::vector<std::string>& keys();
int key_index(const std::string& key);
std::pair<int, int> limit_range(int key_index);
// max(1, round(x * 1.2))
int expanded(double x);
int map_limit(int limit, int map_tier);
std::pair<int, int> map_limits(int key_index, int map_tier);
int effective_limit(const Dict& entry, int map_tier);
int count_cap(const Dict& entry);
double chance(double count, int limit);
// "loot_top_<colour>_<1..10>" for the key's colour.
bool valid_relic_id(const std::string& key, const std::string& id);

Dict normalize(const Value& raw, SeededRandom& rng);

struct Advance {
    Dict state;
    std::vector<std::string> forced;
};
Advance advance(const Value& raw, int map_tier, double progress, SeededRandom& rng);

Dict reveal(const Value& raw, const Dict& item, SeededRandom& rng);

struct RelicPick {
    Dict state;
    Dict item;
};
RelicPick roll_relic_guarantee(const Value& raw, const std::string& key, const Array& candidates,
                               SeededRandom& rng);

}  // namespace veltmar::xuhai_gear::pity
