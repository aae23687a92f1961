#pragma once

// The two expedition screens as the treasury and the item detail popup see them. The
// preparation screen opens the treasury as its storage view; while linked, the treasury's
// lower panels show and edit the screen's working records, and the state's loadout and
// return lists are written alongside, so both always agree. The exploration screen lets
// the popup use a repair talisman or a time core. Both are nodes of the screens that
// implement these, so a freed screen is noticed through its node. A popup's context names
// the screen it was opened from in `xuhai_dialog`: "xuhai_prep" or "xuhai_exploration".

#include <string>

#include "core/value.h"

namespace veltmar::registry {

class XuhaiPrepScreen {
  public:
    virtual ~XuhaiPrepScreen() = default;
    // equipment (slot -> record), support_1_item, support_2_item, safe_items, cargo_items,
    // safe_capacity.
    virtual Dict& prep_records() = 0;
    // Redraws the screen from its records now; the treasury calls it before it closes.
    virtual void draw_prep() = 0;
    // Redraws once at a later frame, however often asked.
    virtual void defer_prep_refresh() = 0;
    // A notice on the screen itself.
    virtual void show_prep_notice(const std::string& text) = 0;
    // A loadout slot was emptied from the treasury: run copies and the shield display follow.
    virtual void bound_slot_cleared(const std::string& slot) { (void)slot; }
};

class XuhaiExplorationScreen {
  public:
    virtual ~XuhaiExplorationScreen() = default;
    // support_1_item, support_2_item, safe_items, cargo_items, loot_items.
    virtual Dict& exploration_records() = 0;
    // Uses the repair talisman of a support slot: shield, durability, tips, the run saved.
    virtual void use_repair_slot(const std::string& slot) = 0;
    // Uses the support item of a slot (a time core there).
    virtual void use_support_slot(const std::string& slot) = 0;
    // Adds voyage time from a time core taken out of a storage list.
    virtual void add_voyage_time(int64_t amount) = 0;
    // Writes the running expedition into the state and saves it.
    virtual void save_active_run() = 0;
    // Stores the open loot box and writes the running expedition into `state` without a
    // save: an equip from the popup commits that state itself.
    virtual void write_active_run(Dict& state) = 0;
    // Draws the open storage view again at a later frame, after a change made beside it.
    virtual void defer_storage_redraw() {}
};

}  // namespace veltmar::registry
