#pragma once

// Panel fills drawn on the CPU at a panel's size: equal diagonal stripes, the rainbow quality
// fill, a centre gradient (lighter middle, darker rim) and a moving gleam, each inside a
// rounded rectangle with a soft edge. Registered as named effects of the effect library
// ("equal_stripe", "rainbow_fill", "center_gradient", "loot_shimmer"), applied to a blank
// source of the panel's size.

#include "engine/render/texture.h"

namespace veltmar {

// Two colours alternating in stripes `stripe_width` wide, turned 45 degrees.
Image image_equal_stripe(int width, int height, Color a, Color b, float stripe_width,
                         float corner_radius);
// The five-stop rainbow from the bottom-left to the top-right corner, lightened towards the
// centre and darkened at the rim.
Image image_rainbow_fill(int width, int height, float corner_radius, float fill_opacity,
                         float center_lighten, float edge_darkening);
Image image_center_gradient(int width, int height, Color base, float center_lighten,
                            float edge_darkening, float corner_radius);
// A diagonal gleam at `phase` (0..1 across the panel), wider and brighter with the rank 0..3.
Image image_loot_shimmer(int width, int height, Color frame_color, bool rainbow, int quality_rank,
                         float phase);
// A blank source of a size, for the effects above.
TextureRef blank_texture(int width, int height);

}  // namespace veltmar
