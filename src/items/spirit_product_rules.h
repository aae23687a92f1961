#pragma once

// The spirit products' monthly yield in funds: the base gain of a product's level, the
// relic collection's bonus and the immortal blessing. The monthly advance adds the sum.

#include <cstdint>
#include <string>
#include <vector>

#include "core/data_steps.h"
#include "core/value.h"

namespace veltmar::items {

constexpr int SPIRIT_PRODUCT_MAX_LEVEL = 50;
constexpr const char* SPIRIT_PRODUCT_TYPES[] = {"spirit_vein", "spirit_field", "spirit_spring"};

int spirit_product_level(Dict& state, const std::string& type);
// The gain by level 0..50 comes from assets/data/spirit_product_gains.json, read once; a
// malformed file is reported on stderr and gains nothing.
inline constexpr const char* SPIRIT_PRODUCT_GAIN_PATH = "data/spirit_product_gains.json";
int64_t base_spirit_product_gain(const std::string& type, int level);

using SpiritGainTable = WholeNumberSteps;  // by level 0..50
// One whole number per level, never falling from one level to the next.
SpiritGainTable read_spirit_product_gains(const Value& data);
// `relic_bonus`: the relic collection's spirit-product fraction (0.1 = +10%).
int64_t spirit_product_gain(const Dict& state, const std::string& type, int level,
                            double relic_bonus = 0.0, bool include_blessing = true);
int64_t spirit_product_monthly_income(Dict& state, double relic_bonus = 0.0,
                                      bool include_blessing = true);

}  // namespace veltmar::items
