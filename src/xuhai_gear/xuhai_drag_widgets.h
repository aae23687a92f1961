#pragma once

// The two widgets every expedition item move goes through: the item card (single and
// double clicks, a drag with a preview, and as a loadout card a drop target for gear) and
// the invisible drop zone over a grid (the nearest free place, its ghost, the drop report).
// Neither changes a list: they only report.

#include <functional>
#include <string>
#include <utility>

#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::xuhai_gear {

class XuhaiLootDragItem : public Button {
    VELTMAR_NODE_CLASS(XuhaiLootDragItem)
    XuhaiLootDragItem();

    static constexpr double SINGLE_CLICK_DELAY = 0.4;

    Dict loot;
    std::string source_zone = "loot";
    bool search_locked = false;
    bool drag_locked = false;
    bool single_click_only = false;
    std::string equipment_target_slot;
    Vector2 drag_preview_size{0, 0};

    Signal<const Dict&> single_clicked;
    Signal<const Dict&> double_clicked;
    // target slot, item, source zone
    Signal<const std::string&, const Dict&, const std::string&> equipment_dropped;

    // Whether a dragged record may go into this loadout card's slot.
    bool accepts_item(const Dict& item, const std::string& source_zone) const;

    Value get_drag_data(Vector2 at) override;
    bool can_drop_data(Vector2 at, const Value& data) override;
    void drop_data(Vector2 at, const Value& data) override;

  protected:
    XuhaiLootDragItem(const XuhaiLootDragItem&) = default;
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    void clicked();
    void cancel_pending();
    bool pending_ = false;
    double pending_left_ = 0;
    double zoom_time_ = -1;
};

struct DropCandidate {
    bool found = false;
    std::pair<int, int> slot{-1, -1};
    std::pair<int, int> size{0, 0};
    bool rotated = false;
    float distance = 0;
};

class XuhaiLootDropZone : public Control {
    VELTMAR_NODE_CLASS(XuhaiLootDropZone)
    XuhaiLootDropZone();

    std::string zone = "cargo";
    std::pair<int, int> grid_size{0, 0};
    float cell_size = 64;
    std::function<Array()> items_getter;
    int active_capacity = -1;

    // zone, item, source zone, slot, placed size
    Signal<const std::string&, const Dict&, const std::string&, std::pair<int, int>,
           std::pair<int, int>>
        dropped;

    void configure(std::pair<int, int> size_in_cells, float size_per_cell,
                   std::function<Array()> getter = {}, int enabled_cells = -1);
    // The place a drag at `at` (zone coordinates, the card's top-left plus `offset`) finds.
    DropCandidate find_candidate(Vector2 at, Vector2 offset, const Dict& item) const;
    bool valid_slot(std::pair<int, int> slot, std::pair<int, int> size, const Dict& item) const;

    bool can_drop_data(Vector2 at, const Value& data) override;
    void drop_data(Vector2 at, const Value& data) override;

  protected:
    XuhaiLootDropZone(const XuhaiLootDropZone&) = default;
    void on_process(double delta) override;

  private:
    void show_ghost(const DropCandidate& c, const Value& color);
    void hide_ghost();
};

}  // namespace veltmar::xuhai_gear
