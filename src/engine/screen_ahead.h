#pragma once

// A screen built hidden ahead of its showing, for what it would show now: its owner builds it
// a step at a time, then it is drawn ahead in the frames' spare time (SceneTree::ahead), so
// the frame that asks for it only swaps it in. Asked for, it shows whole or not at all: one
// still building, or built for content that has changed since, is dropped and the caller
// builds afresh. What it holds is let go with it, or with the node it stands under.
// A copy built only to be drawn ahead (its pictures uploaded and its words rasterised for a
// screen's first opening) is never asked for: it is let go once drawn.

#include <functional>

#include "engine/control.h"

namespace veltmar {

class ScreenAhead {
  public:
    ScreenAhead() = default;
    ScreenAhead(const ScreenAhead&) = delete;
    ScreenAhead& operator=(const ScreenAhead&) = delete;
    ~ScreenAhead() { drop(); }

    // Mounts `screen` under `parent`, hidden, its processing stopped, and holds it; taken, it
    // shows and goes on. What was held before is dropped. Returns the screen.
    Control* hold_under(Node* parent, std::unique_ptr<Control> screen);
    // Holds `screen`, mounted hidden by the caller under `mount` (the node that goes with it:
    // the screen itself, or the layer it stands on); taken, the caller shows it.
    void hold(Node* mount, Control* screen);

    // The screen held, built or not; null when none (or when it went with its parent).
    Control* screen() const { return screen_.get(); }
    // Built whole. `current` tells whether what it was built for is still what it would show
    // (none: always); from now on it is drawn ahead, only its pictures and words if asked.
    void built(std::function<bool()> current = {}, bool pictures_and_words = false);
    bool whole() const { return whole_ && screen(); }
    // Whole and drawn ahead: nothing of it waits to be drawn.
    bool drawn() const;

    // Whether what it was built for is still what it would show.
    bool current() const { return !current_ || current_(); }
    // The screen, whole and current, given up by this holder: out of the drawing ahead (what
    // was not drawn yet is drawn as it shows). Otherwise null, and what was held is dropped.
    // With `changed_ok` a whole screen is given up though not current: the caller mends it.
    Control* take(bool changed_ok = false);
    // Lets go of what it holds: freed at the frame's end, and renamed now so a look-up by
    // name finds nothing.
    void drop();
    // Likewise, but freed now, where the caller spends a budget of its own on it.
    void free_now();

  private:
    void forget();

    WeakRef<Node> mount_;
    WeakRef<Control> screen_;
    std::function<bool()> current_;
    bool whole_ = false;
    bool shows_when_taken_ = false;
};

}  // namespace veltmar
