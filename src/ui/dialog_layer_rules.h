#pragma once

// The z ladder of the dialog stack and the fixed orders in which the stack looks at its
// dialogs (which ones count as registered, and what the back request closes first).

#include <array>
#include <string_view>

#include "core/math_types.h"

namespace veltmar::ui {

inline constexpr int DIALOG_OVERLAY_LAYER = 800;
inline constexpr int DIALOG_LAYER = 900;
inline constexpr int DIALOG_LAYER_STEP = 256;
inline constexpr int DIALOG_BLOCKER_OFFSET = 240;
inline constexpr int NOTICE_BLOCKER_LAYER = DIALOG_LAYER + DIALOG_BLOCKER_OFFSET;
inline constexpr int NESTED_DIALOG_LAYER = DIALOG_LAYER + DIALOG_LAYER_STEP;
inline constexpr int FLOATING_UI_LAYER = 4000;
inline constexpr int RESULT_CANVAS_LAYER = 100;  // a canvas layer number, not a z
inline constexpr Color DIALOG_BACKDROP_COLOR{0.0f, 0.0f, 0.0f, 0.9f};

int dialog_layer_for_depth(int depth);
int blocker_layer_for_depth(int depth);

// Every dialog field the host keeps, one per kind.
inline constexpr std::array<std::string_view, 35> DIALOG_FIELDS = {
    "event_dialog",
    "recruit_dialog",
    "sect_detail_dialog",
    "facility_dialog",
    "spirit_product_dialog",
    "task_dialog",
    "warehouse_dialog",
    "fangshi_dialog",
    "inventory_dialog",
    "formation_dialog",
    "item_detail_dialog",
    "notice_dialog",
    "settings_dialog",
    "xunyuan_dialog",
    "sect_battle_dialog",
    "sect_battle_member_dialog",
    "sect_battle_team_dialog",
    "sect_battle_card_dialog",
    "sect_battle_result_dialog",
    "sect_upgrade_dialog",
    "breakthrough_dialog",
    "breakthrough_result_dialog",
    "settlement_dialog",
    "batch_breakthrough_dialog",
    "yunyou_dialog",
    "transmission_dialog",
    "character_dialog",
    "edit_name_dialog",
    "offline_reward_dialog",
    "sign_in_dialog",
    "immortal_blessing_dialog",
    "tianji_dialog",
    "daoyou_gifts_dialog",
    "relic_collection_dialog",
    "xuhai_dialog",
};

// The dialogs that count as registered, in the order they are checked (the relic
// collection is not among them).
inline constexpr std::array<std::string_view, 34> REGISTERED_DIALOG_FIELDS = {
    "notice_dialog",
    "settings_dialog",
    "edit_name_dialog",
    "character_dialog",
    "daoyou_gifts_dialog",
    "tianji_dialog",
    "transmission_dialog",
    "offline_reward_dialog",
    "sign_in_dialog",
    "immortal_blessing_dialog",
    "recruit_dialog",
    "yunyou_dialog",
    "sect_battle_result_dialog",
    "sect_battle_card_dialog",
    "sect_battle_team_dialog",
    "sect_battle_member_dialog",
    "sect_battle_dialog",
    "xunyuan_dialog",
    "xuhai_dialog",
    "sect_upgrade_dialog",
    "breakthrough_dialog",
    "breakthrough_result_dialog",
    "settlement_dialog",
    "batch_breakthrough_dialog",
    "formation_dialog",
    "warehouse_dialog",
    "spirit_product_dialog",
    "task_dialog",
    "facility_dialog",
    "sect_detail_dialog",
    "event_dialog",
    "fangshi_dialog",
    "inventory_dialog",
    "item_detail_dialog",
};

// One step of the back request: a dialog field, or one of the special steps.
inline constexpr std::string_view BACK_STEP_FORUM_POPUP = "@forum_popup";
inline constexpr std::string_view BACK_STEP_SECT_FACILITY = "@SectFacilityDialog";
inline constexpr std::string_view BACK_STEP_YUNYOU_CHILD = "@yunyou_child";

inline constexpr std::array<std::string_view, 33> BACK_ORDER = {
    "notice_dialog",
    BACK_STEP_FORUM_POPUP,
    "settings_dialog",
    "settlement_dialog",
    "breakthrough_result_dialog",
    "edit_name_dialog",
    "character_dialog",
    "daoyou_gifts_dialog",
    "tianji_dialog",
    BACK_STEP_SECT_FACILITY,
    "transmission_dialog",
    "immortal_blessing_dialog",
    "sign_in_dialog",
    "offline_reward_dialog",
    "batch_breakthrough_dialog",
    "breakthrough_dialog",
    "recruit_dialog",
    BACK_STEP_YUNYOU_CHILD,
    "yunyou_dialog",
    "sect_battle_result_dialog",
    "sect_battle_card_dialog",
    "sect_battle_team_dialog",
    "sect_battle_member_dialog",
    "sect_battle_dialog",
    "xunyuan_dialog",
    "xuhai_dialog",
    "sect_upgrade_dialog",
    "formation_dialog",
    "warehouse_dialog",
    "spirit_product_dialog",
    "facility_dialog",
    "sect_detail_dialog",
    "event_dialog",
};

bool is_dialog_field(std::string_view field);
bool is_registered_dialog_field(std::string_view field);

}  // namespace veltmar::ui
