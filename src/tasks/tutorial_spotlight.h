#pragma once

// A lesson's full-screen layer: a dim with a clear circle around the control to press, a
// looping click sparkle on it, a speech bubble with a title and an explanation, and the two
// buttons 跳过 and 全部跳过. It lets every press through but those on its buttons; what
// may reach the game is the guide's call. Between two steps it shows the dim alone.

#include <functional>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/control.h"

namespace veltmar {
class AnimatedSprite;
class Label;
class NinePatchRect;
class RichTextLabel;
class SpotlightMask;
class TextureButton;
}  // namespace veltmar

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tasks {

inline constexpr const char* SPOTLIGHT_FRAME_TEXTURE = "美术素材/UI控件/引导框.png";
inline constexpr float SPOTLIGHT_FRAME_MARGIN = 52;
inline constexpr int SPOTLIGHT_BODY_FONT_SIZE = 22;
inline constexpr const char* SPOTLIGHT_DEFAULT_BODY =
    "点击[color=#b52c23]光圈中的按钮[/color]，了解这项功能。";

class TutorialSpotlight : public Control {
    VELTMAR_NODE_CLASS(TutorialSpotlight)
    TutorialSpotlight();

    void setup(shell::GameHost& host);
    // Shows the spotlight on `focus` (screen points) with a {title, body} copy.
    void present(Rect2 focus, const Dict& copy, Rect2 safe, Rect2 full);
    void set_transition_dimmed(bool value);
    bool transition_dimmed() const { return transition_dimmed_; }
    bool contains_focus(Vector2 point) const;
    bool contains_skip(Vector2 point) const;
    Vector2 center() const { return center_; }
    float radius() const { return radius_; }

    std::function<void()> on_skipped;
    std::function<void()> on_skip_all_requested;

  protected:
    TutorialSpotlight(const TutorialSpotlight&) = default;

  private:
    void layout_canvas(Rect2 safe, Rect2 full);

    shell::GameHost* host_ = nullptr;
    WeakRef<SpotlightMask> mask_;
    WeakRef<AnimatedSprite> click_effect_;
    WeakRef<NinePatchRect> bubble_;
    WeakRef<Label> heading_;
    WeakRef<RichTextLabel> body_;
    WeakRef<TextureButton> skip_button_;
    WeakRef<TextureButton> skip_all_button_;
    Vector2 center_;
    float radius_ = 70;
    float feather_width_ = 36;
    bool transition_dimmed_ = false;
    Rect2 full_;
};

}  // namespace veltmar::tasks
