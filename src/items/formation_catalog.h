#pragma once

// The eight formations of the sect: the constant table, the saved formation state under the
// game state's `formations`, `active_formation_id` and `formation_item_unlock_migrated`, the
// level curve, the stone cost and the bonus texts. Stateless; every function reads or
// repairs the state record it is given in place and never fails.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::items {

inline constexpr int MAX_LEVEL = 200;
inline constexpr int FORMATION_COUNT = 8;
inline constexpr const char* DEFAULT_FORMATION_ID = "formation_01";
inline constexpr std::array<const char*, 3> PIECE_SUFFIX_IDS = {"upper", "middle", "lower"};
inline constexpr std::array<const char*, 3> PIECE_SUFFIX_LABELS = {"上", "中", "下"};

struct FormationRow {
    const char* id;
    int tier;
    const char* name;
    int member_count;
    double power_bonus_start;
    double power_bonus_end;
    const char* main_stat;
    const char* main_label;
    double main_start;
    double main_end;
    const char* sub_stat;
    const char* sub_label;
    double sub_start;
    double sub_end;
};

// The one table of formations: every name, seat count and art path is read from here.
inline constexpr std::array<FormationRow, FORMATION_COUNT> FORMATION_DEFS = {{
    {"formation_01", 1, "聚气阵", 3, 1.4, 3.6, "health_percent", "生命", 0.2, 0.6, "battle_defense",
     "防御", 0.08, 0.25},
    {"formation_02", 2, "离火阵", 6, 1.25, 3.35, "artifact_damage", "法宝伤害", 0.2, 0.65,
     "artifact_speed_percent", "法宝速度", 0.03, 0.18},
    {"formation_03", 3, "四象阵", 10, 1.1, 3.1, "formation_shield_percent", "阵盾值", 0.2, 0.6,
     "dodge_chance", "闪避率", 0.005, 0.05},
    {"formation_04", 4, "镇魔阵", 15, 0.95, 2.85, "battle_defense", "防御", 0.2, 0.65,
     "health_percent", "生命", 0.1, 0.35},
    {"formation_05", 5, "九宫阵", 21, 0.82, 2.6, "crit_chance", "暴击率", 0.01, 0.12,
     "crit_damage_percent", "暴击伤害", 0.08, 0.45},
    {"formation_06", 6, "星河大阵", 31, 0.7, 2.35, "lifesteal_percent", "汲取率", 0.005, 0.06,
     "formation_shield_percent", "阵盾值", 0.12, 0.4},
    {"formation_07", 7, "诛天古阵", 38, 0.6, 2.15, "artifact_damage", "法宝伤害", 0.18, 0.6,
     "crit_damage_percent", "暴击伤害", 0.06, 0.35},
    {"formation_08", 8, "归墟阵", 49, 0.5, 2.0, "artifact_speed_percent", "法宝速度", 0.05, 0.3,
     "dodge_chance", "闪避率", 0.01, 0.08},
}};

// The row of a tier clamped to 1..8 (the screens' fallback names and art come from here).
const FormationRow& row_for_tier(int64_t tier);
// The row of a catalogue id, or null.
const FormationRow* row_for_id(std::string_view id);
// The display name of a tier clamped to 1..8.
std::string formation_name_for_tier(int64_t tier);
// The board art of a tier, the first tier's for one outside 1..8.
inline constexpr std::array<const char*, FORMATION_COUNT> FORMATION_TEXTURE_PATHS = {
    "美术素材/UI控件/战斗/聚气阵.png",   "美术素材/UI控件/战斗/离火阵.png",
    "美术素材/UI控件/战斗/四象阵.png",   "美术素材/UI控件/战斗/镇魔阵.png",
    "美术素材/UI控件/战斗/九宫阵.png",   "美术素材/UI控件/战斗/星河大阵.png",
    "美术素材/UI控件/战斗/诸天古阵.png", "美术素材/UI控件/战斗/归墟阵.png"};
std::string formation_board_art_path(int64_t tier);

// ---- catalogue records
Dict definition_record(const FormationRow& row);
Array all_formations();
Dict formation_by_id(std::string_view id);  // empty outside the catalogue

// ---- state
void ensure_formation_state(Dict& state);
// Integers of `list` in order: no negatives, no repeats, at most `limit`.
Array normalized_members(const Value& list, int64_t limit);
// The live entry (after ensure_formation_state), or an empty record outside the catalogue.
Dict formation_state(Dict& state, std::string_view id);
bool is_unlocked(Dict& state, std::string_view id);
// The definition of the unlocked formation, or empty outside the catalogue.
Dict unlock_formation(Dict& state, std::string_view id);
// Reads the record as it stands (no normalisation); "" when nothing is unlocked.
std::string highest_unlocked_id(const Dict& state);
std::string active_formation_id(Dict& state);
Dict active_formation(Dict& state);
Array formation_piece_id_array(std::string_view id);

// ---- level curve and costs
double level_ratio(int64_t level);
double interpolated_value(const Dict& definition, std::string_view start_key,
                          std::string_view end_key, int64_t level);
double main_bonus_value(const Dict& definition, int64_t level);
double sub_bonus_value(const Dict& definition, int64_t level);
double power_bonus(const Dict& definition, int64_t level);
double power_multiplier(const Dict& definition, int64_t level);
int64_t upgrade_stone_cost(const Dict& definition, int64_t current_level);

// ---- texts
std::string format_percent(double fraction);
std::string bonus_summary(const Dict& definition, int64_t level);

}  // namespace veltmar::items
