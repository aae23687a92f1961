#pragma once

// The item side of the expedition catalogue: gear, supports, utilities and unlock talismans,
// their substats and durability, and the loot pool. Records are raw expedition options
// (tier = quality index 0..7); every call builds fresh records the caller may change.
// Also the maintenance helpers the treasury shares with the expedition (durability-scaled
// prices, capacity migration, repair, repair reserve, loot prices).

#include <cstdint>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::items {

constexpr int COMBAT_SUBSTAT_VERSION = 2;
constexpr int UNLOCK_MAX_USES = 5;
constexpr int LOOT_VALUE_VERSION = 37;
constexpr int REPAIR_CAPACITY_VERSION = 3;
constexpr int SAND_STACK_LIMIT = 200;
constexpr int FULL_REPAIR_WEAR = 20;

const std::vector<std::string>& equipment_quality_order();
const std::vector<std::string>& loot_quality_order();
const std::vector<std::string>& combat_substat_keys();
// Index of a quality in the gear order gray..rainbow; -1 when unknown.
int equipment_quality_index(const std::string& quality);
// Index in the loot order green..rainbow; 0 for any other text.
int quality_index(const std::string& quality);
std::string quality_label(const std::string& quality);

Array equipment_options(const std::string& slot);
Array support_options(const std::string& slot);
Array utility_options();
Dict time_core_option(int quality_index);
Dict utility_by_kind(const std::string& kind);
Array active_support_options();
Array unlock_options();
Dict unlock_for_route(const std::string& route_id);
// Route records (id, name) in route order.
Array xuhai_routes();

int unlock_remaining_uses(const Dict& item);
Dict normalize_unlock_item(const Dict& item);
int escape_max_uses(const Dict& item);
int escape_remaining_uses(const Dict& item);
Dict normalize_escape_item(const Dict& item);
void migrate_time_cores(const Value& root);

std::string combat_substat_quality(int grade);
std::string combat_stat_label(const std::string& key);
bool combat_stat_is_rate(const std::string& key);
double combat_substat_value(const std::string& key, int grade);
std::string combat_substat_value_text(const std::string& key, double value);
std::string combat_substat_label(const Dict& item);
std::string combat_substat_display_value(const Dict& item);
std::string combat_substat_summary(const Dict& item);
void normalize_equipment_substat(Dict& item);
Dict roll_equipment_substat(int quality_index, SeededRandom& rng);

// The full durability of gear of a tier (0..7, clamped): 120 at the lowest, 800 at the top.
int64_t equipment_tier_durability(int64_t tier);
double screen_durability_ratio(const Dict& item);
double ship_durability_ratio(const Dict& item);
Dict apply_screen_durability(const Dict& item);
Dict apply_ship_durability(const Dict& item);
Dict repaired_equipment(const Dict& item, const std::string& slot);
void migrate_equipment_capacity(const Value& root);

std::string shield_amplification_text(double rate, bool with_sign = false);
std::string artifact_damage_amplification_text(double multiplier, bool with_sign = false);

// Normal loot templates of every quality up to `highest`, then the extra 1x1 items up to it.
Array loot_pool(const std::string& highest);
Dict extra_loot_by_id(const std::string& id);
std::string extra_loot_atlas_path();

// Maintenance and loot value helpers shared with the expedition.
int64_t fixed_loot_price(const Dict& record);
Dict calibrate_loot_value(const Dict& loot, const std::string& route_quality);
// Normal pools of every quality, then the top pool; a copy, or empty.
Dict loot_by_id(const std::string& id);
// The twenty top (true red and true rainbow) templates, or the ten of one quality.
Array top_loot_pool(const std::string& quality = "");
void refresh_stored_loot_values(const Value& root);
void normalize_sand_footprint(Dict& record);
// In place: rescales durability to `expected` capacity when the stored capacity differs.
void maintenance_migrate_capacity(Dict& item, int64_t expected);
Dict maintenance_value_adjusted(const Dict& item);
Dict maintenance_repaired(const Dict& item);
struct RepairQuote {
    bool needed = false;
    int64_t new_max = 0;
    int64_t restored = 0;
    int64_t wear = 0;
    double remainder = 0.0;
    int64_t cost = 0;
};
RepairQuote maintenance_quote(const Dict& item);
// Battle wear: 30 points for a whole shield lost, the fraction carried to the next battle.
Dict maintenance_damage(const Dict& item, double shield_loss_ratio);
struct RepairWear {
    int64_t wear = 0;
    double remainder = 0.0;
};
RepairWear maintenance_repair_wear(const Dict& item, int64_t repaired, int64_t maximum);
// A talisman's repair of a share of the missing points (a full repair from 1 on).
Dict maintenance_repaired_fraction(const Dict& item, double fraction);
constexpr double DURABILITY_PER_FULL_SHIELD = 30.0;
// The repair talisman's tier 0..7 by its quality (0 when unknown).
int repair_reserve_tier_index(const Dict& item);
int64_t repair_legacy_value(int quality_index);
Dict repair_reserve_normalize(const Dict& item);
int64_t repair_base_value(int quality_index);
std::string repair_usage_text();
// The fields an expedition item's own instance carries over its catalogue record (uses,
// substat, durability and repair state, prices); copied whenever a record is rebuilt.
const std::vector<std::string>& xuhai_instance_fields();

}  // namespace veltmar::items
