#pragma once

// The item zones of the expedition screens (the open loot box "loot", the safe box "safe",
// the hold "cargo", the discard strip, the loadout slots "equipment:<slot>") and every move
// between them: drops, double clicks, first free places, sand stacks, organising the hold,
// and the preparation page's drops and quick moves. Each operation changes the run's lists
// (and, for a loadout card, the state) and says what the screen shows next.

#include <string>
#include <utility>

#include "core/value.h"
#include "xuhai_gear/xuhai_gear_host.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {

std::string meta_key_for_zone(const std::string& zone);
Array items_for_zone(Dict& run, const std::string& zone);
Dict live_zone_item(Dict& run, const std::string& zone, const Dict& item);
std::pair<int, int> grid_size_for_zone(const Dict& run, const Dict& state, const std::string& zone);
void remove_from_zone(Dict& run, const std::string& zone, const Dict& item);
// The safe box's capacity for this screen: the run's relic floor during a run, the blessing's
// two cells, else the screen's own `safe_capacity`.
int run_safe_capacity(const Dict& run, const Dict& state);

// What the screen does after a move.
struct ZoneMove {
    bool changed = false;
    std::string tip;               // a failure tip, empty for a silent refusal
    bool loadout_changed = false;  // a loadout card left: the whole screen redraws
    bool needs_confirm = false;    // a discard waiting for the player's yes
};

int64_t sand_stack_space(Dict& run, const Dict& item, const std::string& source,
                         const std::string& target);
bool merge_facility_sand(Dict& run, const Dict& item, const std::string& source,
                         const std::string& target);
struct FreePlacement {
    bool found = false;
    Cell slot{-1, -1};
    std::pair<int, int> size{0, 0};
    bool rotated = false;
};
FreePlacement first_free_placement(Dict& run, const Dict& state, const Dict& item,
                                   const std::string& source, const std::string& target);
// A discard of a loadout item or high-value loot waits for a confirmation.
bool discard_needs_confirmation(const Dict& item, const std::string& source_zone);
ZoneMove handle_drop(GearHost& host, Dict& run, const std::string& target_zone, const Dict& item,
                     const std::string& source_zone, Cell slot, std::pair<int, int> placed_size,
                     bool discard_confirmed = false);
bool quick_store_target_has_space(Dict& run, const Dict& state, const Dict& item,
                                  const std::string& source, const std::string& target);
ZoneMove store_in_zone(Dict& run, const Dict& state, const Dict& item, const std::string& source,
                       const std::string& target);
ZoneMove store_loot(Dict& run, const Dict& state, const Dict& item, const std::string& source);
bool cargo_organize_before(const Dict& a, const Dict& b);
bool organize_cargo(Dict& run, const Dict& state);

// ---- the preparation page's grids
ZoneMove handle_prep_drop(GearHost& host, Dict& run, const std::string& zone, const Dict& item,
                          const std::string& source_zone, Cell slot,
                          std::pair<int, int> placed_size);
ZoneMove quick_move_prep_item(GearHost& host, Dict& run, const Dict& item,
                              const std::string& source_zone, const std::string& target_zone);

}  // namespace veltmar::xuhai_gear
