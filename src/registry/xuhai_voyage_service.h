#pragma once

// What the battle rules ask of the expedition: the enemy catalogue the calibration of an
// expedition enemy reads, and the end of an expedition fight. Offered by the run and map
// feature (`install_voyage`); without it an expedition enemy keeps the figures it was issued
// with and a fight's end goes unanswered.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::registry {

class XuhaiVoyageService {
  public:
    virtual ~XuhaiVoyageService() = default;
    // Route ids in tier order; a tier's raider band {low, high}; a level's raider; a boss.
    virtual Array route_ids() = 0;
    virtual Dict level_range(int64_t route_tier) = 0;
    virtual Dict level_data(int64_t level) = 0;
    virtual Dict boss_data(int64_t route_tier, const std::string& boss_size,
                           const std::string& node_quality, const std::string& route_id) = 0;
    // A node's name (its own, else its type's and "节点"): from the route of that id, else
    // from the route of the open expedition; empty when neither holds the node.
    virtual std::string node_name(const std::string& route_id, const std::string& node_id) = 0;
    // The ship shield capacity estimated for a formation and the ship's gear.
    virtual int64_t estimated_shield_capacity(const std::string& formation_id,
                                              const Dict& equipment) = 0;
    // The battle run is still the host's when this is called.
    virtual void resolve_battle_result(const Dict& battle_run, bool success) = 0;
};

}  // namespace veltmar::registry
