// The cubic curve: arc length, sampling by distance and the tangent on its tessellation.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/curve2d.h"

using namespace veltmar;

namespace {

TEST(Curve2D, AStraightCurveMeasuresItsChord) {
    Curve2D c;
    c.add_point({0, 0}, {}, {30, 0});
    c.add_point({90, 0}, {-30, 0}, {});
    EXPECT_NEAR(c.length(), 90, 1e-3);
    Vector2 mid = c.sample_by_distance(45);
    EXPECT_NEAR(mid.x, 45, 1e-3);
    EXPECT_NEAR(mid.y, 0, 1e-6);
    // Clamped to the ends.
    EXPECT_NEAR(c.sample_by_distance(-5).x, 0, 1e-6);
    EXPECT_NEAR(c.sample_by_distance(500).x, 90, 1e-6);
    Vector2 t = c.tangent_at(0);
    EXPECT_NEAR(t.x, 1, 1e-6);
    EXPECT_NEAR(t.y, 0, 1e-6);
}

TEST(Curve2D, AQuarterArcHasItsLengthAndTurnsAlongIt) {
    // The usual cubic of a quarter circle of radius 100 (handles 55.23 long).
    const float k = 55.228f;
    Curve2D c;
    c.add_point({100, 0}, {}, {0, k});
    c.add_point({0, 100}, {k, 0}, {});
    EXPECT_NEAR(c.length(), 3.14159265 * 50, 0.5);
    // Halfway along, the point lies on the circle at 45 degrees.
    Vector2 half = c.sample_by_distance(c.length() / 2);
    EXPECT_NEAR(std::hypot(half.x, half.y), 100, 0.2);
    EXPECT_NEAR(half.x, half.y, 0.2);
    // The tangent at the start points down (+y), at the end left (-x).
    Vector2 start = c.tangent_at(0);
    EXPECT_NEAR(start.y, 1, 0.01);
    Vector2 end = c.tangent_at(c.length());
    EXPECT_NEAR(end.x, -1, 0.01);
    // Samples at equal distances lie equally far apart along the arc.
    double step = c.length() / 10;
    for (int i = 0; i < 10; ++i) {
        Vector2 a = c.sample_by_distance(i * step), b = c.sample_by_distance((i + 1) * step);
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), step, 0.2) << i;
    }
}

TEST(Curve2D, ShortAndDegenerateCurves) {
    Curve2D short_one;
    short_one.add_point({0, 0});
    short_one.add_point({2, 0});
    // Both samples clamp to the ends: the tangent is the chord.
    Vector2 t = short_one.tangent_at(1);
    EXPECT_NEAR(t.x, 1, 1e-6);
    Curve2D point;
    point.add_point({5, 5});
    point.add_point({5, 5});
    EXPECT_DOUBLE_EQ(point.length(), 0);
    Vector2 none = point.tangent_at(0);
    EXPECT_EQ(none.x, 1);
    EXPECT_EQ(none.y, 0);
    Curve2D empty;
    EXPECT_DOUBLE_EQ(empty.length(), 0);
    // From the layout's stored points; moving a point re-measures.
    Curve2D stored = Curve2D::from_points(Array{Array{0, 0, 0, 0, 10, 0}, Array{30, 40}});
    ASSERT_EQ(stored.point_count(), 2u);
    double before = stored.length();
    stored.set_point_position(1, {60, 80});
    EXPECT_GT(stored.length(), before);
}

}  // namespace
