/*
 * Keeps the waiting roots in order, held ones ahead of the rest, through weak references that let
 * a root die while queued.
 */
#include "engine/draw_ahead_queue.h"

#include <algorithm>

#include "platform/clock.h"

namespace veltmar {

void DrawAheadQueue::hold_until_drawn(Node* root) {
    if (!enabled_ || !root) return;
    // A root that is already held keeps its place.
    for (const Root& r : roots_)
        if (r.held && r.root.get() == root) return;
    // After the roots held before it, ahead of the screens built hidden.
    auto at = std::find_if(roots_.begin(), roots_.end(), [](const Root& r) { return !r.held; });
    roots_.insert(at, {root->weak_ref(), false, true});
    if (!in_frame_) platform::note_work_left();
}

bool DrawAheadQueue::holds_frames() const {
    // A held root that has died no longer counts, so it cannot keep the frames waiting.
    return std::any_of(roots_.begin(), roots_.end(),
                       [](const Root& r) { return r.held && r.root.get(); });
}

void DrawAheadQueue::release_held() {
    std::erase_if(roots_, [](const Root& r) { return r.held; });
}

void DrawAheadQueue::set_enabled(bool on) {
    enabled_ = on;
    if (on) return;
    release_held();
    roots_.clear();
}

// Dead roots are dropped on the way, so asking for the front can shorten the queue.
Node* DrawAheadQueue::front() {
    while (!roots_.empty() && !roots_.front().root.get()) roots_.erase(roots_.begin());
    return roots_.empty() ? nullptr : roots_.front().root.get();
}

}  // namespace veltmar
