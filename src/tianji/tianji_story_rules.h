#pragma once

// The life story of a world person: an invented past made once when the actor is made,
// and the experience entries the character detail lists, built from that past and the
// actor's recorded breakthroughs and gear.

#include <cstdint>
#include <string>

#include "core/value.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji {

inline constexpr const char* HISTORY_COLOR = "#5e8d78";

// Invents `history_begin` and `backstory` of an actor that has no backstory yet.
void build_world_backstory(TianjiSystem& system, Dict actor, int64_t now);
// One entry of `experiences` at a world month (months before year 0 carry `date_text`).
Dict history_entry(int64_t month, const std::string& kind, const std::string& text);
// "拜入%s，开始研习宗中传承。" or the free cultivator's line, and the talent's phrase.
std::string life_background(const Dict& actor, const Dict& person);
// The person's whole story, origin first, then the past and the recorded events by month.
Array life_story(const Dict& actor, const Dict& person);

}  // namespace veltmar::tianji
