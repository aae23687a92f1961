/*
 * Paints panel fills and a shimmer overlay from scratch and registers them as named effects while
 * the program's static objects are initialized. The registered functions take only the size from
 * their source image and ignore its pixels, so a blank_texture of the wanted size serves as the
 * source. Each painter works out a colour per pixel, multiplies alpha by the rounded-corner
 * coverage and stores the result through put. Sizes below 1 are raised to 1, so the divisions by
 * width and height hold.
 */
#include "engine/effects/panel_effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/effects/effect_library.h"

namespace veltmar {

namespace {

// Coverage of a rounded rectangle at a pixel centre, one pixel of soft edge.
float rounded_coverage(float x, float y, float w, float h, float r) {
    // The radius cannot exceed half the shorter side, or opposite corners would overlap.
    r = std::clamp(r, 0.0f, std::min(w, h) / 2);
    // qx and qy measure how far the point lies inside a corner zone, and d is the signed distance
    // to the outline, negative inside. With r = 4 the corner pixel centre (0.5, 0.5) gives d of
    // about 0.95 and coverage 0, while (1.5, 1.5) gives about 0.96.
    float qx = std::max(std::max(r - x, x - (w - r)), 0.0f);
    float qy = std::max(std::max(r - y, y - (h - r)), 0.0f);
    float d = std::sqrt(qx * qx + qy * qy) - r;
    // Away from the corner zones the distance to the nearest side is used. Without this a radius
    // of 0 would give d = 0, and so half coverage, over the whole interior.
    if (qx == 0 && qy == 0) d = -std::min(std::min(x, w - x), std::min(y, h - y));
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void put(Image& img, int x, int y, Color c) {
    uint8_t* p = img.pixel(x, y);
    auto b = [](float v) {
        // Clamping comes before the cast, so a colour pushed outside 0..1 saturates instead of
        // wrapping round.
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    p[0] = b(c.r);
    p[1] = b(c.g);
    p[2] = b(c.b);
    p[3] = b(c.a);
}

Color lerp(Color a, Color b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t);
}

// 0 at the centre, 1 at the rim.
float rim(float x, float y, float w, float h) {
    // Dividing by 1.414, about the square root of 2, puts the corners at 1; the middle of a side
    // reaches only about 0.71. The floor of 1 keeps very thin images from dividing by a tiny
    // half-size.
    float dx = (x - w / 2) / std::max(1.0f, w / 2), dy = (y - h / 2) / std::max(1.0f, h / 2);
    return std::clamp(std::sqrt(dx * dx + dy * dy) / 1.414f, 0.0f, 1.0f);
}

Color shade(Color c, float center_lighten, float edge_darkening, float r) {
    // Lightening fades out towards the rim while darkening fades in. A channel of 0.5 with 0.22
    // and 0.16 becomes 0.61 at the centre and 0.42 at r = 1; alpha is passed through.
    float light = center_lighten * (1 - r), dark = edge_darkening * r;
    Color out(c.r + (1 - c.r) * light, c.g + (1 - c.g) * light, c.b + (1 - c.b) * light, c.a);
    out.r *= 1 - dark;
    out.g *= 1 - dark;
    out.b *= 1 - dark;
    return out;
}

float pf(const EffectParams& p, const char* k, float fallback) {
    auto it = p.find(k);
    return it == p.end() ? fallback : it->second;
}

// Components fall back one by one, so giving only color_a_r changes the red and keeps the default
// green, blue and alpha.
Color pc(const EffectParams& p, const char* prefix, Color fallback) {
    std::string s(prefix);
    return Color(pf(p, (s + "_r").c_str(), fallback.r), pf(p, (s + "_g").c_str(), fallback.g),
                 pf(p, (s + "_b").c_str(), fallback.b), pf(p, (s + "_a").c_str(), fallback.a));
}

// The initializer exists for its side effect of registering. It does not depend on the order in
// which source files are initialized, because the effect table is created by the first call that
// needs it.
const bool registered = [] {
    register_effect("equal_stripe", [](const Image& i, const EffectParams& p) {
        return image_equal_stripe(i.width, i.height, pc(p, "color_a", Color::from_html("#d4cfc8")),
                                  pc(p, "color_b", Color::from_html("#b6b2b0")),
                                  pf(p, "stripe_width", 14), pf(p, "corner_radius", 4));
    });
    register_effect("rainbow_fill", [](const Image& i, const EffectParams& p) {
        return image_rainbow_fill(i.width, i.height, pf(p, "corner_radius", 4),
                                  pf(p, "fill_opacity", 0.8f), pf(p, "center_lighten", 0.22f),
                                  pf(p, "edge_darkening", 0.16f));
    });
    register_effect("center_gradient", [](const Image& i, const EffectParams& p) {
        return image_center_gradient(i.width, i.height, pc(p, "base_color", Color(1, 1, 1, 0.8f)),
                                     pf(p, "center_lighten", 0.22f), pf(p, "edge_darkening", 0.16f),
                                     pf(p, "corner_radius", 4));
    });
    register_effect("loot_shimmer", [](const Image& i, const EffectParams& p) {
        // Parameters are floats, so rainbow is a flag that is on above 0.5, and quality_rank loses
        // its fraction.
        return image_loot_shimmer(i.width, i.height, pc(p, "frame_color", Color(1, 1, 1, 1)),
                                  pf(p, "rainbow", 0) > 0.5f,
                                  static_cast<int>(pf(p, "quality_rank", 0)), pf(p, "phase", 0));
    });
    return true;
}();

}  // namespace

Image image_equal_stripe(int w, int h, Color a, Color b, float stripe, float radius) {
    Image img = Image::create(std::max(1, w), std::max(1, h));
    stripe = std::max(1.0f, stripe);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Distance of the pixel centre along the diagonal, wrapped to one period of two
            // stripes: the first half takes colour a, the second b.
            float t = std::fmod((x + y + 1.0f) * 0.70710678f, 2 * stripe);
            // A one-pixel blend at each stripe border.
            float edge = std::clamp(std::min(std::fabs(t - stripe), std::min(t, 2 * stripe - t)),
                                    0.0f, 1.0f);
            Color c = t < stripe ? a : b;
            Color other = t < stripe ? b : a;
            // On a border the two colours mix equally, and from one pixel away the stripe's own
            // colour is pure. For stripe 14 and t = 13.5, edge is 0.5 and the result is 75% a and
            // 25% b.
            c = lerp(other, c, 0.5f + 0.5f * edge);
            c.a *= rounded_coverage(x + 0.5f, y + 0.5f, img.width, img.height, radius);
            put(img, x, y, c);
        }
    return img;
}

Image image_rainbow_fill(int w, int h, float radius, float opacity, float lighten, float darken) {
    static const Color stops[5] = {Color::from_html("#e1a6d1"), Color::from_html("#b0bae7"),
                                   Color::from_html("#a7dad2"), Color::from_html("#d0dda0"),
                                   Color::from_html("#f0c494")};
    Image img = Image::create(std::max(1, w), std::max(1, h));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Runs from the bottom left to the top right and is scaled to the four gaps between
            // stops. In a 100 by 100 image, pixel (25, 0) gives 2.5, halfway between stops 2 and
            // 3.
            float t =
                std::clamp((x + (img.height - y)) / float(img.width + img.height), 0.0f, 1.0f) * 4;
            // The cap keeps i + 1 inside the array even if t reaches 4.
            int i = std::min(3, static_cast<int>(t));
            Color c = lerp(stops[i], stops[i + 1], t - i);
            c = shade(c, lighten, darken, rim(x + 0.5f, y + 0.5f, img.width, img.height));
            c.a = opacity * rounded_coverage(x + 0.5f, y + 0.5f, img.width, img.height, radius);
            put(img, x, y, c);
        }
    return img;
}

Image image_center_gradient(int w, int h, Color base, float lighten, float darken, float radius) {
    Image img = Image::create(std::max(1, w), std::max(1, h));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color c = shade(base, lighten, darken, rim(x + 0.5f, y + 0.5f, img.width, img.height));
            // shade leaves alpha alone, so the base opacity is combined with the corner coverage
            // here.
            c.a = base.a * rounded_coverage(x + 0.5f, y + 0.5f, img.width, img.height, radius);
            put(img, x, y, c);
        }
    return img;
}

Image image_loot_shimmer(int w, int h, Color frame, bool rainbow, int rank, float phase) {
    Image img = Image::create(std::max(1, w), std::max(1, h));
    rank = std::clamp(rank, 0, 3);
    // Rank 0 to 3 widens the band from 0.10 to 0.25 of the diagonal and raises its peak alpha from
    // 0.35 to 0.80.
    float width = 0.10f + 0.05f * rank, strength = 0.35f + 0.15f * rank;
    // The centre travels from one width before the top left corner to one width past the opposite
    // one; a negative phase counts as 0.
    float centre = -width + std::fmod(std::max(0.0f, phase), 1.0f) * (1 + 2 * width);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float t = (x + y) / float(img.width + img.height);
            float g = std::clamp(1 - std::fabs(t - centre) / width, 0.0f, 1.0f);
            Color c =
                rainbow ? lerp(Color(1, 0.85f, 0.95f, 1), Color(0.8f, 1, 0.95f, 1), t) : frame;
            c = lerp(c, Color(1, 1, 1, 1), 0.6f);
            // Alpha is set from the band alone, so the frame colour's own alpha has no effect, and
            // pixels outside the band are fully transparent.
            c.a = g * g * strength * rounded_coverage(x + 0.5f, y + 0.5f, img.width, img.height, 5);
            put(img, x, y, c);
        }
    return img;
}

TextureRef blank_texture(int width, int height) {
    static std::map<std::pair<int, int>, TextureRef> made;
    // Sizes are raised to 1 before the lookup, so 0 and negative sizes share the entry for 1.
    auto key = std::make_pair(std::max(1, width), std::max(1, height));
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    // Once 257 sizes are held, the next new size empties the map. This happens before the
    // insertion, so the new texture stays in it; a size asked for again after that gets a new
    // texture.
    if (made.size() > 256) made.clear();
    TextureRef t = Texture::create(Image::create(key.first, key.second), "blank");
    made.emplace(key, t);
    return t;
}

}  // namespace veltmar
