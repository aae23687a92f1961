#pragma once

// How dialogs appear and go: a short scale overshoot (or the scroll unrolling of a framed
// dialog) and a roll-up or shrink-and-fade close.

#include <functional>
#include <memory>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/tween.h"

namespace veltmar::ui {

// Offered by the scroll-paper frame.
class ScrollRevealController {
  public:
    virtual ~ScrollRevealController() = default;
    virtual void play_scroll_reveal() = 0;
    // Null when the frame cannot animate.
    virtual TweenRef create_scroll_close_tween() = 0;
};

// Offered by a dialog's reveal behaviour (the effect node below, or a dialog class itself).
class RevealBehaviour {
  public:
    virtual ~RevealBehaviour() = default;
    virtual bool offers_play_reveal() const { return true; }
    virtual void play_reveal() = 0;
    virtual void reset_reveal_transform() = 0;
    virtual void set_reveal_base_state(Vector2 scale, Color modulate = Color(1, 1, 1, 1)) = 0;
    virtual TweenRef create_scroll_close_tween() { return nullptr; }
    virtual void set_reveal_timing(Vector2 start_scale, Vector2 overshoot_scale,
                                   double emerge_duration, double settle_duration,
                                   float start_alpha) {
        (void)start_scale, (void)overshoot_scale, (void)emerge_duration, (void)settle_duration,
            (void)start_alpha;
    }
};

// The reveal behaviour attached to a dialog as a child node named "PopupRevealEffect".
class PopupRevealEffect : public Node, public RevealBehaviour {
  public:
    PopupRevealEffect();
    const char* class_name() const override { return "PopupRevealEffect"; }

    bool auto_play_on_ready = false;
    Vector2 start_scale{0.18f, 0.18f};
    Vector2 overshoot_scale{1.035f, 1.035f};
    double emerge_duration = 0.18;
    double settle_duration = 0.12;
    float start_alpha = 0.0f;
    static constexpr float MANUAL_PAPER_OVERLAP = 3.0f;

    void play_reveal() override;
    void reset_reveal_transform() override;
    void set_reveal_base_state(Vector2 scale, Color modulate = Color(1, 1, 1, 1)) override;
    TweenRef create_scroll_close_tween() override;
    void set_reveal_timing(Vector2 start, Vector2 overshoot, double emerge, double settle,
                           float alpha) override;

    Vector2 base_scale() const { return base_scale_; }

  protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

  private:
    Control* target() const;
    void remember_base();
    void centre_pivot();
    bool manual_frame(Control*& top, Control*& paper, Control*& bottom) const;
    void prepare_manual();
    void apply_manual(float progress);
    void restore_manual();

    Vector2 base_scale_{1, 1};
    Color base_modulate_{1, 1, 1, 1};
    bool base_known_ = false;
    TweenRef tween_;
    TweenRef scroll_tween_;
    std::vector<WeakRef<Control>> clipped_;
    WeakRef<Control> paper_root_;
    WeakRef<Control> bottom_slice_;
    Vector2 bottom_start_, bottom_end_;
    ConnectionId resized_connection_ = 0;
};

// The reveal behaviour of a dialog, or null.
RevealBehaviour* find_reveal_behaviour(Node* dialog);
// The first descendant (depth first) that is a scroll controller.
ScrollRevealController* find_popup_scroll_controller(Node* root);

// Marks the dialog so that it neither reveals nor plays a close effect.
void disable_popup_effects(Node* dialog);
// Plays the reveal once (scroll unrolling when the dialog wears the frame).
void play_popup_reveal(Node* dialog);

struct PopupCloseOptions {
    double backdrop_duration = 0.1;
    double shrink_duration = 0.16;
    Vector2 end_scale{0.1f, 0.1f};
};
// Rolls up or shrinks and fades the dialog (and fades `backdrop` unless another backdrop
// will show), then calls `done`. With effects off `done` runs at once. Returns the tween
// that runs, if any.
TweenRef play_popup_close(Control* dialog, Control* backdrop, std::function<void()> done,
                          PopupCloseOptions options = {});

}  // namespace veltmar::ui
