#pragma once

// What other features ask of the expedition's gear, loot and cargo, offered by its module
// (`host.features.provide<...>`): the item icons (the treasury, the market and the item
// detail draw expedition items with them), the preparation page, and the way back to it
// from the formation configuration. Interfaces only: callers include nothing else of
// src/xuhai_gear.

#include <string>

#include "core/value.h"
#include "engine/render/texture.h"
#include "registry/xuhai_prep_resume.h"

namespace veltmar {
class Control;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai_gear {

struct XuhaiGearService {
    virtual ~XuhaiGearService() = default;
    // A loot, material, gear or support record's icon; null for other items.
    virtual TextureRef loot_icon_texture(const Dict& item) = 0;
    // False while making that icon would wait for its sheet to decode (asking starts it).
    virtual bool loot_icon_ready(const Dict& /*item*/) { return true; }
    // A gear or support record's icon (by slot, tier and variant); null for other items.
    virtual TextureRef equipment_icon_texture(const Dict& item) = 0;
    // A support slot button's quality box (the pickers' look); an empty slot shows gray.
    virtual void style_slot_button(Control* /*button*/, const std::string& /*quality*/,
                                   bool /*holds_item*/) {}
    // Opens the expedition dialog's preparation page for a route (the map selection's pick).
    virtual void show_prep(shell::GameHost& game, const std::string& formation_id,
                           const Dict& route) = 0;

    // ---- the expedition dialog: one full-screen page in the stack's `xuhai_dialog` slot that
    // carries the run record from the map selection through the voyage; each page replaces
    // its children.
    // A new dialog (whatever held the slot closed), one dialog pause begun; null when the
    // stack cannot open it.
    virtual Control* open_expedition_dialog(shell::GameHost& game) = 0;
    // The live expedition dialog, or null.
    virtual Control* expedition_dialog(shell::GameHost& game) = 0;
    // The run record of an expedition dialog; null for any other control.
    virtual Dict* run_record(Control* dialog) = 0;
    // Frees every page and popup of the dialog; with `keep_map` its "MapScreen" stays, parked
    // (hidden, its per-frame work stopped).
    virtual void clear_expedition_dialog(Control* dialog, bool keep_map) = 0;
    // The expedition's one-button notice over the dialog ("XuhaiSecondaryNotice", 知道了).
    virtual void show_notice(Control* dialog, const std::string& message,
                             const std::string& title) = 0;
    // The back request on what this folder shows: an open popup's cancel, the preparation
    // page's back, the storage screen's way to the map. False when none of them is showing.
    virtual bool handle_back(Control* dialog) = 0;
    // The storage screen over the parked map: the hold view (the map's 货舱), or a node's
    // loot box by node and source (`box_key` empty: made from them), searched as it opens.
    virtual void show_cargo(Control* /*dialog*/) {}
    // The open expedition dialog drawn again at its next frame, for a change of what its
    // numbers read (the blessing's safe cells and search time): its preparation page when it
    // shows one, else its storage screen when it shows one.
    virtual void defer_redraw(shell::GameHost& /*game*/) {}
    virtual void show_loot(Control* /*dialog*/, const Dict& /*node*/,
                           const std::string& /*box_key*/, const std::string& /*source*/) {}
};

}  // namespace veltmar::xuhai_gear
