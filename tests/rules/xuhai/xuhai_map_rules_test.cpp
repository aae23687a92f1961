// The route map's numbers: the layouts and curve lookups, the link pieces and their ends,
// the pan's bounds, the ship marker's motions and the time row.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "xuhai/xuhai_connection_rules.h"
#include "xuhai/xuhai_map_effects_rules.h"
#include "xuhai/xuhai_map_layout_rules.h"
#include "xuhai/xuhai_name_plate_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_route_graph_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai;

namespace {

constexpr double PI = 3.14159265358979323846;

// ---- layouts and curves

TEST(XuhaiMapLayout, AuthoredRoutesTakeTheirMarkersAsCopies) {
    Dict route = route_by_id("suiyun");
    Dict a = build_map_layout(route);
    Dict b = build_map_layout(route);
    EXPECT_EQ(a, authored_positions("suiyun"));
    EXPECT_EQ(a, b);
    a.set("s1", Array{0.0, 0.0});
    EXPECT_NE(a, b);
    EXPECT_EQ(build_map_layout(route), b) << "the cached layout is untouched";
}

Dict chain_route(int rows) {
    // A route record without a layout: a chain of rows, a dead end and a detour.
    Array nodes;
    auto node = [&](const std::string& id, Array links, Dict extra = Dict()) {
        Dict n{{"id", id}, {"t", "green"}, {"n", links}};
        for (const auto& [k, v] : extra) n.set(k, v);
        nodes.push_back(n);
    };
    node("s1", Array{"p1"}, Dict{{"spawn", true}});
    for (int r = 1; r <= rows; ++r) {
        Array links{r == 1 ? "s1" : "p" + std::to_string(r - 1),
                    r == rows ? "e1" : "p" + std::to_string(r + 1)};
        if (r == 3) links.push_back("d1");
        node("p" + std::to_string(r), links);
    }
    node("e1", Array{"p" + std::to_string(rows)}, Dict{{"t", "extract"}});
    node("d1", Array{"p3"}, Dict{{"dead_end", true}, {"t", "locked"}});
    return Dict{{"id", "elsewhere"}, {"row_count", rows}, {"nodes", nodes}};
}

TEST(XuhaiMapLayout, GeneratedChainZigzagsUpTheCanvas) {
    Dict layout = generated_map_layout(chain_route(18));
    auto at = [&](const char* id) { return layout.get_array(id); };
    EXPECT_DOUBLE_EQ(at("s1").get_float(0), 600);
    EXPECT_DOUBLE_EQ(at("s1").get_float(1), 2040);
    EXPECT_DOUBLE_EQ(at("p1").get_float(0), 900);
    EXPECT_DOUBLE_EQ(at("p1").get_float(1), 1942);
    EXPECT_DOUBLE_EQ(at("p18").get_float(0), 600);
    EXPECT_DOUBLE_EQ(at("p18").get_float(1), 276);
    EXPECT_DOUBLE_EQ(at("e1").get_float(0), 900);
    EXPECT_DOUBLE_EQ(at("e1").get_float(1), 178);
    // The dead end found a place clear of every node by 180, on the canvas.
    ASSERT_TRUE(layout.has("d1"));
    Array d = at("d1");
    for (const auto& [id, p] : layout) {
        if (id == "d1") continue;
        Array q = p.as_array();
        EXPECT_GE(std::hypot(d.get_float(0) - q.get_float(0), d.get_float(1) - q.get_float(1)), 180)
            << id;
    }
    EXPECT_GE(d.get_float(0), 90);
    EXPECT_LE(d.get_float(1), 2050);
    // The grid point the spawn took is not offered again: nothing else sits on it.
    for (const auto& [id, p] : layout)
        if (id != "s1") {
            EXPECT_FALSE(p.as_array().get_float(0) == 600 && p.as_array().get_float(1) == 2040);
        }
    // Same route, same answer.
    EXPECT_EQ(generated_map_layout(chain_route(18)), layout);
}

TEST(XuhaiMapLayout, CurveLookupInEitherOrder) {
    Dict curves = authored_curve_cache("qingming");
    ASSERT_TRUE(curves.has("s1>p1"));
    CurveLookup forward = authored_curve_between("qingming", "s1", "p1");
    EXPECT_TRUE(forward.found);
    EXPECT_FALSE(forward.reversed);
    EXPECT_EQ(forward.key, "s1>p1");
    CurveLookup back = authored_curve_between("qingming", "p1", "s1");
    EXPECT_TRUE(back.found);
    EXPECT_TRUE(back.reversed);
    EXPECT_EQ(back.key, "s1>p1");
    EXPECT_FALSE(authored_curve_between("qingming", "s1", "e1").found);
    EXPECT_FALSE(authored_curve_between("nowhere", "s1", "p1").found);
    // Shared, not copied: the same points each time.
    EXPECT_TRUE(forward.curve.same(authored_curve_between("qingming", "s1", "p1").curve));
}

TEST(XuhaiMapLayout, SegmentsThatShareAnEndNeverCross) {
    EXPECT_FALSE(map_segments_cross(0, 0, 10, 10, 10, 10, 20, 0));
    EXPECT_TRUE(map_segments_cross(0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_FALSE(map_segments_cross(0, 0, 10, 0, 5, 0, 15, 0)) << "collinear overlap";
    EXPECT_FALSE(map_segments_cross(0, 0, 10, 0, 5, 0, 5, 10)) << "touching";
}

// ---- link pieces

TEST(XuhaiConnection, PieceLayouts) {
    struct Row {
        double usable;
        int count;
        double width;
    };
    const Row rows[] = {
        {100, 4, 21.25}, {53, 3, 14.3333333333}, {43, 2, 19}, {19, 1, 19}, {24, 1, 24}, {30, 1, 30},
        {31, 2, 13},     {13.9, 1, 13.9}};
    for (const Row& r : rows) {
        PieceLayout l = adaptive_connection_piece_layout(r.usable);
        EXPECT_EQ(l.count, r.count) << r.usable;
        EXPECT_NEAR(l.width, r.width, 1e-6) << r.usable;
        EXPECT_NEAR(l.step, r.width + 5, 1e-6) << r.usable;
    }
}

TEST(XuhaiConnection, PieceAnglesTurnAtMostAStepAndSmooth) {
    // Three centres bending 60 degrees at the middle one.
    std::vector<Vec> bend = {{0, 0},
                             {20, 0},
                             {20 + 20 * std::cos(PI / 3), 20 * std::sin(PI / 3)},
                             {20 + 40 * std::cos(PI / 3), 40 * std::sin(PI / 3)}};
    std::vector<double> a = connection_piece_angles(bend, {1, 0});
    ASSERT_EQ(a.size(), 4u);
    EXPECT_NEAR(a[0], 0, 1e-9);
    for (size_t i = 1; i < a.size(); ++i)
        EXPECT_LE(std::abs(a[i] - a[i - 1]), 24 * PI / 180 + 1e-9) << i;
    // Two pieces: no smoothing, the second clamped to 24 degrees from the first.
    std::vector<double> two = connection_piece_angles({{0, 0}, {0, 10}}, {1, 0});
    EXPECT_NEAR(two[0], PI / 2, 1e-9);
    EXPECT_NEAR(two[1], PI / 2, 1e-9);
    std::vector<double> one = connection_piece_angles({{5, 5}}, {0, -1});
    EXPECT_NEAR(one[0], -PI / 2, 1e-9);
    // Coinciding centres keep the previous angle.
    std::vector<double> same = connection_piece_angles({{0, 0}, {0, 0}, {0, 0}}, {1, 0});
    EXPECT_NEAR(same[2], 0, 1e-9);
}

TEST(XuhaiConnection, MetricKeysAndTheTable) {
    EXPECT_EQ(connection_metric_key("guixu", "p50", {-1, -1e-9}), "guixu|p50|-1.00000|-0.00000");
    EXPECT_EQ(connection_metric_key("qingming", "s1", {3, -4}), "qingming|s1|0.60000|-0.80000");
    // The packaged table: every value a visible exit between the icon and the frame.
    for (const auto& [key, value] : connection_metrics()) {
        EXPECT_GE(value.as_float(), 1) << key;
        EXPECT_LE(value.as_float(), 130) << key;
    }
}

AlphaPicture solid(int w, int h, uint8_t a = 255) {
    AlphaPicture p;
    p.width = w;
    p.height = h;
    p.alpha.assign(static_cast<size_t>(w * h), a);
    p.readable = true;
    p.present = true;
    return p;
}

TEST(XuhaiConnection, RayIntervalsAndVisibleExits) {
    Box r{-60, -60, 120, 120};
    auto [in, out] = ray_rect_interval({1, 0}, r);
    EXPECT_DOUBLE_EQ(in, -60);
    EXPECT_DOUBLE_EQ(out, 60);
    // Parallel to an axis with the origin outside the other axis' span: empty, exit 0.
    Box off{10, -5, 20, 10};
    auto empty = ray_rect_interval({0, 1}, off);
    EXPECT_GT(empty.first, empty.second);
    EXPECT_EQ(texture_alpha_exit(solid(4, 4), off, {0, 1}), 0);
    // An opaque picture ends at the rectangle's side, a blank one has nothing ahead.
    EXPECT_NEAR(texture_alpha_exit(solid(120, 120), r, {0, -1}), 60, 1.01);
    AlphaPicture blank = solid(120, 120, 0);
    EXPECT_NEAR(texture_alpha_exit(blank, r, {1, 0}), 60, 1e-9) << "nothing visible: the far side";
    AlphaPicture unreadable = solid(1, 1);
    unreadable.readable = false;
    EXPECT_DOUBLE_EQ(texture_alpha_exit(unreadable, r, {1, 0}), 60);
    // Transparent along the band, one pixel visible ahead off the band: the search finds it.
    AlphaPicture dot = solid(120, 120, 0);
    dot.alpha[static_cast<size_t>(10 * 120 + 100)] = 255;  // column 100, row 10
    double exit = texture_alpha_exit(dot, r, {1, 0});
    EXPECT_NEAR(exit, 40.5, 1e-9);
}

TEST(XuhaiConnection, TheNameFrameCountsOnlyBelowTheIcon) {
    NodeArt art;
    art.icon = solid(120, 120);
    art.frame = solid(130, 26);
    art.frame_height = 26;
    // Down: the frame (40 .. 66 below the centre) is entered inside the icon: it counts.
    EXPECT_NEAR(calculate_node_connection_inset(art, {0, 1}, 10), 66 + 10, 1.01);
    // Up: only the icon.
    EXPECT_NEAR(calculate_node_connection_inset(art, {0, -1}, 10), 60 + 10, 1.01);
    // A direction of no length: half an icon and the gap.
    EXPECT_DOUBLE_EQ(calculate_node_connection_inset(art, {0, 0}, 30), 90);
    // A flat icon 30 tall: its frame starts 5 under the centre, above the icon's bottom plus
    // half a unit, so a downward ray counts it; a ray up never reaches it.
    art.icon_height = 30;
    EXPECT_NEAR(calculate_node_connection_inset(art, {0, 1}, 0), -5 + 26, 1.01);
    EXPECT_NEAR(calculate_node_connection_inset(art, {0, -1}, 0), 15, 1.01);
}

// ---- pan and the ship marker

TEST(XuhaiMapPan, FocusIsKeptWithinTheBounds) {
    Point view{750, 1334}, content{2000, 3000};
    struct Row {
        Point focus, expected;
    };
    const Row rows[] = {{{100, 100}, {0, 0}},
                        {{1950, 2950}, {750 - 2000, 1334 - 3000}},
                        {{1000, 1500}, {-625, -833}}};
    for (const Row& r : rows) {
        Point p = content_position_for_focus(view, content, r.focus);
        EXPECT_DOUBLE_EQ(p.x, r.expected.x);
        EXPECT_DOUBLE_EQ(p.y, r.expected.y);
    }
    Point small = content_position_for_focus(view, {500, 600}, {400, 500});
    EXPECT_DOUBLE_EQ(small.x, 0);
    EXPECT_DOUBLE_EQ(small.y, 0);
    Point dragged = clamp_content_position(view, {500, 600}, {-40, -40});
    EXPECT_DOUBLE_EQ(dragged.x, 0);
    EXPECT_DOUBLE_EQ(dragged.y, 0);
}

// The opening view moves as little as it takes for the pictures to clear the fixed buttons,
// within reach of the ship; where nothing can clear them, it stays centred.
TEST(XuhaiMapPan, TheOpeningViewClearsThePicturesOfTheButtons) {
    const Point view{750, 1334}, content{1500, 2250}, ship{750, 1125};
    const Point centred = content_position_for_focus(view, content, ship);
    const std::vector<Rect2> buttons{{0, 1000, 750, 334}};
    // A beacon that lies on the buttons when the ship is centred.
    const std::vector<Rect2> beacon{{700, 1500, 100, 100}};
    const Point at = clear_view_position(view, content, ship, beacon, buttons);
    const Rect2 shown{
        beacon[0].position + Vector2(static_cast<float>(at.x), static_cast<float>(at.y)),
        beacon[0].size};
    EXPECT_FALSE(shown.intersects(buttons[0]));
    EXPECT_LE(std::hypot(at.x - centred.x, at.y - centred.y), 240.0 * std::sqrt(2.0));
    EXPECT_LT(at.y, centred.y);  // moved up, no further than it takes
    EXPECT_GT(at.y, centred.y - 160);
    // Nothing in the way, or nothing that can clear: centred.
    for (const std::vector<Rect2>& hud :
         {std::vector<Rect2>{}, std::vector<Rect2>{{0, 0, 750, 1334}}}) {
        const Point same = clear_view_position(view, content, ship, beacon, hud);
        EXPECT_DOUBLE_EQ(same.x, centred.x);
        EXPECT_DOUBLE_EQ(same.y, centred.y);
    }
}

TEST(XuhaiShipMarker, RingBatchesFireOnTheirGaps) {
    RingSchedule ring;  // batch 0 went out at configure
    std::vector<std::pair<double, int>> fired = {{0.0, 0}};
    double t = 0;
    for (int frame = 0; frame < 1100; ++frame) {
        t += 0.001;
        int b = ring.step(0.001);
        if (b >= 0) fired.push_back({t, b});
    }
    const double times[] = {0, 0.14, 0.33, 0.57, 0.94, 1.08};
    const int batches[] = {0, 1, 2, 3, 0, 1};
    ASSERT_GE(fired.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(fired[i].first, times[i], 0.0015) << i;
        EXPECT_EQ(fired[i].second, batches[i]) << i;
    }
    // A long frame counts as 0.1 s and emits at most one batch.
    RingSchedule stalled;
    EXPECT_EQ(stalled.step(5.0), -1);
    EXPECT_EQ(stalled.step(5.0), 1);
    EXPECT_EQ(stalled.step(5.0), -1);
    // Each batch turned 15 degrees further, on the ring's radius give or take 3.5.
    auto p0 = ring_batch_points(0), p1 = ring_batch_points(1);
    EXPECT_NEAR(std::atan2(p1[0].y, p1[0].x) - std::atan2(p0[0].y, p0[0].x), PI / 12, 1e-9);
    for (const RingPoint& p : p1) EXPECT_NEAR(std::hypot(p.x, p.y), 62, 3.5 + 1e-9);
}

TEST(XuhaiShipMarker, BobAndGlow) {
    BobSettings settings;
    BobState s;
    double lowest = 0, highest = 0, glow_low = 1, glow_high = 0;
    for (int i = 0; i < 600; ++i) {
        step_bob(s, settings, 1.0 / 60);
        lowest = std::max(lowest, s.shown);
        highest = std::min(highest, s.shown);
        glow_low = std::min(glow_low, s.glow_alpha);
        glow_high = std::max(glow_high, s.glow_alpha);
    }
    EXPECT_NEAR(lowest, 4, 0.5);
    EXPECT_NEAR(highest, -4, 0.5);
    EXPECT_NEAR(glow_high, 0.99, 1e-3) << "brightest at the top";
    EXPECT_NEAR(glow_low, 0.91, 1e-3);
    reset_bob(s, settings);
    EXPECT_DOUBLE_EQ(s.shown, 0);
    EXPECT_DOUBLE_EQ(s.glow_alpha, 0.95);
    // A stalled frame moves no further than 0.05 s would.
    BobState a, b;
    step_bob(a, settings, 3.0);
    step_bob(b, settings, 0.05);
    EXPECT_DOUBLE_EQ(a.phase, b.phase);
}

TEST(XuhaiShipMarker, RotationGlowTurnsAtABreathingSpeed) {
    RotationGlowSettings settings;
    RotationGlowState s;
    double slowest = 1e9, fastest = 0;
    for (int i = 0; i < 600; ++i) {
        double before = s.rotation;
        step_rotation_glow(s, settings, 1.0 / 60);
        double turned = std::fmod(s.rotation - before + 2 * PI, 2 * PI);
        slowest = std::min(slowest, turned);
        fastest = std::max(fastest, turned);
    }
    double mean = 2 * PI / 6.2 / 60;
    EXPECT_NEAR(slowest / mean, 0.48, 0.01);
    EXPECT_NEAR(fastest / mean, 1.52, 0.01);
}

TEST(XuhaiTimeRow, RedAtTenAndAPulseOnlyWhenAsked) {
    EXPECT_FALSE(time_row_style(11, true).low);
    EXPECT_FALSE(time_row_style(11, true).pulse);
    EXPECT_TRUE(time_row_style(10, true).pulse);
    EXPECT_TRUE(time_row_style(10, false).low);
    EXPECT_FALSE(time_row_style(10, false).pulse);
}

// A node's name plate takes the first place the map's HUD leaves open: under its icon, above
// it, right of it, left of it; none when the HUD lies on every one. Where the ship rests on
// the node (its marker 111 x 140, anchored 55.5 x 118 on the node's point), a place on the
// hull moves out past the ship.
TEST(XuhaiNamePlate, TakesTheFirstPlaceTheHudAndTheShipLeaveOpen) {
    const Rect2 icon{100, 100, 120, 120};
    const Vector2 plate{130, 36};
    const Rect2 under{95, 200, 130, 36}, over{95, 84, 130, 36}, right{200, 142, 130, 36},
        left{-10, 142, 130, 36};
    const Rect2 ship{104.5f, 42, 111, 140};
    struct Case {
        const char* what;
        std::vector<Rect2> hud;
        std::optional<Rect2> place;
        std::optional<Rect2> ship = std::nullopt;
    } cases[] = {
        {"the ship, nothing near: its foot is clear of the hull",
         {{500, 500, 100, 100}},
         under,
         ship},
        {"the ship and a button row under the node: over the mast",
         {{0, 210, 750, 60}},
         Rect2{95, 6, 130, 36},
         ship},
        {"the ship, the title over it and the buttons under it: past the hull's side",
         {{0, 0, 750, 110}, {0, 210, 750, 60}},
         Rect2{215.5f, 142, 130, 36},
         ship},
        {"the ship and a bar on its right too",
         {{0, 0, 750, 110}, {0, 210, 750, 60}, {210, 0, 540, 1334}},
         Rect2{-25.5f, 142, 130, 36},
         ship},
        {"nothing near", {{500, 500, 100, 100}}, under},
        {"a button row under the node", {{0, 210, 750, 60}}, over},
        {"the title over it and the buttons under it",
         {{0, 0, 750, 110}, {0, 210, 750, 60}},
         right},
        {"a bar on its right too",
         {{0, 0, 750, 110}, {0, 210, 750, 60}, {210, 0, 540, 1334}},
         left},
        {"under the HUD whole", {{0, 0, 750, 1334}}, std::nullopt},
        {"a frame that only touches the plate's edge", {{0, 236, 750, 60}}, under},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Rect2> got = clear_name_plate_place(icon, plate, 20, c.hud, c.ship);
        ASSERT_EQ(got.has_value(), c.place.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.place);
        }
    }
}

}  // namespace
