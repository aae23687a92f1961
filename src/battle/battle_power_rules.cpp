/*
 * Scores a fighter's stats as a single battle power figure made of twelve parts. One shared
 * calculation yields the unrounded parts and their sum; `total` only rounds that sum, while
 * `evaluate` also splits the rounded figure into whole points per part. Since both start from the
 * same calculation, the short and the detailed answer agree.
 */
#include "battle/battle_power_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"

namespace veltmar::battle {

// The position is the link: keys, labels and the indices filled in `compute` must keep the same
// order.
const char* const BattlePowerSystem::COMPONENT_KEYS[12] = {
    "attack",           "attack_speed",
    "critical",         "health",
    "defense",          "dodge",
    "accuracy",         "crit_resistance",
    "lifesteal",        "armor_penetration",
    "damage_reduction", "pressure_resistance"};
const char* const BattlePowerSystem::COMPONENT_LABELS[12] = {"攻击", "攻速", "暴击", "生命",
                                                             "防御", "闪避", "命中", "抗暴",
                                                             "汲取", "破甲", "减伤", "法相抗压制"};

double BattlePowerSystem::dodge_power_factor(double d) {
    if (d <= 0.6) return 1.0 / (1.0 - d) - 1.0;
    // Continues the curve as a straight line from 0.6, where both value (1.5) and slope (6.25)
    // match. The formula above would divide by zero at a dodge of 1; here that gives 4.0.
    return 1.5 + (d - 0.6) * 6.25;
}

namespace {

struct Eval {
    std::array<double, 12> c{};
    double raw = 0.0;
    double interval = 0.92;
    int resistance = 0;
};

Eval compute(const Dict& f) {
    Eval e;
    double A = std::max(0.0, f.get_float("attack", 0.0));
    double D = std::max(0.0, f.get_float("defense", 0.0));
    double H = std::max(0.0, f.get_float("max_hp", 0.0)) / BattlePowerSystem::HEALTH_PER_POINT;
    double c = std::max(f.get_float("crit_chance", 0.0), 0.0);
    double b = std::max(0.0, f.get_float("crit_damage_percent", 0.0));
    double d = std::max(f.get_float("dodge_chance", 0.0), 0.0);
    double l = std::max(f.get_float("lifesteal_percent", 0.0), 0.0);
    e.interval = SectBattleSystem::artifact_attack_interval(f);
    double F = BattlePowerSystem::STANDARD_ATTACK_INTERVAL / e.interval;
    // Equals the first three parts together. With A = 100, F = 1.25, c = 0.2 and b = 0.5 they are
    // 100, 25 and 25, and O is 150.
    double O = A * F * (1.0 + c * (0.5 + b));
    double S = H + D;
    double p = std::clamp(f.get_float("armor_penetration", 0.0), 0.0, 0.8);
    double r = std::clamp(f.get_float("damage_reduction", 0.0), 0.0, 0.5);
    e.c[0] = A;
    // Negative when the fighter attacks more slowly than the standard interval.
    e.c[1] = A * (F - 1.0);
    e.c[2] = A * F * c * (0.5 + b);
    e.c[3] = H;
    e.c[4] = D;
    e.c[5] = S * BattlePowerSystem::dodge_power_factor(d);
    e.c[6] = O * std::clamp((f.get_float("accuracy_rate", 1.0) - 1.0) * 0.25, 0.0, 0.9);
    e.c[7] = S * std::clamp(f.get_float("crit_resistance", 0.0) * 0.2, 0.0, 0.95) * 0.5;
    e.c[8] = O * l * BattlePowerSystem::LIFESTEAL_EFFECTIVENESS;
    e.c[9] = O * (5.0 / (5.0 - p) - 1.0);
    e.c[10] = S * (1.0 / (1.0 - r) - 1.0);
    double subtotal = 0.0;
    for (int i = 0; i < 11; ++i) subtotal += e.c[i];
    e.resistance =
        static_cast<int>(std::clamp<int64_t>(f.get_int("realm_pressure_resistance", 0), 0, 2));
    // Scales with the sum of the other eleven parts, so it must come after the loop.
    e.c[11] = subtotal * e.resistance * BattlePowerSystem::PRESSURE_RESISTANCE_WEIGHT;
    e.raw = subtotal + e.c[11];
    return e;
}

}  // namespace

int64_t BattlePowerSystem::total(const Dict& fighter) {
    return std::max<int64_t>(0, round_to_int(compute(fighter).raw));
}

Dict BattlePowerSystem::evaluate(const Dict& fighter) {
    Eval e = compute(fighter);
    int64_t total = std::max<int64_t>(0, round_to_int(e.raw));
    std::array<int64_t, 12> pts{};
    int64_t floors = 0;
    for (int i = 0; i < 12; ++i) {
        // `floor` rather than a plain cast, because a negative part must round down for the
        // remainder below to stay between 0 and 1.
        pts[i] = static_cast<int64_t>(std::floor(e.c[i]));
        floors += pts[i];
    }
    int64_t shortfall = total - floors;
    std::array<int, 12> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return (e.c[a] - std::floor(e.c[a])) > (e.c[b] - std::floor(e.c[b]));
    });
    // Hands the missing points to the largest remainders, ties going to the earlier part. Parts of
    // 10.6, 5.7 and 3.3 total 20 but floor to 18, so the second and first gain one each: 11, 6 and
    // 3.
    for (int k = 0; k < 12 && shortfall > 0; ++k, --shortfall) ++pts[order[k]];
    Dict components, points;
    for (int i = 0; i < 12; ++i) {
        components.set(COMPONENT_KEYS[i], e.c[i]);
        points.set(COMPONENT_KEYS[i], pts[i]);
    }
    return Dict{{"version", VERSION},
                {"raw", e.raw},
                {"total", total},
                {"components", components},
                {"points", points},
                {"attack_interval", e.interval},
                {"pressure_resistance", e.resistance}};
}

}  // namespace veltmar::battle
