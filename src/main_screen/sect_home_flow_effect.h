#pragma once

// The sect home's drifting cloud and sliding smoke sheet: textured rectangles that layouts
// place, each moving by itself from the moment it enters the screen. Settings come from the
// node's metadata of the same names.

#include "engine/widgets.h"
#include "main_screen/ambient_particles_rules.h"

namespace veltmar::main_screen {

class SectHomeCloudFlow : public TextureRect {
    VELTMAR_NODE_CLASS(SectHomeCloudFlow)
    SectHomeCloudFlow();

  protected:
    SectHomeCloudFlow(const SectHomeCloudFlow&) = default;
    void on_ready() override;
    void on_process(double delta) override;

  private:
    CloudFlow flow_;
    float base_y_ = 0;
};

class SectSmokeFlow : public TextureRect {
    VELTMAR_NODE_CLASS(SectSmokeFlow)
    SectSmokeFlow();

  protected:
    SectSmokeFlow(const SectSmokeFlow&) = default;
    void on_ready() override;
    void on_process(double delta) override;

  private:
    SmokeFlow flow_;
};

// Makes both types known to the layouts (once).
void register_sect_home_flow_layout_types();

}  // namespace veltmar::main_screen
