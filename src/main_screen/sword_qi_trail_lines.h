#pragma once

// The shared pieces every sword-qi trail line is dressed with: its layer's width curve, its
// gradient along the length and the cross-section fade texture. Built once, never changed.

#include <string_view>

#include "engine/easing.h"
#include "engine/line_strip.h"
#include "engine/render/texture.h"
#include "main_screen/sword_qi_trail_rules.h"

namespace veltmar::main_screen {

const Curve& width_curve_for_layer(std::string_view layer_id);
// White, 16 px along the line and 96 across, its opacity fading to both edges.
TextureRef cross_fade_texture(float power = 1.0f);

// A five-layer line: the layer's curve, gradient (over the plain colour) and fade.
void dress_trail_line(LineStrip& line, const SwordQiLayer& layer, const SwordQiPalette& palette);
// The one line of a crowded trail: the far halo's curve and the plain fade.
void dress_composite_line(LineStrip& line);

}  // namespace veltmar::main_screen
