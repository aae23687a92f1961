#pragma once

// CPU particles: a fixed pool of `amount` slots, each re-emitted once per lifetime cycle at its
// own offset, simulated on the CPU and drawn as one batch of quads. ParticleSystem is the pure
// simulation (steppable in tests); CpuParticles is the control that runs and draws one.

#include <cstdint>
#include <random>
#include <vector>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/easing.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/signal.h"

namespace veltmar {

enum class EmissionShape { Point, Circle, Rect, Points };

struct ParticleParams {
    int amount = 8;
    double lifetime = 1.0;
    bool one_shot = false;
    float explosiveness = 0.0f;        // 0 spreads emission over the lifetime, 1 emits at once
    float randomness = 0.0f;           // each slot's emission moves later by up to this share
                                       // of the gap between two slots; every life stays whole
    float lifetime_randomness = 0.0f;  // each life is shortened by up to this fraction
    uint32_t seed = 1;

    EmissionShape shape = EmissionShape::Point;
    float emission_radius = 0.0f;          // Circle
    Vector2 emission_extents;              // Rect: half sizes
    std::vector<Vector2> emission_points;  // Points
    std::vector<Vector2>
        emission_normals;  // optional, one per point: turns `direction` by its angle

    Vector2 direction{1.0f, 0.0f};
    float spread_degrees = 45.0f;
    float velocity_min = 0.0f, velocity_max = 0.0f;
    Vector2 gravity{0.0f, 0.0f};
    float radial_accel_min = 0.0f, radial_accel_max = 0.0f;
    float tangential_accel_min = 0.0f, tangential_accel_max = 0.0f;
    float damping_min = 0.0f, damping_max = 0.0f;
    float angle_min_degrees = 0.0f, angle_max_degrees = 0.0f;
    float angular_velocity_min = 0.0f, angular_velocity_max = 0.0f;  // degrees per second

    float scale_min = 1.0f, scale_max = 1.0f;
    Curve scale_curve;  // over life 0..1; empty keeps the start scale

    Color color{1, 1, 1, 1};
    Gradient color_ramp;  // over life; empty is white
    Gradient
        initial_color_ramp;  // a random start colour sampled from it (set stepped for a palette)

    // Positions are kept in the emitter's space; otherwise in canvas space, so particles stay
    // behind as the emitter moves.
    bool local_coords = true;
};

struct Particle {
    Vector2 position;
    Vector2 velocity;
    float angle = 0.0f;             // radians
    float angular_velocity = 0.0f;  // radians per second
    float base_scale = 1.0f;
    float radial_accel = 0.0f;
    float tangential_accel = 0.0f;
    float damping = 0.0f;
    Color start_color{1, 1, 1, 1};
    Vector2 origin;  // where the emitter was (the radial centre)
    double age = 0.0;
    double life = 1.0;
    bool active = false;

    float life_ratio() const { return life > 0.0 ? static_cast<float>(age / life) : 1.0f; }
};

class ParticleSystem {
  public:
    ParticleSystem() { restart(); }
    explicit ParticleSystem(ParticleParams params);

    ParticleParams& params() { return params_; }
    const ParticleParams& params() const { return params_; }
    void set_params(ParticleParams params);

    // Clears every particle and starts emitting from the beginning (one-shots too).
    void restart();
    // Starts emitting from the beginning while the particles in flight live out their lives
    // (a burst repeated sooner than its sparks die); a slot's particle is replaced only when
    // that slot is emitted again.
    void restart_emission();
    // Stops emitting new particles; live ones fade out over their remaining life.
    void set_emitting(bool emitting);

    // Advances `delta` seconds. `emitter` maps emitter space to canvas space (used when
    // local_coords is false).
    void step(double delta, const Transform2D& emitter = Transform2D());

    const std::vector<Particle>& particles() const { return particles_; }
    int active_count() const;
    // The colour and scale a particle shows now.
    Color particle_color(const Particle& p) const;
    float particle_scale(const Particle& p) const;

    // Emitted once when a one-shot run has emitted everything and every particle died.
    Signal<> finished;

  private:
    void emit(int slot, double age, const Transform2D& emitter);
    void simulate(Particle& p, double dt) const;
    float rand_range(float a, float b);

    ParticleParams params_;
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    double time_ = 0.0;  // since the start of emission
    bool emitting_ = true;
    bool finished_sent_ = false;
};

// A control that runs a ParticleSystem each frame and draws it: each particle a quad of the
// texture's size (or `particle_size` without one) times its scale, coloured, in `blend`.
class CpuParticles : public Control {
    VELTMAR_NODE_CLASS(CpuParticles)
    CpuParticles();

    ParticleSystem system;
    TextureRef texture;
    Vector2 particle_size{4.0f, 4.0f};
    BlendMode blend = BlendMode::Normal;
    double speed_scale = 1.0;

    void restart() { system.restart(); }
    void set_emitting(bool emitting) { system.set_emitting(emitting); }
    // Advances by hand (the frame hook calls this with the frame time).
    void advance(double delta);

    void on_draw(DrawList& list) override;

  protected:
    CpuParticles(const CpuParticles&) = default;
    void on_process(double delta) override { advance(delta); }
};

}  // namespace veltmar
