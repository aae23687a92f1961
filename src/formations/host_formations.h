#pragma once

// The host's formation entry points: the two openers with their gate, refusals and where
// each request of the dialogs leads, the upgrade with its notices and redraw, the refresh of
// an open formation dialog after someone left, and the small popup the dialogs ask with.

#include <string>

#include "core/value.h"

namespace veltmar::ui {
class DialogStack;
class SecondaryPopup;
}  // namespace veltmar::ui

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::formations {

class FormationScreenHost;

inline constexpr const char* FORMATION_FEATURE_ID = "formation";
inline constexpr const char* FORMATION_DIALOG_FIELD = "formation_dialog";

// The game host's formation screens (made on first use).
FormationScreenHost& formation_screens(shell::GameHost& game);

void open_formation_dialog(FormationScreenHost& host, const Dict& battle_target = Dict());
void open_formation_config_dialog(FormationScreenHost& host, const std::string& formation_id,
                                  const Dict& battle_target = Dict());
void upgrade_formation_from_screen(FormationScreenHost& host, const std::string& formation_id,
                                   const Dict& battle_target = Dict());
// Redraws the open formation dialog in full (the list, or the configuration with its roster).
void refresh_open_formation_dialog(FormationScreenHost& host);
// A start asked from the configuration: the launcher makes the formation active, also when
// it refuses.
bool start_battle_from_formation_config(FormationScreenHost& host, const Dict& battle_target,
                                        const std::string& formation_id);

// A secondary popup named "<title>SecondaryDialog" on its own dialog level, registered as the
// stack's notice dialog; null (and no level) when it cannot be made.
ui::SecondaryPopup* open_formation_secondary_popup(ui::DialogStack& stack, const std::string& title,
                                                   float content_height);

}  // namespace veltmar::formations
