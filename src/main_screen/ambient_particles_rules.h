#pragma once

// The drifting motes over the main screen, and the sect home's cloud and smoke sheets: all
// motion by formula, so the nodes only copy positions onto sprites.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/random.h"

namespace veltmar::main_screen {

inline constexpr Rect2 AMBIENT_DEFAULT_BOUNDS{0, 0, 750, 1334};
inline constexpr int AMBIENT_MOTE_COUNT = 41;
inline constexpr int AMBIENT_GLOW_COUNT = 9;
inline constexpr int AMBIENT_TOTAL_PARTICLE_COUNT = 50;
inline constexpr int DISTRIBUTION_COLUMNS = 5;
inline constexpr int DISTRIBUTION_ROWS = 10;
inline constexpr int DISTRIBUTION_PERMUTATION_STEP = 17;
inline constexpr uint64_t AMBIENT_SEED = 20909693111584853ull;
inline constexpr double AMBIENT_MAX_FRAME = 0.1;

enum class AmbientSource { LightMotes, SoftGlow };

struct AmbientParticle {
    AmbientSource source = AmbientSource::LightMotes;
    std::string name;  // "LightMotes_01"
    int global_index = 0;
    Color tint;
    Vector2 position;
    Vector2 velocity;
    float rotation = 0;
    double phase = 0, frequency = 0, turn_strength = 0, wander_strength = 0;
    double angular_velocity = 0;
    double base_alpha = 1, brightness_phase = 0, brightness_frequency = 0, brightness_floor = 0;
    double base_scale = 1, scale_phase = 0, scale_frequency = 0, scale_amount = 0;
    // Shown values after the last update.
    float alpha = 1;
    float scale = 1;
};

// The start cell of particle `i`: (column, row).
struct GridCell {
    int column;
    int row;
};
GridCell ambient_start_cell(int global_index);
Vector2 wrap_into_bounds(Vector2 p, Rect2 bounds);
Color ambient_tint(int global_index);

class AmbientField {
  public:
    // Adopts bounds with area; builds the particles the first time, re-wraps them later.
    // A missing source drops its particles.
    void configure(Rect2 bounds, bool motes_available = true, bool glows_available = true);
    void update(double delta);
    const std::vector<AmbientParticle>& particles() const { return particles_; }
    Rect2 bounds() const { return bounds_; }
    double elapsed() const { return elapsed_; }

  private:
    Rect2 bounds_ = AMBIENT_DEFAULT_BOUNDS;
    double elapsed_ = 0.0;
    std::vector<AmbientParticle> particles_;
};

double smoothstep(double a, double b, double x);

// A cloud crossing the sect home.
struct CloudFlowSettings {
    int direction = 1;
    double travel_duration = 38.0;
    double wait_duration = 6.0;
    double initial_delay = 0.0;
    double design_width = 750.0;
    double min_alpha = 0.3;
    double max_alpha = 1.0;
};
struct CloudFrame {
    bool visible = false;
    float x = 0;
    float alpha = 0;
};
class CloudFlow {
  public:
    void start(const CloudFlowSettings& s, float cloud_width) {
        settings_ = s;
        width_ = cloud_width;
        clock_ = -s.initial_delay;
    }
    CloudFrame advance(double delta);

  private:
    CloudFlowSettings settings_;
    float width_ = 0;
    double clock_ = 0;
};

// A smoke sheet sliding up and to the right.
struct SmokeFlowSettings {
    double smoke_scale = 3.0;
    double travel_duration = 36.0;
    double pause_duration = 3.0;
    Vector2 design_size{750, 1334};
};
struct SmokeFrame {
    bool visible = true;
    Vector2 position;
};
class SmokeFlow {
  public:
    // `texture_size` zero means no texture (750 x 1333 stands in).
    void start(const SmokeFlowSettings& s, Vector2 start_position, Vector2 texture_size);
    SmokeFrame advance(double delta);
    Vector2 sheet_size() const { return size_; }

  private:
    SmokeFlowSettings settings_;
    Vector2 start_, end_, size_;
    double travel_ = 0, pause_ = 0;
    bool waiting_ = false;
};

}  // namespace veltmar::main_screen
