#pragma once

// CPU image effects standing in for shader materials: each takes RGBA8 pixels (straight
// alpha) and returns new ones. Safe on any thread. Empty input gives empty output.

#include <cstdint>

#include "core/math_types.h"
#include "engine/easing.h"
#include "engine/render/texture.h"

namespace veltmar {

// Mixes each pixel with its luminance: 0 is fully grey, 1 unchanged.
Image image_desaturate(const Image& src, float saturation);
// Keeps the inscribed circle (ellipse for non-square images) with a soft edge of `feather`
// pixels; the rest turns transparent.
Image image_circular_clip(const Image& src, float feather = 1.0f);
// Grows the image by `radius` on each side and puts a blurred halo of `color` under it;
// `strength` scales the halo's alpha.
Image image_outer_glow(const Image& src, int radius, Color color, float strength = 1.0f);
// Alpha scaled by the luminance mapped from low..high to 0..1 (dark backdrops vanish).
Image image_luminance_alpha(const Image& src, float low = 0.0f, float high = 1.0f);
// Alpha scaled by a smooth step of the brightest colour channel from low to high: the dark
// ground of a burst drawn over black vanishes while its coloured glow stays.
Image image_channel_key_alpha(const Image& src, float low, float high);
// Five colours as bands: the colour at y blends band floor(y * 4) (at most 3) with the next.
Gradient five_band_gradient(const Color (&colors)[5]);
// Five steps from `from` to `to` (at 0, 1/4, 1/2, 3/4 and 1).
Gradient two_color_five_band_gradient(Color from, Color to);
// Grows the image by `pixels` on each side repeating its edge pixels.
Image image_edge_extend(const Image& src, int pixels);
// Fine noise: each pixel's brightness moves by up to +-amount (0..1), seeded.
Image image_grain(const Image& src, float amount, uint32_t seed);
// A bright diagonal band at `phase` (0..1 across the image) of `width` (fraction of the
// diagonal) added over opaque pixels.
Image image_shimmer(const Image& src, float phase, float width = 0.2f, float strength = 0.6f);
// The part not yet revealed darkened by `darkness` (0..1); the reveal grows from the bottom
// up with `reveal_ratio` 0..1.
Image image_cooldown(const Image& src, float darkness, float reveal_ratio);
// Keeps rows above `ratio` of the height (0 keeps nothing, 1 everything): a clip line.
Image image_clip_below(const Image& src, float ratio);

}  // namespace veltmar
