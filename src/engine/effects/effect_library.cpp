/*
 * Maps effect names to image functions and turns a texture, a name and float parameters into a
 * cached variant. The table fills with the built-ins on first access, and the register functions
 * add to it. apply_effect looks up the name, rounds the parameters and hands the texture cache a
 * key plus a function that computes the pixels. Key and parameters must be rounded by the same
 * rule, or one key could stand for different pictures.
 */
#include "engine/effects/effect_library.h"

#include <cmath>
#include <cstdio>

#include "engine/effects/image_effects.h"

namespace veltmar {

namespace {

// A missing key and a NaN or infinite value both give the fallback, so the integer casts in the
// table below never see a non-finite number.
float param(const EffectParams& p, const char* key, float fallback) {
    auto it = p.find(key);
    return it == p.end() || !std::isfinite(it->second) ? fallback : it->second;
}

std::map<std::string, ImageEffect, std::less<>>& effects() {
    // Built on the first call, so a register_effect made from another source file's static
    // initializer finds the built-ins already in place.
    static std::map<std::string, ImageEffect, std::less<>> table = [] {
        std::map<std::string, ImageEffect, std::less<>> t;
        t["desaturate"] = [](const Image& i, const EffectParams& p) {
            return image_desaturate(i, param(p, "saturation", 0.0f));
        };
        t["greyscale"] = [](const Image& i, const EffectParams&) { return image_desaturate(i, 0); };
        t["circular_clip"] = [](const Image& i, const EffectParams& p) {
            return image_circular_clip(i, param(p, "feather", 1.0f));
        };
        t["outer_glow"] = [](const Image& i, const EffectParams& p) {
            Color c(param(p, "r", 1), param(p, "g", 0.9f), param(p, "b", 0.6f), param(p, "a", 1));
            return image_outer_glow(i, static_cast<int>(param(p, "radius", 8)), c,
                                    param(p, "strength", 1));
        };
        t["title_glow"] = [](const Image& i, const EffectParams& p) {
            return image_outer_glow(i, static_cast<int>(param(p, "radius", 6)),
                                    Color(1.0f, 0.85f, 0.45f, 0.9f), param(p, "strength", 1.2f));
        };
        t["luminance_alpha"] = [](const Image& i, const EffectParams& p) {
            return image_luminance_alpha(i, param(p, "low", 0.0f), param(p, "high", 1.0f));
        };
        t["channel_key_alpha"] = [](const Image& i, const EffectParams& p) {
            return image_channel_key_alpha(i, param(p, "low", 0.0f), param(p, "high", 1.0f));
        };
        t["edge_extend"] = [](const Image& i, const EffectParams& p) {
            return image_edge_extend(i, static_cast<int>(param(p, "pixels", 2)));
        };
        t["grain"] = [](const Image& i, const EffectParams& p) {
            return image_grain(i, param(p, "amount", 0.08f),
                               static_cast<uint32_t>(param(p, "seed", 1)));
        };
        t["shimmer"] = [](const Image& i, const EffectParams& p) {
            return image_shimmer(i, param(p, "phase", 0), param(p, "width", 0.2f),
                                 param(p, "strength", 0.6f));
        };
        t["cooldown"] = [](const Image& i, const EffectParams& p) {
            return image_cooldown(i, param(p, "darkness", 0.5f), param(p, "reveal_ratio", 0));
        };
        auto clip = [](const Image& i, const EffectParams& p) {
            return image_clip_below(i, param(p, "reveal", 1.0f));
        };
        t["middle_clip"] = clip;
        t["scroll_clip"] = clip;
        return t;
    }();
    return table;
}

}  // namespace

void register_effect(const std::string& name, ImageEffect effect) {
    if (!name.empty() && effect) effects()[name] = std::move(effect);
}

// The alias gets a copy of the function, so registering the original name again later leaves the
// alias on the old one.
bool register_effect_alias(const std::string& alias, const std::string& effect) {
    auto it = effects().find(effect);
    if (it == effects().end() || alias.empty()) return false;
    ImageEffect fn = it->second;
    effects()[alias] = std::move(fn);
    return true;
}

bool has_effect(std::string_view name) {
    return effects().find(name) != effects().end();
}

// The map is ordered, so equal parameters give equal keys whatever order they were set in. For
// outer_glow with radius 8 the key is outer_glow;radius;2048, as 8 * 256 = 2048.
std::string effect_key(std::string_view name, const EffectParams& params) {
    std::string key(name);
    for (auto& [k, v] : params) {
        char buf[48];
        long q = std::isfinite(v) ? std::lround(v * 256.0f) : 0;
        std::snprintf(buf, sizeof buf, ";%ld", q);
        key += ";" + k + buf;
    }
    return key;
}

TextureRef apply_effect(const TextureRef& source, std::string_view name,
                        const EffectParams& params) {
    if (!source) return nullptr;
    auto it = effects().find(name);
    if (it == effects().end()) return source;
    // The derived pixels use the rounded parameters, so equal keys give equal pictures.
    EffectParams rounded;
    // std::round here and std::lround in effect_key both round halves away from zero, so they
    // agree. An amount of 0.08 becomes 20 / 256 = 0.078125.
    for (auto& [k, v] : params)
        rounded[k] = std::isfinite(v) ? std::round(v * 256.0f) / 256.0f : 0.0f;
    ImageEffect fn = it->second;
    return texture_cache().variant(source, effect_key(name, params),
                                   [&](const Image& img) { return fn(img, rounded); });
}

// With no parameters the built-ins use their fallbacks; the result is dropped and the texture
// cache is not touched.
bool prepare_effect(std::string_view name) {
    auto it = effects().find(name);
    if (it == effects().end()) return false;
    Image sample = Image::create(16, 16, Color(1, 1, 1, 1));
    (void)it->second(sample, {});
    return true;
}

}  // namespace veltmar
