/*
 * Declares the node that owns the simulation and shows it through child sprites; callers set the
 * area with configure and can read the field but not change it.
 */
#pragma once

// The ambient motes node: fifty sprites moved by the ambient field's formulas.

#include "engine/widgets.h"
#include "main_screen/ambient_particles_rules.h"

namespace veltmar::main_screen {

inline constexpr const char* AMBIENT_MOTE_TEXTURE = "美术素材/特效/光点.png";
inline constexpr const char* AMBIENT_GLOW_TEXTURE = "美术素材/特效/柔光.png";

class AmbientParticlesEffect : public Control {
    VELTMAR_NODE_CLASS(AmbientParticlesEffect)
    AmbientParticlesEffect();
    void configure(Rect2 bounds = AMBIENT_DEFAULT_BOUNDS);
    const AmbientField& field() const { return field_; }

  protected:
    AmbientParticlesEffect(const AmbientParticlesEffect&) = default;
    void on_process(double delta) override;

  private:
    void sync();
    AmbientField field_;
    // Weak references in particle order; sync skips an entry whose sprite is gone.
    std::vector<WeakRef<TextureRect>> sprites_;
};

}  // namespace veltmar::main_screen
