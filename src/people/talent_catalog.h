#pragma once

// The talent catalogue: 90 talents in six quality tiers, their descriptions, the rolls
// that give the sect's own people their talents, and the sum of a person's talent bonuses.
// The pools live in assets/data/talents.json and are read once.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

constexpr int TALENT_TIER_COUNT = 6;
constexpr int TALENTS_PER_TIER = 15;

// Quality tier names "凡品".."道品" by tier 0..5 (clamped).
std::string bonus_tier_name(int tier);
// Level index of a tier: tier + 1, tier clamped to 0..5.
int bonus_tier_level_index(int tier);
// The level colour a tier shows ("#F2F2E8" .. "#c4233e").
std::string bonus_tier_color(int tier);

// The six pools (tier 0..5), each an Array of definitions: single {name, stat, value} or
// pair {name, weight, bonuses}. Shared handles: callers must not change them.
const Array& character_trait_pools();
// One pool; an empty array for a tier outside 0..5.
const Array& character_trait_pool(int tier);
// False when the data file could not be read or does not hold six pools of fifteen.
bool talent_catalog_loaded();

// "体魄", "灵石赚取", ...; any other key is its own label.
std::string trait_stat_label(std::string_view stat_key);
// "体魄 +10", "寿命 +2万", "灵石赚取 +5%".
std::string trait_bonus_description(std::string_view stat_key, double value);

// The catalogue name a saved talent name stands for: old names are renamed, and the revised
// wording 生命充盈 stands for 气血充盈. Names the catalogue does not hold come back as given.
std::string canonical_trait_name(std::string_view name);
// The talent of that name (after canonical_trait_name) as {tier, definition}; empty if none.
Dict find_trait_definition(std::string_view name);
// Tier 0..5 of a talent name, or -1 when the catalogue does not hold it.
int trait_tier_for_name(std::string_view name);
// The catalogue description of a talent name ("体魄 +10、守御 +5"), or "" when unknown.
std::string trait_description_for_name(std::string_view name);

// Every old name with its current name, in table order (49 rows).
const std::vector<std::pair<std::string, std::string>>& legacy_trait_renames();
// Old name -> current name for one talent name, or "" when the name is not an old one.
std::string legacy_trait_rename(std::string_view name);
// Renames the old talent names in a person's `traits` (bonuses and tier stay). True when
// something changed.
bool apply_legacy_trait_renames(Dict person);

// A TraitEntry for a definition of a tier: name, tier, tier_level_index, tier_name, color,
// bonuses (an independent copy) and desc.
Dict trait_entry_from_definition(int tier, const Dict& definition);

// 46 / 26 / 16 / 8 / 3 / 1 % for tiers 0..5.
int roll_bonus_tier(SeededRandom& rng);
// One element of `pool` by weight (missing weight = 1); with `wrapped` the elements are
// {tier, definition} and the weight is the definition's. Null for an empty pool.
Value weighted_trait_choice(SeededRandom& rng, const Array& pool, bool wrapped = false);
Dict generate_trait_entry(SeededRandom& rng);
Dict generate_trait_entry_for_tier(SeededRandom& rng, int tier);
// A talent whose name is not a key of `used_names` (name -> true). Names are compared as
// canonical names, so a revised or old name also blocks its catalogue entry.
Dict generate_unique_trait_entry(SeededRandom& rng, const Dict& used_names);

// The bonuses of the person's talents as (stat, value) pairs in talent order, remembered
// per talent list until the list, a talent or its bonuses change; null without a list.
// Valid until the next call.
using TraitBonusList = std::vector<std::pair<std::string, double>>;
const TraitBonusList* trait_bonus_list(const Dict& person);
// The lists remembered at most (this thread's); past it the least recently read goes.
inline constexpr size_t TRAIT_MEMO_LIMIT = 16384;
size_t trait_memo_size();
bool trait_memo_holds(const Dict& person);

// Sum of the person's talent bonuses for one stat on a base value: a bonus below 1 in
// magnitude adds base x v, one of 1 or more adds v; the sum is rounded once.
int64_t trait_scaled_bonus(const Dict& person, std::string_view stat_key, double base);

}  // namespace veltmar::people
