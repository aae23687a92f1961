#pragma once

// The decorations part: the flying riders and the ambient motes. They are made once, shown
// over the map area of the main view, and parked on the host, hidden and stopped, while
// another view shows (or before a root clear).

#include <cstdint>

#include "main_screen/main_screen_part.h"

namespace veltmar::main_screen {

inline constexpr const char* DECORATIONS_PART = "MainScreenDecorations";

class DecorationsView : public MainScreenPart {
  public:
    explicit DecorationsView(MainScreen& screen);

    void seed(uint64_t seed) { stream_seed_ = seed; }
    void park();
    // Over `area`: the ones it already holds, else the parked ones, else new ones.
    void attach(Control* area);
    // Reads the pictures the first `attach` makes its motes of, so a view built ahead shows
    // without decoding them.
    void read_pictures_ahead();
    Node* flying_roles() const { return flying_roles_.get(); }
    Node* ambient_particles() const { return ambient_.get(); }

  private:
    // The root of the riders' stream, from the host's seed.
    uint64_t stream_seed_ = 1;
    WeakRef<Node> flying_roles_;
    WeakRef<Node> ambient_;
};

}  // namespace veltmar::main_screen
