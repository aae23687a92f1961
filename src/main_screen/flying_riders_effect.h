#pragma once

// The flying sword riders node: runs the riders' simulation on the frame clock and shows
// each rider as a sprite cut from the sheet, with faint blur copies and a five-line trail.

#include <unordered_map>

#include "engine/line_strip.h"
#include "engine/widgets.h"
#include "main_screen/flying_riders_rules.h"

namespace veltmar::main_screen {

class FlyingRolesEffect : public Control {
    VELTMAR_NODE_CLASS(FlyingRolesEffect)
    FlyingRolesEffect();
    void configure(Rect2 bounds = RIDERS_DEFAULT_BOUNDS, bool automatic_batches = true,
                   uint64_t seed = 0);
    FlyingRidersSim& sim() { return sim_; }

  protected:
    FlyingRolesEffect(const FlyingRolesEffect&) = default;
    void on_process(double delta) override;

  private:
    struct Visual {
        WeakRef<Control> actor;
        std::vector<WeakRef<LineStrip>> lines;
    };
    void sync();
    FlyingRidersSim sim_;
    std::unordered_map<int, Visual> visuals_;
};

}  // namespace veltmar::main_screen
