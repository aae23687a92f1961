#pragma once

// The record of one resolved encounter choice or item decision (`XunyuanResult`): opening
// and closing it with the actor's before-and-after figures, and the experience amount of a
// scale. Counter changes go through people's `adjust_resource` (it holds automatic gains
// for claiming); its rows carry `kind` "resource", `resource`, `label`, `before`, `after`,
// `delta` and `source`.

#include <cstdint>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

inline constexpr const char* STAT_KEYS[6] = {"vitality", "attack",     "defense",
                                             "speed",    "initiative", "comprehension"};
bool is_stat_key(std::string_view key);

// The result's list under `key`, made when missing.
Array result_list(Dict result, std::string_view key);

// template, choice, summary "", the five empty lists, empty battle and battle power.
Dict empty_result(const Dict& tpl, const Dict& choice);
// stats, battle_power, martial_exp, effective_martial_exp, small_level, jianghu_level.
Dict actor_snapshot(XunyuanHost& host, const Dict& person);
// battle_power {before, after, delta}, summary, before_snapshot; returns the result.
Dict finalize_result(XunyuanHost& host, const Dict& person, const Dict& tpl, const Dict& choice,
                     Dict result, const Dict& before);

// Adds cultivation experience to the person (the people rules apply the blessing and the
// gates) and returns its row: the stored, effective and step figures before and after.
Dict add_exp_with_row(XunyuanHost& host, Dict person, int64_t amount);

// Experience of a scale name, a record {months, multiplier} or a number of months: the
// host's progress reward for a scale when it gives one, else months of the person's monthly
// cultivation times the rarity's multiplier; at least 1.
int64_t martial_exp_amount(XunyuanHost& host, const Dict& person, int64_t rarity,
                           const Value& exp_value);
// At least 100, to the nearest 100 (1000 from 10000 up).
int64_t rounded_xunyuan_exp_reward(double raw);

}  // namespace veltmar::xunyuan
