#pragma once

// The market screen (坊市) and its secondary popups: the five product rows with prices and
// purchase, the guest level and reputation, the refresh with its free timer and progress
// pie, the rewarded-ad refresh count popup, the market upgrade popup and the guest level
// popup. All values come from the market rules on the live state.

#include <set>
#include <string>

#include "account/desktop_rewarded_ads.h"
#include "engine/control.h"
#include "registry/rewarded_ad_service.h"

namespace veltmar::ui {
class SettlementDialog;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::items {

inline constexpr const char* FANGSHI_LAYOUT = "fangshi_dialog";
inline constexpr double FANGSHI_REFRESH_SECONDS = 10.0;
inline constexpr float FANGSHI_POPUP_FRAME_TOP = 55;
inline constexpr float FANGSHI_POPUP_BOTTOM_CONTENT_GAP = 64;
inline constexpr const char* MARKET_AD_PLACEMENT = "market_refresh";

// The market's fields on the host.
struct FangshiFields {
    WeakRef<Control> dialog;
    account::DesktopRewardedAds desktop_ads;
    // The generation of the loaded game an ad request belongs to (a reload drops answers).
    int64_t ad_epoch = 0;
    // The offers whose icons are made already (by definition id).
    std::set<std::string> warmed_icons;
};
FangshiFields& fangshi_fields(shell::GameHost& game);
registry::RewardedAdService& market_ads(shell::GameHost& game);

void open_fangshi_dialog(shell::GameHost& game);
// With no dialog open, lets go what a lost modal level left behind: the pause depth, the
// backdrops, the encounter's entry blocker and any full-screen input-stopping shade.
void prepare_exclusive_fullscreen_dialog_input(shell::GameHost& game);
Control* fangshi_dialog(shell::GameHost& game);
void populate_fangshi_dialog(shell::GameHost& game, const std::string& message = {});
float fangshi_popup_frame_height(Control* dialog);
void purchase_fangshi_item(shell::GameHost& game, int slot_index);
// The page a bought formation-stone bundle opens: `reward` is what the purchase rolled.
ui::SettlementDialog* open_market_formation_stone_settlement(shell::GameHost& game,
                                                             const Dict& bundle,
                                                             const Dict& reward);
void open_market_item_detail(shell::GameHost& game, int slot_index);
void refresh_fangshi_market(shell::GameHost& game);
void update_fangshi_auto_refresh(shell::GameHost& game, double delta);
// Makes the icon of one offer not made yet whose sheet is in, while the market is closed: an
// icon cut from its sheet took the market's opening 2-5 ms the first time.
void warm_fangshi_offer_icons(shell::GameHost& game);
void update_fangshi_refresh_progress_ui(shell::GameHost& game);
int fangshi_auto_refresh_count(shell::GameHost& game);
bool has_fangshi_notice(shell::GameHost& game);

void open_fangshi_refresh_count_dialog(shell::GameHost& game);
bool grant_fangshi_refresh_count(shell::GameHost& game);

void upgrade_fangshi_market(shell::GameHost& game);
void open_fangshi_upgrade_dialog(shell::GameHost& game, int target_level);
void upgrade_fangshi_market_confirmed(shell::GameHost& game, Control* popup);

void open_fangshi_guest_level_dialog(shell::GameHost& game);

}  // namespace veltmar::items
