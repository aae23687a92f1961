#pragma once

// Human persons of encounter templates: which parallel stories are told around a person (it
// keeps its card even when the opening does not name it), and the fixed portrait a person
// without one receives, picked by a stable hash of the template id.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

inline constexpr std::string_view XUNYUAN_HUMAN_PORTRAIT_ROOT = "美术素材/UI控件/角色模板/角色立绘";

// Parallel story rows 90..119 (the twins of the designed templates) tell of a person, and so
// do these stories.
inline constexpr int PERSON_ROLE_FIRST_INDEX = 90;
inline constexpr int PERSON_ROLE_LAST_INDEX = 119;
inline constexpr std::array<std::string_view, 11> PERSON_ROLE_STORY_IDS = {
    "herb_boy_overpays",          "outer_talisman_cultivator", "disciples_compete_for_still_room",
    "spirit_boat_rent_dispute",   "medicine_valley_exile",     "starwatch_array_master",
    "retired_mountain_patroller", "mute_forge_apprentice",     "frost_river_scout",
    "bone_spear_challenger",      "star_officer_demands_seal"};

bool parallel_story_uses_person_role(const Dict& tpl, int64_t story_index);

// "<root>/男/NN.png" (01..18) or "<root>/女/NN.png" (01..06, 08..23; 07 is never chosen) by
// the stable hash of seed + "|human_portrait". Any gender but "女" is "男".
std::string xunyuan_human_portrait_path(std::string_view gender, std::string_view seed_text);

}  // namespace veltmar::xunyuan_catalog
