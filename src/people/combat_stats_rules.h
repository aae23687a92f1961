#pragma once

// A person's twelve display combat values: attributes, the summed combat bonuses of the
// personal items (cached by the host), refinement, dharma and relic modifiers. Battle
// fighters are built from the same record.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

inline constexpr double PHYSIQUE_TO_HP = 10.0;
inline constexpr std::string_view COMBAT_CONTEXT_AUTO = "auto";
inline constexpr std::string_view COMBAT_CONTEXT_ENEMY = "enemy";

struct CombatStats {
    double artifact_damage = 1.0;
    double artifact_speed_percent = 0.0;
    double crit_chance = 0.0;
    double crit_damage_percent = 1.5;
    double health_value = 1.0;
    double dodge_chance = 0.0;
    double accuracy_rate = 0.0;
    double crit_resistance = 0.0;
    double armor_penetration = 0.0;
    double damage_reduction = 0.0;
    double battle_defense = 1.0;
    double lifesteal_percent = 0.0;

    Dict to_dict() const;
    static CombatStats from_dict(const Dict& record);  // missing keys read as 0
};

// Adds each numeric value of `bonuses` into `target`; anything but a record is ignored.
void add_combat_bonuses(Dict target, const Value& bonuses);
// The summed item bonuses (cached), plus refinement, scaled by attribute amplification.
Dict character_combat_bonuses(Dict person, PeopleHost* host);
CombatStats character_display_combat_stats(Dict person, PeopleHost* host,
                                           std::string_view collection_context = "auto");
int64_t character_combat_health(Dict person, PeopleHost* host,
                                std::string_view collection_context = "auto");
// Dharma multiplier, then relic effects (own sect) or the enemy balance adjustment.
void apply_character_combat_modifiers(const Dict& person, Dict stats,
                                      std::string_view collection_context, PeopleHost* host);
// Battle power the item adds when it replaces the person's items of its kind; at least 0.
int64_t equipment_marginal_battle_power(const Dict& person, const Dict& item, PeopleHost* host);

// One entry per slot: label, value, tier, tier_level_index, tier_name, and locked / empty /
// slot.
Array character_equipment_slot_entries(Dict person);
// The first item of that kind (empty when none).
Dict character_equipment_item_for_kind(Dict person, std::string_view kind);
Array character_martial_art_entries(const Dict& person);
Array character_artifact_entries(const Dict& person);

}  // namespace veltmar::people
