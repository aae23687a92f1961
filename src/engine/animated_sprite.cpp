/*
 * Plays named frame sets on a control by elapsed time. play() picks the set and the speed, whose
 * sign gives the direction; the frame hook then feeds advance(), which moves the frame index and
 * emits the signals, and on_draw() paints the frame that index points to. The set is looked up by
 * name on each use, so an unknown name draws nothing and time stands still.
 */
#include "engine/animated_sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"

namespace veltmar {

int frame_at_time(double elapsed, int count, double fps, bool loop) {
    if (count <= 0 || !(fps > 0.0) || !(elapsed > 0.0)) return 0;
    // The small nudge keeps rounding from losing a frame: 0.29 s at 100 fps multiplies to
    // 28.999999999999996, which would floor to 28 instead of 29.
    auto f = static_cast<long long>(std::floor(elapsed * fps + 1e-9));
    if (loop) return static_cast<int>(f % count);
    return static_cast<int>(std::min<long long>(f, count - 1));
}

void SpriteFrames::add_animation(const std::string& name, FrameAnimation animation) {
    animations_[name] = std::move(animation);
}

// The pointer leads into the map: adding other names leaves it valid, while adding the same name
// again overwrites what it points to.
const FrameAnimation* SpriteFrames::animation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : &it->second;
}

AnimatedSprite::AnimatedSprite() {
    set_process(true);
    mouse_filter = MouseFilter::Ignore;
}

void AnimatedSprite::play(const std::string& name, double custom_speed, bool from_end) {
    std::string wanted = name.empty() ? animation_ : name;
    const FrameAnimation* anim = frames.animation(wanted);
    if (!anim) return;
    custom_speed_ = custom_speed;
    // When the wanted set is already running this block is skipped, so only the speed changes and
    // from_end has no effect.
    if (wanted != animation_ || !playing_) {
        bool resume = wanted == animation_ && !playing_ && (frame_ > 0 || progress_ > 0);
        animation_ = wanted;
        if (!resume) {
            frame_ = from_end ? std::max(0, static_cast<int>(anim->frames.size()) - 1) : 0;
            progress_ = 0.0;
        }
    }
    playing_ = true;
}

void AnimatedSprite::stop() {
    playing_ = false;
    frame_ = 0;
    progress_ = 0.0;
}

TextureRef AnimatedSprite::current_texture() const {
    const FrameAnimation* anim = frames.animation(animation_);
    if (!anim || frame_ < 0 || frame_ >= static_cast<int>(anim->frames.size())) return nullptr;
    return anim->frames[frame_];
}

void AnimatedSprite::advance(double delta) {
    if (!playing_) return;
    const FrameAnimation* anim = frames.animation(animation_);
    if (!anim || anim->frames.empty() || !(anim->fps > 0.0)) return;
    double speed = speed_scale * custom_speed_;
    if (speed == 0.0 || !(delta > 0.0)) return;
    const int count = static_cast<int>(anim->frames.size());
    const double frame_time = 1.0 / anim->fps;
    double remaining = delta * std::abs(speed);
    bool forward = speed > 0;
    // Bounded: a huge delta on a looping animation wraps instead of spinning.
    if (anim->loop) remaining = std::fmod(remaining, frame_time * count * 64.0);
    // Each pass finishes one frame, so a long delta emits for every frame crossed: at 10 fps, 0.25
    // s from the start of frame 0 ends on frame 2 with about 0.05 s in progress_. playing_ is
    // tested again because a handler may stop the sprite.
    while (playing_) {
        double need = frame_time - progress_;
        if (remaining < need) {
            progress_ += remaining;
            break;
        }
        remaining -= need;
        progress_ = 0.0;
        int next = frame_ + (forward ? 1 : -1);
        if (next >= count || next < 0) {
            if (!anim->loop) {
                // Cleared before the signal so that handlers see a stopped sprite; frame_ stays on
                // the last frame shown.
                playing_ = false;
                animation_finished.emit();
                break;
            }
            next = forward ? 0 : count - 1;
            frame_ = next;
            frame_changed.emit();
            animation_looped.emit();
            continue;
        }
        frame_ = next;
        frame_changed.emit();
    }
}

void AnimatedSprite::on_draw(DrawList& list) {
    TextureRef tex = current_texture();
    if (!tex) return;
    TextureDraw how;
    how.flip_h = flip_h;
    how.flip_v = flip_v;
    Rect2 dst = centered ? Rect2(tex->size() * -0.5f, tex->size())
                         : (get_size().x > 0 && get_size().y > 0 ? Rect2({}, get_size())
                                                                 : Rect2({}, tex->size()));
    list.push_blend_mode(blend);
    list.draw_texture_rect(tex, dst, how);
    list.pop_blend_mode();
}

}  // namespace veltmar
