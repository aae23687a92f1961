#pragma once

// The desktop (and phone) main loop: pumps SDL events into the tree's input path, steps
// the tree by real time, draws and presents, until the window closes.

#include <functional>

#include "core/math_types.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {

struct WindowLoopOptions {
    int max_frames = 0;  // 0: until the window closes
    Color clear_color{0.08f, 0.07f, 0.07f, 1};
    bool drop_touch_mouse = true;  // the system's mouse copies of touches
    // Polled once a frame; true ends the loop as closing the window does.
    std::function<bool()> stop_requested;
};

// Returns the process exit code (0).
int run_window_loop(SceneTree& tree, Renderer& renderer, const WindowLoopOptions& options = {});

}  // namespace veltmar
