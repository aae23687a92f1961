#pragma once

// How far two pictures of the same screen differ: a run's shot in a window beside the same
// line's shot of a headless run. Rounding and blending differ a little between the two; a
// screen drawn otherwise differs in a patch of pixels.

#include <string>

#include "engine/render/texture.h"

namespace veltmar {

struct ImageDifference {
    bool same_size = false;
    int width = 0, height = 0;
    // Pixels whose colour differs in a channel by more than PIXEL_TOLERANCE.
    int differing = 0;
    Rect2i where;     // the smallest rectangle holding them
    int largest = 0;  // the largest channel difference seen (0..255)

    static constexpr int PIXEL_TOLERANCE = 24;
    // At most this share of the pixels may differ (a blinking caret, a particle).
    static constexpr double MAX_SHARE = 0.002;
    bool within_bound() const;
    // "N of M pixels (P %) differ by more than T, in x, y, w x h", or the two sizes.
    std::string describe() const;
};

// Colour only: alpha is ignored (a window's surface has none of its own). The outermost
// `border` pixels are left out: where the canvas ends inside a pixel, its letterbox edge
// rounds as the output's size and the tree's visible rect happen to fall.
ImageDifference compare_images(const Image& a, const Image& b, int border = 1);

// A run's shot beside the picture file `like` of another run: empty when they match within
// the bound, else why not ("differs from LIKE: ...", or that there is no such picture).
std::string shot_difference(const Image& shot, const std::string& like);

}  // namespace veltmar
