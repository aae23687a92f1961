#pragma once

// The item catalogue of the market and the treasury: one list of item definitions under
// stable ids (saves store only the id), and the market's tuning constants. Built once from
// assets/data/fangshi_catalog.json and the expedition items, then cached for the run.
// Returned records are shared: read them, duplicate before changing.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::items {

constexpr int MARKET_SLOT_COUNT = 5;
constexpr double MARKET_PRICE_MULTIPLIER = 4.0;
constexpr int MONTHLY_REFRESH_CAP = 10;
constexpr int TOKEN_REFRESH_COST = 5;
constexpr int PITY_NEAR_TOP_REFRESHES = 10;
constexpr int PITY_TOP_REFRESHES = 35;
constexpr int MARKET_GUEST_MAX_LEVEL = 10;
constexpr double MARKET_REPUTATION_GAIN_RATE = 0.25;
constexpr int MARKET_GUEST_BALANCE_VERSION = 2;
constexpr int MARKET_MAX_LEVEL = 20;
constexpr int MARKET_PROGRESSION_VERSION = 2;
constexpr double DUSTY_BASE_CHANCE = 0.08;
constexpr double ACCESSORY_HIGH_TIER_BONUS_CAP = 0.6;
constexpr double ACCESSORY_DUSTY_BONUS_CAP = 0.15;
constexpr int FORMATION_STONE_BUNDLE_SIZE = 50;
constexpr int FORMATION_STONE_BUNDLE_PRICE = 10000;
constexpr double FORMATION_STONE_JACKPOT_CHANCE = 0.005;
constexpr int FORMATION_STONE_JACKPOT_MULTIPLIER = 5;
constexpr int INVENTORY_INITIAL_CAPACITY = 20;
constexpr int INVENTORY_STACK_LIMIT = 1;
constexpr int CATALOGUE_SIZE = 207;

// The whole catalogue in catalogue order (the same list on every call).
const std::vector<Dict>& all_items();
// The definition of an id; other facility material ids resolve to fresh facility records;
// anything else gives an empty record.
Dict item_by_id(const std::string& definition_id);
const std::vector<Dict>& items_for_group_and_tier(const std::string& group, int tier);
std::vector<std::string> groups();
double group_weight(const std::string& group);
int group_max_tier(const std::string& group);
int market_max_tier(int level);
int market_unlock_level(const Dict& definition);
bool market_item_unlocked(const Dict& definition, int level);
bool is_market_group(const std::string& group);
std::string description(const Dict& definition);

// Tables.
std::string tier_name(int tier);
std::string tier_color(int tier);
std::string numeral(int tier);
std::string dusty_text(int tier);
const std::vector<double>& tier_probabilities(int top_tier);
int64_t guest_reputation_requirement(int level);
int64_t guest_legacy_reputation_requirement(int level);
double guest_discount_rate(int level);
int64_t market_upgrade_cost(int target_level);
int64_t market_upgrade_refresh_gift(int target_level);
int market_tier_start_level(int tier);
int market_legacy_level(int legacy_level);
const std::vector<int>& dusty_tier_offsets();
const std::vector<double>& dusty_tier_offset_weights();
Array formation_stone_bundles();
Array inventory_upgrade_rows();
std::string treasure_map_description(int tier);

// Formations as the catalogue names them (id, tier, name) and their piece words.
Array catalogue_formations();
const std::vector<std::string>& formation_piece_ids();
const std::vector<std::string>& formation_piece_labels();
// "formation_%02d_%s" ids of a formation's three pieces; empty for an unknown formation.
std::vector<std::string> piece_ids_for_formation(const std::string& formation_id);

// Facility materials: herbs 1..8, sand and crystals 1..6; an empty record outside the table.
Dict facility_material(const std::string& category, int tier);
int64_t smith_gold(int tier);
int64_t furnace_gold(int tier);

}  // namespace veltmar::items
