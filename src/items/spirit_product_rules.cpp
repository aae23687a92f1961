#include "items/spirit_product_rules.h"

#include <algorithm>
#include <cmath>

#include "items/fangshi_rules.h"
#include "people/immortal_blessing_rules.h"
#include "shell/game_state_rules.h"

namespace veltmar::items {

namespace {

constexpr int64_t GAIN_VALUES[SPIRIT_PRODUCT_MAX_LEVEL + 1] = {
    0,     528,   723,   921,   1124,  1333,  1552,  1782,  2027,  2288,  2568,  2868,  3192,
    3542,  3920,  4329,  4770,  5247,  5760,  6314,  6910,  7550,  8237,  8974,  9762,  10603,
    11501, 12458, 13475, 14556, 15702, 16916, 18200, 19557, 20989, 22498, 24087, 25757, 27512,
    29354, 31284, 33306, 35422, 37634, 39944, 42354, 44868, 47487, 50214, 53051, 56000};

double output_factor(const std::string& type) {
    if (type == "spirit_field") return 0.92;
    if (type == "spirit_spring") return 1.08;
    return 1.0;
}

}  // namespace

int spirit_product_level(Dict& state, const std::string& type) {
    shell::ensure_spirit_products(state);
    return static_cast<int>(std::clamp<int64_t>(state.get_dict("spirit_products").get_int(type, 0),
                                                0, SPIRIT_PRODUCT_MAX_LEVEL));
}

int64_t base_spirit_product_gain(const std::string& type, int level) {
    int l = std::clamp(level, 0, SPIRIT_PRODUCT_MAX_LEVEL);
    return std::llround(static_cast<double>(GAIN_VALUES[l]) * output_factor(type));
}

int64_t spirit_product_gain(const Dict& state, const std::string& type, int level,
                            double relic_bonus, bool include_blessing) {
    double multiplier = 1.0 + relic_bonus;
    if (include_blessing && blessing_active(state))
        multiplier *= 1.0 + people::immortal_blessing::BONUS_RATE;
    return std::llround(static_cast<double>(base_spirit_product_gain(type, level)) * multiplier);
}

int64_t spirit_product_monthly_income(Dict& state, double relic_bonus, bool include_blessing) {
    shell::ensure_spirit_products(state);
    int64_t total = 0;
    for (const char* type : SPIRIT_PRODUCT_TYPES)
        total += spirit_product_gain(state, type, spirit_product_level(state, type), relic_bonus,
                                     include_blessing);
    return total;
}

}  // namespace veltmar::items
