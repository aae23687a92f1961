#pragma once

// Combat multipliers and rates from innate attributes and gear, and the protective
// mechanics of one hit: pierced defense, the shield/health split, resolved dodge and
// crit chances. Pure formulas; all rates are fractions.

#include <cstdint>

#include "core/value.h"

namespace veltmar::battle {

struct CombatAttributeRules {
    static constexpr double INNATE_REFERENCE = 300.0;
    static constexpr double INNATE_OUTPUT_EXPONENT = 1.25;
    static constexpr double EQUIPMENT_OUTPUT_EXPONENT = 1.0;
    static constexpr double ACCURACY_COUNTER_WEIGHT = 0.25;
    static constexpr double CRIT_RESISTANCE_WEIGHT = 0.2;
    static constexpr double MAX_DODGE_CHANCE = 0.9;
    static constexpr double MAX_CRIT_CHANCE = 0.95;
    static constexpr double MAX_ARMOR_PENETRATION = 0.8;
    static constexpr double MAX_DAMAGE_REDUCTION = 0.5;

    static double output_multiplier(double innate);
    static double equipment_output_multiplier(double innate);
    // CombatRates: crit_chance, dodge_chance, accuracy_rate, crit_resistance,
    // artifact_speed_scale.
    static Dict rates(double speed, double defense, const Dict& equipment,
                      double comprehension = 0.0, double vitality = 0.0);
    // armor_penetration (0..0.8) and damage_reduction (0..0.5).
    static Dict protection_rates(double attack, double comprehension, double initiative,
                                 double vitality, const Dict& equipment = Dict());
    static double pierced_defense(double defense, double penetration,
                                  double card_penetration = 0.0);
    struct Split {
        int64_t shield_damage = 0;
        int64_t hp_damage = 0;
    };
    static Split split_protected_damage(int64_t damage, int64_t shield, double shield_reduction,
                                        double personal_reduction);
    static double resolved_dodge(double dodge, double accuracy);
    static double resolved_crit(double crit, double resistance);
    // What the people rules ask for: `rates` merged with `protection_rates`, from the six
    // pre-realm attribute totals and the gear bonuses.
    static Dict person_combat_rates(double speed, double defense, double attack,
                                    double comprehension, double initiative, double vitality,
                                    const Dict& equipment);
};

}  // namespace veltmar::battle
