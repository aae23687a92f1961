#pragma once

// Runs the engine without a window: a fixed frame step, frames advanced by hand, taps by
// node path or point sent through the real input path, typed text, the back request and
// PNG captures. Tests and automated runs stand on this.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "engine/frame_order.h"
#include "engine/render/redraw_policy.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {

class Control;

struct HeadlessOptions {
    // Offscreen draws pixels (captures work); Null only counts commands (fastest).
    RendererKind renderer = RendererKind::Offscreen;
    int width = 750;  // output pixels
    int height = 1334;
    double frame_step = 1.0 / 60.0;
    Color clear_color{0.08f, 0.07f, 0.07f, 1};
    // As the window loop: a frame whose draw list equals the one drawn last is not rendered
    // again (the surface still holds it), and pictures still decoding are left out for a
    // later frame instead of waited for.
    bool as_window = false;
    // With `as_window`: of the frames that changed but draw no texture a rendered frame has
    // not drawn before (things moved, faded, came and went), one in this many is rendered.
    // A frame with a new texture (an upload to pay) is always rendered; every list is built.
    int moved_frame_stride = 1;
    // Of the frames with no input since the last drawn one, one in this many is drawn at
    // all (its list built, rendered, drawn ahead); the others only step. For runs whose
    // frames are not timed, the sanitizers' builds.
    int drawn_frame_stride = 1;
};

struct TapResult {
    bool ok = false;
    std::string reason;          // why nothing was sent
    Vector2 point;               // where the tap went, canvas coordinates
    Control* reached = nullptr;  // the control the press landed on (may be another one)
};

class HeadlessDriver {
  public:
    explicit HeadlessDriver(HeadlessOptions options = {});
    virtual ~HeadlessDriver();

    SceneTree& tree() { return *tree_; }
    Renderer& renderer() { return *renderer_; }
    double frame_step() const { return options_.frame_step; }
    uint64_t clock_ms() const { return clock_ms_; }

    // Steps the tree by the fixed step and draws, `count` times.
    virtual void frame(int count = 1);
    // A frame in which no time passes: the tree stepped by zero (its budgets and workers go
    // on; its clocks, motions and the input clock stand), drawn as any frame.
    virtual void work_frame();
    // A frame stepped but not drawn, nothing drawn ahead either (by the fixed step, or by
    // zero): for runs that check the game, not the screen.
    void undrawn_frame(bool timed = true);
    // Runs before each frame of time and each input given (an automated run finishes the
    // work left by the last frame there, in frames of no time).
    void set_settle(std::function<void()> settle) { settle_ = std::move(settle); }
    // The main thread's CPU time of the longest whole frame (step, draw list, rendering)
    // since the last call, in microseconds (0 when none ran): a busy machine does not
    // lengthen it.
    virtual int64_t take_longest_frame_cpu_usec() {
        const int64_t longest = longest_frame_cpu_usec_;
        longest_frame_cpu_usec_ = 0;
        return longest;
    }
    // The same frames' longest in the program's own code (platform::thread_user_cpu_usec):
    // what the automated runs' gross guard reads, so that a machine short of memory, whose
    // reclaiming the kernel charges to the frame, does not trip it.
    virtual int64_t take_longest_frame_user_usec() {
        const int64_t longest = longest_frame_user_usec_;
        longest_frame_user_usec_ = 0;
        return longest;
    }
    // Advances frames until `seconds` of fixed steps have passed.
    void advance(double seconds);

    // A press and a release at the visible centre of the control at `path` (relative to the
    // root, "/root/..." or relative to the current scene), one frame apart. Refused when the
    // node is missing, not a control, hidden or clipped away. While the tree holds its
    // frames, frames run first until it shows what it holds, as a player waits to see it.
    TapResult tap(std::string_view path);
    // Runs frames while the tree holds them (a screen not on the window yet), as a player
    // waits to see what they tap; gives up only on a hold that never ends.
    void wait_for_held_frames();
    TapResult tap_at(Vector2 canvas_point);
    void press_at(Vector2 canvas_point);
    void release_at(Vector2 canvas_point);
    // A press, `steps` motions and a release, one frame each.
    void drag(Vector2 from, Vector2 to, int steps = 8);
    void wheel_at(Vector2 canvas_point, float steps);
    // Text input to whatever has focus (as an IME commit would arrive).
    void type_text(std::string text);
    void key(int sdl_keycode);
    // A key by its name ("backspace", "delete", "enter", "left", "right", "home", "end");
    // false for any other name.
    bool key_named(std::string_view name);
    // The back request, as Escape or the Android back key gives it.
    void back();
    virtual void send(const struct InputEvent& event);

    // The visible centre of a control: its global rect cut by the clips above it.
    bool visible_center(const Control* control, Vector2& out) const;
    Control* find_control(std::string_view path) const;

    Image capture() const { return renderer_->capture(); }
    bool capture_png(const std::string& file_path) const {
        return renderer_->capture_png(file_path);
    }

  protected:
    // Drives the tree through `renderer` (a window's, say) instead of one of its own.
    HeadlessDriver(HeadlessOptions options, std::unique_ptr<Renderer> renderer);
    // The driver's clock moved on by one fixed step.
    void advance_clock();
    void settle_first() {
        if (settle_) settle_();
    }

  private:
    // One frame of `delta` seconds, in the frames' order (FrameOrder).
    void run_frame(double delta);
    // Builds the frame's list and renders it, or passes where a window would not draw.
    void draw();
    HeadlessOptions options_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SceneTree> tree_;
    uint64_t clock_ms_ = 1000;
    double clock_rest_ = 0;
    int64_t longest_frame_cpu_usec_ = 0;
    int64_t longest_frame_user_usec_ = 0;
    std::function<void()> settle_;
    RedrawPolicy redraw_;  // with `as_window`
    FrameOrder order_;
    int frames_undrawn_ = 0;
    bool input_since_drawn_ = false;
};

}  // namespace veltmar
