// The daily rewards' claims on a running game when the save fails: the player is told, the
// state stays as it was, and the same reward can be claimed once the save works again.

#include <gtest/gtest.h>

#include <algorithm>

#include "../game_host_fixture.h"
#include "daily/daily_screens.h"
#include "daily/immortal_blessing_rules.h"
#include "daily/redeem_code_rules.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "shell/authenticated_save.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"

namespace veltmar::game_test {
namespace {

class DailyScreensTest : public GameHostFixture {
  protected:
    DailyScreensTest() : GameHostFixture("daily") {}
    void SetUp() override {
        start_new_game();
        open_all_features();
    }
    bool tip_shown(const std::string& text) {
        const auto& tips = game().shown_tips();
        return std::find(tips.begin(), tips.end(), text) != tips.end();
    }
    // Saves fail until the store is put back.
    std::unique_ptr<shell::AuthenticatedSave> break_saves() {
        return std::move(host().persistence.protected_save);
    }
};

TEST_F(DailyScreensTest, AFailedSaveKeepsEachClaimOpenAndSaysSo) {
    Dict& state = host().roster.state;
    const int64_t funds = state.get_int("funds");
    const int64_t crystals = state.get_int("recruit_jade");
    auto store = break_saves();

    // The offline reward: rolled back, the dialog stays open for another try.
    daily::open_offline_reward_dialog(game());
    session->frames(5);
    ASSERT_NE(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD), nullptr);
    daily::claim_offline_rewards_on_screen(game());
    EXPECT_TRUE(tip_shown("领取未保存，收益仍可重新领取"));
    EXPECT_EQ(state.get_int("funds"), funds);
    EXPECT_FALSE(state.get_bool("feature_welfare_starter_claimed", false));
    EXPECT_NE(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD), nullptr);
    game().dialogs().close_dialog_node(game().dialogs().dialog(daily::OFFLINE_DIALOG_FIELD));

    // The sign-in: its picks cannot be kept, so no dialog opens and nothing is paid.
    daily::open_sign_in_dialog(game());
    session->frames(5);
    EXPECT_EQ(game().dialogs().dialog(daily::SIGN_IN_DIALOG_FIELD), nullptr);
    EXPECT_TRUE(tip_shown("签到奖励保存失败，请重试"));
    EXPECT_EQ(state.get_int("recruit_jade"), crystals);

    // A redeem code: not marked, told by a tip.
    daily::submit_redeem_code_on_screen(game(), "RUNDEL484");
    EXPECT_TRUE(tip_shown("兑换保存失败，请重试"));
    EXPECT_FALSE(daily::redeem::has_redeemed(state, "RUNDEL484"));
    EXPECT_EQ(state.get_int("funds"), funds);

    // With the save back, each pays once.
    host().persistence.protected_save = std::move(store);
    daily::open_offline_reward_dialog(game());
    session->frames(5);
    daily::claim_offline_rewards_on_screen(game());
    EXPECT_TRUE(state.get_bool("feature_welfare_starter_claimed", false));
    EXPECT_EQ(state.get_int("funds"), funds + 1000);
    daily::submit_redeem_code_on_screen(game(), "rundel 484");
    EXPECT_TRUE(daily::redeem::has_redeemed(state, "RUNDEL484"));
    EXPECT_EQ(state.get_int("funds"), funds + 1000 + 50000);
}

// The blessing raises the market's refresh count: an open market is drawn again when it
// starts, not at its next redraw.
TEST_F(DailyScreensTest, TheBlessingRedrawsAnOpenMarket) {
    game().open_feature("market", Dict());
    session->frames(2);
    auto* times =
        dynamic_cast<Label*>(game().get_tree()->root()->find_child("RefreshTimesLabel", true));
    ASSERT_NE(times, nullptr);
    const std::string before = times->get_text();
    times->set_text("stale");
    ASSERT_TRUE(daily::immortal_blessing::activate(host().roster.state));
    daily::refresh_immortal_blessing_state(game());
    EXPECT_EQ(times->get_text(), before);
}

}  // namespace
}  // namespace veltmar::game_test
