#pragma once

// The static tables of the cave worlds, the refinement pavilion and the alchemy pavilion,
// and the pure functions over them. No state; the facility rules, the dialogs, the market
// and reward code read them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::facilities {

inline constexpr int CAVE_COUNT = 8;
inline constexpr int CAVE_MAX_LEVEL = 8;
inline constexpr int REFINE_MAX_STARS = 40;
inline constexpr int PILL_KIND_COUNT = 8;
inline constexpr int PILL_TIER_COUNT = 8;
inline constexpr int REFINEMENT_BALANCE_VERSION = 2;

extern const std::array<const char*, 8> REALMS;
extern const std::array<const char*, 8> CAVES;
inline constexpr std::array<double, 8> CAVE_BASE{2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.2, 3.6};
inline constexpr std::array<int64_t, 8> BUILD_GOLD{1200,    12000,   80000,    400000,
                                                   1800000, 7000000, 24000000, 60000000};
inline constexpr std::array<int64_t, 8> BUILD_SECONDS{15, 60, 300, 1800, 7200, 21600, 43200, 86400};
inline constexpr std::array<int, 8> CAVE_CRYSTAL{1, 1, 2, 2, 3, 4, 5, 6};
// By target level 1..8; level 1 is priced by the build tables.
inline constexpr std::array<int64_t, 8> UPGRADE_GOLD{0,       16000,    100000,   600000,
                                                     3000000, 12000000, 40000000, 120000000};
inline constexpr std::array<int64_t, 8> UPGRADE_SECONDS{0,     1800,  7200,   14400,
                                                        28800, 57600, 115200, 230400};

extern const std::array<const char*, 8> SMITHS;
inline constexpr std::array<int, 8> SMITH_SUCCESS{2, 4, 6, 8, 11, 14, 17, 20};
extern const std::array<const char*, 8> FURNACES;
inline constexpr std::array<int, 8> FURNACE_SPEED{20, 35, 50, 70, 95, 125, 160, 200};

extern const std::array<const char*, 8> PILLS;
extern const std::array<const char*, 8> PILL_STATS;
extern const std::array<const char*, 8> STAT_LABELS;
inline constexpr std::array<int64_t, 8> PILL_EXP{700,    10000,   32000,   130000,
                                                 600000, 2000000, 5000000, 9000000};
inline constexpr std::array<int64_t, 8> PILL_INNATE{1, 2, 3, 4, 5, 6, 8, 10};
inline constexpr std::array<int64_t, 8> PILL_LIFE{100, 200, 400, 800, 1500, 2500, 3500, 5000};
inline constexpr std::array<int64_t, 8> PILL_GOLD{2000,   10000,   50000,   200000,
                                                  800000, 2400000, 6000000, 15000000};
inline constexpr std::array<int64_t, 8> PILL_SECONDS{300, 600, 1200, 2100, 3000, 4200, 5700, 7200};

extern const std::array<const char*, 8> KINDS;
extern const std::array<const char*, 8> SLOT_NAMES;
inline constexpr std::array<int, 8> SLOT_REALMS{1, 1, 3, 4, 5, 6, 7, 8};
extern const std::array<const char*, 8> SLOT_STATS;
inline constexpr std::array<double, 8> REFINE_SHARES{1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0};

// Index of a refinement kind in KINDS, -1 for any other text.
int refine_kind_index(std::string_view kind);

double cave_multiplier(int index, int level);
int64_t refine_gold(int star);
int sand_tier(int star);
std::string sand_description(int tier);
int refine_chance(int target, int smith);
double refine_drop_chance(int target);
double refine_value(std::string_view kind, int star);

struct PillRecipe {
    std::string key;
    std::string name;
    int kind = 0;
    int tier = 1;
    std::string stat;
    int64_t effect = 0;
    int64_t gold = 0;
    int herbs = 1;
    int64_t seconds = 0;
};
PillRecipe pill(int kind, int tier);
std::string pill_key(int kind, int tier);

// A facility material definition from the item catalogue; empty outside its table.
Dict material(std::string_view category, int tier);
// The extra material of an expedition loot box; empty when nothing drops.
Dict roll_material(int map_index, double roll, double variant);

}  // namespace veltmar::facilities
