#pragma once

// The twelve non-human characters of the encounters (a spirit mouse, an insect demon, the
// mountain's guardian beast ... the sect's guardian tree), each with one identity, one set
// of combat attributes and one portrait, and their 36 stories, three each
// (assets/data/xunyuan_nonhuman_stories.json).

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_nonhuman_stories {

inline constexpr std::string_view PORTRAIT_FOLDER = "美术素材/UI控件/角色模板/角色立绘/非人类立绘";

// The character table in its order: id -> {name, role, gender, realm, sublevel, persona,
// artifact, martial_art, color, portrait}. Shared read-only.
const Dict& characters();
// One row (a copy), or the empty record for an unknown id.
Dict character(std::string_view id);
// id -> {dharma, stats{vitality .. comprehension}}; the empty record for an unknown id.
Dict fixed_attributes(std::string_view id);
// Story id -> character id, for the 36 stories.
const Dict& event_character();

// The 36 XunyuanNonhumanStory records in table order, built afresh on every call: `id`,
// `name`, `rarity`, `type_id`, `character_id`, `entry` and `nodes`, whose choices come from
// the three builders (a stat choice, a pending battle, a route).
Array all();

// The packaged portrait of a character: the folder, its two-digit number, ".png"; number 1
// for an unknown id.
std::string portrait_path(std::string_view character_id);
// The portrait of the character of that name (blanks at both ends ignored), in table
// order; "" when no character bears it.
std::string portrait_for_named_character(std::string_view name);

// The choice builders of the story table; a grade outside 0..2 is clamped, and the cost
// follows the clamped grade (grade 2 of a stat or route choice costs "medium").
Dict stat_choice(std::string_view action, std::string_view result, int64_t grade,
                 std::string_view stat);
Dict battle_choice(std::string_view action, std::string_view result, int64_t grade,
                   std::string_view win_stat);
Dict route_choice(std::string_view action, std::string_view next, std::string_view transition,
                  int64_t grade);

}  // namespace veltmar::xunyuan_catalog::xunyuan_nonhuman_stories
