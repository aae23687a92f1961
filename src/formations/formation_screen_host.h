#pragma once

// What the formation screens need of the game's host beyond the formation rules: the dialog
// stack, role cards, tips and notices, the clock for tap blocking, and the battle flows the
// configuration dialog hands a start or a back request to. Screens given no host show their
// fixed preview values.

#include <cstdint>
#include <string>

#include "battle/formation_rules.h"
#include "core/value.h"
#include "engine/theme.h"

namespace veltmar::ui {
class DialogStack;
class SettlementHost;
}  // namespace veltmar::ui

namespace veltmar::formations {

class FormationScreenHost : public battle::FormationHost {
  public:
    virtual ui::DialogStack* dialog_stack() = 0;
    // Fills role cards (portraits, names); null draws plain placeholders.
    virtual ui::SettlementHost* settlement_host() { return nullptr; }
    virtual void show_small_tip(const std::string& text, const std::string& colour) = 0;
    virtual void open_notice(const std::string& text);
    virtual void refresh_resource_hud() {}
    virtual bool feature_entry_allowed(const std::string& /*feature_id*/) { return true; }
    virtual uint64_t now_ms() = 0;
    virtual ThemeRef game_theme() { return {}; }

    // ---- the battle flows behind a configuration opened for a battle
    // Starts the battle; false when it was refused (the dialog stays).
    virtual bool start_sect_battle_from_formation_config(const Dict& /*target*/,
                                                         const std::string& /*formation_id*/) {
        return false;
    }
    virtual void open_sect_battle_dialog() {}
    virtual void open_challenge_dialog() {}
    virtual void open_tournament_invitation() {}
    virtual void resume_xuhai_prep(const std::string& /*formation_id*/) {}
    // The screens opened for a battle were left without it (a treasure-map beast's map
    // goes back to the treasury).
    virtual void leave_battle_target(const Dict& /*target*/) {}
};

}  // namespace veltmar::formations
