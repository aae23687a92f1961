/*
 * Checks the lookup tables and formulas behind particle sizes, speeds, breathing, counts and
 * palettes by recomputing expected values by hand. The curve tests look up a row by emitter name,
 * then pass it to the sampler or the speed function. The breath tests go from elapsed time to
 * phase, then from phase to scale and alpha.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/congratulations_particle_rules.h"

namespace veltmar::ui {
namespace {

TEST(CongratulationsCurves, EveryEmitterHasBothRows) {
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        SCOPED_TRACE(std::string(name));
        // ASSERT stops the test on a missing row, because the pointer is dereferenced below.
        const EmitterSizeCurve* c = congratulations_size_curve(name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(congratulations_speed_wave(name), nullptr);
        auto points = congratulations_size_curve_points(*c);
        ASSERT_EQ(points.size(), 33u);
        EXPECT_FLOAT_EQ(points.front().x, 0.0f);
        EXPECT_FLOAT_EQ(points.back().x, 1.0f);
        // The small slack absorbs float rounding where a sample touches its bound.
        for (Vector2 p : points) {
            EXPECT_GE(p.y, c->minimum - 1e-6);
            EXPECT_LE(p.y, c->maximum + 1e-6);
        }
    }
    EXPECT_EQ(congratulations_size_curve("Other"), nullptr);
}

TEST(CongratulationsCurves, KnownValues) {
    const EmitterSizeCurve* soft = congratulations_size_curve("SoftGlow");
    auto points = congratulations_size_curve_points(*soft);
    double expected0 = 0.58 + 0.54 * (std::sin(6.283185307179586 * 0.04) * 0.5 + 0.5);
    EXPECT_NEAR(points[0].y, expected0, 1e-5);
    // Sample 8 of 33 lies at 8/32 = 0.25, so the wave has run 0.25 * 3 + 0.04 = 0.79 turns.
    double r = 8 / 32.0;
    double expected8 = 0.58 + 0.54 * (std::sin(6.283185307179586 * (r * 3.0 + 0.04)) * 0.5 + 0.5);
    EXPECT_NEAR(points[8].y, expected8, 1e-5);
    const EmitterSpeedWave* shards = congratulations_speed_wave("DriftingShards");
    EXPECT_NEAR(emitter_speed(*shards, 1.0), 0.76 + std::sin(0.91 + 3.2) * 0.19, 1e-9);
}

TEST(CongratulationsBreath, ScaleAlphaAndWrap) {
    BreathSettings s;
    // 3.5 + 0.2 = 3.7 passes the 3.6 period and wraps to 0.1. A zero period leaves the time at
    // 1.0.
    EXPECT_NEAR(advance_breath_time(3.5, 0.2, 3.6), 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(advance_breath_time(1.0, 0.5, 0.0), 1.0);
    double quarter = breath_phase(0.9, 3.6);  // pi / 2
    EXPECT_NEAR(quarter, 1.5707963, 1e-6);
    EXPECT_NEAR(breath_scale_factor(s, quarter),
                1 + (0.72 + 0.28 * std::sin(quarter * 0.5 + 0.8)) * 0.045, 1e-9);
    EXPECT_NEAR(breath_alpha(s, quarter), 1.0, 1e-9);
    EXPECT_NEAR(breath_alpha(s, -quarter), 0.68, 1e-9);
    BreathSettings loud;
    loud.alpha_range = 0.5;
    loud.base_alpha = 1.0;
    EXPECT_DOUBLE_EQ(breath_alpha(loud, quarter), 1.0);
}

TEST(CongratulationsLooks, CountsAndPalettes) {
    EXPECT_EQ(congratulations_particle_amount(9, false), 9);
    // Halving rounds down, 9 to 4, but a single particle is kept.
    EXPECT_EQ(congratulations_particle_amount(9, true), 4);
    EXPECT_EQ(congratulations_particle_amount(1, true), 1);
    auto normal = congratulations_palette(false);
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_FLOAT_EQ(normal[1].offset, 0.5f);
    auto failure = congratulations_palette(true);
    ASSERT_EQ(failure.size(), 4u);
    EXPECT_EQ(failure[2].color, Color::from_html("#4f6465"));
}

}  // namespace
}  // namespace veltmar::ui
