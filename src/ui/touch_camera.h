#pragma once

// Raw screen touches on the main screen turned into one-finger pans, two-finger pinch
// zooms and taps for whichever pannable surface is active (the org chart's map layer or
// the battle formation layer). Taps go back in as a synthetic mouse click so the buttons
// under the finger work as usual. Also: a notifier that pauses a card's looping tweens while
// the card is off screen.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/input.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace veltmar::ui {

inline constexpr float TOUCH_PAN_THRESHOLD = 6.0f;
inline constexpr float TOUCH_PINCH_MIN_DISTANCE = 16.0f;
inline constexpr float WHEEL_ZOOM_STEP = 1.1f;  // zoom factor of one wheel notch
inline constexpr uint64_t TOUCH_MOUSE_SUPPRESS_MS = 150;
inline constexpr float TOUCH_MOUSE_SUPPRESS_DISTANCE = 2.0f;

// What the camera asks of the host.
class TouchCameraHost {
  public:
    virtual ~TouchCameraHost() = default;
    // The surface a gesture may drive now (map layer, formation layer), or null.
    virtual Control* current_surface() = 0;
    virtual bool is_map_layer(const Control* surface) const = 0;
    // The window layout service's interaction-safe rectangle; empty when there is none.
    virtual Rect2 interaction_safe_rect() const { return {}; }
    // The drag area test of the surface, with the point in root layer coordinates.
    virtual bool point_in_drag_area(const Control* /*surface*/, Vector2 /*root_point*/) {
        return true;
    }
    virtual Control* root_layer() { return nullptr; }
    virtual void cancel_mouse_map_drag() {}
    virtual void clear_battle_panning() {}
    virtual void report_user_activity() {}
    virtual void save_battle_camera_if_changed() {}
    virtual void refresh_map_card_text() {}
    // Movement in the surface's parent coordinates (map offset or formation pan).
    virtual void pan_surface(Control* surface, Vector2 delta) = 0;
    // Multiplies the surface's zoom (clamped by the host).
    virtual void zoom_surface(Control* surface, float factor) = 0;
    // Sends a synthetic pointer event into the viewport.
    virtual void push_input(const InputEvent& event) = 0;
    virtual uint64_t now_ms() = 0;
    // Runs at the end of the frame.
    virtual void call_deferred(std::function<void()> fn) = 0;
};

// A surface a screen in front offers the camera beside the main map (the live battle's
// formation layer); its screen moves it by its own rules.
class CameraSurfaceService {
  public:
    virtual ~CameraSurfaceService() = default;
    // The surface while its screen is in front and takes gestures, else null.
    virtual Control* camera_surface() = 0;
    // Movement in the surface's parent coordinates.
    virtual void pan_camera_surface(Vector2 delta) = 0;
    virtual void zoom_camera_surface(float factor) = 0;
    // A gesture ended: what it changed is written now.
    virtual void camera_gesture_ended() = 0;
    // Whether a gesture may start at this point (root layer coordinates): the screen's own
    // controls beside the surface keep their touches.
    virtual bool camera_accepts_point(Vector2 /*root_point*/) { return true; }
};

class TouchCamera {
  public:
    explicit TouchCamera(TouchCameraHost& host) : host_(host) {}

    // True when the event was consumed.
    bool handle(const InputEvent& event);
    void reset();

    bool point_allowed(Control* target, Vector2 point);
    void pan_by(Control* target, Vector2 screen_delta);
    void zoom_at(Control* target, float factor, Vector2 old_center, Vector2 new_center);

    // ---- state, for the host and tests
    const std::map<int, Vector2>& points() const { return points_; }
    Control* surface() const { return surface_.get(); }
    bool dragged() const { return dragged_; }
    bool blocked() const { return blocked_; }
    bool main_text_dirty() const { return main_text_dirty_; }

  private:
    void send_tap(Vector2 point);

    TouchCameraHost& host_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::map<int, Vector2> points_;
    WeakRef<Control> surface_;
    bool multiple_ = false;
    bool dragged_ = false;
    bool blocked_ = false;
    Vector2 first_position_;
    uint64_t suppress_mouse_until_ = 0;
    Vector2 last_touch_position_{-1e9f, -1e9f};
    bool main_text_dirty_ = false;
};

// Pauses its tweens while its rectangle is off screen and plays them when it returns.
class VisibleCardAnimation : public VisibleOnScreenNotifier {
    VELTMAR_NODE_CLASS(VisibleCardAnimation)
    VisibleCardAnimation();
    void track(const TweenRef& tween);
    // Installs one under a card, its rectangle the card's visible bounds grown by half of
    // their larger side.
    static VisibleCardAnimation* install(Control* card);

  protected:
    VisibleCardAnimation(const VisibleCardAnimation&) = default;
    void on_enter_tree() override;

  private:
    std::vector<std::weak_ptr<Tween>> tweens_;
    bool connected_ = false;
};

}  // namespace veltmar::ui
