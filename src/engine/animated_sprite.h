#pragma once

// Frame-animated sprites (named frame sets with fps, looping and a speed scale) and frame
// sequences picked by elapsed time. (The on-screen notifier is VisibleOnScreenNotifier.)

#include <map>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/render/texture.h"
#include "engine/signal.h"

namespace veltmar {

struct FrameAnimation {
    std::vector<TextureRef> frames;
    double fps = 10.0;
    bool loop = true;
};

// The frame shown `elapsed` seconds into a sequence of `count` frames at `fps`: clamps to the
// last frame without looping; 0 when there are no frames.
int frame_at_time(double elapsed, int count, double fps, bool loop);

class SpriteFrames {
  public:
    void add_animation(const std::string& name, FrameAnimation animation);
    bool has_animation(const std::string& name) const { return animations_.count(name) > 0; }
    const FrameAnimation* animation(const std::string& name) const;

  private:
    std::map<std::string, FrameAnimation> animations_;
};

class AnimatedSprite : public Control {
    VELTMAR_NODE_CLASS(AnimatedSprite)
    AnimatedSprite();

    SpriteFrames frames;
    double speed_scale = 1.0;
    bool centered = false;  // draws centred on the control's origin instead of filling it
    bool flip_h = false;
    bool flip_v = false;
    BlendMode blend = BlendMode::Normal;

    // Starts `name` (or the current animation) from its first frame, or from where it was
    // when resuming the same one. Negative speed plays backwards.
    void play(const std::string& name = {}, double custom_speed = 1.0, bool from_end = false);
    void pause() { playing_ = false; }
    void stop();
    bool is_playing() const { return playing_; }
    const std::string& animation() const { return animation_; }
    int frame() const { return frame_; }
    TextureRef current_texture() const;

    // Advances by hand (the frame hook calls this with the frame time).
    void advance(double delta);

    Signal<> animation_finished{signal_block_flag()};
    Signal<> animation_looped{signal_block_flag()};
    Signal<> frame_changed{signal_block_flag()};

    void on_draw(DrawList& list) override;

  protected:
    AnimatedSprite(const AnimatedSprite&) = default;
    void on_process(double delta) override { advance(delta); }

  private:
    std::string animation_;
    int frame_ = 0;
    double progress_ = 0.0;  // seconds into the current frame
    double custom_speed_ = 1.0;
    bool playing_ = false;
};

}  // namespace veltmar
