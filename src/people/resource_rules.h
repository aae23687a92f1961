#pragma once

// Resource gains and costs of encounters with their change record, and the labels that
// split an encounter person's role text into affiliation and post.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

// Gains of an automatic encounter are halved and held for the player to claim.
inline constexpr double AUTO_RESOURCE_REWARD_MULTIPLIER = 0.5;

// 灵石, 玄晶, 宗门令, 阵法石; any other key is its own label.
std::string resource_label(std::string_view resource_key);

// Applies a change to the state's counter (never below 0, except `reputation`) or, for a gain
// during an automatic encounter, to the pending claim; records it in `result`'s `resource_changes`.
void adjust_resource(Dict state, std::string_view resource_key, int64_t delta, Dict result,
                     std::string_view source = "effect");

// "天剑门宗主" -> "天剑门宗", "云游散修" -> "散修", "" -> "寻缘来客".
std::string encounter_affiliation_label(std::string_view role_text);
// An encounter person's post with the affiliation taken off its role.
std::string encounter_post_label(const Dict& person);

}  // namespace veltmar::people
