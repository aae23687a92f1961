/*
 * Picks where a node's name plate goes, trying below the icon, then above, right and left, and
 * taking the first spot that no cover touches.
 */
#include "xuhai/xuhai_name_plate_rules.h"

#include <algorithm>

namespace veltmar::xuhai {

std::optional<Rect2> clear_name_plate_place(Rect2 icon, Vector2 plate, float overlap,
                                            std::span<const Rect2> covers,
                                            std::optional<Rect2> ship) {
    const float cx = icon.position.x + icon.size.x * 0.5f;
    const float cy = icon.position.y + icon.size.y * 0.5f;
    // With an icon at (100, 100) sized 80 x 80, a 60 x 20 plate and overlap 10, the first place is
    // (110, 170).
    Rect2 places[] = {
        {{cx - plate.x * 0.5f, icon.end().y - overlap}, plate},
        {{cx - plate.x * 0.5f, icon.position.y + overlap - plate.y}, plate},
        {{icon.end().x - overlap, cy - plate.y * 0.5f}, plate},
        {{icon.position.x + overlap - plate.x, cy - plate.y * 0.5f}, plate},
    };
    // Each place slides further out along its own side, before the covers are tested, so the final
    // position is what gets checked.
    if (ship) {
        // The plates are drawn over the ship: one on its hull would hide where the run stands.
        if (ship->intersects(places[0])) places[0].position.y = ship->end().y;
        if (ship->intersects(places[1])) places[1].position.y = ship->position.y - plate.y;
        if (ship->intersects(places[2])) places[2].position.x = ship->end().x;
        if (ship->intersects(places[3])) places[3].position.x = ship->position.x - plate.x;
    }
    for (const Rect2& place : places)
        if (std::none_of(covers.begin(), covers.end(),
                         [&](const Rect2& c) { return c.intersects(place); }))
            return place;
    return std::nullopt;
}

}  // namespace veltmar::xuhai
