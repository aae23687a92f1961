#pragma once

// Named texture effects with parameters, applied as cached CPU-derived variants of a source
// texture (keyed by texture, effect and parameters). Parameters are rounded to 1/256 in the
// key so an effect driven every frame reuses a bounded set of variants.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace veltmar {

using EffectParams = std::map<std::string, float>;
using ImageEffect = std::function<Image(const Image&, const EffectParams&)>;

// Built in: "desaturate" (saturation), "greyscale", "circular_clip" (feather),
// "outer_glow" (radius, r, g, b, a, strength), "title_glow" (radius, strength),
// "luminance_alpha" (low, high), "channel_key_alpha" (low, high), "edge_extend" (pixels), "grain"
// (amount, seed), "shimmer" (phase, width, strength), "cooldown" (darkness, reveal_ratio),
// "middle_clip" and "scroll_clip" (reveal: the kept fraction from the top).
void register_effect(const std::string& name, ImageEffect effect);
// Another name for a known effect (e.g. the game's material names); false if unknown.
bool register_effect_alias(const std::string& alias, const std::string& effect);
bool has_effect(std::string_view name);

// The cache key of an effect with parameters.
std::string effect_key(std::string_view name, const EffectParams& params);
// The source with the effect applied, cached in the shared texture cache. The source itself
// for an unknown effect; null for a null source.
TextureRef apply_effect(const TextureRef& source, std::string_view name,
                        const EffectParams& params = {});
// Runs an effect once on a small sample so its first real use does not stall; false when
// the name is unknown.
bool prepare_effect(std::string_view name);

}  // namespace veltmar
