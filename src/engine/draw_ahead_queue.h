#pragma once

// The screens waiting to be drawn ahead (engine/draw_ahead.h), one queue a tree
// (SceneTree::ahead): a screen built hidden, to be drawn ahead in the frames' spare time (its
// text rasterised, its pictures uploaded) before it shows, so the frame that shows it does
// not pay for that; and what was built to show at once, which holds the frames until drawn.

#include <algorithm>
#include <vector>

#include "engine/node.h"

namespace veltmar {

class DrawAheadQueue {
  public:
    // `root` to be drawn ahead after those queued. `pictures_and_words`: only its pictures
    // and texts (Control::draws_pictures_or_words; a copy of a screen made from its layout
    // alone, whose panels its code restyles).
    void add(Node* root, bool pictures_and_words = false) {
        if (enabled_) roots_.push_back({root->weak_ref(), pictures_and_words});
    }
    // What was built to show at once (a dialog just opened, a new screen) is drawn ahead
    // first, before the screens built hidden, and until then the frame loops hold the frame
    // that shows (they draw nothing new), at most HELD_FRAMES_MAX frames (engine/draw_ahead.h):
    // the frame that builds it does not also pay for its first drawing, and no frame shows
    // half of it. Nothing is held where no frame loop draws ahead.
    void hold_until_drawn(Node* root);
    // Some root drawing ahead holds the frames: the frame loops draw nothing new.
    bool holds_frames() const;
    // The frames are drawn again from the next one on (a window's capture shows them).
    void release_held();
    // `root` no longer to be drawn ahead (it shows already).
    void cancel(const Node* root) {
        std::erase_if(roots_, [root](const Root& r) { return r.root.get() == root; });
    }
    // `root` still waits to be drawn ahead.
    bool queued(const Node* root) const {
        return std::any_of(roots_.begin(), roots_.end(),
                           [root](const Root& r) { return r.root.get() == root; });
    }
    // Some root still waits.
    bool busy() { return front() != nullptr; }

    // Whether a frame loop draws ahead for this tree (it says so at every step); without
    // one nothing is queued, so nothing waits on it.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Inside a frame of the frame order, which notes what still holds at its end; a hold made
    // outside one (by a script, or input between frames) notes the work left itself.
    void set_in_frame(bool in_frame) { in_frame_ = in_frame; }

    // The first root asked for that is still alive and not yet drawn ahead; null when none.
    Node* front();
    // Whether it holds the frames; whether it wants only its pictures and texts.
    bool front_held() const { return !roots_.empty() && roots_.front().held; }
    bool front_pictures_and_words() const {
        return !roots_.empty() && roots_.front().pictures_and_words;
    }
    // The first root is drawn.
    void pop_front() {
        if (!roots_.empty()) roots_.erase(roots_.begin());
    }

  private:
    struct Root {
        WeakRef<Node> root;
        bool pictures_and_words = false;
        bool held = false;
    };
    std::vector<Root> roots_;
    bool enabled_ = false;
    bool in_frame_ = false;
};

}  // namespace veltmar
