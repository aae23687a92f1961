/*
 * Dresses line strips with a width curve, a colour gradient and a cross-fade texture. Curves are
 * cached by layer id and fade textures by power, so lines with the same key share the built
 * result. A layer's line gets all three; the composite line gets a curve and a fade, and its
 * gradient is left as it was.
 */
#include "main_screen/sword_qi_trail_lines.h"

#include <map>
#include <string>

namespace veltmar::main_screen {
namespace {

// Past this many keys a cache builds on every call instead of growing.
constexpr size_t CURVES_KEPT = 32;
constexpr size_t FADES_KEPT = 32;
constexpr int FADE_ALONG = 16;
constexpr int FADE_ACROSS = 96;

Curve build_curve(std::string_view layer_id) {
    Curve c;
    for (const CurvePoint& p : width_curve_points(layer_id)) c.add_point(p.offset, p.value);
    return c;
}

// Paints white pixels whose alpha varies only across the line. Row 0 maps to 0 and row 95 to 1,
// with linear blending between stops: between 0.2 at offset 0.4 and 1.0 at offset 0.8, a position
// of 0.6 gives 0.6. Beyond the last stop its value holds. There must be at least one stop.
TextureRef build_fade(float power) {
    const std::vector<CurvePoint> stops = cross_fade_for_power(power).stops();
    Image img = Image::create(FADE_ALONG, FADE_ACROSS);
    for (int y = 0; y < FADE_ACROSS; ++y) {
        const float v = static_cast<float>(y) / (FADE_ACROSS - 1);
        float a = stops.back().value;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (v <= stops[i].offset) {
                const float t = (v - stops[i - 1].offset) / (stops[i].offset - stops[i - 1].offset);
                a = stops[i - 1].value + (stops[i].value - stops[i - 1].value) * t;
                break;
            }
        }
        for (int x = 0; x < FADE_ALONG; ++x) img.set_pixel(x, y, Color(1, 1, 1, a));
    }
    return Texture::create(std::move(img), "sword_qi_cross_fade");
}

}  // namespace

// A cached curve's reference stays valid as the map grows. Once the cache is full, a new id
// returns the thread's spare curve, which the next such call overwrites, so use the result at
// once.
const Curve& width_curve_for_layer(std::string_view layer_id) {
    static std::map<std::string, Curve, std::less<>> kept;
    if (auto it = kept.find(layer_id); it != kept.end()) return it->second;
    if (kept.size() < CURVES_KEPT)
        return kept.emplace(std::string(layer_id), build_curve(layer_id)).first->second;
    thread_local Curve spare;
    spare = build_curve(layer_id);
    return spare;
}

TextureRef cross_fade_texture(float power) {
    static std::map<float, TextureRef> kept;
    if (auto it = kept.find(power); it != kept.end()) return it->second;
    TextureRef t = build_fade(power);
    if (kept.size() < FADES_KEPT) kept.emplace(power, t);
    return t;
}

void dress_trail_line(LineStrip& line, const SwordQiLayer& layer, const SwordQiPalette& palette) {
    line.style.width_curve = width_curve_for_layer(layer.id);
    // Starts from an empty gradient, so dressing a line again does not pile new stops onto old
    // ones.
    line.style.gradient = Gradient{};
    for (const GradientStop& s : longitudinal_gradient(palette, layer.id))
        line.style.gradient.add_stop(s.offset, s.colour);
    line.texture = cross_fade_texture(layer.cross_power);
    line.style.texture_mode = LineTextureMode::Stretch;
}

void dress_composite_line(LineStrip& line) {
    line.style.width_curve = width_curve_for_layer("halo_far");
    line.texture = cross_fade_texture(1.0f);
    line.style.texture_mode = LineTextureMode::Stretch;
}

}  // namespace veltmar::main_screen
