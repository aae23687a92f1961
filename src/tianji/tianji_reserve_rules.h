#pragma once

// Sect reserves: the members of a world sect that are counted, not simulated. Each sect
// keeps their count, their spread over the eight realms and an anchored power total that
// follows a power curve by game year and sect group.

#include <cstdint>

#include "core/value.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::tianji {

double reserve_unit_power(TianjiSystem& system, const Dict& sect, int64_t month);
double reserve_strength_multiplier(int64_t group, int64_t month);
double reserve_composition(const Dict& bucket);
int64_t reserve_base_power(TianjiSystem& system, const Dict& sect, int64_t now);
// The sect's reserve power; 0 for a sect without a bucket.
int64_t reserve_power(TianjiSystem& system, const Dict& sect, int64_t now);
// Anchors a new bucket of `count` members; contribution < 0 takes count x the unit power.
void initialize_reserve(TianjiSystem& system, Dict sect, int64_t count, int64_t now,
                        int64_t contribution = -1);
void update_reserve_distribution(TianjiSystem& system, const Dict& sect, int64_t now);
// Builds the buckets of a world saved before reserves existed, folding its old reserve
// members into them; a world with `reserves` is left alone.
void ensure_reserves(TianjiSystem& system, int64_t now);

}  // namespace veltmar::tianji
