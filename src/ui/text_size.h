#pragma once

// Finds the texts on screen drawn too small to read: every visible label, button caption and
// rich text whose glyphs, at the window's scale of the design canvas, come out below a floor
// (12 px at the default 450 x 800 window); and, as the eye reads them, every line drawn whose
// glyphs stand too low in the window's pixels once every scale is applied (a figure in the
// brush face is little more than half its font's size).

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
// A line may be drawn this much narrower than tall and still read at its height; narrower, its
// width decides.
inline constexpr float MIN_CONDENSE = 0.9f;

// The lowest a line of figures may stand in window pixels: at a 12 px font the plain face's
// figures stand 9 high, the brush face's 7.
inline constexpr float MIN_GLYPH_PIXELS = 8.0f;

struct DrawnLook;

struct SmallText {
    std::string text;
    std::string path;
    float pixels = 0;  // the glyph size drawn in the window
    bool ink = false;  // `pixels` is the height of a line's figures as drawn
};

// Texts under `scope` whose size times their transform's scale times `window_scale` is below
// `min_pixels`. Hidden or fully transparent nodes are not looked at.
std::vector<SmallText> find_small_text(Node* scope, float window_scale = DEFAULT_WINDOW_SCALE,
                                       float min_pixels = MIN_TEXT_PIXELS);

// Lines of the texts under `scope`, in a tree drawn with its text rasterised at
// `window_scale` (`draw_for_look`), too small as drawn in the window, after every scale: a
// line of figures and letters whose tallest glyph's ink stands below `min_pixels`; a line
// holding Chinese drawn below `text_floor` (the size its ink, against the same line's ink at a
// known size, says it is drawn at). Lines of marks alone (punctuation, a dash) are not looked
// at. `text` is the line, `pixels` its figures' height (`ink`) or the size its Chinese is
// drawn at.
std::vector<SmallText> find_small_glyphs(const DrawnLook& look, Node* scope,
                                         float window_scale = DEFAULT_WINDOW_SCALE,
                                         float min_pixels = MIN_GLYPH_PIXELS,
                                         float text_floor = MIN_TEXT_PIXELS);

}  // namespace veltmar::ui
