/*
 * Turns presses, drags and releases into the sideways offset of a row of cards, and decides on
 * release whether the gesture was a tap on a card. The hit area lies over a card inside the
 * scroller and takes the input first, so it passes each event it accepts up to the nearest
 * scroller among its ancestors. Both count on the order press, motion, release: the press resets
 * velocity and travelled distance, and the release reads them.
 */
#include "xunyuan_popup/xunyuan_role_header.h"

#include <cmath>

#include "xunyuan_popup/xunyuan_popup_choice_rules.h"

namespace veltmar::xunyuan_popup {

EncounterScroll::EncounterScroll() {
    set_name("EncounterScroll");
    clip_contents = true;
    mouse_filter = MouseFilter::Stop;
}

std::unique_ptr<Node> EncounterScroll::clone_self() const {
    return std::make_unique<EncounterScroll>();
}

Control* EncounterScroll::row() const {
    return get_node_as<Control>("EncounterScrollRow");
}

float EncounterScroll::max_offset() const {
    Control* r = row();
    // A row of 900 in a view of 600 can move 300; a row narrower than the view, or no row at all,
    // gives 0 and pins the offset there.
    return r ? std::max(0.0f, r->get_size().x - get_size().x) : 0.0f;
}

void EncounterScroll::set_offset(float offset) {
    offset_ = std::clamp(offset, 0.0f, max_offset());
    if (Control* r = row()) r->set_position({-offset_, r->get_position().y});
}

bool EncounterScroll::handle(const InputEvent& event) {
    if (event.is_press()) {
        // A running inertia tween would keep writing the offset and fight the finger, so it is
        // killed before the drag begins.
        if (inertia_) inertia_->kill();
        inertia_.reset();
        dragging_ = true;
        velocity_ = 0;
        return true;
    }
    if ((event.type == InputEventType::MouseMotion && dragging_) ||
        event.type == InputEventType::TouchDrag) {
        // The offset moves against the finger; the velocity follows the offset.
        float delta = -event.relative.x;
        set_offset(std::round(offset_ + delta));
        velocity_ = encounter_scroll_velocity(velocity_, delta);
        return true;
    }
    if (event.is_release()) {
        dragging_ = false;
        float target = encounter_scroll_inertia_target(
            offset_, velocity_, row() ? row()->get_size().x : 0, get_size().x);
        if (target != offset_ && get_tree()) {
            inertia_ = create_tween(this);
            if (inertia_) {
                // The tween's callback holds a weak reference, so a step that comes after the
                // scroller is gone does nothing.
                WeakRef<EncounterScroll> weak = weak_ref<EncounterScroll>();
                inertia_
                    ->tween_method(
                        [weak](float v) {
                            if (EncounterScroll* s = weak.get()) s->set_offset(std::round(v));
                        },
                        offset_, target, ENCOUNTER_SCROLL_INERTIA_SECONDS)
                    .set_trans(Transition::Quart)
                    .set_ease(Ease::Out);
            }
        }
        return true;
    }
    return true;
}

RoleDetailHitArea::RoleDetailHitArea() {
    set_name("RoleDetailHitArea");
    mouse_filter = MouseFilter::Stop;
}

std::unique_ptr<Node> RoleDetailHitArea::clone_self() const {
    auto copy = std::make_unique<RoleDetailHitArea>();
    copy->person = person;
    copy->open_detail = open_detail;
    return copy;
}

EncounterScroll* RoleDetailHitArea::scroll_ancestor() const {
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* s = dynamic_cast<EncounterScroll*>(n)) return s;
    return nullptr;
}

bool RoleDetailHitArea::on_gui_input(const InputEvent& event) {
    EncounterScroll* scroll = scroll_ancestor();
    if (event.is_press()) {
        down_ = true;
        moved_ = 0;
        if (scroll) scroll->handle(event);
        return true;
    }
    if (event.is_motion()) {
        if (!down_) return false;
        // Path length is summed, not the distance from the press: 10 right and 10 back count as
        // 20.
        moved_ += event.relative.length();
        if (scroll) scroll->handle(event);
        return true;
    }
    if (event.is_release()) {
        // Read before down_ is cleared on the next line; a release without a press, or a canceled
        // one, is no tap.
        bool tap = down_ && !event.canceled && is_tap(moved_);
        down_ = false;
        if (scroll) scroll->handle(event);
        if (tap && open_detail) open_detail(person);
        return true;
    }
    return false;
}

}  // namespace veltmar::xunyuan_popup
