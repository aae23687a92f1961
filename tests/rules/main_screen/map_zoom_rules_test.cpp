/*
 * Checks the arithmetic that ties the map's zoom to its percentage, slider handle and offset, and
 * the rules for which touches may drag the map. Zoom and rail position are converted in both
 * directions, so the limits and the handle's travel must stay in step. MapDrag is the stateful
 * part: a press opens a drag, motions add up, flush takes the movement gathered so far, and
 * release tells whether the click is swallowed.
 */
#include <gtest/gtest.h>

#include "main_screen/map_zoom_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

TEST(MapZoom, ConstantsComeFromTheViewHeight) {
    EXPECT_NEAR(ZOOM_MAX, 1.21403, 1e-5);
    EXPECT_NEAR(ZOOM_SOURCE_MIN, 0.27735, 1e-5);
    EXPECT_NEAR(ZOOM_MIN, 0.43346, 1e-5);
    EXPECT_NEAR(MAIN_DEFAULT_MAP_ZOOM, 0.78038, 1e-5);
    EXPECT_FLOAT_EQ(MAP_VIEW_HEIGHT, 1004.0f);
}

TEST(MapZoom, PercentAndHandleFollowTheRatio) {
    // Percentage and handle are both linear in the zoom, from 10 to 100 and from 500 up to 305.
    // The default lies 4/9 of the way along: 10 + 90 * 4/9 = 50, with the handle at about 413.3.
    // The last two zooms lie outside the limits and are clamped.
    struct Case {
        double zoom;
        int percent;
        float handle_top;
    } cases[] = {
        {ZOOM_MIN, 10, 500},
        {ZOOM_MAX, 100, 305},
        {MAIN_DEFAULT_MAP_ZOOM, 50, 500 - 195 * 4 / 9.0f},
        {0.01, 10, 500},
        {9.0, 100, 305},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoom_display_percent(c.zoom), c.percent) << c.zoom;
        EXPECT_NEAR(zoom_handle_top(c.zoom), c.handle_top, 1e-3) << c.zoom;
    }
    EXPECT_EQ(zoom_percent_text(MAIN_DEFAULT_MAP_ZOOM), "50%");
    EXPECT_DOUBLE_EQ(clamp_map_zoom(5.0), ZOOM_MAX);
    EXPECT_DOUBLE_EQ(clamp_map_zoom(0.0), ZOOM_MIN);
    // A plus press is about 11.5 displayed points.
    EXPECT_NEAR(90 * ZOOM_STEP / (ZOOM_MAX - ZOOM_MIN), 11.5, 0.1);
}

TEST(MapZoom, RailMapsThePointerToTheHandleCentre) {
    EXPECT_DOUBLE_EQ(zoom_from_rail_y(305 + 20.5f), ZOOM_MAX);
    EXPECT_DOUBLE_EQ(zoom_from_rail_y(500 + 20.5f), ZOOM_MIN);
    EXPECT_DOUBLE_EQ(zoom_from_rail_y(0), ZOOM_MAX);    // clamped
    EXPECT_DOUBLE_EQ(zoom_from_rail_y(900), ZOOM_MIN);  // clamped
    // 402.5 is halfway between 305 and 500. Passing the result back through zoom_handle_top shows
    // that the two conversions undo each other.
    double mid = zoom_from_rail_y(402.5f + 20.5f);
    EXPECT_NEAR(zoom_handle_top(mid), 402.5f, 1e-3);
}

TEST(MapZoom, HitAreasAndDragArea) {
    EXPECT_EQ(zoom_control_area(), Rect2(16, 258, 65, 330));
    EXPECT_EQ(zoom_step_hit_box(ZOOM_PLUS_RECT), Rect2(16, 258, 65, 65));
    EXPECT_TRUE(zoom_step_button_hit({40, 300}));
    EXPECT_FALSE(zoom_step_button_hit({40, 420}));

    DragAreaContext ctx;
    struct Case {
        // Each case after the first changes one input of the open map, so a failure points to a
        // single rule.
        const char* what;
        Vector2 point;
        bool main, pause;
        int dialogs;
        bool expected;
    } cases[] = {
        {"open map", {375, 700}, true, false, 0, true},
        {"zoom rail", {40, 420}, true, false, 0, false},
        {"above the map", {375, 100}, true, false, 0, false},
        {"dialog open", {375, 700}, true, false, 1, false},
        {"encounter pause", {375, 700}, true, true, 0, false},
        {"sect home", {375, 700}, false, false, 0, false},
    };
    for (const auto& c : cases) {
        ctx.mode_main = c.main;
        ctx.xunyuan_entry_pause = c.pause;
        ctx.dialog_pause_depth = c.dialogs;
        EXPECT_EQ(is_main_map_drag_area(ctx, c.point), c.expected) << c.what;
    }
    // A moved and scaled zoom group moves its area with it.
    ctx = DragAreaContext();
    ctx.zoom_group_position = {100, 0};
    ctx.zoom_group_scale = {2, 2};
    // Scaled by 2 and moved 100 right, the group's point (40, 420) lands at (180, 840), and the
    // untransformed point no longer hits.
    EXPECT_TRUE(in_zoom_control_area(ctx, {100 + 2 * 40, 2 * 420}));
    EXPECT_FALSE(in_zoom_control_area(ctx, {40, 420}));
}

TEST(MapZoom, FocusAndLayerPosition) {
    EXPECT_EQ(focus_map_offset({0, 0}, 1.0), Vector2(375, 502));
    // The offset is the view's centre less the scaled point: 375 - 100 * 0.5 = 325 and 502 - 50 *
    // 0.5 = 477.
    EXPECT_EQ(focus_map_offset({100, 50}, 0.5), Vector2(325, 477));
    EXPECT_EQ(map_layer_position(MAIN_SCENE_RECT_DEFAULT, {10, 20}, {0, 0}), Vector2(10, 212));
}

TEST(MapZoom, DragSwallowsTheClickFromSixUnits) {
    MapDrag drag;
    drag.press();
    EXPECT_FALSE(drag.motion({3, 0}));
    EXPECT_FALSE(drag.motion({2, 0}));
    // flush hands over the gathered movement and empties it, so the same movement isn't applied
    // twice.
    EXPECT_EQ(drag.flush(), Vector2(5, 0));
    EXPECT_EQ(drag.flush(), Vector2(0, 0));
    EXPECT_FALSE(drag.release());  // 5 units: a normal click

    drag.press();
    drag.motion({0, 4});
    // 4 + 2 reaches the limit of 6 exactly, which already counts as a drag.
    EXPECT_TRUE(drag.motion({0, 2}));
    EXPECT_TRUE(drag.release());
    EXPECT_FALSE(drag.motion({1, 1}));  // no press, no drag
}

TEST(MapZoom, BattlePanAreaSparesTheSideControls) {
    EXPECT_TRUE(is_sect_battle_pan_area({375, 600}));
    EXPECT_FALSE(is_sect_battle_pan_area({40, 300}));
    // The left-hand controls block panning at y 300 but no longer at 700, so the edge of the map
    // is free again below them.
    EXPECT_TRUE(is_sect_battle_pan_area({40, 700}));
    EXPECT_FALSE(is_sect_battle_pan_area({700, 900}));
    EXPECT_FALSE(is_sect_battle_pan_area({375, 100}));
}

TEST(MapZoom, ADraggedChartKeepsPartOfItselfInView) {
    Rect2 card{{125, 0}, {500, 460}};  // one card, at zoom 0.5: 250 x 230 on screen
    // Within reach nothing moves.
    EXPECT_EQ(clamp_map_offset({10, 20}, card, 0.5), (Vector2{10, 20}));
    // Dragged far up-left: the card's far edges stay 160 inside the scene.
    Vector2 far = clamp_map_offset({-5000, -5000}, card, 0.5);
    // The offset is in screen units and the card in chart units, so its right edge, 125 + 500, is
    // scaled first: 160 - 312.5 gives an x of -152.5.
    EXPECT_FLOAT_EQ(far.x + 625 * 0.5f, MAP_KEEP_IN_VIEW);
    EXPECT_FLOAT_EQ(far.y + 460 * 0.5f, MAP_KEEP_IN_VIEW);
    // Dragged far down-right: its near edges stay 160 from the scene's far side.
    Vector2 other = clamp_map_offset({5000, 5000}, card, 0.5);
    // The near edge is scaled in the same way: 590 - 62.5 gives 527.5.
    EXPECT_FLOAT_EQ(other.x + 125 * 0.5f, 750 - MAP_KEEP_IN_VIEW);
    EXPECT_FLOAT_EQ(other.y, 1004 - MAP_KEEP_IN_VIEW);
    // An empty rectangle has no edges to keep in view, so the offset comes back unchanged, however
    // far out it is.
    EXPECT_EQ(clamp_map_offset({-5000, 3}, Rect2(), 0.5), (Vector2{-5000, 3})) << "no chart";
}
