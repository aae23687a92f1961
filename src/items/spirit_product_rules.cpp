/*
 * Turns a product's stored level into a yield in funds: the level picks a base gain, the product
 * type scales it, and the relic bonus and blessing multiply the result. The base gains sit in one
 * table, loaded on first use and shared by later calls. Functions that take a mutable state first
 * ensure the spirit product record exists, so they need a state they may write to.
 */
#include "items/spirit_product_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "items/fangshi_rules.h"
#include "people/immortal_blessing_rules.h"
#include "platform/packaged_data.h"
#include "shell/game_state_rules.h"

namespace veltmar::items {

namespace {

double output_factor(const std::string& type) {
    if (type == "spirit_field") return 0.92;
    if (type == "spirit_spring") return 1.08;
    return 1.0;
}

const std::vector<int64_t>& gain_values() {
    static const std::vector<int64_t> values = [] {
        SpiritGainTable t =
            read_spirit_product_gains(platform::packaged_data_table(SPIRIT_PRODUCT_GAIN_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "spirit products: %s is malformed: %s\n", SPIRIT_PRODUCT_GAIN_PATH,
                         t.error.c_str());
        // A refused table yields nothing rather than reading past its end.
        if (t.values.empty()) t.values.assign(SPIRIT_PRODUCT_MAX_LEVEL + 1, 0);
        return std::move(t.values);
    }();
    return values;
}

}  // namespace

SpiritGainTable read_spirit_product_gains(const Value& data) {
    return read_whole_number_steps(
        data, {"gain_values", SPIRIT_PRODUCT_MAX_LEVEL + 1, 0, "value", "level", "", false});
}

int spirit_product_level(Dict& state, const std::string& type) {
    shell::ensure_spirit_products(state);
    return static_cast<int>(std::clamp<int64_t>(state.get_dict("spirit_products").get_int(type, 0),
                                                0, SPIRIT_PRODUCT_MAX_LEVEL));
}

// The clamp comes before the table lookup, so a level below 0 or above 50 takes the gain at that
// end. A table value of 100 gives 92 for spirit_field.
int64_t base_spirit_product_gain(const std::string& type, int level) {
    int l = std::clamp(level, 0, SPIRIT_PRODUCT_MAX_LEVEL);
    return std::llround(static_cast<double>(gain_values()[static_cast<size_t>(l)]) *
                        output_factor(type));
}

// Rounds a second time, on the already rounded base: 92 with a relic_bonus of 0.1 is 101.2, so
// 101.
int64_t spirit_product_gain(const Dict& state, const std::string& type, int level,
                            double relic_bonus, bool include_blessing) {
    double multiplier = 1.0 + relic_bonus;
    if (include_blessing && blessing_active(state))
        multiplier *= 1.0 + people::immortal_blessing::BONUS_RATE;
    return std::llround(static_cast<double>(base_spirit_product_gain(type, level)) * multiplier);
}

// Each product is rounded before it is summed, so the total can differ from one rounding of the
// whole.
int64_t spirit_product_monthly_income(Dict& state, double relic_bonus, bool include_blessing) {
    shell::ensure_spirit_products(state);
    int64_t total = 0;
    for (const char* type : SPIRIT_PRODUCT_TYPES)
        total += spirit_product_gain(state, type, spirit_product_level(state, type), relic_bonus,
                                     include_blessing);
    return total;
}

}  // namespace veltmar::items
