#pragma once

// The five stacked lines of a sword-qi trail (or one composite line): their widths,
// opacities, width curves, gradients and cross-section fades. Shared with the battle screens.

#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::main_screen {

struct SwordQiLayer {
    const char* id;
    const char* suffix;
    int z_offset;
    float full_width;
    float alpha_min;
    float alpha_max;
    const char* plain_colour;  // palette key
    float cross_power;
};
const std::vector<SwordQiLayer>& sword_qi_layers();

inline constexpr float SWORD_QI_COMPOSITE_WIDTH = 24.0f;
inline constexpr float SWORD_QI_MIN_WIDTH_FACTOR = 0.72f;

// The trail colours {soft, base, bright, accent}; missing ones take the defaults.
struct SwordQiPalette {
    Color soft{0x9E / 255.0f, 0xEF / 255.0f, 1.0f, 1.0f};
    Color base{0xBF / 255.0f, 0xF8 / 255.0f, 1.0f, 1.0f};
    Color bright{1, 1, 1, 1};
    Color accent;
    bool has_accent = false;

    Color accent_or_base() const { return has_accent ? accent : base; }
    static SwordQiPalette from_record(const Dict& record);
    static Color parse_hex(std::string_view hex, Color fallback);
};

struct CurvePoint {
    float offset;
    float value;
};
// Width factor points by fraction along the line (0 far end, 1 head).
const std::vector<CurvePoint>& width_curve_points(std::string_view layer_id);
// The curve eased between its points with zero slope at each.
float sample_width_curve(const std::vector<CurvePoint>& points, float fraction);

struct GradientStop {
    float offset;
    Color colour;  // alpha holds the stop opacity
};
std::vector<GradientStop> longitudinal_gradient(const SwordQiPalette& palette,
                                                std::string_view layer_id);

// The cross-section fade: opacities at 0, 0.12, 0.3, 0.5, 0.7, 0.88, 1.
struct CrossFade {
    float edge;  // e
    float side;  // s
    std::vector<CurvePoint> stops() const;
};
CrossFade cross_fade_for_power(float power);

// What a line shows at a strength.
struct SwordQiStrength {
    float width;
    float alpha;
};
SwordQiStrength five_layer_strength(const SwordQiLayer& layer, float width_scale, float strength);
// The composite line's width and its colour multiplier (red carries the strength).
struct CompositeStrength {
    float width;
    Color modulate;
};
CompositeStrength composite_strength(float width_scale, float strength, float alpha);

}  // namespace veltmar::main_screen
