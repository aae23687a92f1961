#pragma once

// One effects record of an encounter turned into changes, in a fixed order: spirit stones,
// 玄晶, 阵法石, 宗门令, one attribute, cultivation experience, equipment grants, and a duel
// nested in outcome effects (decided by power at once). Every change is a row of the
// result. Setting multipliers raise only positive grants of stones, experience and
// attributes; penalties are never multiplied.

#include <cstdint>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

// `allow_multi_stats` is handed on as the callers give it; an effects record still changes
// at most one attribute.
void apply_effects(XunyuanHost& host, Dict state, Dict person, const Dict& tpl, const Dict& effects,
                   Dict result, bool allow_multi_stats = false);
void apply_stats(XunyuanHost& host, Dict person, int64_t rarity, const Value& stats, Dict result,
                 bool allow_multi_stats = false, Dict state = Dict());
// The attribute gain of a factor before the multiplier: 0, -1 for any loss, else the factor
// rounded and held to 1..the rarity's largest gain (1, 1, 1, 1, 2, 3).
int64_t stat_gain(int64_t rarity, double factor);
void apply_martial_exp(XunyuanHost& host, Dict person, int64_t rarity, const Value& exp_value,
                       Dict result);
// The duel of outcome effects: the actor wins at equal or higher power; the outcome's
// effects are applied as stored.
void resolve_battle(XunyuanHost& host, Dict state, Dict person, const Dict& tpl, const Value& duel,
                    Dict result, bool allow_multi_stats = false);

}  // namespace veltmar::xunyuan
