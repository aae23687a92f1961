#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animated_sprite.h"
#include "engine/line_strip.h"
#include "engine/particles.h"
#include "engine/scene_tree.h"

namespace veltmar {
namespace {

TEST(Particles, CountsOverALifetime) {
    ParticleParams p;
    p.amount = 10;
    p.lifetime = 1.0;
    ParticleSystem continuous(p);
    continuous.step(0.55);
    EXPECT_EQ(continuous.active_count(), 6);  // emitted at 0, 0.1 .. 0.5
    continuous.step(0.5);
    EXPECT_EQ(continuous.active_count(), 10);  // steady state: the pool is full
    continuous.set_emitting(false);
    continuous.step(0.5);
    EXPECT_EQ(continuous.active_count(), 5);  // stop, then the live ones fade out
    continuous.step(0.6);
    EXPECT_EQ(continuous.active_count(), 0);

    p.one_shot = true;
    p.explosiveness = 1.0f;
    ParticleSystem burst(p);
    int finished = 0;
    burst.finished.connect([&] { ++finished; });
    burst.step(0.01);
    EXPECT_EQ(burst.active_count(), 10);
    burst.step(0.98);
    EXPECT_EQ(burst.active_count(), 10);
    burst.step(0.05);
    EXPECT_EQ(burst.active_count(), 0);
    burst.step(1.0);
    EXPECT_EQ(burst.active_count(), 0);  // a one-shot does not emit again
    EXPECT_EQ(finished, 1);
    burst.restart();
    burst.step(0.01);
    EXPECT_EQ(burst.active_count(), 10);

    // A count changed in place (a dimmer look) neither overruns the pool nor needs a restart.
    continuous.params().amount = 20;
    continuous.set_emitting(true);
    continuous.step(1.0);
    EXPECT_EQ(continuous.particles().size(), 20u);
    continuous.params().amount = 3;
    continuous.step(0.5);
    EXPECT_LE(continuous.active_count(), 3);
}

// The randomness moves when each slot is born, never how long it lives: births leave their
// even spacing, stay one per slot per cycle, and every particle lives the whole lifetime.
TEST(Particles, RandomnessSpreadsBirthsAndKeepsEveryLifeWhole) {
    ParticleParams p;
    p.amount = 10;
    p.lifetime = 1.0;
    p.randomness = 0.86f;
    ParticleSystem s(p);
    std::vector<double> births;
    std::vector<Particle> last(10);
    int ended = 0;
    for (int f = 0; f < 300; ++f) {
        s.step(0.01);
        for (size_t i = 0; i < 10; ++i) {
            const Particle& now = s.particles()[i];
            const bool reborn = last[i].active && now.active && now.age < last[i].age;
            if (last[i].active && (reborn || !now.active)) {
                ++ended;
                EXPECT_GE(last[i].age + 0.01, 1.0 - 1e-9) << "cut short";
            }
            if (now.active && (reborn || !last[i].active) && f < 100)
                births.push_back(0.01 * (f + 1) - now.age);
            EXPECT_DOUBLE_EQ(now.life, 1.0);
            last[i] = now;
        }
    }
    EXPECT_EQ(ended, 20);
    ASSERT_EQ(births.size(), 10u);
    std::sort(births.begin(), births.end());
    int even = 0;
    for (size_t i = 0; i < births.size(); ++i) {
        EXPECT_GE(births[i], 0.1 * static_cast<double>(i) - 1e-9);
        EXPECT_LT(births[i], 0.1 * static_cast<double>(i) + 0.086 + 1e-9);
        if (std::abs(births[i] - 0.1 * static_cast<double>(i)) < 1e-6) ++even;
    }
    EXPECT_LT(even, 3) << "births still evenly spaced";

    // The life's own randomness still shortens lives.
    p.randomness = 0.0f;
    p.lifetime_randomness = 0.5f;
    ParticleSystem shortened(p);
    shortened.step(0.95);
    double shortest = 1.0;
    for (const Particle& q : shortened.particles()) shortest = std::min(shortest, q.life);
    EXPECT_LT(shortest, 0.9);
}

// A burst repeated before its sparks die: a restart of the emission lets them live out their
// lives, a full restart clears them.
TEST(Particles, RestartingTheEmissionLetsParticlesInFlightLiveOn) {
    ParticleParams p;
    p.amount = 4;
    p.lifetime = 1.0;
    p.one_shot = true;
    ParticleSystem s(p);
    s.step(0.8);  // born at 0, 0.25, 0.5, 0.75
    ASSERT_EQ(s.active_count(), 4);
    s.restart_emission();
    s.step(0.1);  // slot 0 born again; slots 1 to 3 still in flight
    EXPECT_EQ(s.active_count(), 4);
    EXPECT_NEAR(s.particles()[3].age, 0.15, 1e-9);
    EXPECT_NEAR(s.particles()[0].age, 0.1, 1e-9);
    s.restart();
    EXPECT_EQ(s.active_count(), 0);
}

TEST(Particles, MotionColourAndScaleFollowTheParameters) {
    ParticleParams p;
    p.amount = 1;
    p.lifetime = 2.0;
    p.one_shot = true;
    p.direction = {0, -1};
    p.spread_degrees = 0;
    p.velocity_min = p.velocity_max = 100;
    p.gravity = {0, 100};
    p.color_ramp = Gradient::two(Color(1, 1, 1, 1), Color(1, 0, 0, 0));
    p.scale_curve = Curve::linear({{0, 1}, {1, 0}});
    ParticleSystem s(p);
    for (int i = 0; i < 100; ++i) s.step(0.01);
    const Particle& q = s.particles()[0];
    ASSERT_TRUE(q.active);
    EXPECT_NEAR(q.velocity.y, 0.0f, 1e-3f);  // gravity cancelled the launch after 1 s
    EXPECT_NEAR(q.position.y, -50.0f, 1.0f);
    EXPECT_NEAR(s.particle_color(q).a, 0.5f, 0.01f);
    EXPECT_NEAR(s.particle_scale(q), 0.5f, 0.01f);

    // Emission points send particles along their normals.
    ParticleParams pts;
    pts.amount = 4;
    pts.spread_degrees = 0;
    pts.velocity_min = pts.velocity_max = 10;
    pts.shape = EmissionShape::Points;
    pts.emission_points = {{5, 5}};
    pts.emission_normals = {{1, 0}};
    ParticleSystem e(pts);
    e.step(0.01);
    EXPECT_NEAR(e.particles()[0].velocity.x, 10.0f, 1e-4f);
    EXPECT_NEAR(e.particles()[0].position.y, 5.0f, 1e-4f);
}

TEST(LineStrip, WidthCurveGradientAndCaps) {
    LineStyle style;
    style.width = 10;
    style.width_curve = Curve::linear({{0, 1}, {1, 0}});
    style.gradient = Gradient::two(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    LineGeometry g = build_line_geometry({{0, 0}, {50, 0}, {50, 0}, {100, 0}}, style);
    ASSERT_EQ(g.vertices.size(), 6u);  // the repeated point is dropped
    EXPECT_EQ(g.indices.size(), 12u);
    EXPECT_NEAR(g.vertices[0].position.y, -5.0f, 1e-4f);
    EXPECT_NEAR(g.vertices[1].position.y, 5.0f, 1e-4f);
    EXPECT_NEAR(g.vertices[2].position.y, -2.5f, 1e-4f);
    EXPECT_NEAR(g.vertices[3].position.y, 2.5f, 1e-4f);
    EXPECT_NEAR(g.vertices[5].position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(g.vertices[2].color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(g.vertices[2].color.b, 0.5f, 1e-4f);

    // A right angle keeps its edges at full width (the miter is longer by sqrt 2).
    LineStyle flat;
    flat.width = 10;
    flat.round_begin = true;
    flat.cap_segments = 4;
    LineGeometry corner = build_line_geometry({{0, 0}, {100, 0}, {100, 100}}, flat);
    Vector2 inner = corner.vertices[3].position - Vector2(100, 0);
    EXPECT_NEAR(inner.length(), 5.0f * std::sqrt(2.0f), 1e-3f);
    // The cap: a centre and 5 rim points reaching 5 behind the start.
    ASSERT_EQ(corner.vertices.size(), 6u + 6u);
    float min_x = 0;
    for (size_t i = 6; i < corner.vertices.size(); ++i)
        min_x = std::min(min_x, corner.vertices[i].position.x);
    EXPECT_NEAR(min_x, -5.0f, 1e-4f);

    EXPECT_TRUE(build_line_geometry({{1, 1}}, style).vertices.empty());
}

TEST(Bezier, BakedLengthAndSampling) {
    BezierPath straight;
    straight.add_point({0, 0}, {}, {30, 0});
    straight.add_point({100, 0}, {-30, 0}, {});
    straight.set_bake_interval(10);
    EXPECT_NEAR(straight.baked_length(), 100.0f, 0.01f);
    EXPECT_NEAR(straight.sample_baked(25).x, 25.0f, 0.01f);
    EXPECT_NEAR(straight.closest_offset({40, 30}), 40.0f, 0.01f);

    // A quarter circle approximation: length close to pi/2 * r.
    BezierPath arc;
    const float k = 0.5522847f * 100;
    arc.add_point({100, 0}, {}, {0, k});
    arc.add_point({0, 100}, {k, 0}, {});
    arc.set_bake_interval(2);
    EXPECT_NEAR(arc.baked_length(), 157.08f, 0.3f);
    Vector2 mid = arc.sample_baked(arc.baked_length() / 2);
    EXPECT_NEAR(mid.length(), 100.0f, 0.1f);
    EXPECT_NEAR(mid.x, mid.y, 0.2f);
    EXPECT_NEAR(arc.sample_baked(arc.baked_length() / 2, true).length(), 100.0f, 0.1f);
    EXPECT_EQ(arc.sample_baked(1e9f), Vector2(0, 100));
}

TEST(AnimatedSprite, FramesFpsLoopAndFinish) {
    EXPECT_EQ(frame_at_time(0.25, 4, 10, false), 2);
    EXPECT_EQ(frame_at_time(5.0, 4, 10, false), 3);
    EXPECT_EQ(frame_at_time(0.45, 4, 10, true), 0);

    AnimatedSprite s;
    FrameAnimation once;
    for (int i = 0; i < 4; ++i) once.frames.push_back(Texture::create(Image::create(2, 2)));
    once.fps = 10;
    once.loop = false;
    s.frames.add_animation("burst", once);
    int finished = 0, changes = 0;
    s.animation_finished.connect([&] { ++finished; });
    s.frame_changed.connect([&] { ++changes; });
    s.play("burst");
    s.advance(0.25);
    EXPECT_EQ(s.frame(), 2);
    s.speed_scale = 2.0;
    s.advance(0.05);
    EXPECT_EQ(s.frame(), 3);
    s.advance(0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(changes, 3);
    s.play("missing");
    EXPECT_EQ(s.animation(), "burst");
}

}  // namespace
}  // namespace veltmar
