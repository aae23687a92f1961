#pragma once

// Battle power: one number for a fighter's strength, weighing offense against
// survivability, with a breakdown whose whole points add up to the total.

#include <cstdint>

#include "core/value.h"

namespace veltmar::battle {

struct BattlePowerSystem {
    static constexpr int VERSION = 6;
    static constexpr double HEALTH_PER_POINT = 10.0;
    static constexpr double STANDARD_ATTACK_INTERVAL = 0.92;
    static constexpr double LIFESTEAL_EFFECTIVENESS = 0.65;
    static constexpr double PRESSURE_RESISTANCE_WEIGHT = 0.15;

    // The component keys in order, and their labels.
    static const char* const COMPONENT_KEYS[12];
    static const char* const COMPONENT_LABELS[12];

    // BattlePowerBreakdown: version, raw, total, components, points, attack_interval,
    // pressure_resistance. The fighter is not changed.
    static Dict evaluate(const Dict& fighter);
    // Just the total, without building the breakdown record.
    static int64_t total(const Dict& fighter);
    static double dodge_power_factor(double dodge);
};

}  // namespace veltmar::battle
