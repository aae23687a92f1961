/*
 * Simulates a pool of particles and draws it as one list of triangles. Each step first ages and
 * moves the live slots, then works out from the running clock which slots fall due in the frame
 * and starts them, and for a one-shot lastly checks whether the run is over. Emission times depend
 * only on the clock, the parameters and the seed, while the random generator supplies each new
 * particle's starting values. The control at the end feeds scaled frame time into the simulation
 * and turns live slots into quads.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

namespace {
constexpr float DEG = 3.14159265358979f / 180.0f;

// A fixed draw in [0, 1) for a slot of a seeded system: the same slot keeps its place in the
// cycle, so a slot is never emitted again before its particle's life is over.
double slot_draw(uint32_t seed, int slot) {
    uint64_t z =
        (static_cast<uint64_t>(seed) << 32 | static_cast<uint32_t>(slot)) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The shift leaves 53 bits, which a double holds exactly, so the quotient stays below 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;  // 2^53
}
}  // namespace

ParticleSystem::ParticleSystem(ParticleParams params) : params_(std::move(params)) {
    restart();
}

// Live particles are dropped here, unlike edits made through params(), which step picks up while
// they fly on.
void ParticleSystem::set_params(ParticleParams params) {
    params_ = std::move(params);
    restart();
}

void ParticleSystem::restart() {
    // Emptying the pool first makes the later resize build every slot afresh and inactive;
    // restart_emission alone keeps the slots that are there.
    particles_.clear();
    restart_emission();
}

void ParticleSystem::restart_emission() {
    params_.amount = std::max(0, params_.amount);
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // step divides by the lifetime.
    if (!(params_.lifetime > 0.0)) params_.lifetime = 0.001;
    particles_.resize(static_cast<size_t>(params_.amount));
    rng_.seed(params_.seed);
    time_ = 0.0;
    emitting_ = true;
    finished_sent_ = false;
}

void ParticleSystem::set_emitting(bool emitting) {
    // A one-shot's clock may already be past its only cycle, so switching it on again has to
    // rewind. A continuous system just resumes, as its clock stands still while emission is off.
    if (emitting && !emitting_ && params_.one_shot) {
        restart();
        return;
    }
    emitting_ = emitting;
}

int ParticleSystem::active_count() const {
    int n = 0;
    for (const auto& p : particles_) n += p.active ? 1 : 0;
    return n;
}

float ParticleSystem::rand_range(float a, float b) {
    // An equal or reversed range returns `a` without using up a random number, so widening one
    // range shifts the later draws of the same seed.
    if (b <= a) return a;
    return std::uniform_real_distribution<float>(a, b)(rng_);
}

void ParticleSystem::emit(int slot, double age, const Transform2D& emitter) {
    Particle& p = particles_[static_cast<size_t>(slot)];
    const ParticleParams& q = params_;
    p = Particle{};
    p.active = true;
    p.age = age;
    // With lifetime 2 and randomness 0.5, lives fall between 1 and 2 seconds. They are never
    // longer than the cycle.
    p.life = q.lifetime * (1.0 - std::clamp(q.lifetime_randomness, 0.0f, 1.0f) * rand_range(0, 1));

    Vector2 pos;
    Vector2 dir = q.direction.length_squared() > 0 ? q.direction.normalized() : Vector2(1, 0);
    switch (q.shape) {
        case EmissionShape::Point:
            break;
        case EmissionShape::Circle: {
            float a = rand_range(0, 2 * 3.14159265358979f);
            // The square root spreads points evenly over the area: a draw of 0.25 gives half the
            // radius, and that inner disc holds a quarter of the area.
            float r = q.emission_radius * std::sqrt(rand_range(0, 1));
            pos = Vector2(std::cos(a), std::sin(a)) * r;
            break;
        }
        case EmissionShape::Rect:
            pos = {rand_range(-q.emission_extents.x, q.emission_extents.x),
                   rand_range(-q.emission_extents.y, q.emission_extents.y)};
            break;
        case EmissionShape::Points:
            // Without points the particle starts at the emitter's origin; the check also keeps
            // size() - 1 from wrapping.
            if (!q.emission_points.empty()) {
                size_t i =
                    std::uniform_int_distribution<size_t>(0, q.emission_points.size() - 1)(rng_);
                pos = q.emission_points[i];
                // A point's normal turns the emission direction (+x follows the normal).
                if (i < q.emission_normals.size() && q.emission_normals[i].length_squared() > 0)
                    dir = dir.rotated(q.emission_normals[i].angle());
            }
            break;
    }
    float spread = q.spread_degrees * DEG;
    dir = dir.rotated(rand_range(-spread, spread));
    p.velocity = dir * rand_range(q.velocity_min, q.velocity_max);
    p.angle = rand_range(q.angle_min_degrees, q.angle_max_degrees) * DEG;
    p.angular_velocity = rand_range(q.angular_velocity_min, q.angular_velocity_max) * DEG;
    p.base_scale = rand_range(q.scale_min, q.scale_max);
    p.radial_accel = rand_range(q.radial_accel_min, q.radial_accel_max);
    p.tangential_accel = rand_range(q.tangential_accel_min, q.tangential_accel_max);
    p.damping = rand_range(q.damping_min, q.damping_max);
    p.start_color = q.initial_color_ramp.empty() ? Color(1, 1, 1, 1)
                                                 : q.initial_color_ramp.sample(rand_range(0, 1));
    // Position takes the full transform, velocity only the basis, so the emitter's translation
    // does not add to speed. In local coordinates the origin stays at zero.
    if (!q.local_coords) {
        pos = emitter.xform(pos);
        p.velocity = emitter.basis_xform(p.velocity);
        p.origin = emitter.origin;
    }
    p.position = pos;
    // Catch up the part of this frame after its emission time.
    if (age > 0.0) {
        p.age = 0.0;
        // One step covers the whole catch-up, cut at the particle's life. A life shorter than
        // `age` ends here, before it is ever drawn.
        simulate(p, std::min(age, p.life));
        p.age = age;
        if (p.age >= p.life) p.active = false;
    }
}

void ParticleSystem::simulate(Particle& p, double dt) const {
    float t = static_cast<float>(dt);
    Vector2 accel = params_.gravity;
    Vector2 out = p.position - p.origin;
    // At the centre there is no outward direction to normalise, so both accelerations are skipped.
    if (out.length_squared() > 1e-8f) {
        Vector2 n = out.normalized();
        accel += n * p.radial_accel;
        accel += Vector2(-n.y, n.x) * p.tangential_accel;
    }
    p.velocity += accel * t;
    if (p.damping > 0.0f) {
        float speed = p.velocity.length();
        // Damping takes off speed at a constant rate and stops at zero instead of reversing: speed
        // 10 with damping 4 over 0.5 s leaves 8.
        float slowed = std::max(0.0f, speed - p.damping * t);
        p.velocity = speed > 0.0f ? p.velocity * (slowed / speed) : Vector2();
    }
    // Uses the velocity already updated above, so the order of these steps affects the path.
    p.position += p.velocity * t;
    p.angle += p.angular_velocity * t;
}

void ParticleSystem::step(double delta, const Transform2D& emitter) {
    // Parameters edited in place (a halved count, a new lifetime) take effect safely.
    if (params_.amount < 0) params_.amount = 0;
    if (!(params_.lifetime > 0.0)) params_.lifetime = 0.001;
    if (particles_.size() != static_cast<size_t>(params_.amount))
        particles_.resize(static_cast<size_t>(params_.amount));
    if (!(delta > 0.0) || particles_.empty()) return;
    // Runs before emission because emit already brings new particles up to the frame's end; the
    // other order would move them twice.
    for (auto& p : particles_) {
        if (!p.active) continue;
        double dt = std::min(delta, p.life - p.age);
        simulate(p, dt);
        p.age += delta;
        if (p.age >= p.life) p.active = false;
    }
    if (emitting_) {
        const double life = params_.lifetime;
        // Lifetime 1, explosiveness 0.5 and 4 slots give a window of 0.5 and offsets 0, 0.125,
        // 0.25 and 0.375. At explosiveness 1 all offsets are 0.
        const double window = life * (1.0 - std::clamp(params_.explosiveness, 0.0f, 1.0f));
        const int amount = params_.amount;
        const double gap = window / amount;
        const double randomness = std::clamp(params_.randomness, 0.0f, 1.0f);
        double t0 = time_, t1 = time_ + delta;
        // Slot i is emitted at cycle * life + (i + its random share) * window / amount; a long
        // frame emits each slot at most once, at its latest time in the frame.
        for (int i = 0; i < amount; ++i) {
            double offset = gap * i;
            if (randomness > 0.0) offset += gap * randomness * slot_draw(params_.seed, i);
            // Example: life 1, offset 0.25, frame 1.2 to 1.3 gives k = 1 and te = 1.25, so the
            // particle starts with age 0.05.
            double k = std::floor((t1 - offset) / life);
            double te = k * life + offset;
            // The frame includes its start but not its end; a time exactly at t1 belongs to the
            // next frame.
            if (te >= t1) te -= life;
            if (te < t0 || te < 0.0) continue;
            if (params_.one_shot && te >= life) continue;
            emit(i, t1 - te, emitter);
        }
        time_ = t1;
        if (params_.one_shot && time_ >= life) emitting_ = false;
    }
    if (params_.one_shot && !emitting_ && !finished_sent_ && active_count() == 0) {
        // Set before the signal goes out, so a handler that calls restart keeps the cleared flag.
        finished_sent_ = true;
        finished.emit();
    }
}

Color ParticleSystem::particle_color(const Particle& p) const {
    Color ramp =
        params_.color_ramp.empty() ? Color(1, 1, 1, 1) : params_.color_ramp.sample(p.life_ratio());
    return params_.color * p.start_color * ramp;
}

float ParticleSystem::particle_scale(const Particle& p) const {
    float s = p.base_scale;
    if (!params_.scale_curve.empty()) s *= params_.scale_curve.sample(p.life_ratio());
    // A curve that dips below zero gives 0, which on_draw skips, rather than a mirrored quad.
    return std::max(0.0f, s);
}

CpuParticles::CpuParticles() {
    set_process(true);
    mouse_filter = MouseFilter::Ignore;
}

void CpuParticles::advance(double delta) {
    // A speed_scale of 0 freezes the particles, since step returns early on a delta that is not
    // positive.
    system.step(delta * speed_scale, get_global_transform());
}

void CpuParticles::on_draw(DrawList& list) {
    std::vector<Vertex> verts;
    std::vector<uint32_t> idx;
    Vector2 size = texture ? texture->size() : particle_size;
    // Canvas-space particles are drawn back through this control's inverse transform.
    Transform2D to_local =
        system.params().local_coords ? Transform2D() : get_global_transform().affine_inverse();
    for (const Particle& p : system.particles()) {
        if (!p.active) continue;
        float s = system.particle_scale(p);
        if (s <= 0.0f) continue;
        Color c = system.particle_color(p);
        Vector2 half = size * (0.5f * s);
        Transform2D t = to_local * Transform2D::make(p.position, p.angle);
        // Taken before the four corners are added: the second quad has base 4 and indices 4, 5, 6,
        // 4, 6, 7.
        auto base = static_cast<uint32_t>(verts.size());
        verts.push_back({t.xform({-half.x, -half.y}), c, {0, 0}});
        verts.push_back({t.xform({half.x, -half.y}), c, {1, 0}});
        verts.push_back({t.xform({half.x, half.y}), c, {1, 1}});
        verts.push_back({t.xform({-half.x, half.y}), c, {0, 1}});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
    }
    if (verts.empty()) return;
    list.push_blend_mode(blend);
    list.draw_triangles(verts, idx, texture);
    list.pop_blend_mode();
}

}  // namespace veltmar
