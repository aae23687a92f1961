#pragma once

// The spirit products' monthly yield in funds: the base gain of a product's level, the
// relic collection's bonus and the immortal blessing. The monthly advance adds the sum.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::items {

constexpr int SPIRIT_PRODUCT_MAX_LEVEL = 50;
constexpr const char* SPIRIT_PRODUCT_TYPES[] = {"spirit_vein", "spirit_field", "spirit_spring"};

int spirit_product_level(Dict& state, const std::string& type);
int64_t base_spirit_product_gain(const std::string& type, int level);
int64_t spirit_product_gain(const Dict& state, const std::string& type, int level,
                            bool include_blessing = true);
int64_t spirit_product_monthly_income(Dict& state, bool include_blessing = true);

}  // namespace veltmar::items
