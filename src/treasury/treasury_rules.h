#pragma once

// The treasury's rules, apart from its nodes: the grid geometry, card looks, the safe box
// and cargo hold layout, drops and transfers between the pages and the ship's storages,
// the batch sale, organising a page and equipping into the expedition loadout. Every
// operation works on the game state record; a refused one leaves it as it was.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "xuhai_gear/cargo_grid_rules.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::treasury {

inline constexpr const char* GREEN_TIP = "#2b8f4c";
inline constexpr const char* RED_TIP = "#c4233e";
inline constexpr const char* INK_TIP = "#3b2a14";

// ---- cards ----
std::string display_quality(const Dict& entry, const Dict& definition);
// Icon inset of a card: 7 % of its smaller side, within 5..10.
float card_inset(float width, float height);
// A loot icon without a gear slot turns when wider than tall, a sand icon when taller.
bool card_icon_turned(const Dict& entry, const Dict& definition, std::pair<int, int> footprint);
// An item's footprint on a treasury page (the items module's packing rule).
std::pair<int, int> page_footprint(const Dict& entry);
// An item's footprint in the ship's storages (safe box, hold, loadout records): the
// expedition's own rule, so the treasury and the expedition screens measure, draw and place
// the return lists alike.
std::pair<int, int> storage_footprint(const Dict& entry);
bool is_facility_herb_or_sand(const Dict& item);

// ---- page scroll ----
float clamp_ratio(float ratio);
float page_offset_for_ratio(float ratio);
float page_ratio_for_offset(float offset);
// The track press: the handle centred under the pointer.
float track_ratio_for_point(float y_on_track);

// ---- safe box ----
int safe_capacity(const Dict& state);
bool safe_cell_enabled(int column, int row, int capacity);
bool safe_place_enabled(int gx, int gy, int w, int h, int capacity);
// The equipped cargo hold's grid as the expedition sizes it, (0, 0) without one.
std::pair<int, int> cargo_grid(const Dict& equipment);

// ---- panel placement ----
// Places a stored list on a grid in list order: a saved place while free and inside,
// else the first free place, each by its storage footprint. Writes gx, gy, storage_w,
// storage_h; returns, per item, whether it found room (an item without room keeps its old
// fields and is not shown).
std::vector<bool> place_panel_items(const Array& items, int columns, int rows);

// Where a drop lands (the expedition's nearest-place rule over the treasury's grids).
struct DropPlace {
    bool ok = false;
    int gx = -1;
    int gy = -1;
    int w = 0;
    int h = 0;
};
using CellTest = std::function<bool(int gx, int gy)>;
// Cells of a page's items (page footprints), leaving out `except_id`.
CellTest page_blocked_cells(const Dict& state, int page, const std::string& except_id);
// Cells of a storage list's placed items (storage footprints), leaving out `except_id`.
CellTest list_blocked_cells(const Array& items, const std::string& except_id);
// The shape a dragged record takes on a zone's grid: its page footprint over "treasury",
// else its storage footprint. The drop zones place by it and the moves check it.
std::pair<int, int> drag_footprint(const std::string& zone, const Dict& item);

// ---- moves ----
struct MoveResult {
    bool ok = false;
    std::string reason;  // a tip for the player when not empty
};
// A page item to a new place on the page; overlapping places are refused. A herb, or sand
// over a sand stack, that the drop cannot place goes to the first free place instead.
MoveResult move_on_page(Dict& state, const std::string& id, int page, int gx, int gy, int w, int h);
// A page item into the safe box or the cargo hold at a place.
MoveResult page_to_storage(Dict& state, const std::string& id, const std::string& zone, int gx,
                           int gy, int w, int h);
// Between or within the safe box and the cargo hold.
MoveResult storage_to_storage(Dict& state, const std::string& from, const std::string& to,
                              const std::string& id, int gx, int gy, int w, int h);
// A loadout slot's item onto the page or into a storage.
MoveResult unequip_to_page(Dict& state, const std::string& slot, int page, int gx, int gy, int w,
                           int h);
MoveResult unequip_to_storage(Dict& state, const std::string& slot, const std::string& zone, int gx,
                              int gy, int w, int h);
// The double click on a page item: into the first free cell of the hold.
MoveResult quick_move_to_cargo(Dict& state, const std::string& id);

// ---- transfers into the treasury (callers save and undo) ----
struct StoreResult {
    bool changed = false;
    int stored = 0;
    int remaining = 0;
    std::string tip;       // green tip, empty for none
    bool refused = false;  // the tip is a refusal (red)
};
StoreResult store_return_cargo(Dict& state);
StoreResult store_return_item(Dict& state, const std::string& zone, const std::string& id,
                              int page = -1, int gx = -1, int gy = -1, int w = 0, int h = 0);
// Puts the live state back from a deep copy taken before (keys the copy lacks go).
void restore_state_in_place(Dict& state, const Dict& copy);

// ---- sale ----
bool is_true_tier(const Dict& entry);
bool auto_sale_eligible(const Dict& entry, bool include_supplies, bool include_rare);
std::vector<std::string> auto_select(const Dict& state, bool include_supplies, bool include_rare);
bool selectable(const Dict& state, const std::string& id);
int64_t selection_total(const Dict& state, const std::set<std::string>& ids);
// Sells the selected, unprotected items of the treasury, the cargo and the safe box.
int64_t sell_selection(Dict& state, const std::set<std::string>& ids);

// ---- organise ----
// New places for the page's items in storage order, or false (and nothing changed) when
// they do not all fit on the page.
bool organize_page(Dict& state, int page);

// ---- loadout ----
extern const std::vector<std::string> SLOTS;
bool is_gear_slot(const std::string& kind);
std::string expedition_kind(const Dict& item);
// The loadout slot a kind goes to, for a holder's current supports.
std::string target_slot(const Dict& holder, const std::string& kind);
Dict loadout_item(const Dict& state, const std::string& slot);
// A holder built from the state: equipment, supports and the return lists, deep copies.
Dict holder_from_state(const Dict& state);
// The equip into the expedition loadout: the gear module's transactional move over a holder
// (the preparation screen's records, the running expedition, or a copy of the state's).
struct EquipOptions {
    // A drop on one loadout card aims at its slot; the popup's equip leaves it empty.
    std::string slot;
    // During a run, writes the running expedition into the working state before the commit;
    // outside one the holder's cargo and safe lists become the return lists.
    std::function<void(Dict& working)> persist = {};
    // The equip is saved off its frame: what the screens do when its write fails and the
    // state and the holder are put back.
    std::function<void()> put_back_shown = {};
    // Run once that write holds. With it given, a success still waiting for its write comes
    // back `pending`: the screen waits for this or `put_back_shown` before it says so.
    std::function<void()> saved = {};
    // The colour that write's failure is told in: the screen's own for its refusals.
    const char* failed_save_colour = RED_TIP;
};
// Which loadout slots take an item of a kind.
bool slot_takes(const std::string& slot, const std::string& kind);
// The whole equip: on a working copy, committed with a transactional save written off the
// frame; on any failure, then or when the write fails, the state and the holder are exactly
// as before.
struct EquipResult {
    bool ok = false;
    std::string reason;
    bool pending = false;
};
EquipResult equip_instance(Host& host, Dict& holder, const std::string& zone, const std::string& id,
                           const EquipOptions& options = {});

// ---- the expedition screens' working records ----
// The preparation screen's records over the state's loadout and return lists, and the
// state's back into the records (with the current safe capacity).
void prep_records_into_state(const Dict& records, Dict& state);
void state_into_prep_records(const Dict& state, Dict& records);
// A slot emptied from the preparation screen also leaves the running copies.
void clear_active_run_slot(Dict& state, const std::string& slot);
// What kind of support an item is: "unlock", its utility kind, "repair" or "escape".
std::string support_kind(const Dict& item);
// The repair talisman the popup shows is still in that support slot.
bool repair_talisman_in_slot(const Dict& records, const std::string& slot,
                             const std::string& instance_id);
// A searched time core at a zone ("support_1", "support_2", "cargo", "loot", "safe").
// Found in a list it is taken out of it; in a slot it stays for the slot's own use.
struct TimeCoreTake {
    bool found = false;
    std::string slot;  // the support slot holding it, empty when taken from a list
    int64_t time_add = 0;
};
TimeCoreTake take_time_core(Dict& records, const std::string& zone, const std::string& instance_id);

}  // namespace veltmar::treasury
