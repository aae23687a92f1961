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

// One drawn glyph pixel: its colour with the text and the colour there without it.
struct GlyphPixel {
    Color with_text;
    Color without_text;
};

// The contrast a reader sees for a text: the 90th percentile of the per-pixel contrast over
// its glyph pixels (the glyphs' cores; anti-aliased edges lie below it), or, for outlined
// text, at least the fill against its own outline. 0 when no pixel was drawn.
double text_contrast(const std::vector<GlyphPixel>& pixels, bool outlined = false, Color fill = {},
                     Color outline = {});

}  // namespace veltmar::ui
