#pragma once

// Sizes of encounter rewards by rarity and grade: resource amounts (multiples of 5), the
// spirit-stone and experience scale names, the stat a reward falls on when none is given.
// Pure and deterministic. Fixed picks by text use core's `stable_hash`.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// 20 at grade 2, else 10 for `jade`/`recruit_jade`; `formation_stone` with a stat gain is
// the companion amount; otherwise the table of the key (`aptitude_jade` for any key but
// `formation_stone`), cut for the stat gain, to a multiple of 5, at least 5. Rarity clamped
// to 1..6, grade to 0..2.
int64_t resource_amount_for_reward(std::string_view key, int rarity, int grade, int stat_gain = 0);
// The 阵法石 that goes with a stat reward: 0.4, 0.35 or 0.3 of the gain-free amount, to a
// multiple of 5, at least 5.
int64_t formation_stone_companion_amount(int rarity, int grade, int stat_gain = 0);
// A spirit-stone scale name for the rarity (1..6) and grade (0..2).
std::string funds_scale_for_reward(int rarity, int grade);
// An experience scale name: rarity - 2 + grade, less the stat gain above 2, within the five.
std::string exp_scale_for_reward(int rarity, int grade, int stat_gain);

// Resizes the resources already present for a stat reward of `stat_gain`, in place; absent
// keys stay absent.
void reduce_effect_resources_for_stat(Dict effects, int rarity, int grade, int stat_gain);
// Any of the resource keys present, whatever its value (`martial_exp` does not count).
bool has_positive_resource(const Dict& effects);
// The stat a reward falls on, by keywords of `text`, then the template's category, then the
// text's hash.
std::string inferred_reward_stat(const Dict& tpl, std::string_view text);

// True when any non-empty word occurs in the text.
template <class Words>
bool text_has_any(std::string_view text, const Words& words) {
    for (const auto& w : words) {
        std::string_view word(w);
        if (!word.empty() && text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace veltmar::xunyuan_catalog
