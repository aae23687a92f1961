#pragma once

// What the interface kit needs of the game's host. The shell implements it; tests use a
// small fake. Every hook has a harmless default so a host need only supply what it has.

#include <string>

#include "engine/theme.h"

namespace veltmar {
class Node;
class Control;
}  // namespace veltmar

namespace veltmar::ui {

class UiHost {
  public:
    virtual ~UiHost() = default;

    // ---- the sources that stop world time (an open dialog is not one of them)
    virtual bool user_time_paused() const { return false; }
    virtual void set_user_time_paused(bool) {}
    virtual bool reward_flight_active() const { return false; }
    virtual bool tournament_blocks_time() const { return false; }
    virtual bool feature_unlock_blocks_time() const { return false; }
    virtual bool task_guide_blocks_time() const { return false; }
    // Receives the combined flag whenever it is recomputed.
    virtual void set_time_paused(bool) {}
    virtual void refresh_time_controls() {}
    // The last dialog closed: run the once-a-second refresh on the next frame.
    virtual void request_second_refresh() {}

    // ---- flows the back request consults
    virtual bool tournament_handle_back(bool /*from_backdrop*/) { return false; }
    virtual Node* forum_popup() { return nullptr; }
    virtual void close_breakthrough_result_dialog(Node* /*dialog*/) {}
    virtual bool yunyou_close_child_dialog(Node* /*yunyou_dialog*/) { return false; }
    // The encounter dialog showing a result goes through the reward flight's dismiss.
    virtual void dismiss_xunyuan_result(Node* /*dialog*/) {}
    virtual void request_settlement_dismiss(Node* /*dialog*/) {}

    // ---- state other features keep about dialogs, cleared when the root is rebuilt
    virtual void reset_feature_dialog_state() {}

    // ---- look
    virtual ThemeRef game_theme() { return nullptr; }
    virtual void show_small_tip_box(const std::string& /*text*/) {}
};

}  // namespace veltmar::ui
