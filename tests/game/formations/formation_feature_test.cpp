// Formations in the real game host: the feature id the shortcut opens, the loading task,
// and the redraw of an open configuration after a seated person dies.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/number_formatter.h"
#include "engine/layout.h"
#include "engine/render/asset_path.h"
#include "formation_fixture.h"
#include "formations/formation_config_dialog.h"
#include "formations/formation_placeholder_screens.h"
#include "formations/host_formations.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "main_screen/main_screen.h"
#include "platform/folders.h"
#include "sect/lifespan_death_rules.h"
#include "shell/automated_run.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar::formations::testing {
namespace {

// Each test here runs the whole game through session: start, load to the end, start_game, then
// settle. Only after that do they reach for screens, dialogs or the roster of the new game.
class FormationFeatureTest : public game_test::GameHostFixture {
  protected:
    FormationFeatureTest() : GameHostFixture("formations") {}
};

TEST_F(FormationFeatureTest, ShortcutOpensTheListAndADeathRedrawsTheConfiguration) {
    EXPECT_TRUE(shell::feature_opens(FORMATION_FEATURE_ID));
    session->start();
    bool task = false;
    // The tasks are read between start and run_until_loaded, while the loading screen still has
    // them to list. One match anywhere in the list is enough, since the flag is or-ed along.
    for (const registry::LoadingTask& t : game().loading().tasks) task = task || t.name == "阵法";
    EXPECT_TRUE(task) << "the loading screen lists the formations";
    session->run_until_loaded();
    game().start_game();
    session->settle();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    EXPECT_EQ(host().roster.state.get_dict("formations").size(), 8u) << "a new game's formations";
    open_all_features();

    Dict a{{"registry_no", 2}, {"name", "林青"}, {"member_post", "外门弟子"}, {"age_months", 240}};
    Dict b{{"registry_no", 3}, {"name", "苏婉"}, {"member_post", "外门弟子"}, {"age_months", 240}};
    host().roster.members.push_back(a);
    host().roster.members.push_back(b);
    items::unlock_formation(host().roster.state, "formation_01");

    game().open_feature(FORMATION_FEATURE_ID, Dict());
    session->frames(5);
    // The list and the configuration are both looked up under the same dialog field, so the cast
    // to the concrete type is what tells which of the two is showing.
    ASSERT_NE(dynamic_cast<FormationDialog*>(game().dialogs().dialog(FORMATION_DIALOG_FIELD)),
              nullptr);
    open_formation_config_dialog(formation_screens(game()), "formation_01");
    session->frames(5);
    auto* config =
        dynamic_cast<FormationConfigDialog*>(game().dialogs().dialog(FORMATION_DIALOG_FIELD));
    ASSERT_NE(config, nullptr);
    battle::set_formation_members(formation_screens(game()), "formation_01",
                                  Array{Value(2), Value(3)});
    // The seats were set straight through battle after the dialog had opened, so it is redrawn by
    // hand here. That gives a known start of three people in the roster: the two added above and
    // the one a new game already has.
    config->refresh(true);
    EXPECT_EQ(config->roster_list().size(), 3u);

    // A death leaves the seats and, at the end of the frame, the open dialog redraws.
    b.set("deceased", true);
    // Nothing calls refresh after this, unlike above, so the later drop from 3 to 2 in the roster
    // list has to come from the redraw that the death itself sets off.
    sect::remove_person_from_functional_rosters(host().sect_host, b);
    // The seat closes up instead of leaving a hole: 2 and 3 seated becomes just 2.
    EXPECT_EQ(
        host().roster.state.get_dict("formations").get_dict("formation_01").get_array("members"),
        Array{Value(2)});
    session->frames(2);
    EXPECT_EQ(config->roster_list().size(), 2u) << "the roster was read again";
    EXPECT_EQ(config->get_node_as<Label>("PopupDialog/StatusFrame/MemberCountLabel")->get_text(),
              "上阵人数：1/3");
}

// A formation's level is no one's power: its upgrade redraws the resource bar but leaves the
// sect's power figure to its own refresh (nor restarts a count already under way).
TEST_F(FormationFeatureTest, AnUpgradeLeavesTheSectPowerFigureAlone) {
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    skip_tutorials();
    open_all_features();
    main_screen::MainScreen& screen = game().main_screen();
    // The wait gives a count that began with the screen time to run out, so the text taken below
    // is a resting figure and not one caught halfway.
    session->wait(3.0);
    ASSERT_NE(screen.battle_power_label(), nullptr);
    const std::string shown = screen.battle_power_label()->get_text();
    // The person goes straight into the roster without the screen being told. The true total moves
    // on while the label keeps its old text, and that stale label is what the test watches.
    host().roster.members.push_back(Dict{{"registry_no", 2},
                                         {"name", "林青"},
                                         {"member_post", "外门弟子"},
                                         {"age_months", 240},
                                         {"attack", 3000},
                                         {"defense", 3000},
                                         {"vitality", 3000},
                                         {"speed", 600}});
    // Without this difference the last comparison would prove nothing: a label that had been
    // refreshed would read the same as one left alone.
    ASSERT_NE(NumberFormatter::compact(screen.sect_power_total()), shown);
    items::unlock_formation(host().roster.state, "formation_01");
    // One upgrade from level 1 takes a single stone, so 5 held leaves 4 and the formation stands
    // at level 2.
    host().roster.state.set("formation_stone", 5);
    std::string why;
    // The upgrade is reached by real taps, from shortcut to list card to upgrade button. The
    // frames after each tap let the next dialog come up before its button is looked for.
    ASSERT_TRUE(session->tap_path("FormationShortcutButton", why)) << why;
    session->frames(5);
    ASSERT_TRUE(session->tap_path("FormationCard01/ConfigButton", why)) << why;
    session->frames(5);
    ASSERT_TRUE(session->tap_path("UpgradeButton", why)) << why;
    session->frames(5);
    EXPECT_EQ(host().roster.state.get_dict("formations").get_dict("formation_01").get_int("level"),
              2);
    EXPECT_EQ(host().roster.state.get_int("formation_stone"), 4);
    ASSERT_TRUE(game().dialogs().close_top_dialog(false));  // to the list
    session->frames(30);
    // The first close only went back to the list, so a second one is needed before the depth is 0
    // and the main screen is uncovered.
    ASSERT_TRUE(game().dialogs().close_top_dialog(false));
    session->frames(30);
    ASSERT_EQ(game().dialogs().depth(), 0);
    // A refresh that came late, or a count set rolling by the upgrade or by the closing dialogs,
    // would have changed the label by the end of this wait.
    session->wait(3.0);
    EXPECT_EQ(screen.battle_power_label()->get_text(), shown);
    EXPECT_FALSE(screen.power_motion().rolling());
}

// A main screen built without its layout still gives plain formation editing and the batch
// breakthrough their shortcuts, at their places above the bottom cover.
TEST_F(FormationFeatureTest, AMainScreenWithoutItsLayoutKeepsTheTwoShortcuts) {
    const std::filesystem::path empty = dir / "no-layouts";
    std::filesystem::create_directories(empty);
    set_asset_root(empty.string());
    // Layouts already read by an earlier test would still be served from the cache, so it has to
    // be emptied along with the change of root, and both before the screens are built.
    clear_layout_cache();
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    skip_tutorials();
    open_all_features();
    session->frames(3);
    struct Case {
        const char* node;
        Vector2 position;
        // The opener's count where its dialog has no code-built stand-in (the batch's).
        const char* metric;
    } cases[] = {{"FormationShortcut", {20, 899}, nullptr},
                 {"BatchBreakthroughShortcut", {20, 810}, "batch_breakthrough_views"}};
    // The dialogs opened by one shortcut are closed at the end of its pass, so that nothing lies
    // over the next shortcut when it is tapped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        auto* button = dynamic_cast<TextureButton*>(game().screen_root()->get_node(c.node));
        ASSERT_NE(button, nullptr);
        // The two stand one above the other: the batch shortcut covers 810 to 889 and the
        // formation shortcut starts at 899, a gap of 10.
        EXPECT_EQ(button->get_position(), c.position);
        EXPECT_EQ(button->get_size(), (Vector2{81, 79}));
        EXPECT_FALSE(button->is_disabled());
        std::string why;
        ASSERT_TRUE(session->tap_path(c.node, why)) << why;
        session->frames(5);
        if (!c.metric)
            EXPECT_NE(game().dialogs().dialog(FORMATION_DIALOG_FIELD), nullptr);
        else
            EXPECT_EQ(host().roster.state.get_dict("task_metrics").get_int(c.metric), 1);
        while (game().dialogs().close_top_dialog(false)) session->frames(5);
    }
    // The asset root and the cache outlast the test, so both are put back for whatever runs next
    // in the same process.
    set_asset_root(platform::packaged_dir());
    clear_layout_cache();
}

// Roster cards show the whole role card, its realm tag and level badge at the foot inside
// the cell, and a chosen person's check mark leaves the name readable; a seat shows the
// portrait only.
TEST_F(FormationFeatureTest, RosterCardsShowTheirFootAndSeatsThePortraitOnly) {
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    open_all_features();
    Dict a{{"registry_no", 2}, {"name", "林青"}, {"member_post", "外门弟子"}, {"age_months", 240}};
    host().roster.members.push_back(a);
    items::unlock_formation(host().roster.state, "formation_01");
    game().open_feature(FORMATION_FEATURE_ID, Dict());
    session->frames(5);
    open_formation_config_dialog(formation_screens(game()), "formation_01");
    session->frames(5);
    auto* config =
        dynamic_cast<FormationConfigDialog*>(game().dialogs().dialog(FORMATION_DIALOG_FIELD));
    ASSERT_NE(config, nullptr);
    // Only 2 is seated and the leader is not, so the loop below meets one ticked card and one
    // plain one.
    battle::set_formation_members(formation_screens(game()), "formation_01", Array{Value(2)});
    config->refresh(true);
    session->frames(3);
    // The origin goes through the full transform but the size through the basis alone, which
    // scales it without shifting it: a part 100 wide under a scale of 0.5 measures 50. This holds
    // as long as nothing is rotated.
    auto global_rect = [](Control* c) {
        const Transform2D t = c->get_global_transform();
        return Rect2(t.xform(Vector2{0, 0}), t.basis_xform(c->get_size()));
    };
    // Half a unit of slack on each side absorbs rounding from the scaling: against a cell ending
    // at 138, a part ending at 138.4 still counts as inside and one ending at 138.6 does not.
    auto inside = [](Rect2 inner, Rect2 outer) {
        return inner.position.x >= outer.position.x - 0.5f &&
               inner.position.y >= outer.position.y - 0.5f &&
               inner.end().x <= outer.end().x + 0.5f && inner.end().y <= outer.end().y + 0.5f;
    };
    for (int64_t no : {int64_t{2}, host().roster.leader.get_int("registry_no", 1)}) {
        Control* card = config->find_child(roster_card_name(no))->as_control();
        ASSERT_NE(card, nullptr) << no;
        const Rect2 cell = global_rect(card);
        // Fitted into 150 x 128, then lowered by 10 inside its 138-high cell.
        auto* templ = card->get_node_as<Control>(ROLE_TEMPLATE_NAME);
        ASSERT_NE(templ, nullptr);
        // This is the y that would centre the scaled card in the 128 box. Scaled to 120 high it
        // would be 4, so the card is expected at 14. A card that fills the 128 starts at 10 and
        // ends exactly at the cell's 138.
        const float fitted_y = (128.0f - templ->get_size().y * templ->get_scale().y) / 2.0f;
        EXPECT_NEAR(templ->get_position().y - fitted_y, 10.0f, 0.01f) << no;
        EXPECT_NEAR(card->get_size().y, 138.0f, 0.01f);
        for (const char* part : {"RealmTag", "LevelBadge", "RoleLabel"}) {
            auto* c = dynamic_cast<Control*>(card->find_child(part));
            ASSERT_NE(c, nullptr) << part;
            // Visibility is asked of the whole tree, so a part that is shown itself but sits under
            // a hidden parent fails too.
            EXPECT_TRUE(c->is_visible_in_tree()) << part;
            EXPECT_TRUE(inside(global_rect(c), cell))
                << part << " of card " << no << " runs out of its cell";
        }
        auto* check = dynamic_cast<Control*>(card->get_node("CheckIcon"));
        if (no == 2) {
            ASSERT_NE(check, nullptr) << "the seated person is ticked";
            EXPECT_EQ(check->get_size(), (Vector2{38, 38}));
            // The label's whole box counts here, not just its drawn characters, so the tick must
            // keep clear of the empty space around the name as well.
            const Rect2 name = global_rect(dynamic_cast<Control*>(card->find_child("RoleLabel")));
            EXPECT_FALSE(global_rect(check).intersects(name)) << "the tick leaves the name";
        }
    }
    EXPECT_TRUE(session->capture("formation_roster_cards.png"));
    // The seat: the same card with portrait only.
    Node* seat_template = nullptr;
    // Roster cards hold a node of the same name, so the registry_no meta picks out the seat's. If
    // several carry it, the last one found is used.
    for (Node* n : config->find_children(ROLE_TEMPLATE_NAME))
        if (n->has_meta("registry_no")) seat_template = n;
    ASSERT_NE(seat_template, nullptr);
    // A part may be absent from the seat's card altogether; only one that exists has to be hidden.
    for (const char* part : {"RealmTag", "LevelBadge", "RoleLabel"})
        if (auto* c = dynamic_cast<Control*>(seat_template->find_child(part))) {
            EXPECT_FALSE(c->is_visible()) << part;
        }
}

// Without their layouts the openers build the same screens in code.
class FormationPlaceholderTest : public FormationFixture {
  protected:
    FormationPlaceholderTest() : FormationFixture(RendererKind::Offscreen) {
        // The process id in the folder's name keeps test processes running side by side from
        // deleting each other's folder on the way out.
        empty = std::filesystem::temp_directory_path() /
                ("veltmar-no-layouts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(empty);
        set_asset_root(empty.string());
        clear_layout_cache();
    }
    ~FormationPlaceholderTest() override {
        set_asset_root(platform::packaged_dir());
        clear_layout_cache();
        // The error code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(empty, ec);
    }
    // Looked up afresh on each call, because the dialog behind the field changes from list to
    // configuration during the test and a kept pointer would go stale.
    Control* frame() { return to_control(stack.dialog(FORMATION_DIALOG_FIELD)); }
    int count_named_prefix(Node* root, const std::string& prefix) {
        int n = 0;
        for (Node* c : root->find_children(prefix + "*")) n += c ? 1 : 0;
        return n;
    }
    std::filesystem::path empty;
};

TEST_F(FormationPlaceholderTest, CodeBuiltListAndConfigurationTakeTheLayoutsPlace) {
    add_people(12);
    unlock("formation_06");
    battle::set_formation_members(screens, "formation_06", Array{Value(10), Value(11)});
    Dict def = items::formation_by_id("formation_06");
    auto card = make_formation_list_card(screens, def, Dict());
    // An avatar is recognised by a label whose entire text is this one character; a longer name
    // that merely contains it is not counted.
    int avatars = 0;
    for (Node* n : card->find_children("*", true)) {
        auto* l = dynamic_cast<Label*>(n);
        if (l && (l->get_text() == "门")) ++avatars;
    }
    EXPECT_EQ(avatars, 2) << "two seated people as avatars";

    open_formation_dialog(screens, Dict{{"id", "rival_01"}});
    driver.frame(2);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->get_name(), "FormationDialog");
    EXPECT_EQ(dynamic_cast<FormationDialog*>(frame()), nullptr) << "built in code";
    EXPECT_GE(count_named_prefix(frame(), "FormationCard"), 8);
    // Closing with a target goes on to the active formation's configuration.
    Node* close = frame()->find_child("CloseButton", true);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(driver.tap(path_of(close)).ok);
    driver.frame(2);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->get_name(), "FormationConfigDialog");
    // The configuration took the list's place instead of being stacked on top of it.
    EXPECT_EQ(stack.depth(), 1);
    Node* board = frame()->find_child("Board", true);
    ASSERT_NE(board, nullptr);
    int seats = 0;
    // Only direct children of the board are looked at, and the match must be at position 0, so a
    // name with the word further along does not count as a seat.
    for (const auto& child : board->children())
        if (child->get_name().rfind("FormationSlot", 0) == 0) ++seats;
    EXPECT_EQ(seats, 31);
    EXPECT_NE(frame()->find_child("StartBattleButton", true), nullptr);
    driver.frame();
    EXPECT_TRUE(driver.capture_png("formations_code_built.png"));  // under build/, to look at
}

}  // namespace
}  // namespace veltmar::formations::testing
