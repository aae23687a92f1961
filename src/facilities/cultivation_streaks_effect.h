#pragma once

// The rising streaks of qi over a seated cave resident: thin light strokes that climb the
// seat and fade, drawn additively. Each resident's streaks run out of step with the others
// through `phase`, the registry number modulo 1009.

#include <cstdint>
#include <string>

#include "engine/control.h"

namespace veltmar::facilities {

inline constexpr int STREAK_PHASE_MODULUS = 1009;
inline constexpr int STREAK_COUNT = 9;

class CultivationStreaksEffect : public Control {
    VELTMAR_NODE_CLASS(CultivationStreaksEffect)
    explicit CultivationStreaksEffect(int phase = 0);

    // The phase of a registry number given as text; 0 for one that is no number.
    static int phase_of(const std::string& registry_no);

    int phase() const { return phase_; }
    double elapsed() const { return elapsed_; }

  protected:
    CultivationStreaksEffect(const CultivationStreaksEffect&) = default;
    void on_process(double delta) override;
    void on_draw(DrawList& list) override;

  private:
    int phase_ = 0;
    double elapsed_ = 0.0;
};

}  // namespace veltmar::facilities
