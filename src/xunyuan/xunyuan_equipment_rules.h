#pragma once

// Personal items granted by encounters. A grant never equips: it rolls a new item against
// the person's best item of the kind and leaves a pending decision (获得 the first one, 替换
// the old one, or 分解 the new one). How far the new item climbs follows the choice tier (1
// free, 2 paid, 3 premium) and how far the held item lags behind the person's realm.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

struct EquipmentGainRow {
    int major;
    int minor;
    double weight;
};

inline constexpr double EQUIPMENT_XUNYUAN_CATCHUP_BONUSES[4] = {0.0, 0.3, 0.6, 1.0};
inline constexpr int EQUIPMENT_XUNYUAN_EXP_RETENTION[8] = {100, 100, 90, 80, 70, 60, 50, 50};

// The roll table of a choice tier (1..3), rows unchanged, minor gains, major gains.
const std::vector<EquipmentGainRow>& equipment_xunyuan_base_roll_table(int choice_tier);
// The table with the catch-up bonus of the major gap applied.
std::vector<EquipmentGainRow> equipment_xunyuan_roll_table(int choice_tier, int major_gap = 0);
// One uniform real in 0..100 from the host's generator; {major gain, minor gain}.
std::pair<int, int> roll_equipment_xunyuan_gain(XunyuanHost& host, int choice_tier, int major_gap);
std::pair<int, int> equipment_level_after_gains(int base_major, int base_minor, int cap_major,
                                                int major_gain, int minor_gain);
int initial_equipment_encounter_major(std::string_view kind);
int next_item_level(int old_level, int cap_major, std::string_view mode, int steps = 1);
// 1..3 from `choice_tier` (else `xunyuan_tier`); 0 for a value without either.
int equipment_xunyuan_choice_tier(const Value& effect);
bool personal_item_at_current_realm_cap(const Dict& person, std::string_view kind);
// The experience kept after the retention of the person's realm.
int64_t equipment_xunyuan_exp_amount(const Dict& person, int64_t given);

void grant_personal_item(XunyuanHost& host, Dict state, Dict person, std::string_view kind,
                         int64_t rarity, const Dict& effect, Dict result);
void grant_xunyuan_tier_personal_item(XunyuanHost& host, Dict state, Dict person,
                                      std::string_view kind, int64_t rarity, const Dict& effect,
                                      Dict result, int choice_tier);
// 获得 / 替换 (`replace_item` true) or 分解 (false); a result of its own.
Dict resolve_item_change_decision(XunyuanHost& host, Dict state, Dict person, const Dict& change,
                                  bool replace_item);
void commit_item_change(Dict person, const Dict& change);
void apply_item_decompose_rewards(XunyuanHost& host, Dict state, Dict person, int64_t rarity,
                                  const Dict& item, bool large, Dict result,
                                  int64_t compensation_exp = 0);

// The slot name of a kind (法器, 功法, 道基, 命魂, 道种, 异火, 仙骨, 灵源), "装备" otherwise.
std::string equipment_slot_name(std::string_view kind);

}  // namespace veltmar::xunyuan
