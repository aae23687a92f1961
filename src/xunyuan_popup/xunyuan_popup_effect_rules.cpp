/*
 * Turns a rarity number into the popup's glow, colour and particle values, and decides when the
 * contour glow must be baked and when the bake may be shown. The value functions keep no state
 * between calls. ContourBake does: invalidate() raises the revision and may request a bake, and
 * frame_drawn(), meant to follow each drawn frame, asks for the render in one call and accepts or
 * discards it in the next.
 */
#include "xunyuan_popup/xunyuan_popup_effect_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::xunyuan_popup {

namespace {

constexpr float PI = 3.14159265358979f;

}  // namespace

// Rarity 1 leaves early with zero strengths. Rarity 3 has a = 0.4, so core 0.644, halo 0.216, a
// 5.8 s cycle and width 0.071.
RarityGlow rarity_glow(int64_t rarity) {
    static const std::array<float, 6> ALPHA = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    static const std::array<float, 6> INSET = {0, 30, 37, 36, 36, 36};
    size_t i = static_cast<size_t>(std::clamp<int64_t>(rarity, 1, 6) - 1);
    RarityGlow g;
    g.max_alpha = ALPHA[i];
    g.side_inset = INSET[i];
    if (g.max_alpha <= 0) return g;
    float a = g.max_alpha;
    g.core_strength = 0.34f + 0.76f * a;
    g.halo_strength = 0.08f + 0.34f * a;
    g.travel_cycle_seconds = 6.6f + (4.6f - 6.6f) * a;
    g.travel_width = 0.055f + (0.095f - 0.055f) * a;
    return g;
}

bool rarity_has_effects(int64_t rarity) {
    return rarity_glow(rarity).max_alpha > 0;
}

Color rarity_popup_color(const std::string& colour_text) {
    return Color::from_html(colour_text.c_str(), Color(1, 1, 1, 1));
}

Color mix_to_white(Color c, float share) {
    return c.lerp(Color(1, 1, 1, c.a), share);
}

float title_glow_alpha(double t, float max_alpha) {
    // A negative t counts as 0. The glow is dark at 0 and 2.8 s and reaches max_alpha at 1.4 s,
    // where the cosine is -1.
    double phase = std::fmod(std::max(0.0, t), TITLE_GLOW_BREATH_PERIOD) / TITLE_GLOW_BREATH_PERIOD;
    return static_cast<float>(max_alpha * 0.5 * (1.0 - std::cos(2.0 * PI * phase)));
}

// ---- contour bake

void ContourBake::prime() {
    state_ = ContourState::Priming;
}

void ContourBake::invalidate(bool moving) {
    ++revision_;
    // Priming survives an invalidation, so the glow stays hidden until a frame has been drawn.
    if (state_ != ContourState::Priming) state_ = ContourState::Live;
    if (moving) {
        pending_ = false;
        rendered_wait_ = false;
        return;
    }
    // A request already under way is left alone; the raised revision is enough to make
    // frame_drawn() discard its result.
    if (!pending_) {
        pending_ = true;
        rendered_wait_ = false;
        if (state_ != ContourState::Priming) state_ = ContourState::Baking;
    }
}

bool ContourBake::frame_drawn(bool moving) {
    if (state_ == ContourState::Priming)
        state_ = pending_ ? ContourState::Baking : ContourState::Live;
    if (!pending_) return false;
    if (!rendered_wait_) {
        if (moving) {
            pending_ = false;
            state_ = ContourState::Live;
            return false;
        }
        // Remember which revision this render shows; the next call compares it with the current
        // one.
        bake_revision_ = revision_;
        rendered_wait_ = true;
        return true;
    }
    // The bake has been drawn.
    pending_ = false;
    rendered_wait_ = false;
    // Baked at revision 5 and invalidated to 6 meanwhile: the result is dropped and the next still
    // frame renders again. Under motion no request remains, so a later still invalidate() must
    // start one.
    if (bake_revision_ != revision_ || moving) {
        state_ = ContourState::Live;
        if (!moving) {
            pending_ = true;
            state_ = ContourState::Baking;
        }
        return false;
    }
    state_ = ContourState::Cached;
    return false;
}

// ---- particles

std::vector<ParticleLayer> border_particle_layers(int64_t rarity) {
    std::vector<ParticleLayer> out;
    if (rarity < 2) return out;
    int r = static_cast<int>(std::clamp<int64_t>(rarity, 1, 6));
    float a = PARTICLE_ALPHA_BY_RARITY[static_cast<size_t>(r)];
    int p = GLOW_AMOUNT_BY_RARITY[static_cast<size_t>(r)];
    // Integer division with a floor per layer: rarity 2 has p = 10 and gives 10, 6, 5, 4, 10 and
    // 7, 42 in all.
    out.push_back({"BorderSoftGlows", "SoftGlow", p, 0.0f, 0.74f * a, 0.23f, 0.25f, 0.82f});
    out.push_back({"BorderDimGlows", "LowerGlow", std::max(6, 2 * p / 3), 0.0f, 0.42f * a, 0.68f,
                   0.38f, 1.05f});
    out.push_back(
        {"BorderBrightGlows", "SoftGlow", std::max(5, p / 2), 0.3f, 0.9f * a, 0.41f, 0.16f, 0.52f});
    out.push_back(
        {"BorderSparkGlows", "LowerGlow", std::max(4, p / 3), 0.58f, a, 0.86f, 0.1f, 0.34f});
    out.push_back({"BorderPinpoints", "SolidUp", std::max(10, p), 0.38f, a, 0.12f, 0.34f, 0.88f});
    out.push_back({"BorderDriftingDots", "SolidDown", std::max(7, 2 * p / 3), 0.7f, 0.92f * a,
                   0.57f, 0.18f, 0.58f});
    return out;
}

int border_particle_count(int64_t rarity) {
    int n = 0;
    for (const ParticleLayer& l : border_particle_layers(rarity)) n += l.amount;
    return n;
}

ParticleMotion border_particle_motion(int64_t rarity, float phase) {
    int r = static_cast<int>(std::clamp<int64_t>(rarity, 1, 6));
    ParticleMotion m;
    m.lifetime = 3.1 + 0.4 * phase;
    m.emission_radius = 22.0f + 3.0f * r;
    m.speed_min = 175.0f + 8.0f * r;
    m.speed_max = 330.0f + 18.0f * r;
    return m;
}

// Only the stop at 0.47 depends on h, rising from 0.58a to 0.76a as h goes from 0 to 1.
std::vector<std::pair<float, float>> flicker_fade_stops(float a, float h) {
    return {{0.0f, 0.0f},       {0.1f, a},
            {0.28f, 0.48f * a}, {0.47f, (0.58f + 0.18f * h) * a},
            {0.67f, 0.34f * a}, {0.84f, 0.52f * a},
            {1.0f, 0.0f}};
}

std::vector<std::pair<float, float>> pulse_scale_points(float h) {
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i <= 24; ++i) {
        float t = static_cast<float>(i) / 24.0f;
        float p = 0.5f + 0.5f * std::sin(2.0f * PI * (3.8f * t + h));
        // The half sine brings the size to about zero at both ends of life, whatever the phase of
        // the 3.8 pulses.
        out.emplace_back(t, (0.42f + 0.78f * p) * std::sin(PI * t));
    }
    return out;
}

}  // namespace veltmar::xunyuan_popup
