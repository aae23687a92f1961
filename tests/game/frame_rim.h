#pragma once

// Where a frame picture's top rim ends, for the checks that a heading inside the frame is not
// struck through by it (the overlap checks read what is drawn after a text, not the frame
// under it).

#include <cmath>

#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::game_test {

// The rows of a frame picture's top rim: down to the last row whose middle differs from the
// panel's fill (the dark edge and the gold line inside it).
inline int rim_rows(const Image& art) {
    const int x = art.width / 2;
    const Color fill = art.get_pixel(x, art.height / 2);
    int rows = 0;
    for (int y = 0; y < art.height / 4; ++y) {
        const Color c = art.get_pixel(x, y);
        if (std::abs(c.r - fill.r) + std::abs(c.g - fill.g) + std::abs(c.b - fill.b) > 0.06f)
            rows = y + 1;
    }
    return rows;
}

// Where a frame picture's top rim ends, in canvas points.
inline float rim_bottom(const TextureRect* frame) {
    const Image& art = frame->texture->image();
    const int rows = rim_rows(art);
    const Rect2 r = frame->get_global_rect();
    return r.position.y + rows * r.size.y / static_cast<float>(art.height);
}

// The same for a frame drawn as a nine-patch, whose top margin (the rim within it) is drawn
// at its own size however tall the frame grows.
inline float rim_bottom(const NinePatchRect* frame) {
    return frame->get_global_rect().position.y +
           static_cast<float>(rim_rows(frame->texture->image()));
}

}  // namespace veltmar::game_test
