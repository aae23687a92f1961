#pragma once

// The treasure-house cards (state key `warehouse`): six cards levelled with 宗门令, each
// doubling the comprehension it gives one class of people per level.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::facilities {

inline constexpr int WAREHOUSE_MAX_LEVEL = 99;
inline constexpr double SPIRIT_ECONOMY_PRICE_MULTIPLIER = 8.0;
// A card's bonus doubles per level; past this it stays put, so six cards summed still fit.
inline constexpr int64_t WAREHOUSE_BONUS_CAP = int64_t{1} << 60;

struct WarehouseCardDefinition {
    std::string id, name, asset, target, target_kind;
    int64_t base_bonus = 0;
    int start_level = 0;
    int64_t cost_base = 0;
    int64_t unlock_base = 0;
    std::string action;
};

const std::vector<WarehouseCardDefinition>& warehouse_definitions();
// Null for an id of no card.
const WarehouseCardDefinition* warehouse_by_id(std::string_view id);

void ensure_warehouse(Dict& state);
int warehouse_level(Dict& state, std::string_view id);
int64_t warehouse_upgrade_cost(const WarehouseCardDefinition& card, int level);
int64_t warehouse_unlock_required(const WarehouseCardDefinition& card, int target_level);
int64_t warehouse_item_bonus(const WarehouseCardDefinition& card, int level);
int64_t total_warehouse_bonus(Dict& state);
std::string warehouse_effect_text(const WarehouseCardDefinition& card, int level);

// "leader", "leadership" or "non_leadership".
std::string warehouse_person_class(const Dict& person, people::PeopleHost* host);
bool warehouse_bonus_applies(const WarehouseCardDefinition& card, const Dict& person,
                             people::PeopleHost* host);

// Bonus per person class, emptied by every card upgrade and the progress-cache reset.
class WarehouseBonusCache {
  public:
    int64_t comprehension_bonus(Dict& state, const Dict& person, people::PeopleHost* host);
    void clear() { by_class_.clear(); }

  private:
    std::unordered_map<std::string, int64_t> by_class_;
};

// Raises a card when the roster is big enough and the 宗门令 cover the cost; false (and
// nothing changed) otherwise. The caller clears the bonus cache on true.
bool upgrade_warehouse_item(Dict& state, std::string_view id, int64_t roster_size);

}  // namespace veltmar::facilities
