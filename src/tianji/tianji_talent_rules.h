#pragma once

// World talents: a world person whose attribute targets reach a talent grade gets four
// talents of that grade's quality mix, matched to its talent archetype, in an order fixed
// by the world seed, none pushing an attribute above its target.

#include <array>
#include <cstdint>

#include "core/value.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji {

// 4 when all six reach 900; else 3, 2, 1 when the third-highest reaches 700, 500, 300.
int talent_grade_for(const std::array<int64_t, STAT_COUNT>& values);
// Replaces the person's talents by those of its grade; grade 0 leaves them alone.
void apply_world_talents(const TianjiSystem& system, Dict person, const Dict& actor,
                         const std::array<int64_t, STAT_COUNT>& targets);
// Whether every talent bonus on a base of 1, plus 1, stays within its target.
bool talents_fit(const Dict& person, const std::array<int64_t, STAT_COUNT>& targets);

}  // namespace veltmar::tianji
