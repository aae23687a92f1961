// The daily rewards' screens: the four shortcuts of the main screen's right column open their
// dialogs, their notice dots are this feature's, the settings' 兑换码 opens the redeem
// popup, and the blessing's views are refreshed once a second.

#include "daily/daily_guide_targets.h"
#include "daily/daily_reward_rules.h"
#include "daily/daily_screens.h"
#include "main_screen/main_hud_rules.h"
#include "people/immortal_blessing_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::daily {

// Built once, on the first call, and shared from then on. The callbacks capture nothing and take
// the game as an argument, so the static object holds no reference to a particular host.
const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "daily";
        f.guide_targets = daily::guide_targets();
        f.opens = {
            {"welfare",
             [](shell::GameHost& game, const Dict&) { daily::open_offline_reward_dialog(game); }},
            {"sign_in",
             [](shell::GameHost& game, const Dict&) { daily::open_sign_in_dialog(game); }},
            {"blessing", [](shell::GameHost& game,
                            const Dict&) { daily::open_immortal_blessing_dialog(game); }},
            {"daoyou_gifts",
             [](shell::GameHost& game, const Dict&) { daily::open_daoyou_gifts_dialog(game); }},
            {daily::REDEEM_FEATURE,
             [](shell::GameHost& game, const Dict&) { daily::open_redeem_code_dialog(game); }},
        };
        // The first two notices run the load step before they read, since the stamp and the
        // sign-in keys may still be missing. A missing stamp becomes now, which leaves the welfare
        // dot off.
        f.notices = {
            {"WelfareButton",
             [](shell::GameHost& game) {
                 Host& host = game.host();
                 daily::ensure_daily_reward_state(host);
                 // Only the hour counts here. An unclaimed starter supply makes the preview
                 // eligible at once, yet this dot stays off until 3600 seconds have passed.
                 return daily::offline_reward_claimable(host.roster.state, daily::daily_now(host));
             }},
            {"SignInButton",
             [](shell::GameHost& game) {
                 Host& host = game.host();
                 daily::ensure_daily_reward_state(host);
                 return main_screen::sign_in_reward_claimable(host.roster.state,
                                                              daily::current_calendar_day_id(host));
             }},
            {"ImmortalBlessingButton",
             [](shell::GameHost& game) {
                 Host& host = game.host();
                 // Lit whenever no blessing runs, even while a video request is pending.
                 return !people::immortal_blessing::active(host.roster.state,
                                                           daily::daily_now(host));
             }},
            {"DaoyouGiftsButton",
             [](shell::GameHost& game) { return daily::daoyou_gifts_available(game); }},
        };
        f.frame = [](shell::GameHost& game, double delta) {
            // The claim in flight is advanced first, so one that ends in this frame is answered
            // before daily_frame runs.
            daily::poll_offline_claim_on_screen(game);
            daily::daily_frame(game, delta);
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::daily
