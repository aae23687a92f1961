/*
 * Checks how screens authored for a 750 x 1334 page are regrouped to follow the window and its
 * safe area. Each test builds a page from plain controls whose names and boxes stand in for the
 * real screen, runs an installer or the grouping helper, then compares rectangles. Grouped
 * controls move into an Art node inside a wrapper, so scaling or shifting a group keeps the
 * authored layout within it. The window is changed through the shared layout object, and a driver
 * frame is run before the new positions are read.
 */
#include <gtest/gtest.h>

#include "ui/responsive_game_layout.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

namespace rgl = responsive_game_layout;

class ResponsiveLayoutTest : public UiFixture {
  protected:
    Control* add(Control* parent, const std::string& name, Rect2 rect) {
        auto c = std::make_unique<Control>(name);
        c->set_rect(rect);
        return parent->add_child(std::move(c));
    }
    // The names matter more than the boxes, since the layout code finds its parts by name.
    // SectButton is nested under BottomTabs so that lookup by path can be tested as well.
    Control* main_screen() {
        Control* main = add(root, "MainScreen", {0, 0, 750, 1334});
        add(main, "TopFrame", {0, 0, 750, 180});
        add(main, "Resources", {20, 20, 700, 70});
        add(main, "SectNameFrame", {200, 100, 350, 80});
        add(main, "SettingsButton", {660, 200, 80, 80});
        Control* tabs = add(main, "BottomTabs", {0, 1200, 750, 134});
        add(tabs, "SectButton", {0, 0, 150, 120});
        add(main, "BottomFrame", {0, 1180, 750, 154});
        add(main, "YunyouShortcutButton", {10, 900, 90, 90});
        add(main, "FormationShortcutButton", {10, 1000, 90, 90});
        add(main, "ZoomBar", {20, 300, 40, 400});
        add(main, "ZoomPlusButton", {10, 280, 60, 60});
        return main;
    }
};

// The wrapper is the union of its members: A and B together span x 100 to 350 and y 50 to 220,
// hence 250 x 170. The null entry is skipped, and a group without members has no size.
TEST_F(ResponsiveLayoutTest, GroupsKeepTheirAuthoredBoxes) {
    Control* page = add(root, "Page", {0, 0, 750, 1334});
    Control* a = add(page, "A", {100, 50, 200, 100});
    Control* b = add(page, "B", {250, 120, 100, 100});
    Control* w = rgl::group(page, "G", {a, b, nullptr});
    EXPECT_EQ(w->get_rect(), Rect2(100, 50, 250, 170));
    EXPECT_EQ(a->get_parent()->get_name(), "Art");
    EXPECT_EQ(a->get_global_rect(), Rect2(100, 50, 200, 100)) << "moved unchanged";
    // Fitting keeps the proportions: 125 is half of 250, so the height falls from 170 to 85. The
    // last fit may enlarge, and 500 doubles both sides.
    rgl::fit_art_width(w, 125);
    EXPECT_EQ(w->get_size(), Vector2(125, 85));
    rgl::fit_art_width(w, 500);
    EXPECT_EQ(w->get_size(), Vector2(250, 170)) << "never grows unless asked";
    rgl::fit_art_width(w, 500, true);
    EXPECT_EQ(w->get_size(), Vector2(500, 340));
    Control* empty = rgl::group(page, "Empty", {});
    EXPECT_EQ(empty->get_size(), Vector2(0, 0));
}

TEST_F(ResponsiveLayoutTest, MainScreenFollowsTheSafeArea) {
    Control* main = main_screen();
    // Before installation there are no groups to measure, so the default rectangle is returned.
    EXPECT_EQ(rgl::main_scene_rect(main), rgl::DEFAULT_MAIN_SCENE_RECT);
    int resets = 0;
    rgl::MainHooks hooks;
    hooks.reset_touch_camera = [&] { ++resets; };
    rgl::install_main(layout, main, hooks);
    EXPECT_EQ(resets, 1);
    // The button has moved under the safe HUD, yet its authored path must still find it.
    EXPECT_TRUE(rgl::find_main(main, "BottomTabs/SectButton"));
    Control* top = main->get_node_as<Control>("SafeHudRoot/SafeTopHud");
    Control* bottom = main->get_node_as<Control>("SafeHudRoot/SafeBottomHud");
    ASSERT_TRUE(top && bottom);
    EXPECT_NEAR(top->get_size().x, 750, 1e-3) << "the top HUD spans the whole window";
    EXPECT_NEAR(bottom->get_size().x, 718, 1e-3) << "the bottom HUD fits the safe width";
    Rect2 view = rgl::main_scene_rect(main);
    EXPECT_GT(view.size.y, 1);

    // A wider window: the top art grows, the bottom stays at scale 1.
    layout->set_visible_rect({-200, 0, 1150, 1334});
    driver.frame();
    EXPECT_NEAR(top->get_size().x, 1150, 1e-3);
    EXPECT_NEAR(bottom->get_node_as<Control>("Art")->get_scale().x, 1.0f, 1e-6);
    // The new window has to reset the camera at least once more; the exact number of resets is
    // left open.
    EXPECT_GE(resets, 2);

    // Hiding a left shortcut shrinks the left column.
    Control* left = main->get_node_as<Control>("SafeHudRoot/SafeLeftButtons");
    float before = left->get_size().y;
    rgl::find_main(main, "FormationShortcutButton")->hide();
    // Hiding the button does not have to resize the column by itself; the refresh regroups the
    // shortcuts that are still visible.
    rgl::refresh_feature_groups(layout, main, hooks);
    EXPECT_LT(left->get_size().y, before);
}

// The loading screen's parts in three safe-area groups: the age notice top-left, the logo
// top-centre at its own y (48), the notice, status and bar together bottom-centre; each
// group's art offset and authored points follow it.
TEST_F(ResponsiveLayoutTest, TheLoadingScreenPinsItsThreeGroups) {
    Control* page = add(root, "Loading", {0, 0, 750, 1334});
    Control* age = add(page, "LoadingAgeNotice", {40, 40, 111, 142});
    Control* logo = add(page, "LoadingGameLogo", {189.5f, 48, 371, 352});
    Control* health = add(page, "LoadingHealthNotice", {55, 1210, 640, 100});
    add(page, "LoadingStatusPanel", {225, 1160, 300, 40});
    add(page, "LoadingBarFill", {94.5f, 1117, 561, 18});
    add(page, "LoadingBarFrame", {65.5f, 1107, 619, 38});
    // Asked before installation, when the group does not exist: the offset is zero and the point
    // comes back unchanged. The unknown group at the end behaves the same way.
    EXPECT_EQ(rgl::art_offset(page, "SafeLoadingLogo"), Vector2(0, 0)) << "no group yet";
    EXPECT_EQ(rgl::art_point(page, "SafeLoadingLogo", {3, 4}), Vector2(3, 4));
    rgl::install_loading(layout, page);
    // The second window is 400 wider and begins at x -200, so the groups must follow the safe
    // rectangle and not the page's origin.
    for (const Rect2 window : {Rect2(0, 0, 750, 1334), Rect2(-200, 0, 1150, 1334)}) {
        SCOPED_TRACE(window.size.x);
        layout->set_visible_rect(window);
        driver.frame();
        const Rect2 safe = layout->safe_design_rect();
        auto* r = page->get_node_as<Control>("SafeHudRoot");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->get_rect(), safe);
        auto* top = r->get_node_as<Control>("SafeLoadingTop");
        auto* mark = r->get_node_as<Control>("SafeLoadingLogo");
        auto* bottom = r->get_node_as<Control>("SafeLoadingBottom");
        ASSERT_TRUE(top && mark && bottom);
        EXPECT_EQ(top->get_position(), Vector2(0, 0));
        EXPECT_EQ(mark->get_position(), Vector2((safe.size.x - 371) / 2, 48));
        // The bottom group spans the health notice and the bar (640 x 203), never enlarged.
        EXPECT_EQ(bottom->get_size(), Vector2(640, 203));
        EXPECT_EQ(bottom->get_position(), Vector2((safe.size.x - 640) / 2, safe.size.y - 203));
        // Two steps up, because the Art node lies between a part and its group.
        EXPECT_EQ(age->get_parent()->get_parent(), top);
        EXPECT_EQ(health->get_parent()->get_parent(), bottom);
        // The art offset from the page: where the group moved the authored layer.
        EXPECT_EQ(rgl::art_offset(page, "SafeLoadingLogo"),
                  safe.position + mark->get_position() - Vector2(189.5f, 48));
        // The logo's authored corner must map to where the logo is now drawn. Page and global
        // coordinates can be compared directly because the page sits at the origin, unscaled.
        EXPECT_EQ(rgl::art_point(page, "SafeLoadingLogo", {189.5f, 48}),
                  logo->get_global_transform().origin);
        EXPECT_EQ(rgl::art_point(page, "NoSuchGroup", {3, 4}), Vector2(3, 4));
        EXPECT_EQ(rgl::art_offset(page, "NoSuchGroup"), Vector2(0, 0));
    }
}

}  // namespace
}  // namespace veltmar::ui::testing
