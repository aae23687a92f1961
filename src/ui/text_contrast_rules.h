#pragma once

// How readable a text colour is on what lies behind it: the relative luminance of sRGB
// colours and their contrast ratio (1 to 21). Text we show aims at 4.5 : 1.

#include <vector>

#include "core/math_types.h"

namespace veltmar::ui {

inline constexpr double MIN_TEXT_CONTRAST = 4.5;
// Large text (24 window pixels and more) reads at 3 : 1.
inline constexpr double MIN_LARGE_TEXT_CONTRAST = 3.0;
inline constexpr float LARGE_TEXT_PIXELS = 24.0f;

double relative_luminance(Color c);
double contrast_ratio(Color a, Color b);

// `text` moved the least way toward black (on a light `page`) or white (on a dark one) to read
// at `target` against it: the hue a Part gives a text kept, its lightness made legible.
Color readable_on(Color text, Color page, double target = MIN_TEXT_CONTRAST + 1.0);

// One drawn glyph pixel: its colour with the text and the colour there without it.
struct GlyphPixel {
    Color with_text;
    Color without_text;
};

// The contrast a reader sees for a text: the 90th percentile of the per-pixel contrast over
// the pixels its strokes cover. 0 when no pixel was drawn.
double text_contrast(const std::vector<GlyphPixel>& pixels);

}  // namespace veltmar::ui
