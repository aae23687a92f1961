#include "xuhai/xuhai_name_plate_rules.h"

#include <algorithm>

namespace veltmar::xuhai {

std::optional<Rect2> clear_name_plate_place(Rect2 icon, Vector2 plate, float overlap,
                                            std::span<const Rect2> covers) {
    const float cx = icon.position.x + icon.size.x * 0.5f;
    const float cy = icon.position.y + icon.size.y * 0.5f;
    const Rect2 places[] = {
        {{cx - plate.x * 0.5f, icon.end().y - overlap}, plate},
        {{cx - plate.x * 0.5f, icon.position.y + overlap - plate.y}, plate},
        {{icon.end().x - overlap, cy - plate.y * 0.5f}, plate},
        {{icon.position.x + overlap - plate.x, cy - plate.y * 0.5f}, plate},
    };
    for (const Rect2& place : places)
        if (std::none_of(covers.begin(), covers.end(),
                         [&](const Rect2& c) { return c.intersects(place); }))
            return place;
    return std::nullopt;
}

}  // namespace veltmar::xuhai
