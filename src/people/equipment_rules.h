#pragma once

// Personal items (EquipmentItem records) in eight slots: the constructor, the repair that
// migrates old items to balance version 8, main values, the one substat with its range and
// rolls, and power scores. Items live in a person's `equipment` and `martial_arts` lists.
// Functions taking a `SeededRandom*` draw from the host's generator when given one and fall
// back to a fixed midpoint (or first choice) when it is null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "people/equipment_name_catalog.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

constexpr int EQUIPMENT_BALANCE_VERSION = 8;
// Items saved before the version key existed count as this version.
constexpr int EQUIPMENT_LEGACY_BALANCE_VERSION = 2;
constexpr int EQUIPMENT_MAJOR_TIERS = 8;
constexpr int EQUIPMENT_MINOR_STAGES = 10;
constexpr int EQUIPMENT_SUBSTAT_TIERS = 6;

struct EquipmentSlotDef {
    std::string kind;
    std::string slot;
    int unlock_realm = 0;
    std::string main_stat;
};

// The eight slots in display order: artifact, martial_art, armor, crown, heart_mirror,
// talisman, boots, accessory.
const std::vector<EquipmentSlotDef>& equipment_slot_defs();
// The row of a kind; {kind, "装备", 0, artifact_damage} for an unknown kind.
EquipmentSlotDef equipment_slot_def(std::string_view kind);
// 2 for artifacts (sword, banner, wheel_mirror), 1 for every other kind.
int equipment_family_max(std::string_view kind);
// "martial_arts" for martial arts, else "equipment".
std::string personal_item_list_key(std::string_view kind);

// Reading rules shared by every item function: kind is `kind` else `category`; major is
// `major_tier` else `tier` + 1, clamped 1..8; minor is `minor_stage` else 1, clamped 1..10.
std::string personal_item_kind(const Dict& entry);
int personal_item_major(const Dict& entry);
int personal_item_minor(const Dict& entry);
// (major - 1) x 10 + minor: 1..80.
int personal_item_level(const Dict& entry);
// The name family read back from the name, else `family`, else the catalog id, else 0.
int personal_item_family(const Dict& entry);

// Quality of a major tier index 0..7: "残品".."道品" and its colour.
std::string equipment_tier_name(int tier_index);
std::string equipment_tier_color(int tier_index);
// Substat tier 1..6: "凡品".."仙品" and its colour.
std::string equipment_substat_tier_name(int substat_tier);
std::string equipment_substat_tier_color(int substat_tier);

// The constructor. A substat tier of 0 means major - 1; a negative value the range midpoint.
// `source` is "xunyuan"; callers overwrite it. The spelling of the name is drawn from the
// process-wide name generator, not from the host's.
Dict make_personal_item(std::string_view kind, int major, int minor, int family,
                        bool special = false, std::string_view substat_key = {},
                        int substat_tier = 0, double substat_value = -1.0);
// Makes the spelling draws of make_personal_item repeatable (tests, replays).
void seed_item_name_generator(uint64_t seed);

// Repairs and migrates an item in place; idempotent. Records without a kind or a tier are
// left alone.
void normalize_personal_equipment_entry(Dict entry);
void normalize_personal_artifact_entry(Dict entry);
// Normalises the old item, then the new one, before the two are compared or committed.
void ensure_personal_item_upgrade(Dict new_entry, Dict old_entry);

// {index, level, entry (deep copy), family} of the highest-level item (of `kind`, or of any
// kind when empty); the first of equal levels wins; {-1, 0, {}, 0} when there is none.
Dict best_personal_item(const Array& entries, std::string_view kind = {});
// The highest major tier a person may receive: realm index + 1, clamped 1..8.
int item_major_cap(const Dict& person);
// The highest refining level held in the state, 1..8.
int artifact_facility_cap(const Dict& state);

Dict equipment_combat_bonuses(std::string_view main_stat, int major, int minor,
                              std::string_view substat_key, int substat_tier, bool special = false,
                              double substat_value = -1.0);
void normalize_equipment_combat_bonuses(Dict bonuses, std::string_view main_stat, int major,
                                        int minor, std::string_view substat_key,
                                        double substat_value = -1.0);

double equipment_power_weight(std::string_view stat_key);
double equipment_combat_effect_power(const Dict& entry);
// Normalises the item first.
double personal_item_bonus_power(Dict entry);

// Values.
// The ten combat stat keys an item can carry, in power-score order.
const std::vector<std::string>& equipment_substat_keys();
const std::vector<std::string>& equipment_allowed_substats(std::string_view kind);
bool equipment_stat_is_rate(std::string_view stat_key);

double equipment_stage_progress(int major, int minor);
double equipment_stage_growth(int major, int minor);
int64_t equipment_combat_budget_for_stage(int major, int minor);
double equipment_main_value(std::string_view stat_key, int major, int minor, bool special = false);

struct SubstatRange {
    double min = 0.0;
    double max = 0.0;
};
constexpr std::string_view DEFAULT_MAIN_STAT = "artifact_damage";
SubstatRange equipment_substat_value_range(std::string_view stat_key, int substat_tier,
                                           bool special = false, int major = 0, int minor = 5,
                                           std::string_view main_stat = DEFAULT_MAIN_STAT);
// The midpoint, whole for flat stats.
double equipment_substat_value(std::string_view stat_key, int substat_tier, bool special = false,
                               int major = 0, int minor = 5,
                               std::string_view main_stat = DEFAULT_MAIN_STAT);
double roll_equipment_substat_value(SeededRandom* rng, std::string_view stat_key, int substat_tier,
                                    bool special = false, int major = 0, int minor = 5,
                                    std::string_view main_stat = DEFAULT_MAIN_STAT);
// [centre - 0.02, centre + 0.02] of a substat tier's power share.
SubstatRange equipment_substat_power_ratio_range(int substat_tier);

std::string normalized_equipment_substat_key(std::string_view key);
std::string fallback_equipment_substat_key(std::string_view kind, int family);
std::string resolved_equipment_substat_key(std::string_view kind, int family, std::string_view key);
std::string roll_equipment_substat_key(SeededRandom* rng, std::string_view kind);
int roll_equipment_substat_tier(SeededRandom* rng, const Dict& state);
int roll_equipment_substat_tier_near_major(SeededRandom* rng, int major, int choice_tier = 2);

}  // namespace veltmar::people
