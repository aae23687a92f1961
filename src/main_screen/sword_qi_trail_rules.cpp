/*
 * Turns a layer id, a palette and a strength into the plain numbers a trail line is drawn with.
 * The layer table supplies the ids, and the width curve and the gradient are chosen by comparing
 * those same strings. Palette records are parsed first, since the gradient mixes its stops from
 * the parsed colours. Apart from the constant static tables, nothing is kept between calls.
 */
#include "main_screen/sword_qi_trail_rules.h"

#include <algorithm>
#include <cstdlib>

namespace veltmar::main_screen {

// The ids are matched as text in width_curve_points and longitudinal_gradient. An id changed only
// here would silently take their body branch.
const std::vector<SwordQiLayer>& sword_qi_layers() {
    static const std::vector<SwordQiLayer> layers = {
        {"halo_far", "HaloFar", 0, 24.0f, 0.045f, 0.11f, "soft", 1.75f},
        {"halo_near", "HaloNear", 1, 13.0f, 0.08f, 0.2f, "soft", 1.45f},
        {"body_soft", "SoftBody", 2, 6.4f, 0.16f, 0.38f, "base", 1.2f},
        {"body", "Body", 3, 3.15f, 0.58f, 1.0f, "base", 0.95f},
        {"core", "Core", 4, 1.18f, 0.7f, 1.0f, "bright", 0.72f},
    };
    return layers;
}

// Takes six hex digits with or without a leading '#', so "#9EEFFF" gives 158/255, 239/255 and 1.
// Another length, or a character that stops strtoul early, returns the fallback.
Color SwordQiPalette::parse_hex(std::string_view hex, Color fallback) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6) return fallback;
    char* end = nullptr;
    std::string s(hex);
    unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (!end || *end) return fallback;
    return Color{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f,
                 1.0f};
}

SwordQiPalette SwordQiPalette::from_record(const Dict& r) {
    SwordQiPalette p;
    p.soft = parse_hex(r.get_string("soft"), p.soft);
    p.base = parse_hex(r.get_string("base"), p.base);
    p.bright = parse_hex(r.get_string("bright"), p.bright);
    // Runs after base is parsed, because a malformed accent falls back to the record's own base. A
    // present key sets has_accent even then.
    if (r.has("accent")) {
        p.accent = parse_hex(r.get_string("accent"), p.base);
        p.has_accent = true;
    }
    return p;
}

const std::vector<CurvePoint>& width_curve_points(std::string_view id) {
    static const std::vector<CurvePoint> halo_far = {
        {0, 0.01f}, {0.26f, 0.22f}, {0.66f, 0.74f}, {1, 1}};
    static const std::vector<CurvePoint> near_soft = {
        {0, 0.015f}, {0.34f, 0.32f}, {0.72f, 0.82f}, {1, 1}};
    static const std::vector<CurvePoint> core = {{0, 0.01f}, {0.48f, 0.42f}, {1, 0.88f}};
    static const std::vector<CurvePoint> body = {{0, 0.015f}, {0.46f, 0.52f}, {1, 1}};
    if (id == "halo_far") return halo_far;
    if (id == "halo_near" || id == "body_soft") return near_soft;
    if (id == "core") return core;
    return body;
}

// Offsets must ascend. Past the first point, f lies beyond point i-1 and not beyond point i, so
// the divisor is positive. For halo_near at 0.53, t is 0.5, the eased e is 0.5 and the width
// factor is 0.57.
float sample_width_curve(const std::vector<CurvePoint>& pts, float f) {
    if (pts.empty()) return 1.0f;
    if (f <= pts.front().offset) return pts.front().value;
    for (size_t i = 1; i < pts.size(); ++i) {
        if (f <= pts[i].offset) {
            float t = (f - pts[i - 1].offset) / (pts[i].offset - pts[i - 1].offset);
            float e = t * t * (3.0f - 2.0f * t);
            return pts[i - 1].value + (pts[i].value - pts[i - 1].value) * e;
        }
    }
    return pts.back().value;
}

namespace {
Color mix_colour(Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}
}  // namespace

std::vector<GradientStop> longitudinal_gradient(const SwordQiPalette& p, std::string_view id) {
    static const float OFFSETS[5] = {0.0f, 0.26f, 0.56f, 0.84f, 1.0f};
    const float* alpha;
    static const float HALO_FAR[5] = {0, 0.015f, 0.06f, 0.16f, 0.26f};
    static const float HALO_NEAR[5] = {0, 0.025f, 0.1f, 0.25f, 0.42f};
    static const float BODY_SOFT[5] = {0, 0.05f, 0.18f, 0.44f, 0.72f};
    static const float BODY[5] = {0, 0.05f, 0.2f, 0.58f, 0.92f};
    static const float CORE[5] = {0, 0.08f, 0.32f, 0.76f, 1.0f};
    bool core = id == "core";
    if (id == "halo_far")
        alpha = HALO_FAR;
    else if (id == "halo_near")
        alpha = HALO_NEAR;
    else if (id == "body_soft")
        alpha = BODY_SOFT;
    else if (core)
        alpha = CORE;
    else
        alpha = BODY;
    // The stops run from soft at the far end to nearly bright at the head, where a little accent
    // is mixed in, twice as much for the core.
    Color colours[5] = {p.soft, p.soft, p.base, core ? p.bright : p.base,
                        mix_colour(p.bright, p.accent_or_base(), core ? 0.16f : 0.08f)};
    std::vector<GradientStop> out;
    for (int i = 0; i < 5; ++i) {
        Color c = colours[i];
        c.a = alpha[i];
        out.push_back({OFFSETS[i], c});
    }
    return out;
}

std::vector<CurvePoint> CrossFade::stops() const {
    return {{0, 0}, {0.12f, edge}, {0.3f, side}, {0.5f, 1}, {0.7f, side}, {0.88f, edge}, {1, 0}};
}

// A higher power thins the fade: 1 gives 0.035 and 0.32, 2 gives 0.0175 and 0.16. The floor on p
// keeps the division away from zero.
CrossFade cross_fade_for_power(float power) {
    float p = std::max(power, 0.25f);
    return {std::clamp(0.035f / p, 0.012f, 0.11f), std::clamp(0.32f / p, 0.12f, 0.68f)};
}

// Strength 0 still leaves 72% of the width. Body at scale 1 and strength 0.5 is 3.15 x 0.86 =
// 2.709 wide with alpha 0.79.
SwordQiStrength five_layer_strength(const SwordQiLayer& layer, float width_scale, float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    float full = layer.full_width * width_scale;
    return {full * (SWORD_QI_MIN_WIDTH_FACTOR + (1.0f - SWORD_QI_MIN_WIDTH_FACTOR) * s),
            layer.alpha_min + (layer.alpha_max - layer.alpha_min) * s};
}

CompositeStrength composite_strength(float width_scale, float s, float alpha) {
    s = std::clamp(s, 0.0f, 1.0f);
    float full = SWORD_QI_COMPOSITE_WIDTH * width_scale;
    return {full * (SWORD_QI_MIN_WIDTH_FACTOR + (1.0f - SWORD_QI_MIN_WIDTH_FACTOR) * s),
            Color{s, 1.0f, 1.0f, alpha}};
}

}  // namespace veltmar::main_screen
