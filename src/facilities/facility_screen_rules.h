#pragma once

// What the facility screens decide without drawing: their number and time texts, the
// fingerprints that tell them to redraw, the act-save-or-roll-back step every facility
// action runs through, and the small views of the construction cards, the alchemy queue,
// the refinement start and the pill consumer's answer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::facilities {

inline constexpr const char* SAVE_ROLLBACK_TEXT = "保存失败，本次操作已回退，请重试";
inline constexpr const char* ACTION_DONE_TEXT = "操作完成";
inline constexpr const char* TRANSACTION_BUSY_TEXT = "操作处理中";
inline constexpr const char* FACILITY_UPGRADE_TIP_COLOUR = "#3e916d";
inline constexpr const char* REFUSAL_TIP_COLOUR = "#c4233e";

// "%d时%02d分%02d秒"; hours are not capped and a negative span reads as 0.
std::string duration_text(int64_t seconds);
// 1.6万, 10万, 1.2亿; plain digits when the value is not a round multiple.
std::string compact_count(int64_t value);
// "%d天", "%d小时", "%d分钟" or "%d秒", whichever unit divides the span.
std::string concise_duration(int64_t seconds);
// "%02d:%02d" below an hour, "%02d:%02d:%02d" from an hour on.
std::string clock_text(int64_t seconds);

// The redraw fingerprint of the cave and generic dialogs: the facility record without its
// clock, the funds and the treasury list.
int64_t facility_fingerprint(const Dict& state);
// The refinement dialog's: the same, plus the chosen person.
int64_t refinement_fingerprint(const Dict& state, const Dict& person);
// The alchemy dialog's: the furnace tier, the queue, the treasury list and the funds.
int64_t alchemy_fingerprint(const Dict& state);

// The generic dialog's title for a page.
std::string generic_page_title(std::string_view page);

// ---- act, save, roll back --------------------------------------------------------------
struct TransactionResult {
    std::string reason;        // the action's reason, or the rollback text
    bool saved = false;        // a save was attempted and written
    bool rolled_back = false;  // the save failed and the copies were put back
};
struct TransactionOptions {
    // Also copy every active person's record (they live outside the state).
    bool people = true;
    // Which reasons call for a save; every reason when unset.
    std::function<bool(const std::string&)> saves;
};
// Copies the state (and the people), runs the action, saves, and on a failed save puts the
// copies back in place, so every holder of a record sees the old values.
TransactionResult run_facility_transaction(Host& host, const std::function<std::string()>& action,
                                           const TransactionOptions& options = {});
// The shared step of the cave and generic dialogs: the credit and the timers brought up to
// now, then the transaction above with a save whatever the reason.
TransactionResult perform_facility_action(Host& host, const std::function<std::string()>& action);
// The status line after `perform`: the reason, "操作完成", or the rollback text.
std::string perform_status(const TransactionResult& result);
// A refinement attempt saves only for the three outcomes that paid.
bool refinement_paid(const std::string& reason);

// ---- construction cards -----------------------------------------------------------------
struct ConstructionCardView {
    int level = 0;
    int64_t cost = 0;
    bool affordable = false;
    bool maxed = false;
    std::string action_label;    // 激活, 升级 or 满级
    std::string action_texture;  // facility_activate or facility_upgrade
    std::string level_value;     // lv.%d
    std::string gain_value;      // +%d/年
    std::string cost_text;
};
ConstructionCardView construction_card_view(const Dict& state, const Dict& facility);
// The facility icon number 1..10 of a hall's display position and a facility position.
int facility_icon_number(int hall_index, int position);

// ---- the alchemy queue ------------------------------------------------------------------
struct QueueCardView {
    bool empty = true;
    bool brewing = false;
    bool ready = false;
    std::string name;     // the pill's short name
    std::string tooltip;  // "%s · %s": grade and recipe
    std::string status;   // 领取, 炼制中 or 等待中; 空闲 when empty
    std::string countdown;
    int64_t end = 0;
};
QueueCardView queue_card_view(const Dict& entry, int64_t now);
// The grade the alchemy dialog opens on: the asked grade within 1..max(1, furnace).
int alchemy_initial_grade(int asked, int64_t furnace);
extern const char* const GRADES[8];

// ---- refinement --------------------------------------------------------------------------
// Why an attempt cannot start now, first match wins; empty when it can.
std::string refinement_validation_reason(const Dict& state, const Dict& person,
                                         std::string_view kind);

// ---- the pill consumer -------------------------------------------------------------------
std::string pill_consumer_tip(const std::string& person_name, int64_t count,
                              const std::string& item_name, bool maximum,
                              const std::string& reason);

// The older furnace positions a furnace tier drives: 1 up to tier 3, 2 up to 6, else 3.
int legacy_positions(int64_t furnace);

}  // namespace veltmar::facilities
