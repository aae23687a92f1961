#pragma once

// The live battle dialog: one battle run shown full screen with its field, cards, bars,
// header, speed button and (for a run that asks) the leader's commands; the start gate
// plays first, then the battle loop runs on the tree's fixed ticks and hands the result to
// the stage end of the battle rules. Every launcher stores its run as the current one and
// calls `open_team_battle_dialog`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}
namespace veltmar::ui {
class CameraSurfaceService;
}

namespace veltmar::battle_view {

class FormationBattleField;

inline constexpr const char* BATTLE_DIALOG_FIELD = "sect_battle_team_dialog";
inline constexpr const char* BATTLE_DIALOG_NAME = "SectBattleTeamDialog";

// The dialog's record of its view nodes, shared by the loops, the casts and the commands.
struct BattleUi {
    WeakRef<Control> dialog, field, hud_layer, formation_layer, effects_layer;
    WeakRef<FormationBattleField> battle_field;  // the same node as `field`
    WeakRef<Control> player_bar, enemy_bar;
    std::vector<WeakRef<Control>> player_avatars, enemy_avatars;
    std::vector<WeakRef<BaseButton>> command_buttons;
    WeakRef<Label> command_label, speed_label, title_label;
    WeakRef<Control> title_frame;
    WeakRef<Node> refresh_scheduler;
};

// One opened dialog of a run. A newer dialog supersedes it: its loop then ends quietly.
struct BattleSession {
    shell::GameHost* game = nullptr;
    Dict run;
    BattleUi ui;
    bool fixed_duel = false;
    bool superseded = false;
    bool loop_running = false;
    bool finished = false;  // handed to the stage end
    int refresh_count = 0;
    int dialog_depth = 0;  // the pause depth with this dialog on top

    // The dialog is on screen and still this run's.
    bool dialog_exists() const;
    // The camera state the responsive layout and the zoom controls share.
    Dict zoom_state;
};

void open_team_battle_dialog(shell::GameHost& game, Dict run);
// The current dialog's session, or null.
std::shared_ptr<BattleSession> current_battle_session(shell::GameHost& game);
Control* battle_dialog(shell::GameHost& game);
// The formation layer, the zoom state and the pan flag forgotten (the dialog's cleanup).
void clear_battle_view_state(shell::GameHost& game);

// Asks for one view refresh late in the next frame; any number of requests give one.
void request_battle_ui_refresh(BattleSession& session);
// Bars, cards, defeated marks, the command label and buttons, the speed label.
void refresh_formation_battle_ui(BattleSession& session);
void install_battle_start_gate(const std::shared_ptr<BattleSession>& session);
void start_battle_loop(const std::shared_ptr<BattleSession>& session);
// The node the battle's coroutines run under.
Node* battle_task_owner(shell::GameHost& game);
// The leader's order pressed on its button.
void use_formation_battle_command(BattleSession& session, const std::string& command_id);

// The battle's formation layer for the touch camera: one-finger pans and pinches while
// the battle is in front and past its gate (never in a fixed duel).
ui::CameraSurfaceService& battle_camera_surface(shell::GameHost& game);

// A fixed duel's two sides centred and set against their bars (every layout change).
void layout_fixed_duel(BattleSession& session);

// The fighter's card, or null.
Control* battle_card(BattleSession& session, const Dict& fighter);
// A card's anchor in the effects layer, or the fighter's stored combat point.
Vector2 battle_card_anchor(BattleSession& session, const Dict& fighter);
// The direct duel's lunge of a card towards a point of its layer.
void play_lunge(Control* card, Vector2 towards, double speed);

}  // namespace veltmar::battle_view
