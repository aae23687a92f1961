#pragma once

// The older four-column slot view, drawn into a treasury dialog whose layout lacks the
// treasury dialog's own behaviour. Built once per dialog (or adopted from its layout),
// then skinned and filled on every refresh; drag and wheel scroll it.

#include <string>

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::treasury {

void draw_inventory_slot_view(shell::GameHost& game, Control* dialog);
void set_inventory_filter(shell::GameHost& game, const std::string& filter);
// Opens the detail of the item a slot shows; nothing for an empty slot.
void open_inventory_visible_slot_detail(shell::GameHost& game, Control* slot);

}  // namespace veltmar::treasury
