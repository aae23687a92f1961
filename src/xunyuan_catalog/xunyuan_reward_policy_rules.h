#pragma once

// The reward policy of the encounter catalogue: every terminal choice is graded low,
// medium or high and its effects are resized to the grade and the template's rarity;
// battle outcomes are sized the same way, at build time and again when a duel ends. Every
// pick is a stable hash of a seed text, so a play-time call repeats the build's result.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

inline constexpr int REWARD_POLICY_VERSION = 7;
inline constexpr std::array<std::string_view, 3> REWARD_GRADE_NAMES = {"low", "medium", "high"};

// ---- one effects record

// The attribute gain a reward grants at a rarity and grade (1 up to rarity 3; 2..5 above).
int attribute_gain_for_reward(int rarity, int grade);

// A new effects record for the rarity and grade; the input is never changed. Battles
// balance their two outcomes, equipment keeps its authored tier, recruits stay as they are.
Dict balance_effect_rewards(const Dict& tpl, const Value& effects, int rarity, int grade,
                            std::string_view seed);

// The reward of a battle outcome: one attribute, balanced for the grade (2 won, 0 lost, or
// the override clamped to 0..2), with a companion resource when nothing else is left. A
// record already stamped `xunyuan_attribute_amount_version` 1 comes back as it is (a copy).
Dict battle_outcome_reward(const Dict& tpl, const Value& effects, bool won,
                           std::string_view seed = {}, int grade_override = -1);

// Sets one companion key, picked by the seed, in place.
void add_companion_reward(Dict effects, int rarity, int grade, int stat_gain,
                          std::string_view seed);
// Adds resource kinds to rarity 5 and 6 rewards until they hold the wanted number.
void enrich_high_rarity_resources(Dict effects, int rarity, int grade, int stat_gain,
                                  std::string_view seed);
// funds, formation_stone, recruit_jade (jade first), aptitude_jade: the positive ones.
std::vector<std::string> positive_resource_keys(const Dict& effects);

// ---- grading

// The semantic grade 0..2 of a terminal choice at `index` of a node listing `count` choices.
int choice_reward_grade(const Dict& tpl, const Dict& choice, int index, int count);
// The order of a node's terminals: the grade and price lead, a hash breaks ties.
int64_t choice_reward_score(const Dict& tpl, const Dict& choice, int semantic_grade, int index);
// Grades and rebalances one template once (stamps `reward_policy_version` 7).
void balance_template_rewards(Dict tpl);

// True when an effects record grants anything (a penalty alone grants nothing).
bool effects_have_positive_reward(const Dict& effects);
// Replaces the attribute reward by the minimum one of the rarity (rarity - 3, as a real).
void add_minimum_high_rarity_reward(Dict effects, int rarity, std::string_view seed);
// Rarity 4 to 6 templates without a recruit: every terminal reward (both outcomes of a
// duel) grants at least the minimum.
void ensure_high_rarity_terminal_rewards(Dict tpl);

// The funds of generated multi-round stories (templates marked
// `xunyuan_generated_multiround` / `xunyuan_original_has_funds`).
void remove_effect_key_recursive(Value value, std::string_view key);
void restore_original_funds_routes(Dict tpl);

}  // namespace veltmar::xunyuan_catalog
