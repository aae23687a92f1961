#pragma once

// Draws a screen built hidden ahead of its showing (SceneTree::draw_ahead), a budget at a
// time in the frames' spare time: its text is rasterised into the line caches and its
// pictures are uploaded to the renderer (on a software renderer its text tinted and its
// scaled pictures stretched too), so the frame that first shows it only draws. The frame
// loops own one and step it after each frame.

#include <cstdint>
#include <vector>

#include "engine/control.h"
#include "engine/render/draw_list.h"
#include "platform/frame_budget.h"

namespace veltmar {

class Renderer;
class SceneTree;

// A frame draws ahead until this much of the main thread's CPU from its start: the rest of
// the 16.7 ms frame is a slower device's, or a busy machine's.
inline constexpr int64_t DRAW_AHEAD_FRAME_USEC = 6000;
// A control held from the frames until drawn ahead shows after this many frames even if it
// is not done (a tenth of a second); while its pictures are still decoding, after this much
// time at most.
inline constexpr int HELD_FRAMES_MAX = 6;
inline constexpr int64_t HELD_DECODING_WAIT_USEC = 250000;

class DrawAhead {
  public:
    // Works while `budget` (the frame's, on the main thread's CPU clock) has time left, at
    // least one control or batch a call, and starts no control that the last one's time would
    // carry past it; nothing when no root waits, nor when a new held root comes in a frame
    // past half its budget (once: the next call begins it). It only asks what is left: the
    // queue itself tells what waits.
    void step(SceneTree& tree, Renderer& renderer, const platform::FrameBudget& budget);

  private:
    void finish(SceneTree& tree);

    WeakRef<Node> root_;      // the root being drawn; checked against the tree's each step
    WeakRef<Node> deferred_;  // a root left for the next frame once, its frame busy
    std::vector<CanvasItem> items_;
    std::vector<WeakRef<Control>> refs_;
    size_t next_item_ = 0;
    size_t next_command_ = 0;
    int steps_ = 0;           // on this root
    int64_t began_usec_ = 0;  // platform::ticks_usec when it began
    DrawList list_;
};

}  // namespace veltmar
