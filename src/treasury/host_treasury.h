#pragma once

// The host's side of the treasury: opening it, the one refresh every item-changing action
// calls, the item icons every screen asks for, and the item detail popup with its actions.

#include <string>
#include <unordered_map>

#include "core/value.h"
#include "engine/control.h"
#include "engine/render/texture.h"

namespace veltmar::shell {
class GameHost;
}
namespace veltmar::ui {
class SecondaryPopup;
}

namespace veltmar::treasury {

class TreasuryDialog;

inline constexpr const char* TREASURY_LAYOUT = "inventory_dialog";
inline constexpr const char* ITEM_DETAIL_LAYOUT = "item_detail_dialog";

struct TreasuryFields {
    WeakRef<Control> dialog;
    WeakRef<Control> item_detail;
    std::unordered_map<std::string, TextureRef> icon_cache;
    bool equip_busy = false;
};
TreasuryFields& treasury_fields(shell::GameHost& game);

// ---- the treasury ----
void open_inventory_dialog(shell::GameHost& game);
TreasuryDialog* inventory_dialog(shell::GameHost& game);
void populate_inventory_dialog(shell::GameHost& game);
void open_inventory_upgrade_dialog(shell::GameHost& game);
void confirm_inventory_upgrade(shell::GameHost& game);

// ---- icons ----
TextureRef inventory_icon_texture(shell::GameHost& game, const Dict& definition);
// The icon, or the first character of the name on the tier's colour when no art exists.
void fill_item_icon(shell::GameHost& game, Control* owner, const Dict& definition, Rect2 rect,
                    bool turned = false);
// The quality frame under a card or the popup's icon.
void apply_quality_frame(Control* owner, const std::string& quality, bool darkened);

// ---- the item detail popup ----
void open_item_detail_dialog(shell::GameHost& game, const Dict& definition, Dict context);
void refresh_item_detail_dialog(shell::GameHost& game, const Dict& definition, const Dict& context);
ui::SecondaryPopup* item_detail_dialog(shell::GameHost& game);
void close_item_detail_dialog(shell::GameHost& game);
void open_inventory_item_detail(shell::GameHost& game, int index);
Dict item_detail_return_entry(shell::GameHost& game, const Dict& context);
// Runs a button's action with the definition and context the row was built with.
void run_item_detail_action(shell::GameHost& game, const std::string& action,
                            const Dict& definition, const Dict& context);

}  // namespace veltmar::treasury
