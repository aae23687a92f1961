#pragma once

// The three spirit products (灵石矿脉, 灵药园, 灵泉): the upgrade materials with their
// check and removal, and the upgrade itself. Paid in materials only, never in stones. The
// levels and the monthly income are the items rules' (`items/spirit_product_rules.h`),
// which the monthly advance pays through the items module.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "items/spirit_product_rules.h"

namespace veltmar::facilities {

using items::SPIRIT_PRODUCT_MAX_LEVEL;
extern const std::array<const char*, 3> SPIRIT_PRODUCT_TYPE_SEQUENCE;

std::string spirit_product_type_name(std::string_view type);
std::string spirit_product_overview_card_name(std::string_view type);
int spirit_product_level(Dict& state, std::string_view type);

std::array<std::string, 5> spirit_product_material_ids(std::string_view type);
// The upgrade amounts of the five material slots by the current level (assets/data/
// spirit_product_amounts.json: rows of levels low..high from 0 upward, the last row also
// serving every level above it). A malformed file is reported on stderr and asks nothing.
inline constexpr const char* SPIRIT_PRODUCT_AMOUNT_PATH = "data/spirit_product_amounts.json";
std::array<int, 5> spirit_product_material_amounts(std::string_view type, int level);

struct SpiritAmountRow {
    int low = 0, high = 0;
    std::array<std::array<int, 5>, 3> by_type{};  // in SPIRIT_PRODUCT_TYPE_SEQUENCE order
};
struct SpiritAmountTable {
    std::vector<SpiritAmountRow> rows;
    std::string error;  // empty when every row read; else what is wrong, and `rows` is empty
};
SpiritAmountTable read_spirit_product_amounts(const Value& data);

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
// The product is below its top level and the materials of its next level are held (read on
// a copy of the state).
bool spirit_product_upgrade_available(const Dict& state, std::string_view type);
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
