#pragma once

// Drives the tree as HeadlessDriver does, in a real window: each frame is the window loop's
// own (its events, step, draw and present), input goes into SDL's event queue as a mouse and
// a keyboard put it there, and captures read the window's pixels. A play script run in a
// window stands on this.

#include <memory>
#include <string>

#include "engine/headless_driver.h"
#include "engine/window_loop.h"

namespace veltmar {

class WindowDriver : public HeadlessDriver {
  public:
    // A window of `width` x `height` pixels (at least `min_width` x `min_height`) on the
    // display SDL's video driver names; null with the reason in `why` when none opens.
    static std::unique_ptr<WindowDriver> open(int width, int height, int min_width, int min_height,
                                              std::string& why);
    ~WindowDriver() override;

    // The window loop's frames at the fixed step, as fast as they run.
    void frame(int count = 1) override;
    // The window loop's frame stepped by zero.
    void work_frame() override;
    // Into SDL's queue, in window points; the next frame's pump takes it in.
    void send(const InputEvent& event) override;
    // Of the frames where things only moved, one in `stride` is presented (RedrawPolicy); a
    // capture presents the last frame first, so it shows what that frame drew.
    void set_moved_frame_stride(int stride) { loop_->set_moved_frame_stride(stride); }

    // The window's pixels at `width` x `height`: the window takes that size first (and
    // keeps it until `restore_size`) and shows the tree as it stands; at its size it shows
    // the last frame. Empty when the window cannot take that size (below its minimum).
    Image capture_at(int width, int height);
    // Back to the size it was opened with.
    void restore_size();
    // The window was closed (an SDL quit arrived).
    bool closed() const { return closed_; }
    // The longest whole frame (events, step, draw, present) in the main thread's CPU
    // microseconds since the last call.
    int64_t take_longest_frame_cpu_usec() override;
    int64_t take_longest_frame_user_usec() override;

  private:
    WindowDriver(std::unique_ptr<Renderer> renderer, int width, int height);
    void run_window_frame(double delta);
    bool resize(int width, int height);
    Vector2 canvas_to_window(Vector2 canvas);
    std::unique_ptr<WindowLoop> loop_;
    int width_ = 0, height_ = 0;
    uint32_t buttons_ = 0;  // SDL's button mask of the presses not yet released
    bool closed_ = false;
    int64_t longest_frame_usec_ = 0;
    int64_t longest_frame_user_usec_ = 0;
};

}  // namespace veltmar
