#pragma once

// The rarity dress of the popup without a screen: the glow's values per rarity, the states of
// the contour glow and its bake, and the border halo's six emitter layers with their colours,
// fades and pulse.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"

namespace veltmar::xunyuan_popup {

inline constexpr float POPUP_GLOW_PADDING = 104.0f;
inline constexpr const char* POPUP_TITLE_GLOW_PATH = "美术素材/UI控件/寻缘系统/发光效果.png";
inline constexpr double TITLE_GLOW_BREATH_PERIOD = 2.8;

struct RarityGlow {
    float max_alpha = 0;  // 0 for rarity 1: no effects
    float side_inset = 0;
    float core_strength = 0;
    float halo_strength = 0;
    float travel_cycle_seconds = 0;
    float travel_width = 0;
};
RarityGlow rarity_glow(int64_t rarity);
bool rarity_has_effects(int64_t rarity);
// The rarity's colour (`rarity_info`); white when unreadable.
Color rarity_popup_color(const std::string& colour_text);
Color mix_to_white(Color c, float share);
// The title glow's opacity at time t: between 0 and the rarity's maximum on a cosine.
float title_glow_alpha(double t, float max_alpha);

// The contour glow's life: priming (hidden one frame), live (follows the frame), baking and
// cached (the bake shown). Invalidations raise the revision; a bake that sees the revision
// move, or motion begin, is thrown away.
enum class ContourState { Priming, Live, Baking, Cached };
class ContourBake {
  public:
    ContourState state() const { return state_; }
    int64_t revision() const { return revision_; }
    bool bake_pending() const { return pending_; }
    bool use_cached_glow() const { return state_ == ContourState::Cached; }
    bool display_visible() const { return state_ != ContourState::Priming; }

    // Made or resized to a new size: hidden until the next frame is drawn.
    void prime();
    // A sync or a contour change. `moving`: a reveal runs or the close has begun.
    void invalidate(bool moving);
    // A frame has been drawn. Returns true when a bake must be rendered now.
    bool frame_drawn(bool moving);

  private:
    ContourState state_ = ContourState::Priming;
    int64_t revision_ = 0;
    int64_t bake_revision_ = -1;
    bool pending_ = false;
    bool rendered_wait_ = false;
};

// ---- border particles

inline constexpr std::array<float, 7> PARTICLE_ALPHA_BY_RARITY = {0.0f,  0.36f, 0.5f, 0.64f,
                                                                  0.78f, 0.9f,  1.0f};
inline constexpr std::array<int, 7> GLOW_AMOUNT_BY_RARITY = {0, 6, 10, 15, 21, 28, 36};

struct ParticleLayer {
    std::string name;
    std::string source;  // the celebration scene's emitter
    int amount = 0;
    float white_share = 0;  // the layer colour: the popup colour this far to white
    float alpha = 0;
    float phase = 0;
    float scale_min = 0, scale_max = 0;
};
// The six layers of a rarity 2..6 (none below 2).
std::vector<ParticleLayer> border_particle_layers(int64_t rarity);
int border_particle_count(int64_t rarity);
struct ParticleMotion {
    double lifetime = 0;
    float emission_radius = 0;
    float speed_min = 0, speed_max = 0;
};
ParticleMotion border_particle_motion(int64_t rarity, float phase);
// Opacity over life at 0, 0.1, 0.28, 0.47, 0.67, 0.84, 1 (times the layer's alpha).
std::vector<std::pair<float, float>> flicker_fade_stops(float alpha, float phase);
// 25 points of the pulse over life.
std::vector<std::pair<float, float>> pulse_scale_points(float phase);

}  // namespace veltmar::xunyuan_popup
