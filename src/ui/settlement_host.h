#pragma once

// What the result screen, the reward flight, the tip box, the floating gains and the role
// cards need of the game's host. The shell implements it; every hook has a harmless
// default so tests implement only what they look at.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/value.h"
#include "engine/control.h"
#include "ui/dialog_stack.h"

namespace veltmar::ui {

class SettlementHost {
  public:
    virtual ~SettlementHost() = default;

    // ---- dialogs and layers
    virtual DialogStack* dialog_stack() { return nullptr; }
    virtual Control* root_layer() {
        return dialog_stack() ? dialog_stack()->root_layer() : nullptr;
    }
    virtual Node* settlement_dialog() {
        return dialog_stack() ? dialog_stack()->dialog("settlement_dialog") : nullptr;
    }
    virtual int dialog_depth() { return dialog_stack() ? dialog_stack()->depth() : 0; }

    // ---- the main screen
    virtual bool is_main_screen_mode() { return true; }
    virtual bool main_time_ui_visible() { return true; }
    // A node of the main screen by path ("Resources/FundsSlot"), or null.
    virtual Control* main_screen_control(std::string_view /*path*/) { return nullptr; }
    virtual Control* role_card_for(int64_t /*registry_no*/) { return nullptr; }
    virtual Control* xunyuan_button() { return nullptr; }
    // Shows the main screen, closing every dialog.
    virtual void show_main_screen() {}
    virtual Array pending_monthly_point_gains() { return Array(); }

    // ---- time
    // Same signature as UiHost's, so a host deriving from both answers both with one flag.
    virtual bool reward_flight_active() const { return reward_flight_active_; }
    virtual void set_reward_flight_active(bool active) { reward_flight_active_ = active; }
    virtual void sync_time_pause_state() {
        if (dialog_stack()) dialog_stack()->sync_time_pause_state();
    }

    // ---- flows the launchers consult
    virtual bool expedition_running() { return false; }
    virtual void save_active_expedition() {}
    virtual void cleanup_battle_runtime() {}
    virtual void play_ui_sound(const std::string& /*kind*/) {}

    // ---- people
    virtual Dict sect_leader() { return Dict(); }
    virtual bool person_ready_for_breakthrough(const Dict& /*person*/) { return false; }
    virtual void open_breakthrough_dialog(const Dict& /*person*/) {}
    virtual void open_character_dialog(const Dict& /*person*/) {}

    virtual void log_developer_error(const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }

  private:
    bool reward_flight_active_ = false;
};

}  // namespace veltmar::ui
