#include "engine/screen_ahead.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/headless_driver.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"

namespace veltmar {
namespace {

// A page with a picture and a title, as a screen built ahead would have.
std::unique_ptr<Control> ahead_page(const char* name) {
    auto made = std::make_unique<Control>(name);
    made->set_rect({0, 0, 300, 400});
    auto* picture = made->create_named<TextureRect>("Picture");
    picture->set_texture(Texture::create(Image::create(8, 8, Color(0, 0, 1, 1)), name));
    picture->set_rect({0, 100, 300, 100});
    made->create_named<Label>("Title", name)->set_rect({0, 0, 300, 60});
    return made;
}

Control* mount_screen(HeadlessDriver& driver) {
    auto* screen =
        static_cast<Control*>(driver.tree().change_scene(std::make_unique<Control>("Screen")));
    screen->set_full_rect();
    driver.frame();
    return screen;
}

void frames_until_drawn_ahead(HeadlessDriver& driver, const ScreenAhead& ahead) {
    for (int i = 0; i < 100 && !ahead.drawn(); ++i) driver.frame();
}

// Hidden and stopped while it is built; asked for before it is whole, it is dropped rather
// than shown in part; built whole and drawn ahead, it shows as it is, going, and leaves the
// drawing ahead.
TEST(ScreenAhead, ItShowsWholeWhenAskedForOrNotAtAll) {
    HeadlessDriver driver;
    Control* screen = mount_screen(driver);
    ScreenAhead ahead;
    Control* half = ahead.hold_under(screen, ahead_page("Half"));
    EXPECT_FALSE(half->is_visible());
    EXPECT_FALSE(half->can_process());
    WeakRef<Control> half_ref = half->weak_ref<Control>();
    EXPECT_EQ(ahead.take(), nullptr);
    EXPECT_EQ(screen->get_node("Half"), nullptr);  // no look-up finds what was dropped
    driver.frame();
    EXPECT_FALSE(half_ref.valid());

    Control* whole = ahead.hold_under(screen, ahead_page("Whole"));
    ahead.built();
    EXPECT_TRUE(driver.tree().ahead().queued(whole));
    frames_until_drawn_ahead(driver, ahead);
    ASSERT_TRUE(ahead.drawn());
    EXPECT_EQ(ahead.take(), whole);
    EXPECT_TRUE(whole->is_visible());
    EXPECT_TRUE(whole->can_process());
    EXPECT_EQ(ahead.screen(), nullptr);  // the caller's now: nothing of it is let go
    driver.frame();
    EXPECT_EQ(screen->get_node("Whole"), whole);

    // Asked for before it was drawn, it shows all the same and no longer waits to be drawn.
    Control* early = ahead.hold_under(screen, ahead_page("Early"));
    ahead.built();
    EXPECT_EQ(ahead.take(), early);
    EXPECT_FALSE(driver.tree().ahead().queued(early));
}

// Every way a screen built ahead ends but being shown frees what it holds: the layer it
// stands on with it.
TEST(ScreenAhead, WhatItHoldsIsLetGo) {
    struct Case {
        const char* name;
        std::function<void(ScreenAhead&, bool& content_changed)> end;
        bool freed_at_once;
    };
    const Case cases[] = {
        {"its content changed before it was asked for",
         [](ScreenAhead& a, bool& changed) {
             changed = true;
             EXPECT_EQ(a.take(), nullptr);
         },
         false},
        {"dropped", [](ScreenAhead& a, bool&) { a.drop(); }, false},
        {"freed where its caller pays", [](ScreenAhead& a, bool&) { a.free_now(); }, true},
        {"another screen held instead",
         [](ScreenAhead& a, bool&) {
             a.hold_under(a.screen()->get_parent()->get_parent(), ahead_page("Next"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDriver driver;
        Control* screen = mount_screen(driver);
        auto* layer = screen->create_named<CanvasLayer>("Layer");
        layer->visible = false;
        Control* view = layer->add_child(ahead_page("View"));
        ScreenAhead ahead;
        ahead.hold(layer, view);
        bool changed = false;
        ahead.built([&changed] { return !changed; });
        WeakRef<Node> layer_ref = layer->weak_ref();
        c.end(ahead, changed);
        EXPECT_EQ(layer_ref.valid(), !c.freed_at_once);
        EXPECT_EQ(screen->get_node("Layer"), nullptr);
        driver.frame();
        EXPECT_FALSE(layer_ref.valid());
        EXPECT_FALSE(driver.tree().ahead().queued(view));
    }
    // And with its holder, still building.
    HeadlessDriver driver;
    Control* screen = mount_screen(driver);
    WeakRef<Control> held;
    {
        ScreenAhead ahead;
        held = ahead.hold_under(screen, ahead_page("Held"))->weak_ref<Control>();
    }
    driver.frame();
    EXPECT_FALSE(held.valid());
}

}  // namespace
}  // namespace veltmar
