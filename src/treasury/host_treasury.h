#pragma once

// The host's side of the treasury: opening it, the one refresh every item-changing action
// calls, the item icons every screen asks for, and the item detail popup with its actions.

#include <string>
#include <unordered_map>

#include "core/value.h"
#include "engine/control.h"
#include "engine/layout.h"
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
    // The open expedition exploration screen (an XuhaiExplorationScreen), or none.
    WeakRef<Node> exploration_screen;
    // Whether the immortal blessing was on at the last frame: its change rebuilds the
    // treasury.
    bool blessing_seen = false;
    // The older slot view: its tab, not saved, and its drag scrolling.
    std::string inventory_filter = "all";
    bool is_inventory_dragging = false;
    float inventory_drag_last_y = 0;
    std::unordered_map<std::string, TextureRef> icon_cache;
    bool equip_busy = false;
};
TreasuryFields& treasury_fields(shell::GameHost& game);

// ---- the treasury ----
void open_inventory_dialog(shell::GameHost& game);
// The same from a layout already loaded; a root without the treasury dialog's behaviour is
// shown with the older slot view.
void open_inventory_dialog(shell::GameHost& game, LayoutResult scene);
// The open treasury whatever its kind, or null.
Control* inventory_dialog_node(shell::GameHost& game);
// Once the main screen shows: a treasury built hidden from the sect's records, drawn ahead
// and let go, so the first open finds its pictures uploaded and stretched and its words
// rasterised.
void draw_inventory_dialog_ahead(shell::GameHost& game);
// The preparation screen's treasury button: the treasury opened as that screen's storage
// view (`prep_screen` implements XuhaiPrepScreen).
void open_inventory_dialog_for_prep(shell::GameHost& game, Node* prep_screen);
// Until the preparation screen exists, automated runs and tests open the treasury linked
// to a stand-in holding working records (`records`, else copies of the state's).
void open_inventory_dialog_with_prep_stand_in(shell::GameHost& game, const Dict& records);
// The exploration screen tells the popup it is open (null when it closes).
void set_exploration_screen(shell::GameHost& game, Node* screen);
// Once a frame: the immortal blessing turning on or off rebuilds an open treasury.
void watch_blessing(shell::GameHost& game);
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
// The automated runs' `open treasure_map_beast {"tier":N}`: a complete map of that tier
// explored into its guardian, whose prompt is the one the treasury's 探索 gives.
void explore_map_into_beast(shell::GameHost& game, const Dict& args);
// Runs a button's action with the definition and context the row was built with.
void run_item_detail_action(shell::GameHost& game, const std::string& action,
                            const Dict& definition, const Dict& context);

}  // namespace veltmar::treasury
