#pragma once

// Small pieces of the kit: one-line numeric text fitting, a strip that turns vertical drags
// into scroll deltas, a style that strips hover looks for touch screens, and a round
// progress pie.

#include <string>
#include <vector>

#include "engine/widgets.h"

namespace veltmar::ui {

// Largest whole size from `preferred` (at least 1) down to 1 at which `text` fits one line
// of `width`; 1 even if nothing fits.
int fitted_size(const FontRef& font, const std::string& text, float width, int preferred);
// On first use remembers the label's own size as the preferred one (metadata
// `numeric_preferred_size`); a negative `preferred` uses it.
void fit_label(Label* label, int preferred = -1, const std::string& widest_text = {});
void fit_rich(RichTextLabel* label, const std::string& plain_text, int preferred);
void center_pair(Label* name, Label* value, float width, float y, float height, int preferred);

class ScrollTouchArea : public Control {
    VELTMAR_NODE_CLASS(ScrollTouchArea)
    ScrollTouchArea();
    Signal<float> dragged;       // delta y, positive downwards
    Signal<int> wheel_scrolled;  // -1 up, +1 down
    void cancel_drag();
    bool is_dragging() const { return finger_ >= 0 || mouse_drag_; }

    bool on_gui_input(const InputEvent& event) override;

  protected:
    ScrollTouchArea(const ScrollTouchArea&) = default;
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_notification(int what) override;

  private:
    bool on_any_input(const InputEvent& event);
    int finger_ = -1;
    bool mouse_drag_ = false;
    float last_y_ = 0;
};

class MobileInteractionStyle : public Node {
  public:
    MobileInteractionStyle();
    const char* class_name() const override { return "MobileInteractionStyle"; }
    static void apply_to(BaseButton* button);

  protected:
    void on_enter_tree() override;

  private:
    void bind(BaseButton* button);
};

class RefreshProgressPie : public Control {
    VELTMAR_NODE_CLASS(RefreshProgressPie)
    RefreshProgressPie() { mouse_filter = MouseFilter::Ignore; }
    void set_progress(float p);
    float progress() const { return progress_; }
    Color base_color = Color::from_rgba8(0x22, 0x18, 0x0c);
    Color fill_color = Color::from_rgba8(0xe7, 0xda, 0xc4);
    Color outline_color = Color::from_rgba8(0x5f, 0x52, 0x3e);
    // The filled sector's outline points (centre first); empty for none or a full disc.
    std::vector<Vector2> sector_points() const;
    void on_draw(DrawList& list) override;

  protected:
    RefreshProgressPie(const RefreshProgressPie&) = default;

  private:
    float progress_ = 0;
};

}  // namespace veltmar::ui
