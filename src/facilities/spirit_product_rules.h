#pragma once

// The three spirit products (灵石矿脉, 灵药园, 灵泉): saved levels 0..50 under
// `spirit_products`, their monthly income, and the upgrade materials with their check and
// removal. Paid in materials only, never in stones.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::facilities {

inline constexpr int SPIRIT_PRODUCT_MAX_LEVEL = 50;
extern const std::array<const char*, 3> SPIRIT_PRODUCT_TYPE_SEQUENCE;

std::string spirit_product_type_name(std::string_view type);
double spirit_product_output_factor(std::string_view type);
std::string spirit_product_overview_card_name(std::string_view type);
int spirit_product_level(Dict& state, std::string_view type);

int64_t base_spirit_product_gain(std::string_view type, int level);
// `relic_effect` is the relic collection's "spirit_products" fraction.
int64_t spirit_product_gain(std::string_view type, int level, double relic_effect, bool blessing);
int64_t spirit_product_monthly_income(Dict& state, double relic_effect, bool blessing);

std::array<std::string, 5> spirit_product_material_ids(std::string_view type);
std::array<int, 5> spirit_product_material_amounts(std::string_view type, int level);

struct MaterialRequirement {
    std::string definition_id;  // empty: no requirement
    std::string name;
    int64_t quantity = 1;
    int64_t held = 0;
    int64_t tier = 1;
    bool empty() const { return definition_id.empty(); }
};
MaterialRequirement item_material_requirement(Dict& state, const std::string& definition_id,
                                              int64_t quantity = 1);
std::vector<MaterialRequirement> spirit_product_material_requirements(Dict& state,
                                                                      std::string_view type,
                                                                      int level);
bool has_material_requirement(const MaterialRequirement& r);
bool has_material_requirements(const std::vector<MaterialRequirement>& list);
bool consume_material_requirement(Dict& state, const MaterialRequirement& r);
// All or nothing: the removals run on a copy of the treasury that is adopted only when
// every one succeeded.
bool consume_material_requirements(Dict& state, const std::vector<MaterialRequirement>& list);

// The confirm of an upgrade: `ok` with the tip "%s升级成功", or the refusal's red tip.
struct SpiritProductUpgrade {
    bool ok = false;
    std::string tip;
};
SpiritProductUpgrade submit_spirit_product_upgrade(Dict& state, std::string_view type);

}  // namespace veltmar::facilities
