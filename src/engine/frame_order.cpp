#include "engine/frame_order.h"

#include "engine/scene_tree.h"
#include "platform/clock.h"

namespace veltmar {

int64_t FrameOrder::run(SceneTree& tree, Renderer& renderer, double delta,
                        const std::function<void()>& show) {
    const int64_t began = platform::thread_cpu_usec();
    tree.step(delta);
    // What was just built to show is drawn ahead first: the last frame stays meanwhile.
    if (!tree.holds_frames()) show();
    ahead_.step(tree, renderer, began + DRAW_AHEAD_FRAME_USEC);
    return platform::thread_cpu_usec() - began;
}

int64_t FrameOrder::run_held(SceneTree& tree, Renderer& renderer) {
    const int64_t began = platform::thread_cpu_usec();
    ahead_.step(tree, renderer, began + DRAW_AHEAD_FRAME_USEC);
    return platform::thread_cpu_usec() - began;
}

}  // namespace veltmar
