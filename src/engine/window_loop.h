#pragma once

// The desktop (and phone) main loop: pumps SDL events into the tree's input path, steps
// the tree by real time, draws and presents, until the window closes.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/math_types.h"
#include "engine/frame_order.h"
#include "engine/render/redraw_policy.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {

struct WindowLoopOptions {
    int max_frames = 0;  // 0: until the window closes
    Color clear_color{0.08f, 0.07f, 0.07f, 1};
    bool drop_touch_mouse = true;  // the system's mouse copies of touches
    // Polled once a frame; true ends the loop as closing the window does.
    std::function<bool()> stop_requested;
    // When set, input carries this clock's milliseconds instead of SDL's: a run of fixed
    // steps, faster than real time, keeps its double taps as the steps time them.
    std::function<uint64_t()> event_clock_ms;
    // Of the frames where things only moved, one in this many is presented (see
    // RedrawPolicy): a play script's run, whose shots present the last frame first.
    int moved_frame_stride = 1;
};

// The loop's parts, for a caller that paces the frames itself (a play script in a window).
class WindowLoop {
  public:
    WindowLoop(SceneTree& tree, Renderer& renderer, WindowLoopOptions options = {});

    // Takes every queued SDL event into the tree; false once the window was closed.
    bool pump_events();
    // Steps the tree by `delta`, draws, and presents unless the window shows that already.
    void run_frame(double delta);
    // Draws the tree as it stands, without a step, and presents it unless the window shows
    // that already (after a resize it does not).
    void present_now();
    // Presents the last frame if the stride left it out: the window then shows what the
    // last frame drew.
    void present_last_frame();
    // A frame that only draws ahead, without a step (FrameOrder::run_held); its CPU time.
    int64_t run_held_frame() { return order_.run_held(tree_, renderer_); }
    // Real-time frames until the window closes; the process exit code (0).
    int run();
    void set_moved_frame_stride(int stride) { redraw_.set_moved_stride(stride); }

  private:
    void present(DrawList& list, bool every_change = false);
    SceneTree& tree_;
    Renderer& renderer_;
    WindowLoopOptions options_;
    RedrawPolicy redraw_;
    std::optional<DrawList> left_out_;  // the last frame's list, when the stride left it out
    FrameOrder order_;
    uint64_t presents_ = 0;
};

// Returns the process exit code (0).
int run_window_loop(SceneTree& tree, Renderer& renderer, const WindowLoopOptions& options = {});

}  // namespace veltmar
