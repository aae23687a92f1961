/*
 * Builds a person's displayed combat figures from gear bonuses, combat rates and innate
 * attributes. Gear is normalised and summed first, with the sum cached on the host, then
 * refinement and attribute multipliers are added; the dharma, relic or enemy modifiers come last,
 * on the finished record. The health-only path follows the same order with fewer stats. The
 * remaining functions weigh one item by comparing two copies of a person, and prepare equipment
 * lists for display.
 */
#include "people/combat_stats_rules.h"

#include <algorithm>
#include <cmath>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"

namespace veltmar::people {

namespace {

double round_half_away(double v) {
    return std::round(v);
}

// These names must match the keys of CombatStats::to_dict, since the modifiers find their stats by
// them.
constexpr std::string_view COMBAT_STAT_KEYS[] = {
    "artifact_damage",   "artifact_speed_percent", "crit_chance",    "crit_damage_percent",
    "health_value",      "dodge_chance",           "accuracy_rate",  "crit_resistance",
    "armor_penetration", "damage_reduction",       "battle_defense", "lifesteal_percent"};

// Joins the registry number and the first non-empty of id, name and a fixed word, as in "12:abc".
// Two people may share a key; the comparison of inputs in character_combat_bonuses then keeps one
// from receiving the other's sum.
std::string bonus_cache_key(const Dict& person) {
    int64_t registry_no = person.has("registry_no") ? person.get_int("registry_no", -1) : -1;
    std::string who = person.get_string("id");
    if (who.empty()) who = person.get_string("name");
    if (who.empty()) who = "角色";
    return std::to_string(registry_no) + ":" + who;
}

// An absent or non-numeric bonus is left as it is, so scaling never creates a key.
void scale_key(Dict bonuses, std::string_view key, double multiplier) {
    const Value* v = bonuses.find(key);
    if (!v || !v->is_number()) return;
    bonuses.set(key, round_half_away(v->as_float() * multiplier));
}

}  // namespace

// Must list the same keys as from_dict: the stats travel through a Dict while modifiers are
// applied, and a key missing on either side would lose its value on the way.
Dict CombatStats::to_dict() const {
    return Dict{{"artifact_damage", artifact_damage},
                {"artifact_speed_percent", artifact_speed_percent},
                {"crit_chance", crit_chance},
                {"crit_damage_percent", crit_damage_percent},
                {"health_value", health_value},
                {"dodge_chance", dodge_chance},
                {"accuracy_rate", accuracy_rate},
                {"crit_resistance", crit_resistance},
                {"armor_penetration", armor_penetration},
                {"damage_reduction", damage_reduction},
                {"battle_defense", battle_defense},
                {"lifesteal_percent", lifesteal_percent}};
}

CombatStats CombatStats::from_dict(const Dict& r) {
    CombatStats s;
    s.artifact_damage = r.get_float("artifact_damage");
    s.artifact_speed_percent = r.get_float("artifact_speed_percent");
    s.crit_chance = r.get_float("crit_chance");
    s.crit_damage_percent = r.get_float("crit_damage_percent");
    s.health_value = r.get_float("health_value");
    s.dodge_chance = r.get_float("dodge_chance");
    s.accuracy_rate = r.get_float("accuracy_rate");
    s.crit_resistance = r.get_float("crit_resistance");
    s.armor_penetration = r.get_float("armor_penetration");
    s.damage_reduction = r.get_float("damage_reduction");
    s.battle_defense = r.get_float("battle_defense");
    s.lifesteal_percent = r.get_float("lifesteal_percent");
    return s;
}

// Adds into the caller's record through the shared handle. Entries that are not numbers are
// skipped, and a key seen for the first time starts from 0.
void add_combat_bonuses(Dict target, const Value& bonuses) {
    if (!bonuses.is_dict()) return;
    for (const auto& [key, value] : bonuses.as_dict()) {
        if (!value.is_number()) continue;
        target.set(key, target.get_float(key, 0.0) + value.as_float());
    }
}

// The cached part is only the plain sum over the two item lists. Refinement and attribute scaling
// are applied on every call, so they follow changes that leave the items alone.
Dict character_combat_bonuses(Dict person, PeopleHost* host) {
    std::string key = bonus_cache_key(person);
    Array inputs{person.get_array("equipment"), person.get_array("martial_arts")};
    Dict sum;
    bool reused = false;
    if (host) {
        auto& cache = host->caches().normalized_equipment_bonus_cache;
        auto it = cache.find(key);
        // The key alone is not enough: the items must also equal those the sum was made from, so
        // changed gear forces a new sum.
        if (it != cache.end() && it->second.inputs == inputs) {
            // A deep copy, because the scaling below writes into sum and would otherwise multiply
            // the cached figures again on each call.
            sum = it->second.bonuses.duplicate(true);
            reused = true;
        }
    }
    if (!reused) {
        refresh_person_equipment_names(person);
        for (const char* list_key : {"equipment", "martial_arts"}) {
            const Array entries = person.get_array(list_key);  // a const walk is no change
            for (const Value& entry : entries) {
                if (!entry.is_dict()) continue;
                // Works on the person's own entry, and must come before its combat_bonuses are
                // read.
                normalize_personal_equipment_entry(entry.as_dict());
                add_combat_bonuses(sum, entry.as_dict().get("combat_bonuses"));
            }
        }
        if (host) {
            auto& cache = host->caches().normalized_equipment_bonus_cache;
            // Stored after normalisation, so the next call with the same items matches.
            Array stored{person.get_array("equipment").duplicate(true),
                         person.get_array("martial_arts").duplicate(true)};
            // Both the items and the sum are stored as copies, so later edits to the person or to
            // the returned bonuses cannot alter the entry.
            cache.put(key, EquipmentBonusCacheEntry{stored, sum.duplicate(true)});
        }
    }
    // Added before the scaling, so refinement bonuses to damage, health and defense grow with the
    // attributes too.
    if (host) add_combat_bonuses(sum, Value(host->refinement_bonuses(person)));
    // The factor is linear above 300 and never below 1: an input of 600 doubles a bonus of 150 to
    // 300, while one of 200 leaves it at 150.
    scale_key(sum, "artifact_damage",
              equipment_attribute_output_multiplier(person, "attack", host));
    scale_key(sum, "health_value", equipment_attribute_output_multiplier(person, "vitality", host));
    scale_key(sum, "battle_defense",
              equipment_attribute_output_multiplier(person, "defense", host));
    return sum;
}

// Changes the record in place, in a fixed order: dharma multiplier, rounding, then either the
// relic effects or the enemy balance, never both.
void apply_character_combat_modifiers(const Dict& person, Dict stats,
                                      std::string_view collection_context, PeopleHost* host) {
    double m = dharma_innate_combat_multiplier(person);
    for (std::string_view key : COMBAT_STAT_KEYS) {
        // These four rates stay outside the dharma multiplier; the other eight stats are scaled by
        // it.
        if (key == "accuracy_rate" || key == "crit_resistance" || key == "armor_penetration" ||
            key == "damage_reduction")
            continue;
        // The check lets a caller pass a partial record, as character_combat_health does, without
        // gaining extra keys here.
        if (stats.has(key)) stats.set(key, stats.get_float(key) * m);
    }
    for (const char* key : {"artifact_damage", "battle_defense", "health_value"}) {
        if (stats.has(key)) stats.set(key, round_half_away(stats.get_float(key)));
    }
    if (!host) return;
    // In the enemy context even a collection member gets no relic effects and goes on to the
    // balance step below.
    if (collection_context != COMBAT_CONTEXT_ENEMY && host->is_relic_collection_member(person)) {
        Dict effects = host->relic_collection_effects();
        // Relic effects are fractions: health 1000 with an effect of 0.08 becomes 1080. Unlike the
        // loop above, these helpers write the key even if the record lacks it.
        auto scale = [&](const char* key, const char* effect) {
            stats.set(key,
                      round_half_away(stats.get_float(key) * (1.0 + effects.get_float(effect))));
        };
        scale("health_value", "hp");
        scale("artifact_damage", "attack");
        scale("battle_defense", "defense");
        // Rates are raised by plain addition, so 0.10 with an effect of 0.05 gives 0.15.
        auto add = [&](const char* key, const char* effect) {
            stats.set(key, stats.get_float(key) + effects.get_float(effect));
        };
        add("crit_chance", "crit");
        add("lifesteal_percent", "lifesteal");
        add("crit_damage_percent", "crit_damage_add");
        add("artifact_speed_percent", "artifact_speed_add");
        return;
    }
    if (!is_person_deceased(person)) host->apply_enemy_combat_balance(person, stats);
}

// Innate value plus scaled gear gives the base figures, and the modifiers then work on the
// complete set. Damage, health and defense start from at least 1 each.
CombatStats character_display_combat_stats(Dict person, PeopleHost* host,
                                           std::string_view collection_context) {
    Dict equipment = character_combat_bonuses(person, host);
    Dict rates = character_combat_rates(person, equipment, host);
    double attack = static_cast<double>(combat_innate_stat(person, "attack", host));
    double vitality = static_cast<double>(combat_innate_stat(person, "vitality", host));
    double defense = static_cast<double>(combat_innate_stat(person, "defense", host));
    CombatStats s;
    s.artifact_damage =
        std::max(1.0, attack + round_half_away(equipment.get_float("artifact_damage")));
    // The rate is a scale around 1 while the stat is the excess, so 1.25 is stored as 0.25.
    s.artifact_speed_percent = rates.get_float("artifact_speed_scale", 1.0) - 1.0;
    s.crit_chance = rates.get_float("crit_chance");
    // Critical damage starts at 1.5 and gear can only raise it: a bonus of 0.3 gives 1.8, and a
    // negative one counts as 0.
    s.crit_damage_percent = 1.5 + std::max(0.0, equipment.get_float("crit_damage_percent"));
    s.health_value = std::max(
        1.0, vitality * PHYSIQUE_TO_HP + round_half_away(equipment.get_float("health_value")));
    s.dodge_chance = rates.get_float("dodge_chance");
    s.accuracy_rate = rates.get_float("accuracy_rate");
    s.crit_resistance = rates.get_float("crit_resistance");
    s.armor_penetration = rates.get_float("armor_penetration");
    s.damage_reduction = rates.get_float("damage_reduction");
    s.battle_defense =
        std::max(1.0, defense + round_half_away(equipment.get_float("battle_defense")));
    s.lifesteal_percent = std::max(0.0, equipment.get_float("lifesteal_percent"));
    Dict record = s.to_dict();
    apply_character_combat_modifiers(person, record, collection_context, host);
    return CombatStats::from_dict(record);
}

// A shorter way to the health figure that leaves out the combat rates. Its base formula repeats
// the one in character_display_combat_stats, and the two must change together or the displayed
// health and this value will part.
int64_t character_combat_health(Dict person, PeopleHost* host,
                                std::string_view collection_context) {
    Dict equipment = character_combat_bonuses(person, host);
    double vitality = static_cast<double>(combat_innate_stat(person, "vitality", host));
    double health = std::max(
        1.0, vitality * PHYSIQUE_TO_HP + round_half_away(equipment.get_float("health_value")));
    // The zeros give the modifiers a record to work on; only health_value is read back.
    Dict record{{"health_value", health}, {"artifact_damage", 0.0},
                {"battle_defense", 0.0},  {"artifact_speed_percent", 0.0},
                {"crit_chance", 0.0},     {"crit_damage_percent", 0.0}};
    apply_character_combat_modifiers(person, record, collection_context, host);
    return static_cast<int64_t>(round_half_away(record.get_float("health_value")));
}

// Measures an item against an empty slot, not against what the person wears now: 1350 with it and
// 1200 without give 150. An empty person, an empty item or a null host gives 0.
int64_t equipment_marginal_battle_power(const Dict& person, const Dict& item, PeopleHost* host) {
    if (person.empty() || item.empty() || !host) return 0;
    std::string kind = personal_item_kind(item);
    std::string list_key = personal_item_list_key(kind);
    // Deep copies keep the trial away from the real person and from the item passed in.
    Dict without = person.duplicate(true);
    Array kept;
    const Array entries = person.get_array(list_key);  // a const walk is no change
    for (const Value& entry : entries) {
        // Drops each entry of the same kind, so the new item is never counted beside one it would
        // replace.
        if (entry.is_dict() && personal_item_kind(entry.as_dict()) == kind) continue;
        kept.push_back(entry.duplicate(true));
    }
    without.set(list_key, kept);
    Dict with = without.duplicate(true);
    // Relies on get_array handing back the stored list and not a copy; the set above made sure
    // that list exists.
    with.get_array(list_key).push_back(item.duplicate(true));
    bool member = host->is_relic_collection_member(person);
    // The copies must be registered before both power calls and cleared after them. An early
    // return in between would leave the trial people set on the host.
    if (member) host->set_relic_preview_people(Array{without, with});
    int64_t gain = host->sect_battle_power(with) - host->sect_battle_power(without);
    if (member) host->set_relic_preview_people(Array());
    // An item that lowers battle power is reported as 0, never as a negative gain.
    return std::max<int64_t>(0, gain);
}

// The first entry of the kind wins if there are several. An empty Dict means the slot is free,
// which the slot list below relies on.
Dict character_equipment_item_for_kind(Dict person, std::string_view kind) {
    refresh_person_equipment_names(person);
    const Array items =
        person.get_array(personal_item_list_key(kind));  // a const walk is no change
    for (const Value& entry : items) {
        if (entry.is_dict() && personal_item_kind(entry.as_dict()) == kind) return entry.as_dict();
    }
    return Dict();
}

// Yields one record per slot definition, in their order. A locked slot carries "locked" and a free
// one "empty", while a filled one carries "slot", so the display can tell them apart by key.
Array character_equipment_slot_entries(Dict person) {
    Array out;
    int64_t realm = person.get_int("jianghu_level_index", 0);
    for (const EquipmentSlotDef& def : equipment_slot_defs()) {
        std::string label = def.slot.empty() ? std::string("装备") : def.slot;
        // Tested before the item lookup, so an item in a slot that is still locked is not shown.
        if (realm < def.unlock_realm) {
            std::string realm_name(
                JIANGHU_LEVELS[std::clamp(def.unlock_realm, 0, JIANGHU_REALM_COUNT - 1)]);
            out.push_back(Dict{{"label", label},
                               {"value", realm_name + "解锁"},
                               {"tier", int64_t{0}},
                               {"tier_level_index", int64_t{0}},
                               {"tier_name", "未解锁"},
                               {"locked", true}});
            continue;
        }
        Dict item = character_equipment_item_for_kind(person, def.kind);
        if (item.empty()) {
            out.push_back(Dict{{"label", label},
                               {"value", "空位"},
                               {"tier", int64_t{0}},
                               {"tier_level_index", int64_t{0}},
                               {"tier_name", "空位"},
                               {"empty", true}});
            continue;
        }
        std::string name = item.get_string("name");
        int64_t tier = item.get_int("tier", 0);
        // The item's name takes the place of the slot label, which moves to "slot"; an unnamed
        // item keeps the label. Without its own tier_level_index, the tier is used for it.
        out.push_back(Dict{{"label", name.empty() ? label : name},
                           {"value", item.get_string("desc")},
                           {"tier", tier},
                           {"tier_level_index", item.get_int("tier_level_index", tier)},
                           {"tier_name", item.get_string("tier_name")},
                           {"slot", label}});
    }
    return out;
}

// Returns a deep copy, so changes made by a caller do not reach the person.
Array character_martial_art_entries(const Dict& person) {
    return person.get_array("martial_arts").duplicate(true);
}

Array character_artifact_entries(const Dict& person) {
    return person.get_array("equipment").duplicate(true);
}

}  // namespace veltmar::people
