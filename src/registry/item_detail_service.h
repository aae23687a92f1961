#pragma once

// What other features ask of the treasury: the one item detail popup, the redraw of an
// open treasury after they add or take items, and the expedition screens' links (both ways:
// the preparation screen an open treasury edits can be reached from outside). The treasury
// offers it for the game it is installed in.

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"

namespace veltmar {
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::registry {

class XuhaiPrepScreen;

struct ItemDetailService {
    virtual ~ItemDetailService() = default;
    // Opens the popup for a definition and its opener's context (`source` and the rest).
    virtual void open_item_detail(const Dict& definition, const Dict& context) = 0;
    virtual void refresh_treasury() = 0;
    // An item's treasury icon (cached by definition id), or none.
    virtual TextureRef inventory_icon(const Dict& definition) = 0;
    // False while making the icon would wait for its sheet's pixels (asking starts their
    // decoding on a worker).
    virtual bool inventory_icon_ready(const Dict& /*definition*/) { return true; }
    // Adds the item's icon at `rect` of `owner` as the treasury draws it (named "Icon"; the
    // first character of its name while it has no picture).
    virtual void fill_item_icon(Control* owner, const Dict& definition, Rect2 rect) = 0;
    // The expedition preparation screen's treasury button; the screen implements
    // XuhaiPrepScreen (expedition_screen.h).
    virtual void open_treasury_for_prep(Node* prep_screen) = 0;
    // The exploration screen, an XuhaiExplorationScreen, while it is open; null after.
    virtual void set_exploration_screen(Node* screen) = 0;
    // The preparation screen the open treasury is linked to as its storage view; null when
    // no treasury is open or it is not linked.
    virtual XuhaiPrepScreen* linked_prep_screen() { return nullptr; }
};

}  // namespace veltmar::registry
