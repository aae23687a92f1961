#pragma once

// A clipped, vertically scrolling window over a drawn item grid: the flying boat's hold,
// which may be taller than the six rows on screen. Callers draw the grid's cells, cards and
// drop area on a page, then `attach` adopts them into the moving content. The offset is
// kept on an owner node, so it survives the callers' full rebuilds.

#include "engine/control.h"
#include "xuhai_gear/cargo_grid_rules.h"

namespace veltmar::xuhai_gear {

class CargoGridViewport : public Control {
    VELTMAR_NODE_CLASS(CargoGridViewport)
    CargoGridViewport();

    // Adopts the page's children named CargoCell_*, CargoItem_* and *CargoDropZone; null
    // for an empty grid.
    static CargoGridViewport* attach(Control* page, Vector2 origin, int columns, int rows,
                                     Node* owner);

    void set_view_height(float height);
    void set_scroll_offset(float offset);
    float scroll_offset() const { return scroll_.offset; }
    float scroll_range() const { return scroll_.range(); }
    Control* content() const;
    // Input of the window and the adopted drop area.
    bool on_grid_input(const InputEvent& event);
    bool on_track_input(const InputEvent& event, bool from_handle);

  protected:
    CargoGridViewport(const CargoGridViewport&) = default;
    void on_process(double delta) override;

  private:
    void apply();
    void adopt(Control* page, Vector2 origin);

    CargoScroll scroll_;
    WeakRef<Node> owner_;
    bool dragging_track_ = false;
    bool grid_held_ = false;
};

}  // namespace veltmar::xuhai_gear
