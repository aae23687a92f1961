/*
 * Turns attribute totals and gear bonuses into rates, and applies such rates to a single hit. The
 * rates function sets floors but leaves crit and dodge without a ceiling; the caps come in
 * resolved_crit and resolved_dodge, once resistance or accuracy has been set against them. No
 * state is kept between calls.
 */
#include "battle/combat_attribute_rules.h"

#include <algorithm>
#include <cmath>

#include "core/int_math.h"

namespace veltmar::battle {

double CombatAttributeRules::output_multiplier(double innate) {
    // The floor of 1 keeps a negative base out of pow, where a fractional exponent would give NaN.
    // The outer floor means a low innate brings no penalty: 150 gives 1.0, while 600 gives about
    // 2.38.
    double x = std::max(1.0, innate);
    return std::max(1.0, std::pow(x / INNATE_REFERENCE, INNATE_OUTPUT_EXPONENT));
}

double CombatAttributeRules::equipment_output_multiplier(double innate) {
    double x = std::max(1.0, innate);
    return std::max(1.0, std::pow(x / INNATE_REFERENCE, EQUIPMENT_OUTPUT_EXPONENT));
}

Dict CombatAttributeRules::rates(double speed, double defense, const Dict& equipment,
                                 double comprehension, double vitality) {
    double agility = std::max(speed / 900.0, 0.0);
    double guard = std::max(defense / 900.0, 0.0);
    auto g = [&](const char* key) { return equipment.get_float(key, 0.0); };
    // With speed and defense at 900 and all else zero, crit is 0.20, dodge 0.31, accuracy 1.72,
    // crit resistance 0.27 and artifact speed 1.40.
    return Dict{
        {"crit_chance", std::max(0.0, 0.05 + 0.15 * agility + g("crit_chance"))},
        {"dodge_chance", std::max(0.0, 0.04 + 0.18 * agility + 0.09 * guard + g("dodge_chance"))},
        {"accuracy_rate",
         std::max(0.0, 1.0 + 0.0008 * std::max(speed, 0.0) + 0.0002 * std::max(comprehension, 0.0) +
                           g("accuracy_rate"))},
        {"crit_resistance",
         std::max(0.0, 0.0003 * std::max(defense, 0.0) + 0.0002 * std::max(vitality, 0.0) +
                           g("crit_resistance"))},
        {"artifact_speed_scale",
         std::max(1.0, 1.08 + 0.32 * agility + g("artifact_speed_percent"))}};
}

Dict CombatAttributeRules::protection_rates(double attack, double comprehension, double initiative,
                                            double vitality, const Dict& equipment) {
    double pierce = 0.7 * std::max(attack, 0.0) + 0.3 * std::max(comprehension, 0.0);
    double guard = 0.7 * std::max(initiative, 0.0) + 0.3 * std::max(vitality, 0.0);
    // Gains shrink as pierce grows: 1000 gives 0.25, and without gear the result stays below 0.5.
    // Gear is added before the cap.
    double pen = 0.5 * pierce / (pierce + 1000.0) + equipment.get_float("armor_penetration", 0.0);
    double red = 0.3 * guard / (guard + 1000.0) + equipment.get_float("damage_reduction", 0.0);
    return Dict{{"armor_penetration", std::clamp(pen, 0.0, MAX_ARMOR_PENETRATION)},
                {"damage_reduction", std::clamp(red, 0.0, MAX_DAMAGE_REDUCTION)}};
}

double CombatAttributeRules::pierced_defense(double defense, double penetration,
                                             double card_penetration) {
    // The penetrations are summed before the cap, so a fifth of the defense remains at least: 500
    // against 0.5 plus 0.4 leaves 100.
    return std::max(defense, 0.0) *
           (1.0 - std::clamp(penetration + card_penetration, 0.0, MAX_ARMOR_PENETRATION));
}

CombatAttributeRules::Split CombatAttributeRules::split_protected_damage(
    int64_t damage, int64_t shield, double shield_reduction, double personal_reduction) {
    Split out;
    double raw = static_cast<double>(std::max<int64_t>(0, damage));
    if (shield > 0) {
        double f = 1.0 - std::clamp(shield_reduction, 0.0, MAX_DAMAGE_REDUCTION);
        int64_t reduced = std::max<int64_t>(0, round_to_int(raw * f));
        if (reduced <= shield) {
            out.shield_damage = reduced;
            return out;
        }
        out.shield_damage = shield;
        // Dividing by f turns the spent shield back into raw damage. With damage 100, shield 60
        // and reductions 0.25 and 0.2, the shield's 60 stands for 80 raw, and the remaining 20
        // costs 16 health. f is at least 0.5, so it is never zero.
        raw = std::max(0.0, raw - static_cast<double>(shield) / f);
    }
    out.hp_damage = std::max<int64_t>(
        0, round_to_int(raw * (1.0 - std::clamp(personal_reduction, 0.0, MAX_DAMAGE_REDUCTION))));
    return out;
}

double CombatAttributeRules::resolved_dodge(double dodge, double accuracy) {
    // Accuracy below 1 raises the dodge chance. A dodge of 0.31 against accuracy 1.72 leaves 0.13.
    return std::clamp(dodge - (accuracy - 1.0) * ACCURACY_COUNTER_WEIGHT, 0.0, MAX_DODGE_CHANCE);
}

double CombatAttributeRules::resolved_crit(double crit, double resistance) {
    return std::clamp(crit - std::max(resistance, 0.0) * CRIT_RESISTANCE_WEIGHT, 0.0,
                      MAX_CRIT_CHANCE);
}

Dict CombatAttributeRules::person_combat_rates(double speed, double defense, double attack,
                                               double comprehension, double initiative,
                                               double vitality, const Dict& equipment) {
    Dict out = rates(speed, defense, equipment, comprehension, vitality);
    out.merge(protection_rates(attack, comprehension, initiative, vitality, equipment), true);
    return out;
}

}  // namespace veltmar::battle
