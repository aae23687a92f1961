#pragma once

// Where a map node's name plate goes so that the map's fixed HUD (the title, the time, the
// node's buttons, the status bar) never lies on it: under the icon as drawn, else above it,
// else beside it. The plates move as the map pans; a node whose every place lies under the
// HUD shows no name until it is panned into the open. Where the ship rests on the node, a
// place that would lie on its hull moves out past the ship the way it faces.

#include <optional>
#include <span>

#include "core/math_types.h"

namespace veltmar::xuhai {

// `icon` is the node's icon and `plate` the plate's size, `overlap` how far a plate reaches
// into the icon, `covers` the rectangles of the HUD, `ship` the ship marker when it rests on
// this node, all in one space. The plate's rectangle, or none when every place is covered.
std::optional<Rect2> clear_name_plate_place(Rect2 icon, Vector2 plate, float overlap,
                                            std::span<const Rect2> covers,
                                            std::optional<Rect2> ship = std::nullopt);

}  // namespace veltmar::xuhai
