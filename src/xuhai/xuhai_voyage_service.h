#pragma once

// What the battle rules ask of the expedition: the enemy catalogue the calibration of an
// expedition enemy reads. Offered by the run and map feature (`install_voyage`); without it
// an expedition enemy keeps the figures it was issued with.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::xuhai {

class XuhaiVoyageService {
  public:
    virtual ~XuhaiVoyageService() = default;
    // Route ids in tier order; a tier's raider band {low, high}; a level's raider; a boss.
    virtual Array route_ids() = 0;
    virtual Dict level_range(int64_t route_tier) = 0;
    virtual Dict level_data(int64_t level) = 0;
    virtual Dict boss_data(int64_t route_tier, const std::string& boss_size,
                           const std::string& node_quality, const std::string& route_id) = 0;
};

}  // namespace veltmar::xuhai
