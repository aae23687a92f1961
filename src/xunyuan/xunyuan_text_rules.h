#pragma once

// The encounter's amounts and texts: spirit stones of a scale for a person, resource and 玄晶
// counts, the opening of an equipment encounter for a person, and the one-line outcome story
// and summary of a result. Pure functions of their arguments and of what the host reports.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

inline constexpr double SPIRIT_ECONOMY_COST_MULTIPLIER = 1.5;

// Signed spirit stones of a scale name: rewards from the host's progress table (else from
// the person's income), penalties and costs from the income; 0 for any other name.
int64_t funds_amount(XunyuanHost& host, const Dict& person, int64_t rarity, std::string_view scale);
double money_multiplier(int64_t rarity);
// Months of income a "low_cost", "medium_cost" or "high_cost" takes; 0 for any other name.
double cost_months(int64_t rarity, std::string_view scale);

// A count as the effects grant it: exact, or to the nearest 5 (at least 5), 0 for none.
int64_t resource_reward_amount(const Value& value, bool exact_units = false);
int64_t jade_amount(const Value& value, bool exact_units = false);
// The 玄晶 of an effects record: `jade` plus `recruit_jade`, at most 20.
int64_t jade_effect_amount(const Dict& effects);

// The opening of the template's start node for this person (still holding "{actor}").
std::string equipment_choice_story(XunyuanHost& host, const Dict& person, const Dict& tpl);
// "", "first", "major", "minor" or "unchanged" of an item change.
std::string equipment_result_state(const Dict& change);
// The outcome story of a result, "{actor}" filled in.
std::string result_story(XunyuanHost& host, const Dict& person, const Dict& tpl, const Dict& choice,
                         const Dict& result);
// The story, with "获得了大量奖励。" after a plain event that paid something.
std::string result_summary(XunyuanHost& host, const Dict& person, const Dict& tpl,
                           const Dict& choice, const Dict& result);

// 体魄, 攻击, 守御, 身法, 道心, 悟性; any other key itself.
std::string stat_label(std::string_view stat_key);
// The compact number form (万, 亿).
std::string formatted_resource_value(int64_t value);

// Whether a kind is one of the eight personal item kinds.
bool is_equipment_kind(std::string_view kind);
// Every "{actor}" replaced by the actor's name ("门人" without one).
std::string fill_actor(std::string_view text, const Dict& person);

}  // namespace veltmar::xunyuan
