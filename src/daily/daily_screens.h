#pragma once

// The daily rewards' screens and the host's side of each claim: the offline reward dialog,
// the seven-day sign-in dialog with its cards, the immortal blessing dialog with its ad
// claim and once-a-second refresh, the settings' redeem popup and the ad-view gifts dialog.

#include <string>

#include "core/value.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::daily {

inline constexpr const char* OFFLINE_DIALOG_FIELD = "offline_reward_dialog";
inline constexpr const char* SIGN_IN_DIALOG_FIELD = "sign_in_dialog";
inline constexpr const char* BLESSING_DIALOG_FIELD = "immortal_blessing_dialog";
inline constexpr const char* GIFTS_DIALOG_FIELD = "daoyou_gifts_dialog";
inline constexpr const char* REDEEM_FEATURE = "redeem_code";

// ---- the offline reward
void open_offline_reward_dialog(shell::GameHost& game);
// Pays in memory at once; the outcome (the rewards, or the tip of a save that failed and put
// everything back) shows once the save is written, polled each frame.
void claim_offline_rewards_on_screen(shell::GameHost& game);
void poll_offline_claim_on_screen(shell::GameHost& game);

// ---- the seven-day sign-in
void open_sign_in_dialog(shell::GameHost& game);
void claim_sign_in_on_screen(shell::GameHost& game);
void open_sign_in_relic_detail(shell::GameHost& game, const std::string& relic_id);
void open_sign_in_pill_detail(shell::GameHost& game, int tier);

// ---- the immortal blessing
void open_immortal_blessing_dialog(shell::GameHost& game);
void claim_immortal_blessing(shell::GameHost& game);
// Once a second from the frame, and after opening and claiming.
void refresh_immortal_blessing_state(shell::GameHost& game);

// ---- redeem codes (the settings' 兑换码)
void open_redeem_code_dialog(shell::GameHost& game);
void submit_redeem_code_on_screen(shell::GameHost& game, const std::string& text);

// ---- the ad-view gifts
void open_daoyou_gifts_dialog(shell::GameHost& game);
bool daoyou_gifts_available(shell::GameHost& game);

// Settlement item rows of pills {"0:2": 10, ...}: name, amount, tier and icon.
Array pill_display_items(const Dict& pills);

// The main task shortcut drawn again (a claim moved or took back a counter).
void refresh_task_shortcut(shell::GameHost& game);

// The feature's frame: the blessing's refresh once a second.
void daily_frame(shell::GameHost& game, double delta);

}  // namespace veltmar::daily
