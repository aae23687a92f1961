/*
 * Turns raw touches into taps, pans and pinches on the current surface, and wheel notches into map
 * zoom, reporting through handle's result whether an event was consumed. The first finger fixes
 * the surface; its position and those of later fingers are kept in points_, and flags collect what
 * the gesture has become until the last finger lifts. A tap is replayed as mouse input, while
 * emulated mouse events caused by the touch itself are swallowed. Separately, VisibleCardAnimation
 * pauses a card's tweens while the card is off screen.
 */
#include "ui/touch_camera.h"

#include <algorithm>
#include <cmath>

#include "ui/node_util.h"
#include "ui/role_card_placement.h"

namespace veltmar::ui {

namespace {

bool is_mouse_event(const InputEvent& e) {
    return e.type == InputEventType::MouseButton || e.type == InputEventType::MouseMotion ||
           e.type == InputEventType::Wheel;
}

Vector2 midpoint(Vector2 a, Vector2 b) {
    return (a + b) * 0.5f;
}

}  // namespace

// Abandons the gesture without a tap. The suppression window is renewed because emulated mouse
// events from the dropped touch may still arrive.
void TouchCamera::reset() {
    points_.clear();
    surface_.reset();
    multiple_ = dragged_ = blocked_ = false;
    main_text_dirty_ = false;
    suppress_mouse_until_ = host_.now_ms() + TOUCH_MOUSE_SUPPRESS_MS;
}

// The two tests use different spaces: the safe rectangle takes the point as it comes, the drag
// area takes it in the root layer's coordinates. A safe rectangle without area sets no limit.
bool TouchCamera::point_allowed(Control* target, Vector2 point) {
    if (!is_live(target)) return false;
    Rect2 safe = host_.interaction_safe_rect();
    if (safe.has_area() && !safe.has_point(point)) return false;
    Vector2 root_point = point;
    if (Control* root = host_.root_layer())
        root_point = root->get_global_transform().affine_inverse().xform(point);
    return host_.point_in_drag_area(target, root_point);
}

void TouchCamera::pan_by(Control* target, Vector2 screen_delta) {
    if (!is_live(target)) return;
    Vector2 delta = screen_delta;
    if (Control* parent = to_control(target->get_parent())) {
        // Converts the movement to the parent's units without its translation: under a parent
        // scaled by 2, a drag of 10 moves the surface by 5.
        delta = parent->get_global_transform().affine_inverse().basis_xform(screen_delta);
    }
    host_.pan_surface(target, delta);
}

// Keeps the surface point that was under old_center beneath new_center. The point is remembered in
// local coordinates, the surface is zoomed, and the surface is then panned by the gap between
// where the point landed and where it belongs. Two fingers that move while spreading therefore pan
// and zoom in one step.
void TouchCamera::zoom_at(Control* target, float factor, Vector2 old_center, Vector2 new_center) {
    if (!is_live(target)) return;
    Vector2 surface_point = target->get_global_transform().affine_inverse().xform(old_center);
    // Only marks the card text as outdated; the refresh waits until the gesture is over.
    if (host_.is_map_layer(target)) main_text_dirty_ = true;
    host_.zoom_surface(target, factor);
    Vector2 now_at = target->get_global_transform().xform(surface_point);
    pan_by(target, new_center - now_at);
}

// The tap is sent later, when this camera may be destroyed or another surface may be current. The
// alive token is checked before the host pointer is used, and the tap is dropped unless the same
// surface is still current.
void TouchCamera::send_tap(Vector2 point) {
    std::weak_ptr<int> alive = alive_;
    WeakRef<Control> surface = surface_;
    TouchCameraHost* host = &host_;
    host_.call_deferred([alive, surface, host, point] {
        if (alive.expired()) return;
        Control* s = surface.get();
        if (!s || host->current_surface() != s) return;
        host->push_input(InputEvent::mouse_motion(point));
        host->push_input(InputEvent::mouse_button(point, true));
        host->push_input(InputEvent::mouse_button(point, false));
    });
}

bool TouchCamera::handle(const InputEvent& event) {
    if (is_mouse_event(event) && event.emulated) {
        // With a finger down, every emulated mouse event is swallowed. Afterwards one is swallowed
        // only if it is both soon after and close to the last touch.
        if (!points_.empty()) return true;
        return host_.now_ms() < suppress_mouse_until_ &&
               event.position.distance_to(last_touch_position_) <= TOUCH_MOUSE_SUPPRESS_DISTANCE;
    }
    if (event.type == InputEventType::Wheel) {
        // The desktop's pinch: each notch zooms the map by a step about the pointer.
        Control* active = host_.current_surface();
        if (event.wheel.y == 0 || !points_.empty() || !host_.is_map_layer(active) ||
            !point_allowed(active, event.position))
            return false;
        // One notch up multiplies the zoom by the step, one down divides by it, and two notches
        // apply it twice. Passing the same centre twice keeps the point under the pointer in
        // place.
        zoom_at(active, std::pow(WHEEL_ZOOM_STEP, event.wheel.y), event.position, event.position);
        // A wheel notch has no release to wait for, so the text is refreshed at once.
        host_.refresh_map_card_text();
        main_text_dirty_ = false;
        host_.report_user_activity();
        return true;
    }
    if (event.type != InputEventType::Touch && event.type != InputEventType::TouchDrag)
        return false;

    Control* active = host_.current_surface();
    // If the surface is freed or replaced during a gesture, the remaining movement is ignored
    // until all fingers are up, so it cannot carry over to another surface.
    if (!points_.empty() && (!surface_.valid() || surface_.get() != active)) blocked_ = true;

    const int finger = event.finger;
    const Vector2 at = event.position;
    if (event.type == InputEventType::Touch && event.pressed) {
        if (points_.empty()) {
            // A first finger outside the allowed area is not recorded, so its later drag and
            // release are also left to others.
            if (!point_allowed(active, at)) return false;
            surface_ = active->weak_ref<Control>();
            first_position_ = at;
            multiple_ = dragged_ = blocked_ = false;
            host_.cancel_mouse_map_drag();
            host_.clear_battle_panning();
        } else {
            multiple_ = true;
            // A later finger outside the area blocks the gesture but is still recorded, so the
            // gesture lasts until that finger lifts too.
            if (!point_allowed(active, at)) blocked_ = true;
        }
        points_[finger] = at;
        host_.report_user_activity();
    } else if (event.type == InputEventType::Touch) {
        auto it = points_.find(finger);
        if (it == points_.end()) return false;
        // Decided before the finger is erased, while the count still includes it. A second finger,
        // a drag, a block or a cancelled touch at any time in the gesture rules out a tap.
        bool tap = points_.size() == 1 && !multiple_ && !dragged_ && !blocked_ && !event.canceled;
        points_.erase(it);
        if (points_.empty()) {
            host_.save_battle_camera_if_changed();
            Control* s = surface_.get();
            if (main_text_dirty_ && s && host_.is_map_layer(s)) host_.refresh_map_card_text();
            WeakRef<Control> kept = surface_;
            points_.clear();
            multiple_ = dragged_ = blocked_ = false;
            main_text_dirty_ = false;
            if (tap) {
                surface_ = kept;
                // send_tap copies surface_ into its deferred call, so surface_ is reset only after
                // this.
                send_tap(at);
            }
            surface_.reset();
        }
    } else {
        auto it = points_.find(finger);
        if (it == points_.end()) return false;
        Vector2 previous = it->second;
        // The positions before this move are needed for the old finger distance and midpoint. Both
        // maps hold the same finger ids, so their entries pair up in order.
        std::map<int, Vector2> before = points_;
        it->second = at;
        if (!blocked_) {
            Control* s = surface_.get();
            if (points_.size() == 2) {
                auto a = before.begin(), b = std::next(before.begin());
                auto na = points_.begin(), nb = std::next(points_.begin());
                float old_d = a->second.distance_to(b->second);
                float new_d = na->second.distance_to(nb->second);
                // Fingers too close together give no usable ratio, so that move is skipped.
                // Otherwise 100 apart growing to 120 zooms by 1.2. Three or more fingers move
                // nothing.
                if (old_d >= TOUCH_PINCH_MIN_DISTANCE && new_d >= TOUCH_PINCH_MIN_DISTANCE)
                    zoom_at(s, new_d / old_d, midpoint(a->second, b->second),
                            midpoint(na->second, nb->second));
            } else if (points_.size() == 1 && !multiple_) {
                if (!dragged_) {
                    if (at.distance_to(first_position_) >= TOUCH_PAN_THRESHOLD) {
                        dragged_ = true;
                        // The first pan covers the whole way from the touch-down point, so the
                        // distance spent reaching the threshold is not lost.
                        pan_by(s, at - first_position_);
                    }
                } else {
                    pan_by(s, at - previous);
                }
            }
        }
    }
    last_touch_position_ = at;
    // Renewed by each handled touch event, so the window is counted from the last one, usually the
    // release.
    suppress_mouse_until_ = host_.now_ms() + TOUCH_MOUSE_SUPPRESS_MS;
    return true;
}

// ---------------------------------------------------------------- off-screen tweens

VisibleCardAnimation::VisibleCardAnimation() {
    set_name("AnimationVisibility");
}

void VisibleCardAnimation::on_enter_tree() {
    VisibleOnScreenNotifier::on_enter_tree();
    // A node can enter the tree more than once; connecting again would run each handler twice.
    if (connected_) return;
    connected_ = true;
    screen_entered.connect([this] {
        for (auto& w : tweens_)
            if (auto t = w.lock(); t && t->is_valid()) t->play();
    });
    screen_exited.connect([this] {
        for (auto& w : tweens_)
            if (auto t = w.lock(); t && t->is_valid()) t->pause();
    });
}

// Finished tweens are pruned on each call, so the list does not grow with every animation. The
// references are weak, so tracking does not keep a tween alive.
void VisibleCardAnimation::track(const TweenRef& tween) {
    std::erase_if(tweens_, [](const std::weak_ptr<Tween>& w) {
        auto t = w.lock();
        return !t || !t->is_valid();
    });
    if (!tween) return;
    tweens_.push_back(tween);
    // A tween added while the card is off screen gets no exit signal, so it is paused here and
    // resumes when the card enters.
    if (!is_on_screen()) tween->pause();
}

// Can be called again for the same card: the notifier is reused and only its rectangle is
// refreshed, which is needed after the card's bounds change.
VisibleCardAnimation* VisibleCardAnimation::install(Control* card) {
    if (!card) return nullptr;
    auto* existing = dynamic_cast<VisibleCardAnimation*>(card->get_node("AnimationVisibility"));
    VisibleCardAnimation* n =
        existing ? existing : card->add_child(std::make_unique<VisibleCardAnimation>());
    Rect2 b = role_template_visible_bounds(card);
    // The margin is half the longer side, so tweens resume before the card itself comes into view:
    // bounds of 200 x 300 grow by 150 on each side to 500 x 600.
    n->rect = b.grow(std::max(b.size.x, b.size.y) / 2.0f);
    return n;
}

}  // namespace veltmar::ui
