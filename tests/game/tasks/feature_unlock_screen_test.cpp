// The feature unlocks on the main screen: locked covers and the side columns, the lock tip
// of a cover, and the presentation of a due feature from its page to its flight and save.

#include <gtest/gtest.h>

#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "shell/feature_unlock_service.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/settlement_dialog.h"

namespace veltmar::tasks {
namespace {

// The sect is founded in the constructor, so a test begins with a new game. Tests then write the
// date or the list of seen features straight into the state and run frames, in which the unlock
// flow notices what is due, opens its page, and after the acknowledgement flies the icon to its
// button.
class FeatureUnlockScreenTest : public game_test::GameHostFixture {
  protected:
    FeatureUnlockScreenTest() : GameHostFixture("feature-unlocks") { found_sect(); }
    Dict& state() { return host().roster.state; }
    Control* button(const std::string& path) { return game().main_screen_control(path); }
    // A missing control gives a place no button stands at, so the comparison fails instead of a
    // null pointer being followed.
    Vector2 at(const std::string& path) {
        Control* c = button(path);
        return c ? c->get_position() : Vector2{-1, -1};
    }
    // Both the lock and its mask must be there and visible. A missing control also counts as
    // uncovered, so a false result alone does not prove that the button exists.
    bool covered(const std::string& path) {
        Control* c = button(path);
        auto* lock = c ? c->get_node_as<Control>("FeatureLock") : nullptr;
        auto* mask = c ? c->get_node_as<Control>("FeatureMask") : nullptr;
        return lock && mask && lock->is_visible() && mask->is_visible();
    }
    shell::FeatureUnlockService& unlocks() {
        return *host().features.service<shell::FeatureUnlockService>();
    }
    // Null while no settlement dialog is open, which is how the tests see that nothing is being
    // presented.
    Node* page() { return game().dialogs().dialog("settlement_dialog"); }
    // Waits out the page's reveal and presses its one button.
    void acknowledge() {
        session->wait(1.5);
        std::string why;
        ASSERT_TRUE(session->tap_text("知道了", why)) << why;
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
};

TEST_F(FeatureUnlockScreenTest, ANewSectShowsOneLockedShortcutAColumnAndEveryTabLocked) {
    session->frames(10);
    EXPECT_TRUE(button("FormationShortcutButton")->is_visible());
    // The lowest place of the left column. Once the formation opens, the next locked shortcut
    // takes this place and the formation moves up by 87, to 901.
    EXPECT_EQ(at("FormationShortcutButton"), (Vector2{20, 988}));
    EXPECT_TRUE(covered("FormationShortcutButton"));
    EXPECT_TRUE(button("WelfareButton")->is_visible());
    EXPECT_EQ(at("WelfareButton"), (Vector2{652, 369}));
    // Later features are hidden altogether, not covered: the left column shows only the next one
    // to come.
    for (const char* hidden :
         {"SpiritVeinShortcutButton", "YunyouShortcutButton", "BatchBreakthroughShortcutButton",
          "RelicCollectionButton", "YunyouTreasureButton", "SignInButton", "ImmortalBlessingButton",
          "TianjiButton", "DaoyouGiftsButton"})
        EXPECT_FALSE(button(hidden)->is_visible()) << hidden;
    for (const char* tab : {"BottomTabs/WarehouseButton", "BottomTabs/FightButton",
                            "BottomTabs/TrainButton", "BottomTabs/SectButton"}) {
        EXPECT_TRUE(button(tab)->is_visible()) << tab;
        EXPECT_TRUE(covered(tab)) << tab;
        // The lock is also kept as a mark on the button, apart from the cover that is drawn over
        // it.
        EXPECT_TRUE(button(tab)->get_meta("feature_locked").as_bool()) << tab;
    }
    // The encounter button and the settings are never locked.
    EXPECT_FALSE(covered("BottomTabs/XunyuanButton"));
    EXPECT_TRUE(button("SettingsButton")->is_visible());
    // Nothing is due in a new sect, so the unlock flow has no reason to hold time.
    EXPECT_FALSE(unlocks().blocks_time());
}

TEST_F(FeatureUnlockScreenTest, ALockedCoverTipsOncePerSpellAndOpensNothing) {
    session->frames(10);
    // Two taps within one spell must give a single tip, and neither may open the warehouse.
    tap("BottomTabs/WarehouseButton");
    tap("BottomTabs/WarehouseButton");
    session->frames(2);
    ASSERT_EQ(game().shown_tips().size(), 1u);
    EXPECT_EQ(game().shown_tips().back(), "宝库功能于6个月后解锁");
    EXPECT_EQ(game().dialogs().depth(), 0);
    // Another cover tips at once although the first one's spell still runs: the throttle is kept
    // per cover.
    tap("FormationShortcutButton");
    session->frames(2);
    ASSERT_EQ(game().shown_tips().size(), 2u);
    EXPECT_EQ(game().shown_tips().back(), "阵法功能于3个月后解锁");
    // A spell is 1.9 s of the game's own time, however long its frames take on the machine:
    // a second played still throttles, two seconds played end the spell.
    session->wait(1.0);
    tap("BottomTabs/WarehouseButton");
    session->frames(2);
    EXPECT_EQ(game().shown_tips().size(), 2u);
    // The throttled tap did not start the spell again. Had it done so, only about one second would
    // have passed since then and the third tip would not come.
    session->wait(1.0);
    tap("BottomTabs/WarehouseButton");
    session->frames(2);
    ASSERT_EQ(game().shown_tips().size(), 3u);
    EXPECT_EQ(game().shown_tips().back(), "宝库功能于6个月后解锁");
}

TEST_F(FeatureUnlockScreenTest, ADueFeatureStopsTimeIsPresentedFliesInAndIsSaved) {
    state().set("month", 4);  // month count 3
    session->frames(12);
    auto* shown = dynamic_cast<ui::SettlementDialog*>(page());
    ASSERT_NE(shown, nullptr) << "the page of the formation";
    EXPECT_EQ(shown->current_kind(), "feature");
    session->wait(1.5);
    EXPECT_TRUE(session->visible_text_contains("知道了"));
    EXPECT_TRUE(unlocks().presenting());
    EXPECT_TRUE(host().is_time_paused);
    // Once a feature is due, its text no longer counts months but says that it is about to open.
    EXPECT_EQ(unlocks().wait_text("FormationShortcutButton"), "新功能即将开放");
    // Neither a tap outside nor the back request leaves it.
    session->back();
    session->frames(2);
    ASSERT_NE(page(), nullptr);

    acknowledge();
    session->frames(2);
    EXPECT_EQ(page(), nullptr);
    // Recorded at the acknowledgement, while the icon is still flying, so a game saved during the
    // flight already has the feature as seen.
    EXPECT_TRUE(state().get_array("feature_unlock_seen").has(Value("formation")));
    EXPECT_NE(game().root_layer()->get_node("FeatureUnlockFlight"), nullptr);
    EXPECT_TRUE(unlocks().blocks_time()) << "until the flight lands";
    // Long enough for the flight to land; the presentation ends and time runs again only then.
    session->wait(1.5);
    EXPECT_EQ(game().root_layer()->get_node("FeatureUnlockFlight"), nullptr);
    EXPECT_FALSE(unlocks().presenting());
    EXPECT_FALSE(unlocks().blocks_time());
    EXPECT_FALSE(host().is_time_paused);
    EXPECT_EQ(game().dialogs().depth(), 0);
    // The column grew: the formation above the next locked shortcut.
    EXPECT_EQ(at("FormationShortcutButton"), (Vector2{20, 901}));
    EXPECT_FALSE(covered("FormationShortcutButton"));
    EXPECT_FALSE(dynamic_cast<BaseButton*>(button("FormationShortcutButton"))->is_disabled());
    EXPECT_EQ(button("FormationShortcutButton")->modulate, Color(1, 1, 1, 1));
    EXPECT_TRUE(button("SpiritVeinShortcutButton")->is_visible());
    // The next locked shortcut has taken the place the formation held before.
    EXPECT_EQ(at("SpiritVeinShortcutButton"), (Vector2{20, 988}));
    EXPECT_TRUE(covered("SpiritVeinShortcutButton"));
    // The save holds it.
    Dict saved = shell::live_payload(game());
    EXPECT_TRUE(saved.get_dict("state").get_array("feature_unlock_seen").has(Value("formation")));
}

TEST_F(FeatureUnlockScreenTest, SeveralDueArePresentedOneAtATimeInTableOrder) {
    // Month 7 is month count 6, which reaches both the formation's 3 and the treasury's 6.
    state().set("month", 7);  // formation and treasury due
    session->frames(12);
    ASSERT_NE(page(), nullptr);
    acknowledge();
    // Too few frames for the flight to land, so the second page must not be there yet.
    session->frames(6);
    EXPECT_EQ(page(), nullptr) << "the next waits for the flight to land";
    session->wait(1.5);
    ASSERT_NE(page(), nullptr);
    acknowledge();
    session->wait(1.5);
    Array seen = state().get_array("feature_unlock_seen");
    // Exactly two entries: each feature was recorded once, and nothing else came due with them.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].str(), "formation");
    EXPECT_EQ(seen[1].str(), "warehouse");
    EXPECT_FALSE(covered("BottomTabs/WarehouseButton"));
    EXPECT_FALSE(unlocks().blocks_time());
}

TEST_F(FeatureUnlockScreenTest, ADueFeatureWaitsBehindADialogAndInTheSectHome) {
    // Construction is left as the only feature not yet seen, so a page that comes up can only be
    // its own.
    Array seen;
    for (const Value& id : all_feature_ids())
        if (id.str() != "construction") seen.push_back(id);
    state().set("feature_unlock_seen", seen);
    state().set("month", 4);
    state().set("year", 2);
    game().open_settings_dialog();
    session->frames(20);
    EXPECT_EQ(page(), nullptr);
    // Time is held from the moment the feature is due, even though its page still waits behind the
    // settings.
    EXPECT_TRUE(unlocks().blocks_time());
    session->back();
    game().show_sect_home_screen();
    session->frames(20);
    EXPECT_EQ(host().screen_mode, ScreenMode::SECT_HOME);
    EXPECT_EQ(page(), nullptr);
    // Leaving for the sect home does not let time slip on while the page is still owed.
    EXPECT_TRUE(host().is_time_paused);
    game().show_main_screen();
    session->frames(20);
    EXPECT_NE(page(), nullptr) << "back on the main screen it comes";
}

TEST_F(FeatureUnlockScreenTest, AllSideShortcutsOpenStandInTheirColumns) {
    open_all_features();
    session->frames(12);
    struct Place {
        const char* path;
        float y;
    } left[] = {{"YunyouTreasureButton", 553},    {"RelicCollectionButton", 640},
                {"FormationShortcutButton", 727}, {"SpiritVeinShortcutButton", 814},
                {"YunyouShortcutButton", 901},    {"BatchBreakthroughShortcutButton", 988}},
      right[] = {{"WelfareButton", 369},
                 {"SignInButton", 456},
                 {"ImmortalBlessingButton", 543},
                 {"TianjiButton", 630},
                 {"DaoyouGiftsButton", 717}};
    // The left column is built up from the bottom, 87 apart: six shortcuts from 988 reach 988 - 5
    // * 87 = 553. The right one runs down from 369, and its fifth stands at 369 + 4 * 87 = 717.
    for (const Place& p : left) EXPECT_EQ(at(p.path), (Vector2{20, p.y})) << p.path;
    for (const Place& p : right) EXPECT_EQ(at(p.path), (Vector2{652, p.y})) << p.path;
}

// A main screen built anew (here by a reload) never shows a locked feature open, not even
// for the frames before the flow's next tick.
TEST_F(FeatureUnlockScreenTest, ARebuiltMainScreenShowsItsLocksFromItsFirstFrame) {
    state().set("month", 4);
    // The formation is already seen, so nothing is due in month 4 and no presentation gets in the
    // way of the save and reload.
    state().set("feature_unlock_seen", Array{"formation"});
    session->frames(12);
    ASSERT_TRUE(covered("BottomTabs/WarehouseButton"));
    // Saved before the stop, since the new session has to find this date and this seen list again.
    ASSERT_TRUE(shell::save_game(host()));
    session->stop();
    session->start(true);
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    // One frame only: with more, the flow's own tick could set the locks and hide a screen that
    // was built without them.
    session->frames(1);
    EXPECT_TRUE(covered("BottomTabs/WarehouseButton"));
    EXPECT_TRUE(dynamic_cast<BaseButton*>(button("BottomTabs/WarehouseButton"))->is_disabled());
    EXPECT_FALSE(covered("FormationShortcutButton"));
    // The place it has after its unlock, so the column too is laid out from the loaded list and
    // not as for a new sect.
    EXPECT_EQ(at("FormationShortcutButton"), (Vector2{20, 901}));
    EXPECT_TRUE(covered("SpiritVeinShortcutButton"));
    EXPECT_FALSE(button("YunyouShortcutButton")->is_visible());
    EXPECT_FALSE(button("SignInButton")->is_visible());
}

TEST_F(FeatureUnlockScreenTest, APresentationLeftByALoadNoLongerHoldsTime) {
    state().set("month", 4);
    session->frames(12);
    acknowledge();
    // Enough for the flight to start but not to land, so the presentation is still under way when
    // the game is replaced.
    session->frames(2);
    ASSERT_TRUE(unlocks().presenting());
    // The game is replaced while the icon flies.
    shell::reset_progress_calculation_caches(host());
    session->wait(1.5);
    EXPECT_FALSE(unlocks().presenting());
    EXPECT_FALSE(unlocks().blocks_time());
}

TEST_F(FeatureUnlockScreenTest, AFeatureWhoseButtonIsGoneIsStillPresentedAndOpened) {
    Control* formation = button("FormationShortcutButton");
    ASSERT_NE(formation, nullptr);
    // remove_child hands back the ownership, and reset destroys the button at once; the pointer
    // formation must not be used after this line.
    formation->get_parent()->remove_child(formation).reset();
    state().set("month", 4);
    session->frames(12);
    auto* shown = dynamic_cast<ui::SettlementDialog*>(page());
    ASSERT_NE(shown, nullptr);
    auto* icon = shown->get_node_as<TextureRect>("FeatureIcon");
    ASSERT_NE(icon, nullptr);
    // The button is gone by now, so the page has to get the picture without it.
    EXPECT_NE(icon->texture, nullptr) << "the shortcut's own picture";
    acknowledge();
    session->frames(2);
    // With no button to fly to there is no flight, and the presentation ends within two frames of
    // the acknowledgement. If it waited for a landing, time would stay held.
    EXPECT_EQ(game().root_layer()->get_node("FeatureUnlockFlight"), nullptr);
    EXPECT_FALSE(unlocks().presenting());
    EXPECT_FALSE(unlocks().blocks_time());
    EXPECT_EQ(game().dialogs().depth(), 0);
}

}  // namespace
}  // namespace veltmar::tasks
