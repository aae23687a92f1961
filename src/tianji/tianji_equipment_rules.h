#pragma once

// A world person's items and refinement stars, chosen from the actor's step, cohort, sect
// and gear count: the same numbers give the same items, and an item whose description is
// unchanged is kept as the very record it was.

#include "core/value.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji {

// Replaces `equipment` and `martial_arts`; front-runner stars lift every item but the last
// in priority order by three steps a star, never above the actor's step.
void equip_world_person(const TianjiSystem& system, Dict person, const Dict& actor,
                        int front_training = 0);
// Replaces `facility_refinement` (stars by item kind) and sets `npc_refinement_version`.
void apply_world_refinement(const TianjiSystem& system, Dict person, const Dict& actor);

}  // namespace veltmar::tianji
