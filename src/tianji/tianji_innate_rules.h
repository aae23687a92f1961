#pragma once

// Innate attribute profiles of world actors: the special grade of a slot, the six initial
// and peak values over a growth window, and the targets at any month. Pure functions of
// the world seed and the actor; the system caches a profile per identity.

#include <array>
#include <cstdint>

#include "core/value.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji {

// 0 ordinary .. 4 peerless; depends on sect, group and slot only.
int special_grade(const TianjiSystem& system, int sect, int group, int slot);
InnateProfile build_innate_profile(const TianjiSystem& system, const Dict& actor);
std::array<int64_t, STAT_COUNT> innate_targets(const InnateProfile& profile, int64_t month);

}  // namespace veltmar::tianji
