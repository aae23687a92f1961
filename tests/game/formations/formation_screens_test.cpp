/*
 * Checks the formation layouts on their own first, then drives the list and configuration dialogs
 * through simulated taps, drags and signals. The tests with a host prepare roster and formation
 * state directly, open a dialog through its opener and step a few frames before looking nodes up,
 * then compare the labels drawn with the seats stored. Two tests call `setup` with a null host to
 * see what the widgets show by themselves. State changed behind an open dialog needs a `refresh`
 * before the screen is read, and dialog or popup pointers are fetched again after anything that
 * may replace them.
 */
#include <gtest/gtest.h>

#include "engine/containers.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "formation_fixture.h"
#include "formations/formation_card.h"
#include "ui/secondary_popup.h"

namespace veltmar::formations::testing {
namespace {

class FormationScreensTest : public FormationFixture {};

// A null root gives null, so the result of a failed lookup may be passed in.
Label* label(Node* root, const std::string& path) {
    return root ? root->get_node_as<Label>(path) : nullptr;
}

// A missing label yields a string with its path, such as `<missing NameLabel>`, so the comparison
// fails and shows which node was not found.
std::string text(Node* root, const std::string& path) {
    Label* l = label(root, path);
    return l ? l->get_text() : "<missing " + path + ">";
}

// Needs only the layouts, neither host nor dialog stack, so it is a plain TEST and sets the asset
// root itself before the first load.
TEST(FormationLayouts, EveryFormationsSeatsExistAndLieInsideItsBoard) {
    set_asset_root(platform::packaged_dir());
    LayoutResult made = instance_layout(FORMATION_CONFIG_DIALOG_SCENE_PATH);
    ASSERT_TRUE(made.ok) << made.reason;
    Node* root = made.root.get();
    auto* board = root->get_node_as<Control>("PopupDialog/FormationBoard");
    ASSERT_NE(board, nullptr);
    // Starts at zero because seat positions are relative to their parent, not to the screen. The
    // comparison supposes that the slot layer begins at the board's corner.
    Rect2 area({0, 0}, board->get_size());
    for (const items::FormationRow& row : items::FORMATION_DEFS) {
        std::string layer =
            "PopupDialog/FormationBoard/FormationLayouts/" + board_layer_name(row.tier);
        ASSERT_NE(root->get_node_as<TextureRect>(layer + "/FormationArt"), nullptr) << layer;
        auto* slots = root->get_node_as<Control>(layer + "/SlotLayer");
        ASSERT_NE(slots, nullptr) << layer;
        // Begins empty for each formation: seats may cover those of another formation, but not one
        // another.
        std::vector<Rect2> taken;
        // Seat nodes count from 1, so a formation of three needs FormationSlot1 to FormationSlot3;
        // further nodes are not looked at.
        for (int i = 1; i <= row.member_count; ++i) {
            auto* seat = slots->get_node_as<Control>("FormationSlot" + std::to_string(i));
            ASSERT_NE(seat, nullptr) << row.name << " seat " << i;
            Rect2 r(seat->get_position(), seat->get_size());
            EXPECT_TRUE(r.has_area()) << row.name << " seat " << i;
            // The far edges may touch the board's edge, hence `<=`.
            EXPECT_TRUE(area.has_point(r.position) && r.end().x <= area.end().x &&
                        r.end().y <= area.end().y)
                << row.name << " seat " << i << " leaves the board";
            ASSERT_NE(seat->get_node_as<Control>("EmptyRole"), nullptr);
            // Comparing with the earlier seats alone covers each pair once.
            for (const Rect2& other : taken)
                EXPECT_FALSE(other.intersects(r)) << row.name << " seat " << i << " overlaps";
            taken.push_back(r);
        }
    }
    LayoutResult list = instance_layout(FORMATION_DIALOG_SCENE_PATH);
    ASSERT_TRUE(list.ok) << list.reason;
    auto* cards = list.root->get_node_as<Control>("PopupDialog/CardScroll/CardList");
    ASSERT_NE(cards, nullptr);
    EXPECT_GE(cards->get_child_count(), 8);
}

TEST_F(FormationScreensTest, CardWithoutAHostShowsItsPreviewValues) {
    FormationCard::register_layout_type();
    auto dialog = FormationDialog::from_layout();
    ASSERT_NE(dialog, nullptr);
    auto* card = dialog->find_child_as<FormationCard>("FormationCard01");
    ASSERT_NE(card, nullptr);
    Dict def = items::formation_by_id("formation_05");
    // With the count gone and the name damaged, the card has to find both elsewhere: it must still
    // show ten cells and the full name 九宫阵.
    def.erase("member_count");
    def.set("name", "九?阵");
    card->setup(nullptr, def, Dict());
    // No host and no saved state are passed, so level 23 is a preview value and not a stored
    // level.
    EXPECT_EQ(text(card, "LevelFrame/LevelLabel"), "23级");
    EXPECT_EQ(text(card, "NameLabel"), "九宫阵");
    EXPECT_EQ(text(card, "PowerLabel"), "战力：0");
    EXPECT_EQ(text(card, "MemberCountLabel"), "上阵人数：0/10");
    EXPECT_EQ(card->get_node("MemberScroll/MemberGrid")->get_child_count(), 10);
    EXPECT_EQ(text(card, "ConfigButton/Label"), "未解锁");
    EXPECT_TRUE(card->get_node_as<BaseButton>("ConfigButton")->is_disabled());
    EXPECT_TRUE(card->get_node_as<Control>("LockedGrayOverlay")->is_visible());
    // Level 23 of 九宫阵: crit chance 1% + 22 steps of 0.11/199.
    EXPECT_EQ(text(card, "Stats/MainStat/Value"),
              "+" + items::format_percent(items::main_bonus_value(def, 23)));
}

TEST_F(FormationScreensTest, ListCardsShowSeatsOfTheLivingAndRelayTheirButton) {
    add_people(6);
    screens.sect.members.get_dict(2).set("deceased", true);  // number 12
    unlock("formation_02");
    screens.state()
        .get_dict("formations")
        .get_dict("formation_02")
        .set("members", Array{Value(10), Value(11), Value(12), Value(13), Value(14), Value(15)});
    // Seats a locked formation still holds in the save show nowhere on its card.
    screens.state()
        .get_dict("formations")
        .get_dict("formation_03")
        .set("members", Array{Value(10)});
    open_formation_dialog(screens);
    driver.frame(2);
    ASSERT_NE(list(), nullptr);
    auto* card = list()->find_child_as<FormationCard>("FormationCard02");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->formation_id(), "formation_02");
    // The label counts the numbers held, 6 of 6, while the marks below count the living: 10, 11,
    // 13, 14 and 15.
    EXPECT_EQ(text(card, "MemberCountLabel"), "上阵人数：6/6");
    int marks = 0;
    for (const auto& cell : card->get_node("MemberScroll/MemberGrid")->children())
        if (cell->get_node("NameMark")) ++marks;
    EXPECT_EQ(marks, 5) << "the dead seat shows no mark";
    EXPECT_EQ(text(card, "ConfigButton/Label"), "人员配置");
    auto* locked = list()->find_child_as<FormationCard>("FormationCard03");
    EXPECT_EQ(text(locked, "MemberCountLabel"), "上阵人数：0/10");
    for (const auto& cell : locked->get_node("MemberScroll/MemberGrid")->children())
        EXPECT_EQ(cell->get_node("NameMark"), nullptr);
    EXPECT_EQ(text(locked, "ConfigButton/Label"), "未解锁");
    EXPECT_TRUE(locked->get_node_as<BaseButton>("ConfigButton")->is_disabled());

    // The card only relays its button; the configuration then takes the list's place in the same
    // stack field, which is why the depth stays at 1.
    TapResult r = driver.tap(path_of(card->get_node("ConfigButton")));
    ASSERT_TRUE(r.ok) << r.reason;
    driver.frame(2);
    ASSERT_NE(config(), nullptr) << "the card opened the configuration";
    EXPECT_EQ(config()->formation_id(), "formation_02");
    EXPECT_EQ(stack.depth(), 1) << "switching keeps the depth";
}

TEST_F(FormationScreensTest, ConfigurationWithoutAHostAndItsBoardLayer) {
    auto dialog = FormationConfigDialog::from_layout();
    ASSERT_NE(dialog, nullptr);
    dialog->setup(nullptr, "formation_03", Dict());
    // Ownership moves to the root here, so the pointer that `add_child` returns is the one to use
    // from now on.
    Control* mounted = root->add_child(std::move(dialog));
    auto* d = static_cast<FormationConfigDialog*>(mounted);
    driver.frame();
    Node* layers = d->get_node("PopupDialog/FormationBoard/FormationLayouts");
    // The other formations' layers are gone, not just hidden, while the board's own slot layer
    // stays in the tree unseen.
    ASSERT_EQ(layers->get_child_count(), 1);
    EXPECT_EQ(layers->children().front()->get_name(), "Formation03");
    EXPECT_FALSE(d->get_node_as<Control>("PopupDialog/FormationBoard/SlotLayer")->is_visible());
    EXPECT_EQ(text(d, "PopupDialog/Header/LevelFrame/LevelLabel"), "1级");
    int visible = 0;
    // Counts visible seats instead of the list's length, so hidden spare seats would not disturb
    // the result.
    for (Control* seat : d->seats()) visible += seat->is_visible() ? 1 : 0;
    EXPECT_EQ(visible, 10);
    // The empty third argument of `setup` is the battle target; without one, both battle buttons
    // stay hidden.
    EXPECT_FALSE(d->get_node_as<Control>("StartBattleButton")->is_visible());
    EXPECT_FALSE(d->get_node_as<Control>("ChangeFormationButton")->is_visible());

    // A second dialog under the same root shows that the seat count follows the formation: three
    // here against ten above.
    auto first = FormationConfigDialog::from_layout();
    first->setup(nullptr, "formation_01", Dict());
    auto* f = static_cast<FormationConfigDialog*>(root->add_child(std::move(first)));
    driver.frame();
    visible = 0;
    for (Control* seat : f->seats()) visible += seat->is_visible() ? 1 : 0;
    EXPECT_EQ(visible, 3);
}

TEST_F(FormationScreensTest, TapsSeatUnseatAndRefuseAndOnlyChangedSeatsRedraw) {
    add_people(4);
    unlock("formation_01");
    open_formation_config_dialog(screens, "formation_01");
    driver.frame(2);
    ASSERT_NE(config(), nullptr);
    // The counters are compared with values read just before each step, so whatever opening the
    // dialog drew does not matter.
    int before = config()->seat_redraws();
    config()->refresh(false);
    EXPECT_EQ(config()->seat_redraws(), before) << "nothing changed, nothing redrawn";
    int cards = config()->card_rebuilds();
    tap_card(10);
    EXPECT_EQ(config()->seat_redraws(), before + 1);
    EXPECT_EQ(config()->card_rebuilds(), cards + 1) << "only the seated person's card";
    tap_card(11);
    tap_card(12);
    EXPECT_EQ(seats("formation_01"), (Array{Value(10), Value(11), Value(12)}));
    EXPECT_EQ(text(config(), "PopupDialog/StatusFrame/MemberCountLabel"), "上阵人数：3/3");
    // The three carry 100, 99 and 98, in sum 297; times 2.4 that is 712.8, shown as 713.
    EXPECT_EQ(text(config(), "PopupDialog/StatusFrame/PowerLabel"), "战力：713")
        << "297 x 2.4, rounded";
    // All three seats are taken, so this tap must leave them as they are and give the message.
    tap_card(13);
    EXPECT_EQ(screens.tips.back(), SEATS_FULL_MESSAGE);
    before = config()->seat_redraws();
    // Tapping a seated person removes them and those behind move up: 10, 11, 12 becomes 10, 12.
    // Seat one is untouched, seat two now shows 12 and seat three empties, which makes two
    // redraws.
    tap_card(11);
    EXPECT_EQ(seats("formation_01"), (Array{Value(10), Value(12)}));
    EXPECT_EQ(config()->seat_redraws(), before + 2) << "seats two and three changed";
    // The list counts from 0, so index 1 is the second seat.
    Control* second = config()->seats()[1];
    EXPECT_EQ(second->get_node(ROLE_TEMPLATE_NAME)->get_meta("registry_no").as_int(), 12);
    // An emptied seat keeps its role node and hides it.
    EXPECT_FALSE(config()->seats()[2]->get_node_as<Control>(ROLE_TEMPLATE_NAME)->is_visible());
}

TEST_F(FormationScreensTest, ReassignmentAsksAndMovesOrRefuses) {
    add_people(4);
    unlock("formation_01");
    unlock("formation_02");
    screens.sect.members.get_dict(3).set("name", "林青");  // number 13
    battle::set_formation_members(screens, "formation_02", Array{Value(13)});
    open_formation_config_dialog(screens, "formation_01");
    driver.frame(2);
    // Number 13 already sits in formation_02, so the tap must ask first and seat nobody yet.
    tap_card(13);
    ui::SecondaryPopup* popup = config()->reassignment_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_name(), "阵法改派SecondaryDialog");
    EXPECT_EQ(text(popup->content_root(), "MessageLabel"),
              "林青已在离火阵中上阵，\n是否改派至当前阵法？");
    ASSERT_TRUE(driver.tap(path_of(popup->find_child("CancelButton"))).ok);
    driver.frame(2);
    EXPECT_EQ(config()->reassignment_popup(), nullptr);
    EXPECT_EQ(seats("formation_02"), Array{Value(13)});

    // The cancelled popup is gone, so a new tap is needed to ask again, and the pointer has to be
    // fetched anew.
    tap_card(13);
    popup = config()->reassignment_popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(driver.tap(path_of(popup->find_child("ConfirmButton"))).ok);
    driver.frame(2);
    EXPECT_EQ(config()->reassignment_popup(), nullptr);
    EXPECT_TRUE(seats("formation_02").empty());
    EXPECT_EQ(seats("formation_01"), Array{Value(13)});

    // A full formation still asks, and then refuses.
    battle::set_formation_members(screens, "formation_02", Array{Value(10)});
    battle::set_formation_members(screens, "formation_01", Array{Value(11), Value(12), Value(13)});
    // Both formations were just changed past the dialog, so it must catch up before 10 is tapped.
    config()->refresh(true);
    driver.frame();
    tap_card(10);
    // The cancel and the move above gave no tip either, so the list is still empty. The streamed
    // `back()` is evaluated only when the check fails, and then there is an element to read.
    ASSERT_EQ(screens.tips.size(), 0u) << screens.tips.back();
    popup = config()->reassignment_popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(driver.tap(path_of(popup->find_child("ConfirmButton"))).ok);
    driver.frame(2);
    ASSERT_FALSE(screens.tips.empty());
    EXPECT_EQ(screens.tips.back(), SEATS_FULL_MESSAGE);
    EXPECT_EQ(config()->reassignment_popup(), nullptr);
    // A refused move must not take the person out of the old formation first: 10 keeps the seat
    // there, and -1 says that no reassignment is waiting any more.
    EXPECT_EQ(seats("formation_02"), Array{Value(10)});
    EXPECT_EQ(config()->pending_reassignment(), -1);
}

TEST_F(FormationScreensTest, DialogsAutomaticFillSkipsPeopleSeatedElsewhere) {
    add_people(4);  // 10..13 with power 100..97, the leader 900 first
    unlock("formation_01");
    unlock("formation_02");
    // The leader, number 1, has the most power and would be the first pick for formation_01.
    // Seated here, they must be passed over, and the next three by power follow: 10, 11 and 12.
    battle::set_formation_members(screens, "formation_02", Array{Value(1)});
    open_formation_config_dialog(screens, "formation_01");
    driver.frame(2);
    ASSERT_TRUE(
        driver.tap(path_of(config()->get_node("PopupDialog/ActionButtons/AutoConfigButton"))).ok);
    driver.frame();
    EXPECT_EQ(seats("formation_01"), (Array{Value(10), Value(11), Value(12)}));
    ASSERT_TRUE(
        driver.tap(path_of(config()->get_node("PopupDialog/ActionButtons/ClearButton"))).ok);
    driver.frame();
    EXPECT_TRUE(seats("formation_01").empty());
    EXPECT_EQ(seats("formation_02"), Array{Value(1)}) << "clearing empties only this formation";
}

TEST_F(FormationScreensTest, DragScrollsTheRosterAndATapNeedsAStillFinger) {
    // With the leader this makes 31 cards, enough for the roster to scroll.
    add_people(30);
    unlock("formation_08");
    open_formation_config_dialog(screens, "formation_08");
    driver.frame(2);
    auto* scroll = config()->get_node_as<ScrollContainer>("PopupDialog/RosterFrame/RosterScroll");
    ASSERT_NE(scroll, nullptr);
    Control* card = config()->find_child_as<Control>(roster_card_name(10));
    Vector2 at;
    // Measured with the roster at the top, so each later use of `at` has to scroll back to 0
    // first; otherwise another card would lie under the point.
    ASSERT_TRUE(driver.visible_center(card, at));

    // How far the finger moves while down, and whether the release still counts as a tap: 9 does,
    // 40 upwards does not. The dragging case has to stay last, because the check after the loop
    // needs a drag that has only just ended.
    struct Case {
        float move;
        bool seats;
    } cases[] = {{9, true}, {-40, false}};
    for (const Case& c : cases) {
        scroll->set_scroll_vertical(0);
        battle::set_formation_members(screens, "formation_08", Array());
        config()->refresh(false);
        driver.frame();
        // Puts each case well past any block on taps that an earlier drag could have left.
        screens.clock += 1000;
        driver.press_at(at);
        driver.frame();
        driver.send(InputEvent::mouse_motion(at + Vector2{0, c.move}, {0, c.move}));
        driver.frame();
        driver.release_at(at + Vector2{0, c.move});
        driver.frame();
        EXPECT_EQ(seats("formation_08").has(Value(10)), c.seats) << c.move;
        if (!c.seats) {
            EXPECT_GT(scroll->get_scroll_vertical(), 30) << "content follows the finger";
        }
    }
    // A tap right after the drag is still blocked; after 180 ms it goes through.
    scroll->set_scroll_vertical(0);
    driver.frame();
    Control* again = config()->find_child_as<Control>(roster_card_name(10));
    ASSERT_TRUE(driver.visible_center(again, at));
    // Frames do not move the host clock, so by that clock no time has passed since the drag ended
    // and the tap is dropped.
    driver.tap_at(at);
    driver.frame();
    EXPECT_FALSE(seats("formation_08").has(Value(10)));
    // 200 is past the 180 ms. The same point now seats number 10, which shows that the first tap
    // failed for its time and not for its place.
    screens.clock += 200;
    driver.tap_at(at);
    driver.frame();
    EXPECT_TRUE(seats("formation_08").has(Value(10)));

    // A press in the strip of 20 at the roster's right edge drags nothing.
    scroll->set_scroll_vertical(0);
    driver.frame();
    const Transform2D t = scroll->get_global_transform();
    // The driver takes canvas points, so the spot, 8 in from the right edge and half way down, is
    // converted from the container's own coordinates.
    const Vector2 strip = t.xform(Vector2{scroll->get_size().x - 8, scroll->get_size().y / 2});
    driver.press_at(strip);
    driver.frame();
    // The same movement begun on a card would scroll, as the shorter one of 40 did above.
    driver.send(InputEvent::mouse_motion(strip + Vector2{0, -60}, {0, -60}));
    driver.frame();
    driver.release_at(strip + Vector2{0, -60});
    driver.frame();
    EXPECT_EQ(scroll->get_scroll_vertical(), 0) << "the bar's strip";

    // Scrolled to the top, the window begins at index 0. An `end` of 31 would mean the whole
    // roster, leader included, had its content built.
    RenderWindow w = config()->rendered_window();
    EXPECT_EQ(w.first, 0);
    EXPECT_GT(w.end, 0);
    EXPECT_LT(w.end, 31) << "card content only near the visible rows";
}

TEST_F(FormationScreensTest, UpgradeFollowsTheStonesAndRedrawsInPlace) {
    unlock("formation_01");
    screens.state().get_dict("formations").get_dict("formation_01").set("level", 15);
    // From level 15 the next level costs 15 stones, so 14 is one short and the 15 set further down
    // is exactly enough.
    screens.state().set("formation_stone", 14);
    open_formation_config_dialog(screens, "formation_01");
    driver.frame(2);
    auto* up = config()->get_node_as<BaseButton>("PopupDialog/ActionButtons/UpgradeButton");
    EXPECT_TRUE(up->is_disabled());
    // The cost comes first, then the stones held.
    EXPECT_EQ(text(config(), "PopupDialog/UpgradeCost/CostLabel"), "15/14");
    screens.state().set("formation_stone", 15);
    config()->refresh(false);
    // `up` was fetched before the refresh, so the refresh has to update that same button and not
    // put a new one in its place.
    EXPECT_FALSE(up->is_disabled());
    FormationConfigDialog* before = config();
    ASSERT_TRUE(driver.tap(path_of(up)).ok);
    driver.frame();
    EXPECT_EQ(config(), before) << "redrawn, not reopened";
    EXPECT_EQ(battle::formation_level(screens, "formation_01"), 16);
    EXPECT_EQ(screens.state().get_int("formation_stone"), 0);
    EXPECT_EQ(screens.tips.back(), battle::UPGRADED_TIP);
    EXPECT_EQ(text(config(), "PopupDialog/Header/LevelFrame/LevelLabel"), "16级");
    // The 15 stones are spent, and from level 16 the next step costs 16.
    EXPECT_EQ(text(config(), "PopupDialog/UpgradeCost/CostLabel"), "16/0");
}

TEST_F(FormationScreensTest, OpenersRefuseLockedFormationsAndRouteTheRequests) {
    open_formation_config_dialog(screens, "formation_02");
    // The prefix shows that the refusal came as a notice and not as a small tip.
    EXPECT_EQ(screens.tips.back(), std::string("notice:") + battle::NOT_UNLOCKED_NOTICE);
    EXPECT_EQ(config(), nullptr);

    unlock("formation_01");
    unlock("formation_02");
    // Another formation is active beforehand, so the change to formation_01 can only come from the
    // opener.
    screens.state().set("active_formation_id", "formation_02");
    open_formation_config_dialog(screens, "formation_01");
    driver.frame(2);
    EXPECT_EQ(screens.state().get_string("active_formation_id"), "formation_01")
        << "opening makes it active";
    config()->back_requested.emit();
    driver.frame(2);
    ASSERT_NE(list(), nullptr) << "back without a target opens the list";
    EXPECT_EQ(stack.depth(), 1);

    // A rival: the start goes to the launcher, and the formation sent is the active one
    // from then on, also when the start is refused (whatever was active meanwhile).
    Dict rival{{"id", "rival_01"}, {"name", "青木门"}};
    open_formation_config_dialog(screens, "formation_01", rival);
    driver.frame(2);
    EXPECT_EQ(text(config(), "StartBattleButton/Label"), "进入战斗");
    EXPECT_EQ(text(config(), "ChangeFormationButton/Label"), "更换阵法");
    // Changed under the open dialog, so the start must send the dialog's own formation and not the
    // one that happens to be active.
    screens.state().set("active_formation_id", "formation_02");
    ASSERT_TRUE(driver.tap(path_of(config()->get_node("StartBattleButton"))).ok);
    driver.frame();
    EXPECT_EQ(screens.starts, std::vector<std::string>{"formation_01"});
    // `accept_start` is false, so this start was refused; the id must stay set all the same, and
    // the dialog must still be open for the back request that follows.
    EXPECT_EQ(screens.state().get_string("active_formation_id"), "formation_01");
    config()->back_requested.emit();
    driver.frame();
    // With a rival as the target, back leads to the sect battle dialog instead of the list.
    EXPECT_EQ(screens.sect_battle_opens, 1);

    // Closing the list for a battle target opens the active formation's configuration.
    open_formation_dialog(screens, rival);
    driver.frame(2);
    list()->close_requested.emit();
    driver.frame(2);
    ASSERT_NE(config(), nullptr);
    EXPECT_EQ(config()->formation_id(), "formation_01");
    // The target has to survive the way through the list, or the configuration would open without
    // its battle.
    EXPECT_EQ(config()->battle_target(), rival);
}

// A treasure-map beast's configuration has no back button: the back request closes it with
// the closing effect and opens nothing else (the rival carousel least of all).
TEST_F(FormationScreensTest, BackOnABeastsConfigurationOnlyClosesIt) {
    unlock("formation_01");
    Dict beast{{"id", "treasure_map_boss_01"},
               {"name", "负甲旋龟"},
               {"treasure_map_boss", true},
               {"treasure_map_context", Dict{{"map_name", "玄岩旋龟潭"}}}};
    open_formation_config_dialog(screens, "formation_01", beast);
    driver.frame(2);
    ASSERT_NE(config(), nullptr);
    EXPECT_FALSE(config()->get_node_as<Control>("BackButton")->is_visible());
    // The button is hidden and cannot be tapped, so the request goes through the stack, which must
    // report it as handled.
    EXPECT_TRUE(stack.close_top_dialog(false));
    // Gives the closing effect time to end before the test expects the dialog to be gone from its
    // field.
    driver.advance(1.0);
    EXPECT_EQ(config(), nullptr);
    EXPECT_EQ(screens.sect_battle_opens, 0);
    EXPECT_EQ(stack.depth(), 0);
}

}  // namespace
}  // namespace veltmar::formations::testing
