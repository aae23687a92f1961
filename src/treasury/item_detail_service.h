#pragma once

// What other features ask of the treasury: the one item detail popup, and the redraw of an
// open treasury after they add or take items.

#include "core/value.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::treasury {

struct ItemDetailService {
    virtual ~ItemDetailService() = default;
    // Opens the popup for a definition and its opener's context (`source` and the rest).
    virtual void open_item_detail(shell::GameHost& game, const Dict& definition,
                                  const Dict& context) = 0;
    virtual void refresh_treasury(shell::GameHost& game) = 0;
};

}  // namespace veltmar::treasury
