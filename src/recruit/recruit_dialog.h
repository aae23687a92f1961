#pragma once

// The recruit dialog and the host entries around it: the offer an encounter's recruit
// choice makes (its costs already charged), the dialog over `scenes/recruit_dialog` or
// built in code, its help texts, the reshape press, signing on close, and the expulsion
// request of the character detail.

#include <cstdint>
#include <functional>
#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar {
class Control;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::recruit {

inline constexpr const char* RECRUIT_DIALOG_FIELD = "recruit_dialog";
// The feature ids its openers answer to.
inline constexpr const char* RECRUIT_OFFER_FEATURE = "recruit_offer";
inline constexpr const char* EXPEL_FEATURE = "expel_character";

struct RecruitOffer {
    std::string roll_mode = "xunyuan_normal";
    // What the encounter charged ({resource key: amount}), given back when no seat is free.
    Dict charged;
};

// The one entry the encounter's recruit choice calls: finds the seat and opens the dialog
// with a fresh candidate. False (the charge returned, a notice shown) when the sect is full.
bool offer_recruit(shell::GameHost& game, const RecruitOffer& offer);
// The offer the save kept while its dialog was open (its charge already taken): shown again
// as it was. False when there is none or a recruit dialog is open.
bool reopen_pending_recruit_offer(shell::GameHost& game);
// The dialog over a candidate already made (an offer kept by the save).
Control* show_recruit_candidate(shell::GameHost& game, Dict candidate);

Control* open_recruit_dialog(shell::GameHost& game, const std::string& target_post = {},
                             int64_t target_member_index = -1,
                             const std::string& target_department_chain = {},
                             bool force_reroll = false,
                             const std::string& roll_mode = "xunyuan_normal");
Control* recruit_dialog(shell::GameHost& game);
void populate_recruit_dialog_scene(shell::GameHost& game);
void fit_recruit_dialog_to_current_content(shell::GameHost& game);
float recruit_layout_reference_bottom(shell::GameHost& game);

void handle_recruit_close_pressed(shell::GameHost& game);
void sign_recruit_candidate(shell::GameHost& game);
void request_recruit_foundation_reshape(shell::GameHost& game);

void open_recruit_talent_tooltip(shell::GameHost& game, const std::string& text, Control* anchor);
void close_recruit_help_tooltip(shell::GameHost& game);
bool recruit_point_inside_help_target(shell::GameHost& game, Vector2 canvas_point);

// The character detail's expel button.
void request_expel_character(shell::GameHost& game, const Dict& person);
void confirm_expel_character(shell::GameHost& game, const Dict& person);

}  // namespace veltmar::recruit
