#pragma once

// Fixed talents of non-player characters (encounter persons, battle enemies, rival
// fighters, ranking and tournament characters): four talents derived without randomness
// from name, role and realm.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

constexpr int FIXED_TALENT_VERSION = 1;

struct FixedTalentBuild {
    std::string archetype;
    std::string pair_first;  // slot 0 holds the pair talent of these two stats
    std::string pair_second;
    std::string slot_stats[3];  // slots 1..3: single talents
};

// The ten builds: duelist, swift, guard, durable, caster, healer, merchant, artisan, mentor,
// balanced.
const std::vector<FixedTalentBuild>& fixed_talent_builds();
const FixedTalentBuild* fixed_talent_build(std::string_view archetype);

// The style of the designed enemy roster profile of a name ("" when there is none). The
// encounter rules install it; without it only keywords decide.
using ProfileStyleLookup = std::function<std::string(std::string_view name)>;
void set_fixed_talent_profile_style_lookup(ProfileStyleLookup lookup);

// The override when it is a build key; else the designed profile's style; else the first
// archetype whose keyword occurs in name + role; else "balanced".
std::string talent_archetype(std::string_view name, std::string_view role,
                             std::string_view override_style = {});
// The style of a rival sect fighter record (name, modifiers, enemy_kind).
std::string rival_talent_style(const Dict& rival);
// A TraitEntry as the fixed rules write it: no colour, flat values as plain integers.
Dict make_fixed_trait_entry(const Dict& definition, int tier);
// The four talents of a character.
Array fixed_character_traits(std::string_view name, std::string_view role, int64_t realm,
                             std::string_view style = {});
// Writes `traits`, `fixed_talent_version` and `talent_archetype` of a character.
void apply_fixed_talents(Dict person, std::string_view style = {});
// Encounter persons of templates and the enemies of their battle choices.
void apply_fixed_talent_templates(Array templates);

}  // namespace veltmar::people
