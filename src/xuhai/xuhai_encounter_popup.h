#pragma once

// The encounter popup (`EncounterPopup`, over scenes/xuhai_encounter_dialog): the enemy's
// picture (a raider's level icon, a boss's role card), its name, realm and formation, the
// copy that names both sides and the four buttons. It only shows and signals; the voyage
// flow configures it, takes its choices and removes it.

#include <functional>
#include <memory>
#include <string>

#include "core/value.h"
#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::xuhai {

inline constexpr const char* ENCOUNTER_POPUP = "EncounterPopup";
inline constexpr const char* ENCOUNTER_SCENE = "scenes/xuhai_encounter_dialog";

class XuhaiEncounterPopup : public Control {
    VELTMAR_NODE_CLASS(XuhaiEncounterPopup)
    XuhaiEncounterPopup() = default;

    Signal<> attack_requested;
    Signal<> bypass_requested;
    Signal<> escape_tool_requested;
    Signal<> help_requested;
    bool choice_handled = false;

    // A boss's role card at the given size (null when none); without it the level icon shows.
    using BossCardMaker = std::function<std::unique_ptr<Control>(const Dict& boss, Vector2 size)>;
    // Applies now when the popup is in the tree, else when it enters.
    void configure(const Dict& enemy, const std::string& mode, const std::string& player_name,
                   bool has_escape_tool, BossCardMaker boss_card = {});
    void on_ready() override;

  private:
    void apply();
    void show_picture();
    Dict enemy_;
    std::string mode_ = "active";
    std::string player_;
    bool has_tool_ = false;
    bool pending_ = false;
    bool connected_ = false;
    BossCardMaker boss_card_;
};

// Registers the popup's node type for its layout (once per process).
void register_encounter_popup_type();
// The popup made from its scene; null when the scene is missing.
std::unique_ptr<XuhaiEncounterPopup> make_encounter_popup();

}  // namespace veltmar::xuhai
