#pragma once

// The header's moving parts: the sideways row of encounter cards that scrolls with drag and
// inertia, and the hit area over a role card that tells a tap (detail) from a drag (scroll).

#include <functional>

#include "core/value.h"
#include "engine/control.h"
#include "engine/tween.h"

namespace veltmar::xunyuan_popup {

class EncounterScroll : public Control {
  public:
    EncounterScroll();
    const char* class_name() const override { return "EncounterScroll"; }

    // The row inside (`EncounterScrollRow`), moved by the offset.
    Control* row() const;
    float offset() const { return offset_; }
    void set_offset(float offset);
    float max_offset() const;
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    // Every event is taken: a press stops the inertia, motion drags, a release flings.
    bool handle(const InputEvent& event);
    bool on_gui_input(const InputEvent& event) override { return handle(event); }

  protected:
    std::unique_ptr<Node> clone_self() const override;

  private:
    float offset_ = 0;
    float velocity_ = 0;
    bool dragging_ = false;
    TweenRef inertia_;
};

class RoleDetailHitArea : public Control {
  public:
    RoleDetailHitArea();
    const char* class_name() const override { return "RoleDetailHitArea"; }

    Dict person;  // a copy taken when the card was built
    std::function<void(const Dict&)> open_detail;
    float moved() const { return moved_; }
    bool on_gui_input(const InputEvent& event) override;

  protected:
    std::unique_ptr<Node> clone_self() const override;

  private:
    EncounterScroll* scroll_ancestor() const;
    bool down_ = false;
    float moved_ = 0;
};

}  // namespace veltmar::xunyuan_popup
