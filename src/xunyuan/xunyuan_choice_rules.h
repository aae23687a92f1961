#pragma once

// Choices of an encounter: whether one can be taken and why not, its price and the text of
// its price, and its resolution into a result record (pay, apply the effects, remember the
// attribute it taught, top up a poor return, close the record). Duel choices resolve in two
// calls around the fought battle; a lost duel costs nothing.
//
// Callers test `choice_available` first and pass the choice through the catalogue's
// `paid_legacy_story_choice` and then `paid_equipment_choice`; a route choice without a
// battle is never resolved, and a battle choice never goes through `resolve_choice`.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

// Prices.
int64_t choice_funds_cost(XunyuanHost& host, const Dict& person, const Dict& tpl,
                          const Dict& choice);
int64_t funds_cost_amount(XunyuanHost& host, const Dict& person, int64_t rarity,
                          std::string_view cost_tier);
int64_t equipment_encounter_price(const Dict& person, std::string_view kind);
int64_t equipment_choice_funds_cost(const Dict& choice, const Dict& person = Dict());
int64_t choice_jade_cost(const Dict& choice);
// On an equipment template the copy layer's paid form of the choice, else the choice.
Dict paid_equipment_choice(XunyuanHost& host, const Dict& tpl, const Dict& choice);

// Lifespan.
int64_t remaining_lifespan_total(XunyuanHost& host, const Dict& person);
bool lifespan_choice_available(XunyuanHost& host, const Dict& person, const Dict& choice);

// Availability.
bool choice_available(XunyuanHost& host, const Dict& state, const Dict& person, const Dict& tpl,
                      const Dict& choice);
bool choice_visible(XunyuanHost& host, const Dict& state, const Dict& person, const Dict& tpl,
                    const Dict& choice);
std::string choice_unavailable_reason(XunyuanHost& host, const Dict& state, const Dict& person,
                                      const Dict& tpl, const Dict& choice);
std::string choice_cost_text(XunyuanHost& host, const Dict& person, const Dict& tpl,
                             const Dict& choice);
bool is_opposite_gender_choice(const Dict& person, const Dict& tpl);
Dict first_gendered_encounter(const Dict& tpl);
bool choice_has_battle(const Dict& choice);
// A choice paid by a rewarded video: `ad` true or `cost` "ad".
bool is_video_choice(const Dict& choice);

// Resolution.
Dict resolve_choice(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                    const Dict& choice);
// The enemy, the allies and the powers of a duel, `pending` true; nothing paid.
Dict begin_battle_choice(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                         const Dict& choice);
// Pays the cost on a win only, then (unless a won route continues the story) pays the
// stored outcome as the catalogue graded it.
Dict finish_battle_choice(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                          const Dict& choice, const Dict& pending_result, bool won);
void apply_choice_cost(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                       const Dict& choice, Dict result);

// The attribute memory `xunyuan_known_attribute_choices`.
std::string attribute_choice_key(const Dict& tpl, const Dict& choice);
void remember_attribute_choice(Dict state, const Dict& tpl, const Dict& choice,
                               std::string_view outcome);
// "(悟性+2)" on a choice whose direct outcome is known; "" otherwise.
std::string known_attribute_note(const Dict& state, const Dict& tpl, const Dict& choice,
                                 int64_t multiplier);
// Keeps a paid choice from returning much less spirit stone than it cost.
void rebalance_paid_funds_return(XunyuanHost& host, Dict state, Dict result);

// The seed text of a duel outcome's reward: "id|reward_seed_text|runtime_battle".
std::string battle_outcome_seed(const Dict& tpl, const Dict& choice);

}  // namespace veltmar::xunyuan
