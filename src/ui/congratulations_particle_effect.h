#pragma once

// The glowing, breathing particle burst behind the result titles, in a golden look and a
// dimmer failure look. Its layout doubles as a library of particle looks that other effects
// copy their emitters from.

#include <string>
#include <string_view>

#include "engine/particles.h"
#include "ui/congratulations_particle_rules.h"

namespace veltmar::ui {

inline constexpr const char* CONGRATULATIONS_PARTICLE_SCENE_PATH =
    "scenes/effects/congratulations_particle_effect";
inline constexpr const char* SETTLEMENT_BASE_AMOUNT_META = "settlement_base_amount";

class CongratulationsParticleEffect : public Control {
    VELTMAR_NODE_CLASS(CongratulationsParticleEffect)
    CongratulationsParticleEffect();

    // From the packaged layout; built in code with plain emitters when it is missing.
    static std::unique_ptr<CongratulationsParticleEffect> create();
    static void register_layout_type();

    BreathSettings breath;

    void configure_variant(bool use_failure_palette);
    void restart();
    // One frame of breathing (the frame hook calls it).
    void advance_breath(double delta);

    bool failure_variant() const { return failure_; }
    double breath_time() const { return breath_time_; }
    CpuParticles* emitter(std::string_view name) const;

  protected:
    CongratulationsParticleEffect(const CongratulationsParticleEffect&) = default;
    void on_ready() override;
    void on_process(double delta) override { advance_breath(delta); }

  private:
    void apply_look();
    void apply_size_curves();

    double breath_time_ = 0.0;
    Vector2 rest_scale_{1, 1};
    bool failure_ = false;
};

// Applies an emitter's layout settings (its `particle` metadata) to its simulation.
void apply_emitter_metadata(CpuParticles* emitter);

}  // namespace veltmar::ui
