#pragma once

// The order of a frame, written once for every frame loop (the window, the headless driver,
// a window's capture finishing a held frame):
//   1. the tree steps (its processing, timers, tweens, layout);
//   2. unless what was just built to show holds the frames, the frame is drawn and shown:
//      the window keeps the frame it shows meanwhile;
//   3. what waits is drawn ahead (engine/draw_ahead.h) until DRAW_AHEAD_FRAME_USEC of the
//      main thread's CPU from the frame's start.

#include <cstdint>
#include <functional>

#include "engine/draw_ahead.h"

namespace veltmar {

class Renderer;
class SceneTree;

class FrameOrder {
  public:
    // One frame of `delta` seconds; `show` draws the tree and shows it. The main thread's CPU
    // the frame took.
    int64_t run(SceneTree& tree, Renderer& renderer, double delta,
                const std::function<void()>& show);
    // A frame that only draws ahead, the game not stepped: a capture finishing what holds
    // the frames, as the frames would.
    int64_t run_held(SceneTree& tree, Renderer& renderer);

  private:
    static void note_held(const SceneTree& tree);
    DrawAhead ahead_;
};

}  // namespace veltmar
