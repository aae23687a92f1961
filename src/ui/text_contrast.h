#pragma once

// Finds the labels on screen whose text reads below 4.5 : 1 against what lies behind it.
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

// `draw` renders the whole tree at the design size and returns the pixels.
std::vector<LowContrastText> find_low_contrast_text(Node* scope,
                                                    const std::function<Image()>& draw);

}  // namespace veltmar::ui
