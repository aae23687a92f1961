#pragma once

// The tournament's popups: the invitation (title, illustration, reward frame, 参加 and the
// close button) and the secondary popups that confirm an
// entrant, confirm a skip and offer the resume of an interrupted event. Each opens on its
// own dialog level and closes through the dialog stack.

#include <functional>
#include <string>

#include "core/value.h"

namespace veltmar {
class Control;
}
namespace veltmar::ui {
class DialogStack;
class SecondaryPopup;
}  // namespace veltmar::ui

namespace veltmar::challenge {

inline constexpr const char* TOURNAMENT_INVITATION = "TournamentInvitation";
inline constexpr const char* TOURNAMENT_SELECTOR = "TournamentCharacterSelect";
inline constexpr const char* TOURNAMENT_CONFIRM = "TournamentConfirmCharacter";
inline constexpr const char* TOURNAMENT_SKIP = "TournamentSkipConfirm";
inline constexpr const char* TOURNAMENT_RESUME = "TournamentResumeChoice";
inline constexpr double SKIP_BUTTON_DELAY = 0.35;
inline constexpr float TOURNAMENT_POPUP_HEIGHT = 205;

struct InvitationActions {
    std::function<void()> participate;
    std::function<void()> close;
};

// `rewards` are the full (three-win) amounts.
Control* open_tournament_invitation(ui::DialogStack& stack, const Dict& event,
                                    const std::string& title, const Dict& rewards,
                                    InvitationActions actions);
// A secondary popup with a text and two buttons; `first` and `second` run after it closes.
// A `second_delay` keeps the second button disabled that long (seconds).
ui::SecondaryPopup* open_tournament_choice(
    ui::DialogStack& stack, const char* name, const std::string& title, const std::string& text,
    const std::string& first_label, const std::string& second_label, std::function<void()> first,
    std::function<void()> second, double second_delay = 0, bool close_on_first = true);

}  // namespace veltmar::challenge
