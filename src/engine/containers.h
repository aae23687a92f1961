#pragma once

// Containers lay their visible children out once per frame (deferred, deduplicated by the
// tree's layout pass), from the children's minimum sizes and size flags.

#include "engine/control.h"

namespace veltmar {

class Container : public Control {
    VELTMAR_NODE_CLASS(Container)
    Container() { mouse_filter = MouseFilter::Pass; }
    // The children a container places: visible controls that are not top level.
    std::vector<Control*> layout_children() const;
    Signal<> sort_children;  // after every layout

    void child_minimum_changed() override {
        update_minimum_size();
        queue_layout();
    }

  protected:
    Container(const Container&) = default;
    void on_layout() override;
    void on_children_changed() override { child_minimum_changed(); }
    virtual void sort() {}
};

enum class BoxAlignment { Begin, Center, End };

class BoxContainer : public Container {
    VELTMAR_NODE_CLASS(BoxContainer)
    explicit BoxContainer(bool vertical = false) : vertical_(vertical) {}
    BoxAlignment alignment = BoxAlignment::Begin;
    int separation() const { return get_theme_constant("separation", 4); }
    Vector2 get_minimum_size() const override;

  protected:
    BoxContainer(const BoxContainer&) = default;
    void sort() override;
    bool vertical_ = false;
};

class VBoxContainer : public BoxContainer {
    VELTMAR_NODE_CLASS(VBoxContainer)
    VBoxContainer() : BoxContainer(true) {}
    std::string theme_kind() const override { return "VBoxContainer"; }

  protected:
    VBoxContainer(const VBoxContainer&) = default;
};

class HBoxContainer : public BoxContainer {
    VELTMAR_NODE_CLASS(HBoxContainer)
    HBoxContainer() : BoxContainer(false) {}

  protected:
    HBoxContainer(const HBoxContainer&) = default;
};

class GridContainer : public Container {
    VELTMAR_NODE_CLASS(GridContainer)
    GridContainer() = default;
    int columns = 1;
    // Blank height above the first row: a long list keeps only the rows near the view as
    // children, the ones above it counted here.
    float leading_space = 0;
    void set_leading_space(float height) {
        if (height == leading_space) return;
        leading_space = height;
        update_minimum_size();
        queue_layout();
    }
    void set_columns(int c) {
        columns = c < 1 ? 1 : c;
        update_minimum_size();
        queue_layout();
    }
    Vector2 get_minimum_size() const override;

  protected:
    GridContainer(const GridContainer&) = default;
    void sort() override;

  private:
    void measure(std::vector<float>& col_w, std::vector<float>& row_h, std::vector<bool>& col_x,
                 std::vector<bool>& row_x) const;
};

// Margins come from the theme constants margin_left/top/right/bottom.
class MarginContainer : public Container {
    VELTMAR_NODE_CLASS(MarginContainer)
    MarginContainer() = default;
    void set_margins(int left, int top, int right, int bottom);
    Vector2 get_minimum_size() const override;

  protected:
    MarginContainer(const MarginContainer&) = default;
    void sort() override;
};

class CenterContainer : public Container {
    VELTMAR_NODE_CLASS(CenterContainer)
    CenterContainer() = default;
    bool use_top_left = false;
    Vector2 get_minimum_size() const override;

  protected:
    CenterContainer(const CenterContainer&) = default;
    void sort() override;
};

// A container drawing a style box ("panel") behind children placed inside its margins.
class PanelContainer : public Container {
    VELTMAR_NODE_CLASS(PanelContainer)
    PanelContainer() { mouse_filter = MouseFilter::Stop; }
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    PanelContainer(const PanelContainer&) = default;
    void sort() override;
};

enum class ScrollMode { Disabled, Auto, AlwaysShow, NeverShow };

// Scrolls its one content child. Touch or mouse drags anywhere over the content scroll it
// (a press on a child is cancelled once the drag passes the dead zone), so do wheels.
class ScrollContainer : public Container {
    VELTMAR_NODE_CLASS(ScrollContainer)
    ScrollContainer() {
        clip_contents = true;
        mouse_filter = MouseFilter::Stop;
    }
    ScrollMode horizontal_scroll_mode = ScrollMode::Disabled;
    ScrollMode vertical_scroll_mode = ScrollMode::Auto;
    float scroll_deadzone = 8.0f;
    float wheel_step = 60.0f;

    float get_scroll_vertical() const { return scroll_.y; }
    void set_scroll_vertical(float v);
    float max_scroll_vertical() const;
    float max_scroll_horizontal() const;
    Control* content() const;
    // Scrolls the least amount that shows `child` (a descendant) whole.
    void ensure_control_visible(Control* child);
    bool is_dragging() const { return dragging_; }

    Signal<float> scroll_changed;  // vertical offset, also for horizontal moves
    Signal<> scroll_started;
    Signal<> scroll_ended;

    Vector2 get_minimum_size() const override;
    bool has_overlay() const override { return true; }
    void on_draw_overlay(DrawList& list) override;
    bool intercept_pointer(const InputEvent& event) override;
    bool on_gui_input(const InputEvent& event) override;

  protected:
    ScrollContainer(const ScrollContainer&) = default;
    void sort() override;
    void on_ready() override;

  private:
    void set_scroll(Vector2 s);
    Vector2 scroll_;
    bool tracking_ = false;
    bool dragging_ = false;
    Vector2 press_at_;
    Vector2 scroll_at_press_;
};

}  // namespace veltmar
