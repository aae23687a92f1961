#pragma once

// Finds the texts on screen drawn too small to read: every visible label, button caption and
// rich text whose glyphs, at the window's scale of the design canvas, come out below a floor
// (12 px at the default 450 x 800 window).

#include <string>
#include <vector>

namespace veltmar {
class Node;
}

namespace veltmar::ui {

// The default window's width over the design canvas's (450 / 750).
inline constexpr float DEFAULT_WINDOW_SCALE = 0.6f;
// The smallest glyph a player can read, in window pixels.
inline constexpr float MIN_TEXT_PIXELS = 12.0f;

struct SmallText {
    std::string text;
    std::string path;
    float pixels = 0;  // the glyph size drawn in the window
};

// Texts under `scope` whose size times their transform's scale times `window_scale` is below
// `min_pixels`. Hidden or fully transparent nodes are not looked at.
std::vector<SmallText> find_small_text(Node* scope, float window_scale = DEFAULT_WINDOW_SCALE,
                                       float min_pixels = MIN_TEXT_PIXELS);

}  // namespace veltmar::ui
