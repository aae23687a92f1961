#pragma once

// The opponent of an encounter duel as a person record, built from the duel record of a
// choice and normalised like every encounter person: its strength follows from its realm,
// identity and the game time, not from the figures stored with the duel.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

Dict make_battle_enemy_person(XunyuanHost& host, const Dict& person, int64_t rarity,
                              const Dict& battle);
// The enemy person with its `battle_power`.
Dict make_enemy_stats(XunyuanHost& host, const Dict& person, int64_t rarity, const Dict& battle);
// {vitality, attack, defense, speed, battle_power}; the power is worked out when the record
// carries none.
Dict enemy_stat_summary(XunyuanHost& host, const Dict& enemy);
Dict enemy_stat_summary(const Dict& enemy, int64_t battle_power);
int64_t battle_power_from_stats(XunyuanHost& host, const Dict& person);
Array xunyuan_battle_array(const Dict& battle, std::string_view key);
// At most one item named after the story's description (a martial art for "功法").
Array xunyuan_enemy_named_entries(std::string_view tier_name, std::string_view description,
                                  int64_t rarity);

}  // namespace veltmar::xunyuan
