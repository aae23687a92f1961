#pragma once

// Finds the labels on screen whose text reads below 4.5 : 1 against what lies behind it
// (3 : 1 for text drawn 24 px or larger).
// The scene is drawn twice, with the labels and without them, so the background under every
// glyph pixel is known exactly. Only labels are looked at (buttons draw their own text), and
// none inside a disabled button, which is dimmed on purpose.

#include <functional>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace veltmar {
class Node;
}

namespace veltmar::ui {

struct LowContrastText {
    std::string text;
    std::string path;
    double ratio = 0.0;
};

// `draw` renders the whole tree and returns the pixels; a design point lands at
// `offset + point * scale` in them (1 and 0 at the design size).
std::vector<LowContrastText> find_low_contrast_text(Node* scope, const std::function<Image()>& draw,
                                                    float scale = 1.0f, Vector2 offset = {});

}  // namespace veltmar::ui
