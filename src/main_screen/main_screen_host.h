#pragma once

// What the main screen needs of the game's host. The shell implements it; tests use a small
// fake. Hooks into features that are not built yet have harmless defaults.

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"
#include "sect/sect_host.h"
#include "sect/stipend_rules.h"
#include "ui/settlement_host.h"

namespace veltmar {
class ScreenAhead;
}

namespace veltmar::ui {
class WindowLayoutService;
}

namespace veltmar::main_screen {

enum class MainView { OTHER, MAIN, SECT_HOME };

class MainScreenHost : public ui::SettlementHost {
  public:
    // The sect rules' view of the host (rosters, state, people services).
    virtual sect::SectHost& sect_host() = 0;
    sect::SectRoster& roster() { return sect_host().roster(); }
    Dict& state() { return roster().state; }

    // Replaces the screen: frees the old root layer with its dialogs and mounts a fresh
    // 750 x 1334 root layer, which it returns.
    virtual Control* clear_root() = 0;
    // A fresh root layer mounted hidden beside the screen, to build a view in ahead, held by
    // `ahead` with the layer it stands on; false when the host cannot stage one.
    virtual bool stage_root(ScreenAhead& /*ahead*/) { return false; }
    // Frees the screen, as `clear_root` does, and shows `root`, staged and taken whole from
    // its holder, instead; null (and nothing freed) when it can no longer show.
    virtual Control* show_staged_root(Control* /*root*/) { return nullptr; }
    // Where parked nodes wait, hidden and stopped, while another view shows.
    virtual Node* host_node() = 0;
    // Parks the screen's root for the way back: hidden, stopped and spared by the root
    // clears until `show_parked_root` shows it again. Returns the node that holds it, to
    // free when it is dropped. By default the root waits on `host_node`; a host whose roots
    // stand on canvases of their own parks the canvas where it stands (a move out of it
    // leaves and enters the tree with every node of a large map).
    virtual Node* park_root(Control* root);
    // Frees the screen, as `clear_root` does, and shows the parked `root` in its place.
    virtual void show_parked_root(Control* root);

    virtual MainView view() = 0;
    virtual void set_view(MainView view) = 0;

    // Time.
    virtual bool is_time_paused() { return false; }
    virtual void toggle_time_pause() {}

    // Feature gates: the gate shows its own locked tip when it refuses.
    virtual bool feature_unlocked(const std::string& /*id*/) { return true; }
    virtual bool feature_entry_allowed(const std::string& /*id*/) { return true; }
    virtual bool feature_path_available(const std::string& /*node_path*/) { return true; }
    // The feature unlocks redraw the locked covers and the side columns (`batch_ready` 0 or
    // 1 as the notices found it).
    virtual void refresh_feature_unlocks(int /*batch_ready*/) {}

    // Blockers of the main-screen animations.
    virtual bool xunyuan_animation_running() { return false; }
    virtual bool xunyuan_entry_pause_active() { return false; }
    virtual bool recruit_transition_running() { return false; }

    // People.
    virtual int64_t sect_battle_power(const Dict& /*person*/) { return 0; }
    // What a roster entry adds to the sect's battle power: nothing once gone or vacant.
    int64_t living_battle_power(const Dict& person) {
        return person.get_bool("deceased") || person.get_bool("vacant") ? 0
                                                                        : sect_battle_power(person);
    }
    virtual int64_t monthly_income(const Dict& person) {
        return sect_host().effective_martial_points(person, true);
    }
    virtual bool breakthrough_ready(const Dict& person) {
        return person_ready_for_breakthrough(person);
    }
    // Someone the batch breakthrough would list stands ready (below the roster's highest
    // step, at a gate).
    virtual bool batch_breakthrough_ready() { return false; }

    // Features reached from the HUD, the shortcuts and the tabs. `id` is the feature of the
    // control (the shortcut tables' feature, "settings_dialog" for the settings button).
    virtual void open_feature(const std::string& /*id*/) {}
    // Whether some feature opens `id`; a control whose feature does not shows greyed.
    virtual bool feature_opens(const std::string& /*id*/) { return true; }
    virtual void play_xunyuan_sequence() {}
    // Redraws the held and needed tokens on the encounter button (after the tabs are built
    // and on every refresh of the resource bar).
    virtual void sync_xunyuan_token_cost_label() {}
    // Shows the sect name edit; `done` receives a confirmed name.
    virtual void open_sect_name_edit(const std::string& /*current*/,
                                     std::function<void(const std::string&)> /*done*/) {}
    // The yearly stipend shortfall prompt (the sect rules' dialog); marks it prompted, so
    // that a shortfall waiting for an offer that never opens holds back no other notice.
    virtual void open_yearly_stipend_shortfall_dialog() {
        sect::open_yearly_stipend_shortfall_dialog(sect_host());
    }
    // The reward settlement of what a grant paid; `on_dismiss` runs when it is left, or at
    // once when none can open.
    virtual void open_reward_settlement(const Dict& /*rewards*/, std::function<void()> on_dismiss) {
        if (on_dismiss) on_dismiss();
    }

    // The window layout service that fits the HUD into the safe area; none in bare tests.
    virtual ui::WindowLayoutService* window_layout() { return nullptr; }
    // Notice conditions owned by other features, by control path ("WelfareButton",
    // "BottomTabs/TrainButton", ...). The rank and the batch shortcut are computed here.
    virtual bool notice_condition(const std::string& /*control_path*/) { return false; }
    // The registered features add their own controls to a freshly built main HUD.
    virtual void add_feature_hud(Control& /*hud*/) {}
};

}  // namespace veltmar::main_screen
