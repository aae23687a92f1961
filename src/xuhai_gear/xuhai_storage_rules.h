#pragma once

// The grids of the expedition: an item's slot, footprint and quality; the safe box's capacity
// and the order its cells open in; bounds, overlap, first fit and cell marking shared by the
// loot box, the hold and the safe box; the haul's value; the stored form of a returned item
// and the storing into the treasury. Headless: everything works on records.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xuhai_gear {

using Cell = std::pair<int, int>;
using Cells = std::vector<Cell>;

constexpr int SAFE_COLUMNS = 4;
constexpr int STORAGE_COLUMNS = 10;
constexpr int EXTRA_SAFE_CELLS = 2;
constexpr int SAND_STACK_LIMIT = 200;
constexpr double SMALL_CELL_STEP = 66.5;
constexpr double SMALL_CELL_SIZE = 67.5;
constexpr double FOUR_ROW_SAFE_STEP = 49.5;
constexpr double FOUR_ROW_SAFE_SHIFT = 34.0;
constexpr double LOOT_CELL_SIZE = 68.0;
constexpr double LOOT_CELL_STEP = 67.0;

// ---- an item record
// ship, screen, banner, cargo, repair, escape, time_core, scout, stealth, safe_expand, unlock
const std::vector<std::string>& item_slots();
std::string xuhai_item_slot(const Dict& item);
bool is_gear_slot(const std::string& slot);
std::pair<int, int> xuhai_storage_footprint(const Dict& item);
void set_xuhai_storage_footprint(Dict& item, std::pair<int, int> size);
bool storage_shape_matches(const Dict& item, std::pair<int, int> size);
std::string inventory_entry_quality(const Dict& item);
// "unlock", a utility kind, "repair", "escape" or empty.
std::string support_kind(const Dict& item);
// What a support slot (or a gear slot) takes; one rule for drops, cards and moves.
bool slot_accepts(const std::string& target_slot, const std::string& item_slot);
bool is_high_value_loot(const Dict& item);
// Instance ids compare as text; "" and "-1" mean none.
std::string instance_text(const Value& v);
std::string item_instance_id(const Dict& item);

// ---- the safe box
const std::vector<int>& safe_unlock_order();
// The permanent capacity raised to the relic floor, plus the blessing's cells.
int safe_capacity(const Dict& state, double relic_floor = 0.0);
std::pair<int, int> safe_display_grid(int capacity, const Array& items);
bool safe_cell_is_enabled(Cell cell, int capacity, std::pair<int, int> grid = {4, 3});
bool safe_slot_within_capacity(Cell slot, std::pair<int, int> footprint, int capacity,
                               std::pair<int, int> grid);
void append_disabled_safe_slots(Cells& occupied, int capacity, std::pair<int, int> grid);
bool safe_storage_fits_capacity(const Dict& state, const Array& items, double relic_floor = 0.0);
double safe_cell_step(std::pair<int, int> grid);
double safe_cell_size(std::pair<int, int> grid);
std::pair<double, double> safe_origin(std::pair<int, int> grid, std::pair<double, double> base);

// ---- grids
bool slot_fits(Cell slot, std::pair<int, int> footprint, std::pair<int, int> grid);
Cells occupied_slots_except(const Array& items, const std::string& excluded_id);
bool placement_is_free(const Array& items, const Dict& moving, Cell slot,
                       std::pair<int, int> footprint);
void mark_slots(Cells& occupied, Cell slot, int w, int h);
Cell find_free_slot(const Cells& occupied, int width, int height, int item_w, int item_h);
std::pair<int, int> cargo_grid_size(const Dict& equipment);
std::pair<int, int> loot_grid_size(const Value& loot_grid_size);
// Where a drop lands on a grid of `step` pixels: the valid place whose top-left corner is
// nearest to (x, y), within 1.45 steps, tried as dragged and turned (the turn wins only when
// nearer by more than 0.01). One rule for every drop zone of the expedition and the treasury.
constexpr double DROP_REACH_CELLS = 1.45;
struct NearestPlace {
    bool found = false;
    Cell slot{-1, -1};
    std::pair<int, int> size{0, 0};
    bool rotated = false;
    double distance = 0;
};
using PlaceTest = std::function<bool(Cell slot, std::pair<int, int> size)>;
NearestPlace nearest_free_place(double x, double y, std::pair<int, int> footprint,
                                std::pair<int, int> grid, double step, const PlaceTest& valid);
// The pixel size of w x h cells of size s at step p; nothing for an empty grid.
std::pair<double, double> grid_pixel_size(std::pair<int, int> grid, double cell, double step);

// ---- values and the return storage
int64_t prep_purchase_value(const Dict& item);
int64_t actual_sell_value(Dict& item);
int64_t cargo_value(const Array& cargo_items, const Array& safe_items);
Dict normalize_return_loot(const Dict& item);
struct TreasuryStore {
    int64_t stored = 0;
    Array remaining;
    bool full = false;
};
// The one store of an item from aboard into the treasury (the page on show first): true when
// it is at home afterwards, stored now or already held under its source id. The treasury's
// one-click store and the loadout's replaced items both go through it.
bool store_item_in_treasury(Dict& state, const Dict& item);
Dict ensure_storage_catalog_item_in_inventory(Dict& state, const Dict& item);
// Each item in order; what does not fit stays in `remaining` and later ones are still tried.
TreasuryStore store_items_array_in_treasury(Dict& state, const Array& items);
struct ExtractionStore {
    int64_t stored_cargo = 0;
    int64_t stored_safe = 0;
};
// Writes the run's hold (when included) and safe box into the state's return lists.
ExtractionStore store_extracted_items(Dict& state, const Dict& run, bool include_hold);

// ---- treasury entries by instance
bool inventory_instance_exists(const Dict& state, const std::string& instance_id,
                               const std::string& definition_id = "");
Dict inventory_entry_for_instance(const Dict& state, const std::string& instance_id);
void remove_inventory_instance(Dict& state, const std::string& instance_id);

}  // namespace veltmar::xuhai_gear
