#pragma once

// The halo of drifting motes around an encounter popup of rarity 2 and up: six emitter
// layers copied from the celebration effect, all at the visible frame's centre, throwing
// motes outward past the frame's border. They ride along while the frame grows or shrinks.

#include <vector>

#include "engine/particles.h"

namespace veltmar::xunyuan_popup {

class XunyuanPopupBorderParticles : public Control {
  public:
    XunyuanPopupBorderParticles();
    const char* class_name() const override { return "XunyuanPopupBorderParticles"; }

    void configure(int rarity, Rect2 popup_rect, Color popup_color);
    void update_popup_rect(Rect2 popup_rect);
    void set_layout_motion_active(bool active);

    const std::vector<CpuParticles*>& emitters() const { return emitters_; }
    int particle_amount() const;
    Rect2 popup_rect() const { return rect_; }

  protected:
    std::unique_ptr<Node> clone_self() const override;

  private:
    void add_radial_emitter(Control* source, const struct ParticleLayer& layer, int rarity,
                            Color colour);

    Control* template_ = nullptr;
    std::vector<CpuParticles*> emitters_;
    Rect2 rect_;
    bool motion_active_ = false;
    bool motion_told_ = false;
};

}  // namespace veltmar::xunyuan_popup
