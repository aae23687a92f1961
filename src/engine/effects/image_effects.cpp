/*
 * Computes pixel effects on the CPU, each building a new image and leaving the source as it was.
 * Colour effects change RGB and keep alpha, while the clips and keys scale or clear alpha and keep
 * RGB. The glow and the edge extension return a larger image, so their callers must allow for the
 * added margin. Ratios are mostly clamped on entry, and pixel positions are taken at pixel centres
 * where a clip line or edge is tested.
 */
#include "engine/effects/image_effects.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace veltmar {

namespace {

// Reads only the three colour bytes; the weights add up to 1, so white gives 1 and black 0.
float lum(const uint8_t* p) {
    return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
}

Image copy_of(const Image& src) {
    return src;
}

// A box blur of the alpha channel, twice (close to a Gaussian).
std::vector<float> blur_alpha(const std::vector<float>& a, int w, int h, int r) {
    // Each pass blurs rows from out into tmp, then columns from tmp back into out, so neither
    // direction reads values it has already overwritten.
    std::vector<float> tmp(a.size()), out(a);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int x = -r; x <= r; ++x) sum += out[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = sum / (2 * r + 1);
                // Slides the window by one: the sample entering on the right is added and the one
                // leaving on the left removed, so the cost does not grow with r. For r = 1 and a
                // row 0, 3, 6 the sums are 3, 9, 15 and the results 1, 3, 5, with edge samples
                // repeated by the clamp.
                sum += out[y * w + std::clamp(x + r + 1, 0, w - 1)] -
                       out[y * w + std::clamp(x - r, 0, w - 1)];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -r; y <= r; ++y) sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                out[y * w + x] = sum / (2 * r + 1);
                sum += tmp[std::clamp(y + r + 1, 0, h - 1) * w + x] -
                       tmp[std::clamp(y - r, 0, h - 1) * w + x];
            }
        }
    }
    return out;
}

}  // namespace

Image image_desaturate(const Image& src, float saturation) {
    Image out = copy_of(src);
    // Fixed point: luminance weights and the mix in 1/256 steps (fast enough to warm many
    // cards in a frame).
    const int s = static_cast<int>(std::lround(std::clamp(saturation, 0.0f, 1.0f) * 256.0f));
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        uint8_t* p = &out.pixels[i];
        // The weights sum to 256, so the shift by 8 brings the luminance back to 0..255. For (200,
        // 100, 50) it is 117; at saturation 0.5, s is 128 and the pixel becomes (158, 108, 83). At
        // s = 256 the colour comes back exactly.
        int l = (54 * p[0] + 183 * p[1] + 19 * p[2] + 128) >> 8;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(l + (((p[c] - l) * s) >> 8));
    }
    return out;
}

Image image_circular_clip(const Image& src, float feather) {
    Image out = copy_of(src);
    // An empty image would make rx and ry zero, and both are divisors below.
    if (out.empty()) return out;
    float rx = out.width * 0.5f, ry = out.height * 0.5f;
    float f = std::max(0.01f, feather);
    float r = std::min(rx, ry);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Distance to the ellipse edge in pixels of the shorter radius.
            float dx = (x + 0.5f - rx) / rx, dy = (y + 0.5f - ry) / ry;
            float d = (1.0f - std::sqrt(dx * dx + dy * dy)) * r;
            // The ramp is centred on the edge: with f = 1, alpha is scaled by 0 half a pixel
            // outside, by 0.5 on the edge and by 1 half a pixel inside.
            float k = std::clamp(d / f + 0.5f, 0.0f, 1.0f);
            uint8_t* p = out.pixel(x, y);
            p[3] = static_cast<uint8_t>(std::lround(p[3] * k));
        }
    return out;
}

Image image_outer_glow(const Image& src, int radius, Color color, float strength) {
    if (src.empty()) return {};
    int r = std::clamp(radius, 0, 256);
    int w = src.width + 2 * r, h = src.height + 2 * r;
    std::vector<float> alpha(static_cast<size_t>(w) * h, 0.0f);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            alpha[(y + r) * w + x + r] = src.pixel(x, y)[3] / 255.0f;
    // Two box passes of half the radius reach about the full radius, which matches the margin:
    // radius 8 blurs by 4 twice and spreads 8 pixels. Radius 0 has no margin and uses the source
    // alpha directly.
    std::vector<float> halo = r > 0 ? blur_alpha(alpha, w, h, std::max(1, r / 2)) : alpha;
    Image glow = Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Spread the halo so it reaches the edge of the grown image.
            float a = std::clamp(halo[y * w + x] * 2.0f * strength, 0.0f, 1.0f) * color.a;
            glow.set_pixel(x, y, Color(color.r, color.g, color.b, a));
        }
    // The source sits r pixels in from the top left, the same offset used to fill alpha, so the
    // picture and its halo line up.
    image_blend(glow, src, r, r);
    return glow;
}

Image image_luminance_alpha(const Image& src, float low, float high) {
    Image out = copy_of(src);
    float span = high - low;
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        uint8_t* p = &out.pixels[i];
        // With an empty or reversed range this becomes a hard threshold at low, which also avoids
        // dividing by zero. With low 0.2 and high 0.6, a luminance of 0.4 halves the alpha.
        float k = span > 0 ? std::clamp((lum(p) - low) / span, 0.0f, 1.0f)
                           : (lum(p) >= low ? 1.0f : 0.0f);
        p[3] = static_cast<uint8_t>(std::lround(p[3] * k));
    }
    return out;
}

Image image_channel_key_alpha(const Image& src, float low, float high) {
    Image out = copy_of(src);
    const float span = high - low;
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        uint8_t* p = &out.pixels[i];
        // The strongest channel counts, so pure blue scores 1 here although its luminance is only
        // about 0.07.
        const float top = std::max({p[0], p[1], p[2]}) / 255.0f;
        float k =
            span > 0 ? std::clamp((top - low) / span, 0.0f, 1.0f) : (top >= low ? 1.0f : 0.0f);
        k = k * k * (3.0f - 2.0f * k);
        p[3] = static_cast<uint8_t>(std::lround(p[3] * k));
    }
    return out;
}

Gradient five_band_gradient(const Color (&colors)[5]) {
    Gradient g;
    for (int i = 0; i < 5; ++i) g.add_stop(i / 4.0f, colors[i]);
    return g;
}

Gradient two_color_five_band_gradient(Color from, Color to) {
    Color c[5];
    for (int i = 0; i < 5; ++i) c[i] = from.lerp(to, i / 4.0f);
    return five_band_gradient(c);
}

Image image_edge_extend(const Image& src, int pixels) {
    if (src.empty()) return {};
    int p = std::clamp(pixels, 0, 1024);
    Image out = Image::create(src.width + 2 * p, src.height + 2 * p);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Clamping maps the margin to the nearest edge pixel: for width 4 and p = 2, output
            // columns 0 to 7 read source columns 0, 0, 0, 1, 2, 3, 3, 3.
            const uint8_t* s = src.pixel(std::clamp(x - p, 0, src.width - 1),
                                         std::clamp(y - p, 0, src.height - 1));
            std::copy(s, s + 4, out.pixel(x, y));
        }
    return out;
}

Image image_grain(const Image& src, float amount, uint32_t seed) {
    Image out = copy_of(src);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    float a = std::clamp(amount, 0.0f, 1.0f) * 255.0f;
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        // One random draw serves all three channels, so the noise shifts brightness rather than
        // tinting each channel separately. An amount of 0.08 gives at most 20.4 levels either way.
        float n = d(rng) * a;
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] =
                static_cast<uint8_t>(std::clamp(out.pixels[i + c] + n, 0.0f, 255.0f));
    }
    return out;
}

Image image_shimmer(const Image& src, float phase, float width, float strength) {
    Image out = copy_of(src);
    if (out.empty()) return out;
    float w = std::max(0.01f, width);
    // The band runs from beyond one corner to beyond the other as phase goes 0..1.
    float centre = -w + (1.0f + 2.0f * w) * (phase - std::floor(phase));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float t =
                (static_cast<float>(x) / out.width + static_cast<float>(y) / out.height) * 0.5f;
            float k = 1.0f - std::abs(t - centre) / w;
            if (k <= 0.0f) continue;
            float add = k * k * strength * 255.0f;
            uint8_t* p = out.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255.0f, p[c] + add));
        }
    return out;
}

Image image_cooldown(const Image& src, float darkness, float reveal_ratio) {
    Image out = copy_of(src);
    float dark = 1.0f - std::clamp(darkness, 0.0f, 1.0f);
    // For height 10 and reveal_ratio 0.3 this is 7: rows 0 to 6 are darkened and rows 7 to 9 stay
    // as they are.
    float revealed_from = out.height * (1.0f - std::clamp(reveal_ratio, 0.0f, 1.0f));
    for (int y = 0; y < out.height; ++y) {
        if (y + 0.5f >= revealed_from) continue;
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = out.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(p[c] * dark));
        }
    }
    return out;
}

Image image_clip_below(const Image& src, float ratio) {
    Image out = copy_of(src);
    float line = out.height * std::clamp(ratio, 0.0f, 1.0f);
    for (int y = 0; y < out.height; ++y) {
        // A row stays if its centre is on or above the line: height 10 and ratio 0.25 give 2.5,
        // which keeps rows 0 to 2. The cleared rows lose only their alpha.
        if (y + 0.5f <= line) continue;
        for (int x = 0; x < out.width; ++x) out.pixel(x, y)[3] = 0;
    }
    return out;
}

}  // namespace veltmar
