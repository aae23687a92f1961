/*
 * Turns a frame picture into four corner colours, and those into one translucent base colour for a
 * card. frame_gradient_colors lays out the regions and averages each, with the display colour
 * standing in wherever a region yields nothing; frame_base_color then works from that result or
 * from the display colour alone. The functions keep no state between calls, so a caller that wants
 * to reuse sampled colours has to hold them itself.
 */
#include "xuhai_gear/xuhai_frame_color_rules.h"

#include <algorithm>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loot_rules.h"

namespace veltmar::xuhai_gear {

namespace {

Color lightened(Color c, float f) {
    return Color(c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a);
}

Color darkened(Color c, float f) {
    return Color(c.r * (1 - f), c.g * (1 - f), c.b * (1 - f), c.a);
}

// Pixels at or below this opacity are the art's soft edge, not its colour.
constexpr double MIN_SAMPLE_OPACITY = 0.08;

}  // namespace

// The gear table's card_colors entry wins over the catalogue's colour when a quality has both.
Color loot_quality_color(const std::string& q) {
    Dict colors = gear_table().get_dict("card_colors");
    if (colors.has(q)) return Color::from_html(colors.get_string(q).c_str());
    if (has_quality_color(q)) return Color::from_html(quality_color(q).c_str());
    return Color::from_html("#788f58");
}

std::string frame_sample_quality(const std::string& quality) {
    return items::equipment_quality_index(quality) >= 0 ? quality : "gray";
}

// The inset is a tenth of the shorter side but at least 10 pixels, and an odd size gives its spare
// pixel to the right or bottom half. For 200 x 100 the inset is 10 and the first region is {10,
// 10, 90, 40}. Below about 20 pixels a side, widths or heights reach zero or less, which
// average_frame_region answers with its fallback.
std::array<FrameRegion, 4> frame_sample_regions(int width, int height) {
    const int inset = std::max(10, std::min(width, height) / 10);
    const int w2 = width / 2, h2 = height / 2;
    return {{{inset, inset, w2 - inset, h2 - inset},
             {w2, inset, width - w2 - inset, h2 - inset},
             {inset, h2, w2 - inset, height - h2 - inset},
             {w2, h2, width - w2 - inset, height - h2 - inset}}};
}

Color average_frame_region(const FramePixels& image, FrameRegion region, Color fallback) {
    if (image.empty() || region.w <= 0 || region.h <= 0) return fallback;
    // Bounds the work on large art: a 90 x 40 region gives step 2, so 45 x 20 pixels are read.
    // Regions under 36 on the shorter side are read pixel by pixel.
    const int step = std::max(1, std::min(region.w, region.h) / 18);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = region.y; y < region.y + region.h; y += step) {
        const int cy = std::clamp(y, 0, image.height - 1);
        for (int x = region.x; x < region.x + region.w; x += step) {
            const int cx = std::clamp(x, 0, image.width - 1);
            // The cast widens the row offset before it is multiplied, so a large picture does not
            // overflow int.
            const uint8_t* p = image.rgba + (static_cast<size_t>(cy) * image.width + cx) * 4;
            const double a = p[3] / 255.0;
            if (a <= MIN_SAMPLE_OPACITY) continue;
            // Colour counts by opacity: an opaque pixel with red 1 and a half-opaque one with red
            // 0 average to about 0.67, not 0.5.
            r += p[0] / 255.0 * a;
            g += p[1] / 255.0 * a;
            b += p[2] / 255.0 * a;
            weight += a;
        }
    }
    if (weight <= 0) return fallback;
    return Color(static_cast<float>(r / weight), static_cast<float>(g / weight),
                 static_cast<float>(b / weight), 1.0f);
}

FrameColors frame_gradient_colors(const FramePixels& image, Color display) {
    const Color fallback = display.with_alpha(1.0f);
    // The averaging would also return the fallback here, but for all four corners alike; this
    // branch keeps a slight gradient.
    if (image.empty())
        return {fallback, lightened(fallback, 0.06f), darkened(fallback, 0.06f), fallback};
    FrameColors out;
    auto regions = frame_sample_regions(image.width, image.height);
    for (size_t i = 0; i < regions.size(); ++i)
        out[i] = average_frame_region(image, regions[i], fallback);
    return out;
}

Color frame_base_color(const std::optional<FrameColors>& sampled, Color display, bool dimmed) {
    Color base = display.with_alpha(0.8f);
    if (sampled) {
        float r = 0, g = 0, b = 0;
        for (const Color& c : *sampled) {
            r += c.r;
            g += c.g;
            b += c.b;
        }
        // The divisor is the fixed size of FrameColors, and the samples' own opacity is ignored.
        base = Color(r / 4, g / 4, b / 4, 0.8f);
    }
    return dimmed ? darkened(base, 0.3f) : base;
}

}  // namespace veltmar::xuhai_gear
