#pragma once

// What other features ask of the expedition's gear, loot and cargo, offered by its module
// (`host.features.provide<...>`): the item icons (the treasury, the market and the item
// detail draw expedition items with them), the preparation page, and the way back to it
// from the formation configuration. Interfaces only: callers include nothing else of
// src/xuhai_gear.

#include <string>

#include "core/value.h"
#include "engine/render/texture.h"
#include "xuhai_gear/xuhai_prep_resume.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai_gear {

struct XuhaiGearService {
    virtual ~XuhaiGearService() = default;
    // A loot, material, gear or support record's icon; null for other items.
    virtual TextureRef loot_icon_texture(const Dict& item) = 0;
    // A gear or support record's icon (by slot, tier and variant); null for other items.
    virtual TextureRef equipment_icon_texture(const Dict& item) = 0;
    // Opens the expedition dialog's preparation page for a route (the map selection's pick).
    virtual void show_prep(shell::GameHost& game, const std::string& formation_id,
                           const Dict& route) = 0;
};

}  // namespace veltmar::xuhai_gear
