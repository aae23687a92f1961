// Costs of the CPU stand-ins for shaders and of the per-frame motion work.

#include <benchmark/benchmark.h>

#include "engine/effects/image_effects.h"
#include "engine/line_strip.h"
#include "engine/particles.h"
#include "engine/tween.h"

namespace veltmar {
namespace {

// A portrait-sized card: the variant is made once per (texture, effect, parameters).
void BM_DesaturateCard(benchmark::State& state) {
    Image card = Image::create(256, 360, Color(0.8f, 0.3f, 0.2f, 1));
    for (auto _ : state) benchmark::DoNotOptimize(image_desaturate(card, 0.0f));
}
BENCHMARK(BM_DesaturateCard);

void BM_OuterGlowPopupTitle(benchmark::State& state) {
    Image title = Image::create(420, 96, Color(1, 1, 1, 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(image_outer_glow(title, 12, Color(1, 0.9f, 0.5f)));
}
BENCHMARK(BM_OuterGlowPopupTitle);

// One frame of a busy emitter.
void BM_ParticleFrame(benchmark::State& state) {
    ParticleParams p;
    p.amount = static_cast<int>(state.range(0));
    p.lifetime = 1.0;
    p.velocity_min = 50;
    p.velocity_max = 120;
    p.radial_accel_min = -5;
    p.radial_accel_max = 5;
    p.damping_min = 1;
    p.damping_max = 3;
    ParticleSystem s(p);
    for (int i = 0; i < 60; ++i) s.step(1.0 / 60.0);
    for (auto _ : state) s.step(1.0 / 60.0);
}
BENCHMARK(BM_ParticleFrame)->Arg(64)->Arg(512);

// A trail of 64 points rebuilt every frame, with caps and a width curve.
void BM_TrailGeometry(benchmark::State& state) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 64; ++i) pts.push_back({i * 6.0f, 40.0f * std::sin(i * 0.2f)});
    LineStyle style;
    style.width = 18;
    style.width_curve = Curve::linear({{0, 0}, {1, 1}});
    style.gradient = Gradient::two(Color(1, 1, 1, 0), Color(1, 1, 1, 1));
    style.round_begin = style.round_end = true;
    for (auto _ : state) benchmark::DoNotOptimize(build_line_geometry(pts, style));
}
BENCHMARK(BM_TrailGeometry);

// A frame of 200 running tweens (a busy reveal).
void BM_TweenFrame(benchmark::State& state) {
    std::vector<float> values(200);
    std::vector<TweenRef> tweens;
    for (auto& v : values) {
        auto t = std::make_shared<Tween>();
        t->set_loops(0).tween_method([&v](float x) { v = x; }, 0.0f, 1.0f, 1.0);
        tweens.push_back(t);
    }
    TweenList list;
    for (auto& t : tweens) list.add(t);
    for (auto _ : state) list.process(1.0 / 60.0, 1.0 / 60.0, false);
}
BENCHMARK(BM_TweenFrame);

}  // namespace
}  // namespace veltmar
