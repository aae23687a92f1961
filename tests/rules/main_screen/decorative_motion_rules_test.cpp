/*
 * Pins down the numbers behind the main screen's decorative motion: drifting particles, cloud and
 * smoke cycles, riders crossing the screen, and the glowing trails. Each test builds its own
 * objects, so the tests share no mutable state. Inside a test the order matters, because the flows
 * and simulations add up the time passed to them and every expectation depends on the steps before
 * it. Randomised parts are checked with fixed seeds against ranges or frequencies, while the pure
 * formulas are checked against worked values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "main_screen/ambient_particles_rules.h"
#include "main_screen/flying_riders_rules.h"
#include "main_screen/sword_qi_trail_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

// The expected cells fit index * 17 mod 50 on a grid five columns wide: index 3 gives 51, hence
// cell 1, which is column 1, row 0. As 17 shares no factor with 50, fifty consecutive indices land
// in fifty different cells.
TEST(AmbientParticles, StratifiedStartCells) {
    struct Case {
        int index, column, row;
    } cases[] = {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 1, 0}};
    for (const auto& c : cases) {
        GridCell cell = ambient_start_cell(c.index);
        EXPECT_EQ(cell.column, c.column) << c.index;
        EXPECT_EQ(cell.row, c.row) << c.index;
    }
    // Indices 41 to 49 are the glows when both kinds are enabled. Index 41 gives 697 mod 50 = 47,
    // and 42 gives 714 mod 50 = 14.
    const int glow_cells[] = {47, 14, 31, 48, 15, 32, 49, 16, 33};
    for (int i = 0; i < 9; ++i) {
        GridCell cell = ambient_start_cell(41 + i);
        EXPECT_EQ(cell.row * 5 + cell.column, glow_cells[i]);
    }
}

TEST(AmbientParticles, FieldIsBuiltOnceAndWraps) {
    Rect2 b(0, 0, 750, 1334);
    // The range is half-open: x equal to the right edge already counts as 0, so a particle can't
    // sit on both edges.
    EXPECT_EQ(wrap_into_bounds({750, 10}, b), Vector2(0, 10));
    EXPECT_EQ(wrap_into_bounds({760, 10}, b), Vector2(10, 10));
    EXPECT_EQ(wrap_into_bounds({-5, -4}, b), Vector2(745, 1330));

    AmbientField field;
    field.configure(b);
    // Both kinds are on by default: 41 motes come first, then 9 glows, which is why index 41 is
    // the first glow.
    ASSERT_EQ(field.particles().size(), 50u);
    EXPECT_EQ(field.particles()[0].name, "LightMotes_01");
    EXPECT_EQ(field.particles()[41].name, "SoftGlow_01");
    EXPECT_GE(field.particles()[41].base_scale, 0.3);
    AmbientField same;
    same.configure(b);
    EXPECT_EQ(same.particles()[7].position, field.particles()[7].position);  // fixed seed
    Vector2 before = field.particles()[3].position;
    field.configure(Rect2());  // no area: old bounds kept, nothing rebuilt
    EXPECT_EQ(field.bounds(), b);
    EXPECT_EQ(field.particles()[3].position, before);
    field.update(2.0);  // capped at 0.1 s
    EXPECT_NEAR(field.elapsed(), 0.1, 1e-9);
    for (const auto& p : field.particles()) EXPECT_TRUE(b.has_point(p.position));

    AmbientField glows_only;
    // With the motes switched off, numbering restarts at 0 instead of keeping the glows' offset of
    // 41.
    glows_only.configure(b, false, true);
    ASSERT_EQ(glows_only.particles().size(), 9u);
    EXPECT_EQ(glows_only.particles()[0].global_index, 0);
}

TEST(SectHomeFlows, CloudAndSmokeCycles) {
    CloudFlow cloud;
    cloud.start(CloudFlowSettings(), 200);
    CloudFrame f = cloud.advance(0.0);
    EXPECT_TRUE(f.visible);
    // The start lies 12 units beyond the cloud's own extent: -(200 + 12). The reversed cloud below
    // starts at 762, which is 12 past a width of 750.
    EXPECT_FLOAT_EQ(f.x, -212);
    EXPECT_FLOAT_EQ(f.alpha, 0.3f);
    f = cloud.advance(19.0);
    EXPECT_FLOAT_EQ(f.alpha, 1.0f);
    EXPECT_FALSE(cloud.advance(20.0).visible);  // 39 s: hidden
    EXPECT_TRUE(cloud.advance(5.0).visible);    // 44 s: next crossing

    CloudFlowSettings delayed;
    delayed.initial_delay = 10;
    delayed.direction = -1;
    cloud.start(delayed, 200);
    // The delay ends exactly at 10 s, and the cloud is then still at its starting x, so waiting
    // time must not count as travel.
    EXPECT_FALSE(cloud.advance(9.9).visible);
    f = cloud.advance(0.1);
    EXPECT_TRUE(f.visible);
    EXPECT_FLOAT_EQ(f.x, 762);

    SmokeFlow smoke;
    smoke.start(SmokeFlowSettings(), {0, 600}, {});
    EXPECT_EQ(smoke.sheet_size(), Vector2(2250, 3999));
    // Travel ends at 36 s with the sheet moved up by its full height of 3999. It stays hidden
    // until 39 s, then restarts from the given position.
    SmokeFrame s = smoke.advance(36.0);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.position, Vector2(750, -3999));
    EXPECT_FALSE(smoke.advance(2.9).visible);
    s = smoke.advance(0.1);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.position, Vector2(0, 600));
}

TEST(FlyingRiders, BatchesHeightsAndWaits) {
    FlyingRidersSim sim;
    sim.configure(RIDERS_DEFAULT_BOUNDS, false, 99);
    // The band fits 0.22 and 0.8 of a height of 1334: 293.48 and 1067.2.
    EXPECT_NEAR(sim.band_min(), 293.48f, 1e-3);
    EXPECT_NEAR(sim.band_max(), 1067.2f, 1e-3);
    int sizes[4] = {};
    for (int i = 0; i < 4000; ++i) {
        // Batches are appended to the queue, so it has to be emptied first for its size to be that
        // of one batch.
        sim.queued().clear();
        sim.queue_random_batch();
        int n = static_cast<int>(sim.queued().size());
        // An assertion rather than an expectation, since n indexes sizes on the next line.
        ASSERT_TRUE(n >= 1 && n <= 3);
        ++sizes[n];
        for (int k = 1; k < n; ++k) {
            // Delays count from a common start, not from the previous rider, so the stagger is the
            // difference between neighbours.
            double stagger = sim.queued()[k].delay - sim.queued()[k - 1].delay;
            EXPECT_GE(stagger, 1.15);
            EXPECT_LE(stagger, 3.2);
            float gap = std::fabs(sim.queued()[k].start_y - sim.queued()[k - 1].start_y);
            EXPECT_GE(gap, 198 - 1e-3);
            EXPECT_LE(gap, 300 + 1e-3);
        }
    }
    // Over 4000 draws the standard deviation is below 0.008, so these tolerances leave roughly
    // four deviations of room if the seed changes.
    EXPECT_NEAR(sizes[1] / 4000.0, 0.58, 0.03);
    EXPECT_NEAR(sizes[2] / 4000.0, 0.32, 0.03);
    EXPECT_NEAR(sizes[3] / 4000.0, 0.10, 0.02);
    for (int i = 0; i < 500; ++i) {
        double w = sim.draw_batch_wait();
        EXPECT_GE(w, 4.5);
        EXPECT_LE(w, 38.0);
    }
}

TEST(FlyingRiders, SpeedProfilesAndArt) {
    SeededRandom rng(1);
    auto phases = build_speed_phases(SpeedProfile::LingerThenDash, 100, rng);
    ASSERT_EQ(phases.size(), 3u);
    EXPECT_DOUBLE_EQ(phases[0].target, 30);
    EXPECT_DOUBLE_EQ(phases[1].target, 182);
    EXPECT_DOUBLE_EQ(phases[2].target, 118);
    // The last phase is given a duration far longer than a crossing, so a rider holds its final
    // speed instead of running out of phases.
    EXPECT_DOUBLE_EQ(phases[2].duration, 999);
    EXPECT_EQ(build_speed_phases(SpeedProfile::SurgeAndCoast, 100, rng).size(), 5u);
    // Mirrored riders carry the sword's rear end on their right.
    EXPECT_LT(role_tail_local_position(0, false, 1).x, 0);
    EXPECT_GT(role_tail_local_position(0, true, 1).x, 0);
    EXPECT_LT(role_authored_forward(0, true).x, 0);
    EXPECT_EQ(rider_trail_palette(0), rider_trail_palette(5));
    EXPECT_EQ(wrap_role_index(-1), 9);
}

TEST(FlyingRiders, FlightsKeepTheirLanesAndLeaveTheScreen) {
    FlyingRidersSim sim;
    sim.configure(RIDERS_DEFAULT_BOUNDS, false, 7);
    ASSERT_TRUE(sim.start_random_flight(0, true, 500, 80));
    RiderFlight& first = sim.flights()[0];
    // Entry is 82 units outside the screen on either side: -82 from the left, 750 + 82 = 832 from
    // the right.
    EXPECT_FLOAT_EQ(first.position.x, -82);
    EXPECT_NEAR(first.curve.point_at(first.curve.length()).y, 539, 1e-2);  // rise capped at 39
    // A rider planned within 180 px starts elsewhere.
    ASSERT_TRUE(sim.start_random_flight(1, false, 560, 0));
    EXPECT_GE(std::fabs(sim.flights()[1].position.y - 500), 180);
    EXPECT_FLOAT_EQ(sim.flights()[1].position.x, 832);

    sim.update(2.0);  // a hitch counts as 0.1 s
    EXPECT_NEAR(sim.elapsed_time(), 0.1, 1e-9);
    // At most 2400 steps, or 40 s, so a rider that never leaves fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 60 * 40 && !sim.flights().empty(); ++i) {
        sim.update(1.0 / 60);
        for (const auto& f : sim.flights()) {
            EXPECT_LE(f.trail.size(), 46u);
            EXPECT_GE(f.speed, 22 - 1e-6);
            EXPECT_LE(f.speed, 205 + 1e-6);
        }
    }
    EXPECT_TRUE(sim.flights().empty());
    // A rider that has left is kept here while its trail fades. The loop stops on the update that
    // empties flights, so the last one must still be present.
    EXPECT_FALSE(sim.retired().empty());
    for (int i = 0; i < 60; ++i) sim.update(1.0 / 60);
    EXPECT_TRUE(sim.retired().empty());  // faded within 0.9 s
}

TEST(SwordQiTrail, StrengthWidthsAndFades) {
    const auto& layers = sword_qi_layers();
    ASSERT_EQ(layers.size(), 5u);
    // Width runs from 0.72 of the full value at strength 0 to all of it at 1. Strength 1.5 is
    // clamped, giving 24 and not more.
    SwordQiStrength zero = five_layer_strength(layers[0], 1, 0);
    EXPECT_FLOAT_EQ(zero.width, 24 * 0.72f);
    EXPECT_FLOAT_EQ(zero.alpha, 0.045f);
    SwordQiStrength over = five_layer_strength(layers[0], 1, 1.5f);
    EXPECT_FLOAT_EQ(over.width, 24);
    EXPECT_FLOAT_EQ(over.alpha, 0.11f);
    const float doubled[] = {48, 26, 12.8f, 6.3f, 2.36f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(five_layer_strength(layers[i], 2, 1).width, doubled[i]);
    CompositeStrength c = composite_strength(1, 0.5f, 0.8f);
    // The second argument drives both width and red: 0.72 + 0.28 * 0.5 = 0.86. The third only sets
    // alpha.
    EXPECT_FLOAT_EQ(c.width, 0.86f * 24);
    EXPECT_FLOAT_EQ(c.modulate.r, 0.5f);
    EXPECT_FLOAT_EQ(c.modulate.a, 0.8f);
    EXPECT_FLOAT_EQ(composite_strength(2, 1, 1).width, 48);

    // Both fades shrink as power grows: edge is 0.035 / power and side 0.32 / power, so 1.75 gives
    // 0.02 and 0.18286. At 0.1 the quotients would be 0.35 and 3.2, and the caps of 0.11 and 0.68
    // apply.
    struct Case {
        float power, e, s;
    } fades[] = {{1.75f, 0.02f, 0.18286f},    {1.45f, 0.02414f, 0.22069f},
                 {1.2f, 0.02917f, 0.26667f},  {0.95f, 0.03684f, 0.33684f},
                 {0.72f, 0.04861f, 0.44444f}, {1.0f, 0.035f, 0.32f},
                 {0.1f, 0.11f, 0.68f}};
    for (const auto& f : fades) {
        CrossFade x = cross_fade_for_power(f.power);
        EXPECT_NEAR(x.edge, f.e, 1e-5) << f.power;
        EXPECT_NEAR(x.side, f.s, 1e-5) << f.power;
    }
}

TEST(SwordQiTrail, CurvesAndGradients) {
    const auto& far = width_curve_points("halo_far");
    EXPECT_FLOAT_EQ(sample_width_curve(far, 0), 0.01f);
    EXPECT_FLOAT_EQ(sample_width_curve(far, 0.26f), 0.22f);
    EXPECT_FLOAT_EQ(sample_width_curve(far, 1), 1);
    // Comparing addresses shows that an unknown name falls back to the very same stored curve, not
    // to an equal copy.
    EXPECT_EQ(&width_curve_points("unknown"), &width_curve_points("body"));
    SwordQiPalette p = SwordQiPalette::from_record(
        Dict{{"soft", "68D8FF"}, {"base", "A6EFFF"}, {"bright", "F5FFFF"}});
    auto core = longitudinal_gradient(p, "core");
    ASSERT_EQ(core.size(), 5u);
    EXPECT_FLOAT_EQ(core[3].colour.r, p.bright.r);
    EXPECT_FLOAT_EQ(core[4].colour.a, 1.0f);
    auto halo = longitudinal_gradient(p, "halo_far");
    EXPECT_FLOAT_EQ(halo[4].colour.a, 0.26f);
    // Without an accent the head mixes towards the base.
    EXPECT_NEAR(halo[4].colour.g, p.bright.g + (p.base.g - p.bright.g) * 0.08f, 1e-6);
    // An empty record still yields a usable palette, with each missing colour checked here filled
    // from a default.
    SwordQiPalette defaults = SwordQiPalette::from_record(Dict());
    EXPECT_NEAR(defaults.soft.g, 0xEF / 255.0f, 1e-6);
}
