#pragma once

// The sect's estates on screen: the spirit-product overview the sect home's 宗门灵产 opens,
// its upgrade popup with the material slots, and the treasure-house cards of the warehouse
// dialog (宗门宝库, opened by its feature id).

#include <memory>
#include <string>
#include <string_view>

#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::facilities {

inline constexpr const char* SPIRIT_PRODUCT_LAYOUT = "scenes/spirit_product_dialog";
inline constexpr const char* SPIRIT_PRODUCT_UPGRADE_LAYOUT = "scenes/spirit_product_upgrade_dialog";
inline constexpr const char* SPIRIT_PRODUCT_PANEL = "SpiritProductPanel";
inline constexpr const char* WAREHOUSE_DIALOG = "WarehouseDialog";
// The warehouse dialog's feature id.
inline constexpr const char* WAREHOUSE_FEATURE = "sect_treasure_house";

void open_spirit_product_overview(shell::GameHost& game);
void populate_spirit_product_overview_cards(shell::GameHost& game);
void configure_spirit_product_overview_card(shell::GameHost& game, Control* card,
                                            std::string_view type);
void open_spirit_product_upgrade_dialog(shell::GameHost& game, const std::string& type);
void configure_spirit_product_upgrade_materials(shell::GameHost& game, Control* dialog,
                                                std::string_view type);
void submit_spirit_product_upgrade(shell::GameHost& game, const std::string& type, Control* dialog);
// Some product below the top level with every material of its next level held.
bool has_spirit_product_upgrade_available(shell::GameHost& game);

void open_warehouse_dialog(shell::GameHost& game, bool animate_open = true);
std::unique_ptr<Control> make_warehouse_card(shell::GameHost& game, std::string_view id);

}  // namespace veltmar::facilities
