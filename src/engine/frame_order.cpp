#include "engine/frame_order.h"

#include "engine/scene_tree.h"
#include "platform/clock.h"

namespace veltmar {

namespace {

// What the frame holds is noted at its end (FrameOrder::note_held), not as it is held.
struct InFrame {
    DrawAheadQueue& queue;
    explicit InFrame(DrawAheadQueue& q) : queue(q) { queue.set_in_frame(true); }
    ~InFrame() { queue.set_in_frame(false); }
};

}  // namespace

int64_t FrameOrder::run(SceneTree& tree, Renderer& renderer, double delta,
                        const std::function<void()>& show) {
    const int64_t began = platform::thread_cpu_usec();
    const platform::FrameBudget ahead_budget(
        DRAW_AHEAD_FRAME_USEC);  // counted from the frame's start
    InFrame in_frame(tree.ahead());
    tree.step(delta);
    // What was just built to show is drawn ahead first: the last frame stays meanwhile.
    if (!tree.holds_frames()) show();
    ahead_.step(tree, renderer, ahead_budget);
    note_held(tree);
    return platform::thread_cpu_usec() - began;
}

int64_t FrameOrder::run_held(SceneTree& tree, Renderer& renderer) {
    const int64_t began = platform::thread_cpu_usec();
    const platform::FrameBudget ahead_budget(DRAW_AHEAD_FRAME_USEC);
    InFrame in_frame(tree.ahead());
    ahead_.step(tree, renderer, ahead_budget);
    note_held(tree);
    return platform::thread_cpu_usec() - began;
}

void FrameOrder::note_held(const SceneTree& tree) {
    // A screen still held after the frame's drawing ahead is work left for the next one.
    if (tree.holds_frames()) platform::note_work_left();
}

}  // namespace veltmar
