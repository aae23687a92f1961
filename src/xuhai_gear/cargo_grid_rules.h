#pragma once

// The geometry every item grid shares (the treasury's pages and the ship's storages) and the
// scroll of the flying boat's hold, which may be taller than the six rows on screen.

namespace veltmar::xuhai_gear {

// Cells of 68 placed at a step of 67 in every item grid.
constexpr int CELL_SIZE = 68;
constexpr int CELL_STEP = 67;
constexpr int PAGE_COLUMNS = 10;
constexpr int PAGE_ROWS = 12;
constexpr int PAGE_CONTENT_HEIGHT = 805;
constexpr int PAGE_VIEW_WIDTH = 671;
constexpr int PAGE_VIEW_HEIGHT = 403;
constexpr int PAGE_SCROLL_RANGE = PAGE_CONTENT_HEIGHT - PAGE_VIEW_HEIGHT;
constexpr float HANDLE_TRAVEL = 380.0f;
constexpr float HANDLE_HEIGHT = 78.0f;
constexpr float SMALL_CELL = 67.5f;
constexpr float SMALL_STEP = 66.5f;
constexpr float SAFE_FOUR_ROW_CELL = 50.5f;
constexpr float SAFE_FOUR_ROW_STEP = 49.5f;

// Pixel side of a run of `cells` cells at a step.
inline float span(int cells, float step = CELL_STEP, float cell = CELL_SIZE) {
    return cells <= 0 ? 0.0f : (cells - 1) * step + cell;
}

// ---- cargo viewport ----
struct CargoScroll {
    float content_height = 0;
    float view_height = 403;
    float offset = 0;
    float range() const;
    float track_height() const { return view_height + 55; }
    float travel() const;
    float handle_top(float track_top) const;
    void set_offset(float value);
    void set_view_height(float height);
    void strip_drag(float movement);
    void track_jump(float y_on_track);
    // Edge scrolling while an item is dragged; `y` is the pointer in the window.
    void drag_edge_step(float y, double delta);
};

}  // namespace veltmar::xuhai_gear
