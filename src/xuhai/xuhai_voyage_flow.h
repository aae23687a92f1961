#pragma once

// The voyage on screen: the arrival after a sail (time, stealth, the rivals' turn, the
// encounter), the encounter popup's choices (attack, bypass, escape, the talisman jump, the
// help), the battle's start and its result (wear, victory settlement and the follow-up, the
// failure with its one revive), extraction, and the node's action buttons. The rules are
// xuhai_voyage_rules.h; the map and the run record are the run flow's (xuhai_flow.h).

#include <string>

#include "core/value.h"
#include "xuhai/xuhai_voyage_host.h"

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai {

inline constexpr const char* TIME_FAILURE_POPUP = "TimeFailurePopup";
inline constexpr const char* BATTLE_FAILURE_POPUP = "BattleFailurePopup";
inline constexpr const char* ENCOUNTER_HELP_POPUP = "EncounterHelpPopup";
inline constexpr const char* TRANSITION_LOCK = "EncounterTransitionLock";

// The voyage host of a dialog: the game's state, generator, counters and saves.
class GameVoyageHost : public VoyageHost {
  public:
    GameVoyageHost(shell::GameHost& game, Control* dialog) : game_(game), dialog_(dialog) {}
    Dict& state() override;
    SeededRandom& rng() override;
    int64_t task_metric(const std::string& metric) override;
    int64_t exploration_count(const std::string& route_id) override;
    void write_active_run(Dict& run) override;
    bool save_game() override;
    void save_game_in_background(std::function<void()> put_back, SaveAnswer answered) override;

  private:
    shell::GameHost& game_;
    Control* dialog_;
};

// After the ship reached `node_id`: the arrival's rules, the map, then its encounter.
void voyage_arrival(shell::GameHost& game, Control* dialog, const std::string& node_id);
// Before an action that costs time: true (and the time failure open) when none is left.
bool reject_exhausted_time_action(shell::GameHost& game, Control* dialog);
void show_encounter_dialog(shell::GameHost& game, Control* dialog, const std::string& mode);
void resume_post_battle_encounter(shell::GameHost& game, Control* dialog);
// The battle flow's end of an expedition fight (the battle run still held).
void resolve_battle_result(shell::GameHost& game, const Dict& battle_run, bool success);
void show_time_failure(shell::GameHost& game, Control* dialog);
void show_battle_failure(shell::GameHost& game, Control* dialog, const std::string& enemy_name);
void show_extract(shell::GameHost& game, Control* dialog);
// The node's buttons under MapScreen/FixedHUD/SearchActions; every map draw calls it.
void draw_node_actions(shell::GameHost& game, Control* dialog, Dict& run);
void set_encounter_transition_lock(Control* dialog, Dict& run, bool locked);
// A press on a support slot ("support_1", "support_2") of the run status panel.
void use_support_slot(shell::GameHost& game, Control* dialog, const std::string& slot);
// After a support's use: the storage screen when it shows (its open box written back first),
// else the map.
void redraw_run_view(shell::GameHost& game, Control* dialog, Dict& run);
// The slots' count labels by kind and the repair slot's full-shield lock, after the panel's
// own draw; their presses connected once.
void draw_support_slots(shell::GameHost& game, Control* dialog, Dict& run);

}  // namespace veltmar::xuhai
