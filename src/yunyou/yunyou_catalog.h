#pragma once

// The wandering squads' tables (assets/data/yunyou.json): tiers by squad index, hours away,
// the contribution targets, the expansion prices with the three older price columns, and
// the reward roll's amounts, chances, group weights and loot quality weights. Read once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veltmar::yunyou {

inline constexpr const char* YUNYOU_TABLE_PATH = "data/yunyou.json";
inline constexpr int MAX_SQUADS = 30;
inline constexpr int TIER_COUNT = 8;
inline constexpr int ROUTE_COUNT = 6;

// One row of the squad table: squad number index + 1.
struct SquadRow {
    int64_t squad = 0;
    int tier = 0;
    std::string realm;
    int64_t hours = 0;
    int64_t price = 0;
    int64_t version3_price = 0;
    int64_t version2_price = 0;
    int64_t legacy_price = 0;
};

// What a full squad of that tier brings back, and its jackpot chances.
struct RewardTier {
    int tier = 0;
    std::string realm;
    int64_t full_gold = 0;
    int64_t income = 0;
    int64_t item_budget = 0;
    int64_t recruit_jade = 0;
    int64_t aptitude_jade = 0;
    int64_t formation_stone = 0;
    double red = 0.0;
    double rainbow = 0.0;
    int route = 0;
    int sand_low = 1, sand_high = 1;
    int herb_low = 1, herb_high = 1;
};

struct QualityRoute {
    int route = 0;
    std::array<double, 6> weights{};
    int highest_grade = 0;
};

struct MaterialGroup {
    std::string group;
    double weight = 0.0;
};

struct YunyouTables {
    std::array<int64_t, TIER_COUNT> caps{};
    std::array<int64_t, TIER_COUNT> hours{};
    std::array<int64_t, TIER_COUNT> innate_target{};
    std::vector<std::string> stats;
    std::vector<SquadRow> squads;
    std::vector<RewardTier> reward_tiers;
    std::vector<std::string> extra_kinds;
    std::vector<double> extra_weights;
    std::array<int, ROUTE_COUNT> route_realms{};
    std::vector<MaterialGroup> material_groups;
    std::vector<double> pill_kind_weights;
    std::vector<std::string> pill_qualities;
    std::vector<std::string> quality_order;
    std::vector<QualityRoute> quality_routes;
    // resource key -> its name on the rows and in the settlement
    std::vector<std::pair<std::string, std::string>> resource_names;
    int64_t reward_rules = 0;
};

// The tables, read on first use; a missing file leaves them empty (warned on stderr).
const YunyouTables& tables();

}  // namespace veltmar::yunyou
