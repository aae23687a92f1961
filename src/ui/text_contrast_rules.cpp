/*
 * Turns sRGB colours into luminances and these into contrast ratios, the one measure used both to
 * score a text's pixels and to recolour a text that reads too low.
 */
#include "ui/text_contrast_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::ui {

namespace {
double linear(float channel) {
    double c = std::clamp(static_cast<double>(channel), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double relative_luminance(Color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast_ratio(Color a, Color b) {
    double la = relative_luminance(a);
    double lb = relative_luminance(b);
    // The lighter goes on top, so argument order does not matter; the 0.05 keeps black from
    // dividing by zero.
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

Color readable_on(Color text, Color page, double target) {
    if (contrast_ratio(text, page) >= target) return text;
    // Near 0.18 black and white contrast about equally with the page: 0.23 / 0.05 = 4.6, 1.05 /
    // 0.23 = 4.57.
    const Color toward =
        relative_luminance(page) > 0.18 ? Color(0, 0, 0, text.a) : Color(1, 1, 1, text.a);
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 16; ++i) {
        const float mid = (lo + hi) / 2.0f;
        if (contrast_ratio(text.lerp(toward, mid), page) >= target)
            hi = mid;
        else
            lo = mid;
    }
    // `hi` met the target or is still 1, so an unreachable target gives plain black or white.
    return text.lerp(toward, hi);
}

double text_contrast(const std::vector<GlyphPixel>& pixels) {
    if (pixels.empty()) return 0.0;
    std::vector<double> ratios;
    ratios.reserve(pixels.size());
    for (const GlyphPixel& p : pixels)
        ratios.push_back(contrast_ratio(p.with_text, p.without_text));
    // Rounds down: 12 pixels give index 9, the tenth lowest.
    size_t at = static_cast<size_t>(0.9 * static_cast<double>(ratios.size() - 1));
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(at),
                     ratios.end());
    return ratios[at];
}

}  // namespace veltmar::ui
