#pragma once

// The expedition flow on the game's host: the route select on the expedition dialog, the
// run start from the preparation page, the route map (built once per route, refreshed on
// every later draw, each draw saving the run), the abandon question, the voyage between
// linked nodes, the back request, notices and map tips. The expedition dialog and its run
// record are the gear feature's (xuhai_gear/xuhai_gear_service.h).

#include <string>

#include "core/value.h"
#include "xuhai/xuhai_module.h"

namespace veltmar {
class Control;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai {

inline constexpr const char* ABANDON_POPUP = "AbandonExplorationPopup";
inline constexpr const char* NOTICE_POPUP = "XuhaiSecondaryNotice";

// The run host of a dialog: the host's answers, the expedition's notices and the calendar.
class GameRunHost : public HostRun {
  public:
    GameRunHost(shell::GameHost& game, Control* dialog);
    void save_game_in_background(std::function<void()> put_back, SaveAnswer answered) override;
    void commit_relic_expedition_in_background(const Dict& candidate, const Dict& collection,
                                               std::function<void()> put_back,
                                               SaveAnswer answered) override;
    void show_notice(const std::string& message, const std::string& title) override;
    void resume_world_time_for_activity() override;
    void refresh_task_shortcut() override;
    // At the next frame: the frame that asks draws the map.
    void request_gameplay_checkpoint() override;

  private:
    shell::GameHost& game_;
    Control* dialog_;
};

Control* expedition_dialog(shell::GameHost& game);
Dict* run_of(shell::GameHost& game, Control* dialog);

// ---- entry
void open_map_select(shell::GameHost& game, std::string formation_id = "");
// Frees the expedition dialog and ends its dialog pause.
void close_and_end_pause(shell::GameHost& game);
void show_secondary_notice(shell::GameHost& game, Control* dialog, const std::string& message,
                           const std::string& title = "提示");
void show_map_tip(shell::GameHost& game, Control* dialog, const std::string& message,
                  bool success = true);
// A saved run under way that no dialog holds: the way back into it (the resume prompt).
void show_saved_run_prompt(shell::GameHost& game);

// ---- the run
void start_run(shell::GameHost& game, Dict& run, const std::string& formation_id,
               const Dict& route);
void draw_map(shell::GameHost& game, Control* dialog, bool background_checkpoint = false);
// While the preparation page shows: the route's map screen built hidden a little each frame,
// then drawn ahead, so that a run started from the page shows its map at once (the start
// takes it; a start before it is whole builds the map itself).
void prepare_map(shell::GameHost& game, Control* dialog, const Dict& route);
void show_abandon_exploration(shell::GameHost& game, Control* dialog);
// Sails to a linked node; the arrival spends a point and draws the map.
void enter_node(shell::GameHost& game, Control* dialog, const std::string& node_id);
bool run_open(shell::GameHost& game);
void save_open_run(shell::GameHost& game);

// The back request while the expedition dialog is on top: a popup's cancel, the route
// select's back, the preparation page's back; a run's map takes it and does nothing.
bool handle_back(shell::GameHost& game, bool from_backdrop);

}  // namespace veltmar::xuhai
