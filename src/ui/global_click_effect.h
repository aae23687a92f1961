#pragma once

// A sparkle wherever the screen is touched, above every dialog, never taking the touch.
// A global service node (a canvas layer at 1000) reached by name.

#include <string>
#include <vector>

#include "engine/animated_sprite.h"
#include "engine/control.h"
#include "engine/render/texture.h"

namespace veltmar::ui {

inline constexpr const char* GLOBAL_CLICK_EFFECT_NAME = "GlobalClickEffect";
inline constexpr const char* CLICK_EFFECT_GIF = "美术素材/特效/任意点击效果.gif";
inline constexpr int CLICK_EFFECT_LAYER = 1000;
inline constexpr int CLICK_EFFECT_FRAME_SIZE = 200;
inline constexpr double CLICK_EFFECT_FPS = 30.0;
inline constexpr size_t MAX_ACTIVE_SPARKLES = 16;

// The frames of a GIF composed on an opaque black canvas (black adds nothing when blended
// additively) and resized to 200 x 200. Empty when the file is not a GIF or fails to decode.
std::vector<TextureRef> decode_click_animation(const std::string& file_path);

class GlobalClickEffect : public CanvasLayer {
  public:
    GlobalClickEffect();
    const char* class_name() const override { return "GlobalClickEffect"; }
    static GlobalClickEffect* install(SceneTree& tree);

    void play_at(Vector2 canvas_point);
    size_t active_count() const;
    bool has_animation() const { return !frames_.empty(); }
    // The sparkle's frames (decoded when the effect entered the tree); empty without them.
    const std::vector<TextureRef>& frames() const { return frames_; }
    // Tests hand frames in without a file.
    void set_frames(std::vector<TextureRef> frames) { frames_ = std::move(frames); }

  protected:
    void on_enter_tree() override;

  private:
    void keep_last();
    std::vector<TextureRef> frames_;
    std::vector<WeakRef<AnimatedSprite>> active_;
    bool decoded_ = false;
};

}  // namespace veltmar::ui
