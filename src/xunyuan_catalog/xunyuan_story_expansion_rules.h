#pragma once

// Sect-world and romance stories: the rows of two story tables become encounter templates.
//   sect-world row {id, name, rarity, category, entry, sect, person, choices}
//     choice entry [label, stat, result, grade]
//   romance row    {id, name, rarity, category, entry, required_actor_gender, person, choices}
//     choice entry [label, stat (the stat won, for a duel), result, grade, duel flag]
//   romance follow-up {route_choice_index, transition, text, choices,
//                      deep_route_choice_index, deep_transition, deep_text, deep_choices}
//   person [name, role, gender, realm, sublevel, persona, artifact, martial art, colour]
// The build is lenient: a row or entry that does not fit is skipped without a word. The
// packaged tables are checked strictly by their data test instead.

#include <functional>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

inline constexpr std::string_view ROMANCE_FOLLOWUP_NODE = "romance_followup";
inline constexpr std::string_view ROMANCE_DEEP_NODE = "romance_deep";

namespace xunyuan_sect_world_stories {
// The rows of the sect-world story table, fresh records on every call.
Array all();
}  // namespace xunyuan_sect_world_stories

namespace xunyuan_romance_stories {
// The rows of the romance story table, fresh records on every call.
Array all();
// The follow-up of a story, a fresh record; empty for a story of one round.
Dict multiround(std::string_view id);
}  // namespace xunyuan_romance_stories

using RomanceFollowups = std::function<Dict(std::string_view id)>;

// One template per usable row of the packaged tables, in table order.
void append_sect_world_story_expansion(Array list);
void append_romance_story_expansion(Array list);

// The same over given rows.
void append_sect_world_stories(Array list, const Array& rows);
void append_romance_stories(Array list, const Array& rows, const RomanceFollowups& followups);

// The template of one row, or an empty record when the row is not usable.
Dict sect_world_template(const Value& row);
Dict romance_template(const Value& row, const Dict& followup);

// One romance choice of an entry of at least 5 items: a duel with the person when the flag
// is true, else a free stat choice; always graded and for the other gender only. An empty
// record for a shorter entry.
Dict romance_choice_from_data(const Value& entry, const Array& person);

}  // namespace veltmar::xunyuan_catalog
