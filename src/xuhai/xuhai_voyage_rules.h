#pragma once

// The voyage on the live run record: a node's containers and its action buttons, the time
// points of every action, a ship's arrival (time, stealth, the rivals' turn, which encounter
// follows), searching and the sealed vault, the encounter checks and choices, escapes, the
// battle's outcome on the run, the revive, and the supports of the two slots. The screens
// call these, then draw and save; every draw comes from the host's generator.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"
#include "xuhai/xuhai_voyage_host.h"

namespace veltmar::xuhai_gear {
struct GearHost;
}

namespace veltmar::xuhai::voyage {

inline constexpr int64_t LOW_TIME = 10;
inline constexpr double STEALTH_FACTOR = 0.35;
inline constexpr int64_t STEALTH_CAP = 10;
inline constexpr double PASSIVE_ESCAPE_CHANCE = 0.3;
inline constexpr int64_t BYPASS_HOLD = 2;
inline constexpr int64_t BATTLE_REVIVE_ENEMY_HOLD_STEPS = 2;
inline constexpr double ACTIVE_ATTACK = 1.2;
inline constexpr double PASSIVE_ATTACK = 0.9;
inline constexpr double FAILED_ESCAPE_ATTACK = 0.8;
inline constexpr const char* EXTRACT_ACTION = "撤离秘境";
inline constexpr const char* DEFAULT_VAULT_SOURCE = "封印宝库";
inline constexpr const char* DEFAULT_WRECK_SOURCE = "敌舟残骸";

// ---- containers
// The draw at the start (container_count_for_roll, roll_node_loot_actions,
// extract_loot_source) is the run start's: xuhai_run_start_rules.h.
std::string sealed_vault_source(const Dict& node);
Array treasure_actions(const Dict& node, const Dict& run);
Array available_treasure_actions(const Dict& run, const Dict& node);
// The node's buttons in order: remains, containers, and at an extraction node "撤离秘境" last.
std::vector<std::string> node_action_names(const Dict& run, const Dict& node);
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};
Rect search_action_button_rect(int64_t index, int64_t count);

// ---- moves and time
// "" when the move may start; else the refusal tip.
std::string move_refusal(const Dict& run, const std::string& target);
bool time_exhausted(const Dict& run);
bool exhausted_after_revive(const Dict& run);
double travel_seconds(double distance);
struct Arrival {
    bool time_failure = false;  // the revive is spent and the time is gone: the run ends
    bool pulse_low_time = false;
    bool walked_into = false;  // groups stood on the node before the rivals' turn
    std::string walked_mode;   // their encounter's mode
};
// Arrival steps up to the rivals' turn (the caller draws the map, then asks the encounter).
Arrival complete_node_arrival(VoyageHost& host, Dict& run, const std::string& node_id);
// The arrival's encounter: the groups walked into (or that moved in), else the node's own.
// The stealth factor scales meeting the groups; bosses are met as ever. The pending
// encounter's mode ("active" or "passive"), or "" when none was found.
std::string arrival_encounter(VoyageHost& host, Dict& run, const Arrival& arrival);

// ---- encounters
bool protected_run(VoyageHost& host, const Dict& run);
bool maybe_trigger_roaming_encounter(VoyageHost& host, Dict& run, const std::string& node_id,
                                     const std::string& mode);
bool maybe_trigger_encounter(VoyageHost& host, Dict& run, const std::string& node_id,
                             const std::string& mode);
// Opening the pending encounter: recalibrated, dropped under the first run's protection when
// too strong (false), else the mode stored (true).
bool open_encounter(VoyageHost& host, Dict& run, const std::string& mode);
void clear_pending_encounter(Dict& run);
void mark_encounter_resolved(Dict& run, const std::string& node_id);
void set_enemy_bypass_move_delay(Dict& run, const std::string& group_id, int64_t steps);
struct ChoiceResult {
    bool accepted = false;
    bool time_failure = false;
    std::string tip;  // a refusal to show in red
};
// Takes a paid choice's time; without the escape talisman its commit must succeed or the
// time is put back. `choose` (when given) makes the choice on the run before that save, so
// the save that holds the time spent holds what it bought; a failed save puts both back.
// `done` gets the result: at once, or once the commit's save answers (a later frame in the
// game).
using ChoiceDone = std::function<void(const ChoiceResult& result)>;
using ChoiceMade = std::function<void(VoyageHost& host, Dict& run)>;
void confirm_encounter_choice(VoyageHost& host, Dict& run, bool save_with_escape_tool,
                              ChoiceDone done, const ChoiceMade& choose = {});
void restore_deferred_encounter_time(Dict& run);
// "成功绕开敌方": the node's containers are lost, the group held or the node resolved.
std::string bypass_encounter(Dict& run);
std::vector<std::string> escape_candidate_ids(const Dict& route, const std::string& from,
                                              int64_t max_distance);
std::string random_escape_destination(VoyageHost& host, const Dict& run, int64_t max_distance);
// What an escape's tip calls where the talisman landed: the kind of place, not its name.
std::string node_destination_name(const Dict& node);
struct EscapeResult {
    bool success = false;
    std::string landed;  // the talisman's landing node, "" without a jump
    std::string tip;
};
// The roll and its consequence; a talisman's use is spent by the caller first.
EscapeResult resolve_escape(VoyageHost& host, Dict& run, double chance, bool use_tool,
                            const Dict& talisman);

// ---- battle results
double battle_shield_percent(const Dict& battle_run);
void apply_battle_wear(Dict& state, Dict& run, const Dict& battle_run);
// The victory on the run (shield, defeat, pending cleared, follow-up, loadout, rewards).
// Returns the rewards paid into the state.
Dict apply_battle_victory(VoyageHost& host, xuhai_gear::GearHost* gear, Dict& run,
                          const Dict& battle_run);
std::string battle_failure_body(const std::string& enemy_name);
std::string failure_description(const Dict& state, const Dict& run, const std::string& reason,
                                const std::string& body_text);
std::string final_failure_description(const Dict& run);
// The revive's rules: full time and shield, the winning group held.
bool revive_run(Dict& run, const std::string& reason);

// ---- supports
std::string support_slot_for_kind(const Dict& run, const std::string& kind);
bool consume_bound_support(Dict& state, Dict& run, const std::string& slot);
// The escape talisman's one use, saved off the frame with what `use` does to the run once
// the charge is spent (the escape itself): `done(true)` once written; false (at once when
// there is no use left, else once the save failed and the charge and the use are put back).
void consume_escape_charge(VoyageHost& host, Dict& run, const std::string& slot,
                           const std::function<void(Dict& run)>& use,
                           std::function<void(bool spent)> done);
struct SupportResult {
    bool ok = false;
    std::string tip;
};
SupportResult use_time_core_slot(Dict& state, Dict& run, const std::string& slot);
SupportResult finish_time_core_use(Dict& run, int64_t points);
SupportResult use_scout_compass_slot(VoyageHost& host, Dict& run, const std::string& slot);
std::string scout_tip_text(const Dict& node);
SupportResult use_stealth_lamp_slot(Dict& state, Dict& run, const std::string& slot);
SupportResult use_repair_slot(xuhai_gear::GearHost& gear, Dict& run, const std::string& slot);
// The refusal of a slot press that does nothing on the map ("" when the kind acts).
std::string slot_press_refusal(const Dict& run, const std::string& slot);

// ---- the vault
// Opens a sealed vault with a carried talisman, its use saved off the frame: `done` gets a
// host to go on with and the result ({"ok", "message"} or {"ok", "opened",
// "remaining_uses"}), at once or once the save answers (all put back when it failed).
using VaultDone = std::function<void(VoyageHost& host, const Dict& result)>;
void unlock_sealed_vault(VoyageHost& host, Dict& run, const Dict& node, VaultDone done);
enum class SearchStep { Reopen, TimeFailure, Refused, ExhaustedFailure, Encounter, OpenBox };
struct SearchResult {
    SearchStep step = SearchStep::OpenBox;
    std::string key;  // the box to open
    std::string tip;
    bool tip_success = false;
};
// A search of one of the node's containers; `done` gets a host to go on with and the
// result, at once or, for a sealed vault, once the talisman's save answers.
using SearchDone = std::function<void(VoyageHost& host, const SearchResult& result)>;
void try_search(VoyageHost& host, Dict& run, const Dict& node, const std::string& source,
                SearchDone done);

}  // namespace veltmar::xuhai::voyage
