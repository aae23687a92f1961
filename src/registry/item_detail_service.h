#pragma once

// What other features ask of the treasury: the one item detail popup, the redraw of an
// open treasury after they add or take items, and the expedition screens' links (both ways:
// the preparation screen an open treasury edits can be reached from outside).

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"

namespace veltmar {
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::registry {

class XuhaiPrepScreen;

struct ItemDetailService {
    virtual ~ItemDetailService() = default;
    // Opens the popup for a definition and its opener's context (`source` and the rest).
    virtual void open_item_detail(shell::GameHost& game, const Dict& definition,
                                  const Dict& context) = 0;
    virtual void refresh_treasury(shell::GameHost& game) = 0;
    // An item's treasury icon (cached by definition id), or none.
    virtual TextureRef inventory_icon(shell::GameHost& game, const Dict& definition) = 0;
    // False while making the icon would wait for its sheet's pixels (asking starts their
    // decoding on a worker).
    virtual bool inventory_icon_ready(shell::GameHost& /*game*/, const Dict& /*definition*/) {
        return true;
    }
    // Adds the item's icon at `rect` of `owner` as the treasury draws it (named "Icon"; the
    // first character of its name while it has no picture).
    virtual void fill_item_icon(shell::GameHost& game, Control* owner, const Dict& definition,
                                Rect2 rect) = 0;
    // The expedition preparation screen's treasury button; the screen implements
    // XuhaiPrepScreen (expedition_screen.h).
    virtual void open_treasury_for_prep(shell::GameHost& game, Node* prep_screen) = 0;
    // The exploration screen, an XuhaiExplorationScreen, while it is open; null after.
    virtual void set_exploration_screen(shell::GameHost& game, Node* screen) = 0;
    // The preparation screen the open treasury is linked to as its storage view; null when
    // no treasury is open or it is not linked.
    virtual XuhaiPrepScreen* linked_prep_screen(shell::GameHost& /*game*/) { return nullptr; }
};

}  // namespace veltmar::registry
