/*
 * Drives the map camera with hand-made touch, wheel and mouse events and reads the result from a
 * fake host. The camera turns fingers into pans, zooms or a single click, and calls the host for
 * each. Clicks are queued through the host's deferred calls, so a test must flush before it looks
 * for them. The host also supplies the clock and the allowed area, which lets a test change either
 * between two events.
 */
#include <gtest/gtest.h>

#include "settlement_fixture.h"
#include "ui/touch_camera.h"

namespace veltmar::ui::testing {
namespace {

// Holds totals instead of moving a map. The area starts empty, and the tests that leave it so
// still have their touches taken.
struct FakeCameraHost : TouchCameraHost {
    Control* surface = nullptr;
    Rect2 safe;
    Vector2 panned;
    int pans = 0;
    float zoom = 1.0f;
    std::vector<InputEvent> pushed;
    std::vector<std::function<void()>> deferred;
    uint64_t clock = 1000;
    int text_refreshes = 0;

    Control* current_surface() override { return surface; }
    bool is_map_layer(const Control*) const override { return true; }
    Rect2 interaction_safe_rect() const override { return safe; }
    void pan_surface(Control*, Vector2 d) override {
        panned += d;
        ++pans;
    }
    // Multiplies the factors together and scales the surface too, so later reads of the surface
    // see the new zoom.
    void zoom_surface(Control* s, float f) override {
        zoom *= f;
        s->set_scale({zoom, zoom});
    }
    void push_input(const InputEvent& e) override { pushed.push_back(e); }
    uint64_t now_ms() override { return clock; }
    void call_deferred(std::function<void()> fn) override { deferred.push_back(std::move(fn)); }
    void refresh_map_card_text() override { ++text_refreshes; }
    void flush() {
        // Takes the list out before running it, so a callback that defers another call adds to a
        // fresh list and not to the one being walked.
        auto fns = std::move(deferred);
        deferred.clear();
        for (auto& f : fns) f();
    }
};

class TouchCameraTest : public SettlementFixture {
  protected:
    TouchCameraTest() : camera(host_) {
        auto map = std::make_unique<Control>("MapLayer");
        map->set_size({750, 1334});
        host_.surface = root->add_child(std::move(map));
    }
    bool down(Vector2 p, int f = 0) { return camera.handle(InputEvent::touch(p, true, f)); }
    bool up(Vector2 p, int f = 0) { return camera.handle(InputEvent::touch(p, false, f)); }
    // The event carries no relative movement, so the camera has to work out each step from the
    // finger's positions.
    bool drag(Vector2 p, int f = 0) { return camera.handle(InputEvent::touch_drag(p, {}, f)); }

    // Declared ahead of the camera, which is constructed from it.
    FakeCameraHost host_;
    TouchCamera camera;
};

TEST_F(TouchCameraTest, AWiggleIsATapAndSendsOneClick) {
    EXPECT_TRUE(down({100, 100}));
    drag({103, 102});
    // Five points from the start still counts as a tap, while the next test shows seven points
    // panning.
    drag({105, 100});  // 5 points away
    EXPECT_TRUE(up({105, 100}));
    EXPECT_EQ(host_.pans, 0);
    EXPECT_TRUE(host_.pushed.empty());  // sent at the end of the frame only
    host_.flush();
    // One tap becomes a pointer move, a press and a release, placed where the finger lifted and
    // not where it landed.
    ASSERT_EQ(host_.pushed.size(), 3u);
    EXPECT_EQ(host_.pushed[0].type, InputEventType::MouseMotion);
    EXPECT_TRUE(host_.pushed[1].pressed);
    EXPECT_FALSE(host_.pushed[2].pressed);
    EXPECT_EQ(host_.pushed[2].position, (Vector2{105, 100}));
}

TEST_F(TouchCameraTest, SevenPointsPanAtOnceAndSendNoTap) {
    down({100, 100});
    drag({107, 100});
    EXPECT_TRUE(camera.dragged());
    // The first pan carries the full seven points, so the map does not lag behind the finger; the
    // next drag adds only the difference of (3, 4).
    EXPECT_EQ(host_.panned, (Vector2{7, 0}));
    drag({110, 104});
    EXPECT_EQ(host_.panned, (Vector2{10, 4}));
    up({110, 104});
    host_.flush();
    EXPECT_TRUE(host_.pushed.empty());
}

TEST_F(TouchCameraTest, PinchNeedsSixteenPointsBothBeforeAndAfter) {
    down({100, 100}, 0);
    down({110, 100}, 1);
    drag({120, 100}, 1);  // 10 -> 20: the old distance is too short
    EXPECT_FLOAT_EQ(host_.zoom, 1.0f);
    // Both distances are now at least 16, so the zoom is their ratio, 40 / 20 = 2. The step before
    // started from 10 and was skipped.
    drag({140, 100}, 1);  // 20 -> 40
    EXPECT_FLOAT_EQ(host_.zoom, 2.0f);
    EXPECT_TRUE(camera.main_text_dirty());
    up({100, 100}, 0);
    up({140, 100}, 1);
    // The map text is marked stale during the pinch and refreshed once for the whole gesture.
    EXPECT_EQ(host_.text_refreshes, 1);
    host_.flush();
    EXPECT_TRUE(host_.pushed.empty());
}

TEST_F(TouchCameraTest, TheWheelZoomsAboutThePointer) {
    EXPECT_TRUE(camera.handle(InputEvent::wheel_at({300, 400}, {0, 1})));
    EXPECT_FLOAT_EQ(host_.zoom, WHEEL_ZOOM_STEP);
    // The map point under the pointer stays under it: 300 x 1.1 = 330 pans back by 30.
    EXPECT_NEAR(host_.panned.x, -30.0f, 0.01f);
    EXPECT_NEAR(host_.panned.y, -40.0f, 0.01f);
    EXPECT_EQ(host_.text_refreshes, 1);
    camera.handle(InputEvent::wheel_at({300, 400}, {0, -1}));
    EXPECT_NEAR(host_.zoom, 1.0f, 1e-5f);
    host_.safe = {0, 50, 750, 1200};
    EXPECT_FALSE(camera.handle(InputEvent::wheel_at({300, 10}, {0, 1}))) << "outside the map";
}

TEST_F(TouchCameraTest, ASecondFingerOutsideTheSafeAreaBlocksTheGesture) {
    host_.safe = {0, 50, 750, 1200};
    EXPECT_FALSE(down({100, 20}));  // a first finger outside is not taken
    EXPECT_TRUE(camera.points().empty());
    down({100, 100}, 0);
    // The area ends at y 1250, so this finger is outside. It blocks the first finger as well, and
    // moving in to 1250 does not lift the block.
    down({100, 1300}, 1);
    EXPECT_TRUE(camera.blocked());
    drag({100, 200}, 0);
    drag({100, 1250}, 1);
    EXPECT_EQ(host_.pans, 0);
    EXPECT_FLOAT_EQ(host_.zoom, 1.0f);
    up({100, 200}, 0);
    up({100, 1250}, 1);
    host_.flush();
    EXPECT_TRUE(host_.pushed.empty());
    // The block ends once both fingers are up, so the next gesture starts afresh.
    EXPECT_FALSE(camera.blocked());
}

TEST_F(TouchCameraTest, ADialogOpeningUnderAHeldFingerBlocks) {
    down({100, 100});
    // Without a surface the next drag has nothing to move; the gesture is blocked, and lifting the
    // finger sends no click to the dialog.
    host_.surface = nullptr;  // the character dialog took over
    drag({140, 100});
    EXPECT_TRUE(camera.blocked());
    EXPECT_EQ(host_.pans, 0);
    up({140, 100});
    host_.flush();
    EXPECT_TRUE(host_.pushed.empty());
}

TEST_F(TouchCameraTest, EmulatedMouseNearALastTouchIsSwallowed) {
    down({200, 200});
    up({200, 200});
    // One point from the last touch. Such an event repeats a touch already handled, so taking it
    // again would click twice.
    InputEvent emulated = InputEvent::mouse_button({201, 200}, true);
    emulated.emulated = true;
    EXPECT_TRUE(camera.handle(emulated));
    InputEvent far = emulated;
    far.position = {400, 400};
    EXPECT_FALSE(camera.handle(far));
    InputEvent real = InputEvent::mouse_button({201, 200}, true);
    EXPECT_FALSE(camera.handle(real));
    // The swallowing is bound to time as well as distance: 200 ms later the same event passes
    // through.
    host_.clock += 200;
    EXPECT_FALSE(camera.handle(emulated));
}

TEST_F(TouchCameraTest, ATweenTrackedOffScreenStartsPausedAndPlaysOnEntering) {
    auto card = std::make_unique<Control>("Card");
    // At x 2000 the card lies beyond the 750 wide canvas, so the tracked tween has to wait until
    // the card is moved back in.
    card->set_rect({2000, 100, 100, 100});
    Control* c = root->add_child(std::move(card));
    VisibleCardAnimation* notifier = VisibleCardAnimation::install(c);
    driver.frame();
    TweenRef pulse = create_tween(c);
    pulse->set_loops(0);
    pulse->tween_property(c, "modulate:a", 0.5f, 1.0);
    notifier->track(pulse);
    EXPECT_FALSE(pulse->is_running());
    c->set_position({100, 100});
    driver.frame(2);
    EXPECT_TRUE(pulse->is_running());
}

}  // namespace
}  // namespace veltmar::ui::testing
