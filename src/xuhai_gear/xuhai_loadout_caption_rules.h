#pragma once

// The captions along the foot of the six loadout cards: durability of the ship and the array
// core (with its shield), the banner's damage, the hold's size and the supports' charges.
// The preparation page, the storage screen and the treasury draw the same texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/value.h"

namespace veltmar::xuhai_gear {

// (current, maximum) durability of a ship as shown: its own maximum, else the tier's.
std::pair<int64_t, int64_t> ship_visual_durability(const Dict& ship);
// (current, maximum) durability of an array core.
std::pair<int64_t, int64_t> screen_loadout_durability(const Dict& screen);
// The caption of a filled card (empty for an empty one). `slot` is ship, screen, banner,
// cargo, support_1 or support_2; a support reads its charges from `charges_owner`'s
// `<slot>_charges` (the run record; the treasury has none), else from the item.
std::string loadout_caption(std::string_view slot, const Dict& item, const Dict& charges_owner);

}  // namespace veltmar::xuhai_gear
