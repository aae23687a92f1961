#pragma once

// The feedback every button gets: a short scale-and-tint press (the impact), at most one
// press per 0.2 s, and the click sound (which the sound manager adds).

#include <functional>

#include "core/math_types.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace veltmar::ui {

// Connections tagged with this survive connect_pressed_once.
inline constexpr const char* BUTTON_FEEDBACK_TAG = "ui_feedback";
inline constexpr double DEFAULT_INTERVAL_SECONDS = 0.2;
// A button marked with this keeps no press limit (it times its own clicks).
inline constexpr const char* SKIP_CLICK_RATE_LIMIT = "skip_click_rate_limit";

class ButtonImpactEffect : public Node {
  public:
    ButtonImpactEffect();
    const char* class_name() const override { return "ButtonImpactEffect"; }

    bool auto_play_on_button_down = true;
    Vector2 charge_scale{0.985f, 0.985f};
    Vector2 impact_scale{1.045f, 1.045f};
    double charge_duration = 0.055;
    double release_duration = 0.11;
    double recover_duration = 0.18;
    Color flash_color{1.0f, 0.94f, 0.66f, 1.0f};

    void ensure_impact_ready();
    // While an impact plays, `then` waits for it instead of starting another.
    void play_impact(std::function<void()> then = {});
    bool is_impact_playing() const { return playing_; }
    void reset_impact_transform();

    Signal<> impact_finished;

  protected:
    void on_enter_tree() override { ensure_impact_ready(); }
    void on_exit_tree() override;

  private:
    BaseButton* button() const;
    void capture_base();
    Vector2 base_scale_{1, 1};
    Color base_tint_{1, 1, 1, 1};
    bool base_captured_ = false;
    bool playing_ = false;
    bool connected_ = false;
    TweenRef tween_;
};

class ButtonClickRateLimiter : public Node {
  public:
    ButtonClickRateLimiter();
    const char* class_name() const override { return "ButtonClickRateLimiter"; }
    void setup(BaseButton* button, double interval = DEFAULT_INTERVAL_SECONDS);
    double interval() const { return interval_; }

  private:
    void on_button_pressed();
    WeakRef<BaseButton> button_;
    double interval_ = DEFAULT_INTERVAL_SECONDS;
    ConnectionId connection_ = 0;
};

ButtonImpactEffect* button_impact(const Node* button);
ButtonClickRateLimiter* button_rate_limiter(const Node* button);

void prepare_button_click_rate_limit(BaseButton* button);
void prepare_wuxia_impact_button(BaseButton* button);
void prepare_buttons_in_tree(Node* root);
// Marks a subtree whose buttons were prepared while it was built ahead, unseen: its entry
// under the screen's root skips the walk once (a large map's is some 40,000 nodes).
inline constexpr const char* BUTTONS_PREPARED_META = "buttons_prepared_ahead";
// The button keeps exactly one action, its click sound and its rate limit.
void connect_pressed_once(BaseButton* button, std::function<void()> action);
void connect_impact_pressed_once(BaseButton* button, std::function<void()> action);
void play_button_impact_then(BaseButton* button, const std::function<void()>& action);
void make_button_surface_empty(BaseButton* button);
// Prepares every button added anywhere in the tree at the end of its frame (once per tree).
void install_button_tree_hook(SceneTree* tree);

}  // namespace veltmar::ui
