/*
 * Drives the game's main screen and sect home through a headless fixture and checks what a player
 * would see and reach. Each test fills the host's state and roster, asks the screen to show a
 * view, runs frames or simulated seconds through the driver, then reads nodes back by path, name
 * or registry number. Views are built across calls and animated over frames, so checks follow a
 * frame or an advance wherever the screen does its work there. The state, the dialog stack and the
 * screen are shared through the fixture, and a pause on the dialog stack holds back refreshes,
 * parking and chatter. Helpers count nodes, compare layers, outline a view as text and measure
 * ink. A second fixture class at the end uses an offscreen renderer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <span>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "engine/render/texture.h"

#include <filesystem>

#include "core/number_formatter.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/tween.h"
#include "main_screen/flying_riders_effect.h"
#include "main_screen/main_map_view.h"
#include "main_screen/sect_dialogs.h"
#include "main_screen/sect_home_flow_effect.h"
#include "main_screen_fixture.h"
#include "people/chatter_catalog.h"
#include "people/portrait_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/org_chart_map_rules.h"
#include "ui/covered_text.h"
#include "ui/floating_gain.h"
#include "ui/popup_template.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/text_size.h"
#include "ui/ui_textures.h"

namespace veltmar::main_screen::testing {
namespace {

// Adds nothing to the fixture, so these tests run with whatever renderer the fixture picks by
// default; tests that write pictures use MainScreenPicture below instead.
class MainScreenTest : public MainScreenFixture {};

// Walks the subtree depth first and counts the root itself as well as its descendants. Names must
// match exactly, and a null root counts as 0, so it can be called on a lookup that found nothing.
int count_named(Node* root, const std::string& name) {
    if (!root) return 0;
    int n = root->get_name() == name ? 1 : 0;
    for (const auto& c : root->children()) n += count_named(c.get(), name);
    return n;
}

TEST_F(MainScreenTest, BuildsTheChartHudTabsAndTimePanel) {
    add_members(4);
    screen->show_main_screen();
    driver.frame();
    EXPECT_EQ(host->view(), MainView::MAIN);
    // ASSERT rather than EXPECT because it leaves the test at once: the lines below dereference
    // nodes of this view and would crash if it were not there.
    ASSERT_NE(screen->main_screen(), nullptr) << "the layout loads";
    // Four members plus the leader, who has a card too.
    EXPECT_EQ(screen->role_card_count(), 5u);
    EXPECT_GT(screen->connector_layer()->get_child_count(), 0);
    EXPECT_EQ(screen->time_date_label()->get_text(), "修仙历1年1月1日");
    EXPECT_EQ(screen->resource_label("funds")->get_text(), "1200");
    // Only the amount and the slash are compared, so the test does not depend on the cap written
    // after them.
    EXPECT_EQ(screen->resource_label("aptitude_jade")->get_text().substr(0, 2), "5/");
    auto* sect_label = dynamic_cast<Label*>(screen->main_screen_node("SectLabel"));
    ASSERT_NE(sect_label, nullptr);
    EXPECT_EQ(sect_label->get_text(), "青云宗");
    // The default zoom of 0.5 shown as a percentage; the zoom test below starts from the same
    // value.
    EXPECT_EQ(dynamic_cast<Label*>(screen->main_screen_node("ZoomLabel"))->get_text(), "50%");
    // Cards sit on the map's card layer, above the connectors.
    EXPECT_EQ(screen->role_card(1)->get_z_index(), 10);
    EXPECT_EQ(screen->connector_layer()->get_z_index(), 6);
    EXPECT_EQ(screen->main_screen_control("BottomTabs/SectButton")->get_z_index(), 72);
    EXPECT_EQ(screen->main_screen_control("Resources")->get_z_index(), 83);
}

TEST_F(MainScreenTest, MonthsPassOnTheDateAndTheFunds) {
    screen->show_main_screen();
    Dict& state = host->state();
    // Three months pass, 2 to 4, so the funds go 1200 + 3 x 50000 = 151200, which the HUD shortens
    // to 15.1万 (one 万 is 10000, and 15.12 is shown with one decimal).
    for (int month = 2; month <= 4; ++month) {
        state.set("month", month);
        state.set("funds", state.get_int("funds") + 50000);
        // The state was written directly, so the screen has to be told that a month went by; the
        // labels are then brought up to date in the frames that follow.
        screen->mark_month_passed();
        driver.frame(2);
    }
    EXPECT_EQ(screen->time_date_label()->get_text(), "修仙历1年4月1日");
    EXPECT_EQ(screen->resource_label("funds")->get_text(), "15.1万");
    // A month seen behind a dialog waits for the dialog to close.
    host->dialog_stack()->begin_dialog_pause();
    // A value far below 10000 prints in full, so the old text 15.1万 and the new text 7 cannot be
    // mistaken for each other.
    state.set("funds", 7);
    screen->mark_month_passed();
    driver.frame(2);
    EXPECT_EQ(screen->resource_label("funds")->get_text(), "15.1万");
    // No second mark_month_passed is made: the mark left during the pause has to survive it and
    // take effect by itself once the pause ends.
    host->dialog_stack()->end_dialog_pause();
    driver.frame(2);
    EXPECT_EQ(screen->resource_label("funds")->get_text(), "7");
}

// A hall disciple's own rank is "外门弟子"; the card names the seat the chart gives it, on
// the first build and after every month's refresh alike.
TEST_F(MainScreenTest, AMonthsRefreshKeepsTheSeatsPostInTheTitle) {
    // Enough recruits open the outer hall, whose head and disciples the chart then names.
    host->sect.sect.external_hall_member = person(2, "外务堂执事", "外务长老");
    add_members(5);
    screen->show_main_screen();
    driver.frame(2);
    // 10 and 11 are the registry numbers of the first two people add_members makes. The month
    // counter keeps rising across both rounds, so the second person is checked after an earlier
    // refresh has already run.
    for (int64_t no : {10, 11}) {
        SCOPED_TRACE(no);
        // The expected post is taken from the chart the screen is showing, not written out here,
        // so the test follows the chart's own seating. It stays empty if the person has no seat,
        // which the next assertion catches.
        std::string post;
        for (const sect::ChartCard& c : screen->chart().cards)
            if (c.person.get_int("registry_no") == no) post = c.post;
        ASSERT_FALSE(post.empty());
        ASSERT_NE(post, "外门弟子")
            << "the seat's post must differ from the rank to tell them apart";
        // Looks the card up again on each call instead of keeping a pointer, so it reads the right
        // label even if a refresh put another card in its place.
        auto title = [&] {
            return screen->role_card(no)
                ->get_node_as<Label>("CharacterPreview/RoleLabel")
                ->get_text();
        };
        EXPECT_EQ(title(), post + " 门人");
        host->state().set("month", host->state().get_int("month", 1) + 1);
        screen->mark_month_passed();
        // Ten frames leave room for a refresh that is spread over several frames before the title
        // is read again.
        driver.frame(10);
        EXPECT_EQ(title(), post + " 门人");
    }
}

TEST_F(MainScreenTest, RealMonthlyAdvancesRaiseTheFundsOnTheHud) {
    add_members(4);
    screen->show_main_screen();
    // Kept outside the loop because the clock gathers time from frame to frame; a fresh zero on
    // each pass would never add up to a month.
    double month_timer = 0;
    int64_t funds = host->state().get_int("funds");
    // 60 x 31 = 1860 frames. The year starts in month 1 and month 4 is expected at the end, so the
    // clock has to tick exactly three times in that span.
    for (int frame = 0; frame < 60 * 31; ++frame) {
        // The clock changes the state first and the screen is marked only when a month really
        // ended; the frame comes last so that it already draws the new figures.
        if (sect::tick_month_clock(host->sect, month_timer, driver.frame_step()))
            screen->mark_month_passed();
        screen->refresh_time_controls();
        driver.frame();
    }
    EXPECT_EQ(host->state().get_int("month"), 4);
    // Only a rise is required here, since the exact income follows from the sect rules; the label
    // is then compared with the formatted state, which holds for any amount.
    EXPECT_GT(host->state().get_int("funds"), funds);
    EXPECT_EQ(screen->resource_label("funds")->get_text(),
              NumberFormatter::compact(host->state().get_int("funds")));
    EXPECT_EQ(screen->time_date_label()->get_text(), time_date_text(host->state()));
}

TEST_F(MainScreenTest, PlayPauseTogglesTheClockIcon) {
    screen->show_main_screen();
    BaseButton* play = screen->time_play_pause_button();
    ASSERT_NE(play, nullptr);
    // The icon shows what a press will do, not the current mode: while time runs the key is the
    // pause picture, and once paused it is the start picture.
    EXPECT_EQ(play->get_meta("ui_texture_key").as_string(), "main_time_pause");
    TapResult tap = driver.tap(path_of(play));
    ASSERT_TRUE(tap.ok);
    // A tap can succeed and still land on another node lying over the button, so the node that
    // took it is compared as well.
    EXPECT_EQ(tap.reached, play) << (tap.reached ? tap.reached->get_path() : "none");
    EXPECT_TRUE(host->time_paused);
    EXPECT_EQ(play->get_meta("ui_texture_key").as_string(), "main_time_start");
}

TEST_F(MainScreenTest, ZoomButtonsRailAndDrag) {
    add_members(3);
    screen->show_main_screen();
    driver.frame();
    double before = screen->map_zoom();
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("ZoomPlusButton"))).ok);
    // The zoom is a double and is held to 1e-9, while the layer's scale on the next line is a
    // float: 0.6 stored as a float is already off by about 2e-8, hence the looser 1e-6 there.
    EXPECT_NEAR(screen->map_zoom(), before + 0.1, 1e-9);
    EXPECT_NEAR(screen->map_layer()->get_scale().x, before + 0.1, 1e-6);
    // A press on the rail jumps the handle to the pointer.
    auto* bar = screen->main_screen_control("ZoomBar");
    driver.tap_at(bar->to_global({10, 500 + 20.5f - 300}));
    // The point above works out to (10, 220.5) in the rail's own coordinates. That press has to
    // give exactly the smallest zoom, which the label then reads as 10%.
    EXPECT_NEAR(screen->map_zoom(), ZOOM_MIN, 1e-9);
    EXPECT_EQ(dynamic_cast<Label*>(screen->main_screen_node("ZoomLabel"))->get_text(), "10%");

    // The map is at its smallest zoom here, yet a pointer that travels by (-100, -100) must move
    // the offset by the same amount: the drag is counted in screen distance and is not scaled by
    // the zoom.
    Vector2 offset = screen->map_offset();
    driver.drag({400, 800}, {300, 700}, 8);
    Vector2 moved = screen->map_offset() - offset;
    EXPECT_NEAR(moved.x, -100, 0.5);
    EXPECT_NEAR(moved.y, -100, 0.5);
    EXPECT_TRUE(host->character_opened.empty()) << "a drag opens nothing";

    // A tap on a card still reaches it.
    screen->set_map_zoom(MAIN_DEFAULT_MAP_ZOOM);
    // The drag moved the map and the rail shrank it, so the leader's card has to be brought back
    // to normal size and into view before it can be tapped.
    screen->center_on_leader();
    driver.frame();
    ASSERT_TRUE(driver.tap(path_of(screen->role_card(1)->get_node("FullCardHit"))).ok);
    EXPECT_EQ(host->character_opened, (std::vector<int64_t>{1}));
}

TEST_F(MainScreenTest, SectHomeRoundTripReusesTheParkedScreenUntilTheStateChanges) {
    add_members(3);
    screen->show_main_screen();
    driver.frame();
    // Kept to compare by address later: an equal pointer after the round trip shows that the
    // parked view was put back and not built again.
    Control* card = screen->role_card(10);
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("BottomTabs/SectButton"))).ok);
    EXPECT_EQ(host->view(), MainView::SECT_HOME);
    // Leaving for the sect home sets the main view aside instead of freeing it; coming back takes
    // it out, so the flag must be false again after the return.
    EXPECT_TRUE(screen->has_parked_screen());
    ASSERT_NE(screen->main_screen_node("ReturnButton"), nullptr);
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("ReturnButton"))).ok);
    EXPECT_EQ(host->view(), MainView::MAIN);
    EXPECT_EQ(screen->role_card(10), card) << "the same card objects come back";
    EXPECT_FALSE(screen->has_parked_screen());

    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("BottomTabs/SectButton"))).ok);
    // Changed while the main view is parked. The parked labels still say day 1, so putting that
    // view back as it was would show an old date; the check below expects day 2.
    host->state().set("day", 2);  // a day passed in the sect home
    screen->show_main_screen();
    driver.frame();
    EXPECT_NE(screen->role_card(10), nullptr);
    EXPECT_EQ(screen->time_date_label()->get_text(), "修仙历1年1月2日");

    // A dialog open when leaving parks nothing.
    host->dialog_stack()->begin_dialog_pause();
    // Called directly, because the open dialog pause is what is being tested here and not the
    // tab's tap.
    screen->show_sect_home_screen();
    EXPECT_FALSE(screen->has_parked_screen());
    screen->show_main_screen();
    driver.frame();
    // Counted from the root of the whole tree, not from the current view, so a decoration left
    // over from a discarded or parked view would bring the count to 2.
    EXPECT_EQ(count_named(driver.tree().root(), "MainScreenFlyingRoles"), 1);
    EXPECT_EQ(count_named(driver.tree().root(), "MainAmbientParticles"), 1);
}

// The main screen's ambient light: the nine soft glows add their light to the map under
// them, the forty-one motes blend normally.
TEST_F(MainScreenTest, TheAmbientGlowsDrawAdditively) {
    screen->show_main_screen();
    driver.frame();
    Node* field = driver.tree().root()->find_child("MainAmbientParticles", true);
    ASSERT_NE(field, nullptr);
    // The two counters also prove that the loop below looked at the full set: nine and forty-one
    // are checked at the end, so a sprite with a changed name shows up there.
    int glows = 0, motes = 0;
    for (const auto& child : field->children()) {
        auto* sprite = dynamic_cast<TextureRect*>(child.get());
        if (!sprite) continue;
        // rfind with position 0 can match only at the start, so this is a test for the name's
        // prefix; everything else among the sprites counts as a mote.
        const bool glow = sprite->get_name().rfind("SoftGlow", 0) == 0;
        (glow ? glows : motes) += 1;
        // Some sprites may be hidden at this moment of their animation and would then draw
        // nothing, so each is shown for the one drawing and put back as it was.
        const bool shown = sprite->is_visible();
        sprite->show();
        // A fresh list for each sprite keeps its commands apart from its neighbours', so a wrong
        // blend mode is reported under the right name.
        DrawList list;
        draw_subtree_with_effects(sprite, list);
        if (!shown) sprite->hide();
        // Without this, a sprite that draws nothing would pass the loop below with no command
        // checked.
        ASSERT_FALSE(list.commands().empty()) << sprite->get_name();
        for (const DrawCommand& c : list.commands())
            EXPECT_EQ(c.blend, glow ? BlendMode::Additive : BlendMode::Normal)
                << sprite->get_name();
    }
    EXPECT_EQ(glows, 9);
    EXPECT_EQ(motes, 41);
}

// The stacking of both views as a player meets it: each node's layer and whether a tap stops
// on it. Where the view departs from a plain row it says why beside the row.
struct LayerCase {
    // Only a pointer is stored, so the text it points to must live as long as the row is in use.
    // Literals do; a path put together at run time needs a named string behind it.
    const char* path;
    // The node's own index as get_z_index gives it, not a sum along its parents: the effect inside
    // BottomTabs is listed as 0 although BottomTabs itself is 71.
    int layer;
    MouseFilter input;  // Pass means "left as built"
};

// How many rows the layout has a node for.
size_t expect_layers(MainScreen& screen, std::span<const LayerCase> rows) {
    // Missing nodes are passed over and only counted, so the caller decides what that means:
    // comparing the result with the table's size makes each row obligatory, ignoring it makes the
    // rows optional.
    size_t found = 0;
    for (const LayerCase& r : rows) {
        Control* c = screen.main_screen_control(r.path);
        if (!c) continue;  // a layout may leave a node out
        ++found;
        // EXPECT keeps going after a mismatch, so one run reports each row that is off, labelled
        // with its path.
        EXPECT_EQ(c->get_z_index(), r.layer) << r.path;
        // Pass is used as the mark for no demand on the input filter; a row that really wanted
        // Pass could not be checked through this table.
        if (r.input != MouseFilter::Pass) {
            EXPECT_EQ(c->mouse_filter, r.input) << r.path;
        }
    }
    return found;
}

TEST_F(MainScreenTest, BothViewsStackTheirNodesByTheLayerTable) {
    // Short names to keep the tables readable. Ignore lets a tap through to what lies below, Stop
    // takes it, and the last one is the mark that skips the filter check.
    constexpr MouseFilter stops = MouseFilter::Stop, passes = MouseFilter::Ignore,
                          kept = MouseFilter::Pass;
    constexpr LayerCase main_rows[] = {
        {"MapArea", 0, passes},
        {"MapArea/TimePanel", 30, passes},
        {"MapArea/TimePanel/TimeFrame", 30, passes},
        {"MapArea/TimePanel/TimeDateLabel", 31, passes},
        {"MapArea/TimePanel/TimeStatusButton", 32, passes},
        {"MapArea/TimePanel/TimePlayPauseButton", 32, stops},
        {"ZoomBar", 30, passes},
        {"ZoomProgress", 30, passes},
        {"ZoomLabel", 31, passes},
        {"ZoomHandle", 32, stops},
        {"ZoomPlusButton", 32, stops},
        {"ZoomMinusButton", 32, stops},
        // The plate and its name hide the map under them: a tap there must not reach a card.
        {"SectNameFrame", 30, stops},
        {"SectLabel", 31, stops},
        {"EditNameButton", 32, stops},
        // The month's power pill flies behind the gear.
        {"SettingsButton", 84, stops},
        {"WelfareButton", 32, stops},
        {"SignInButton", 32, stops},
        {"ImmortalBlessingButton", 32, stops},
        {"RelicCollectionButton", 32, stops},
        {"YunyouTreasureButton", 32, stops},
        // (The task shortcut comes with the task feature, which this fixture leaves out.)
        {"FormationShortcutButton", 32, stops},
        {"BatchBreakthroughShortcutButton", 32, stops},
        {"SpiritVeinShortcutButton", 32, stops},
        {"YunyouShortcutButton", 32, stops},
        {"BottomFrame", 70, passes},
        {"BottomTabs", 71, passes},
        {"BottomTabs/XunyuanButtonEffect", 0, passes},
        {"BottomTabs/SectButton", 72, stops},
        {"BottomTabs/WarehouseButton", 72, stops},
        {"BottomTabs/XunyuanButton", 72, stops},
        {"BottomTabs/TrainButton", 72, stops},
        {"BottomTabs/FightButton", 72, stops},
        {"TopFrame", 80, passes},
        {"RankButton", 81, stops},
        {"RankTitle", 82, passes},
        {"StarLayer", 82, passes},
        {"Resources", 83, passes},
        {"BattlePowerFrame", 81, passes},
        {"BattlePowerValue", 82, passes},
    };
    add_members(2);
    screen->show_main_screen();
    driver.frame();
    ASSERT_NE(screen->main_screen(), nullptr);
    EXPECT_EQ(screen->main_screen()->get_z_index(), 0);
    EXPECT_EQ(screen->map_layer()->get_z_index(), 0);
    EXPECT_EQ(screen->connector_layer()->get_z_index(), 6);
    // The count has to equal the table's length, which turns the silent skip in expect_layers into
    // a failure when the layout loses a node.
    EXPECT_EQ(expect_layers(*screen, main_rows), std::size(main_rows));
    // The two decorations are looked up apart from the table because they are placed by absolute
    // index, which the table does not check. At 1 and 5 they stay below the connectors at 6 and
    // the cards at 10.
    for (const char* name : {"MainScreenFlyingRoles", "MainAmbientParticles"}) {
        auto* deco = to_control(screen->main_screen_node("MapArea")->get_node(name));
        ASSERT_NE(deco, nullptr) << name;
        EXPECT_FALSE(deco->z_as_relative) << name;
        EXPECT_EQ(deco->get_z_index(), std::string_view(name) == "MainScreenFlyingRoles" ? 1 : 5);
    }

    constexpr LayerCase home_rows[] = {
        // Stretched over the whole window, it sits one below the layout's own pictures.
        {"Background", -1, passes},       {"CloudLayer", 5, passes},
        {"Buildings", 10, passes},        {"ReturnButton", 72, stops},
        {"TopFrame", 80, passes},         {"RankButton", 81, stops},
        {"RankTitle", 82, passes},        {"StarLayer", 82, passes},
        {"Resources", 83, passes},        {"BattlePowerFrame", 81, passes},
        {"BattlePowerValue", 82, passes},
    };
    // The sect home is entered through the real tab, so its layers are checked in the state a
    // player would meet them.
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("BottomTabs/SectButton"))).ok);
    ASSERT_EQ(host->view(), MainView::SECT_HOME);
    EXPECT_EQ(expect_layers(*screen, home_rows), std::size(home_rows));
    for (const char* b :
         {"ZongmenHall", "CaveWorld", "SpiritProduct", "ForgePavilion", "AlchemyPavilion"}) {
        const std::string base = std::string("Buildings/") + b;
        // Checked on its own, since expect_layers would skip a missing building without a word and
        // the loop below ignores its count.
        ASSERT_NE(screen->main_screen_control(base), nullptr) << base;
        // The paths are endings added to the building's own path: the empty one is the building
        // itself, and /Glow becomes, for the first one, Buildings/ZongmenHall/Glow.
        const LayerCase rows[] = {{"", 10, passes},
                                  {"/Glow", 0, passes},
                                  {"/BuildingButton", 1, stops},
                                  {"/ForgeFireAnimation", 2, kept},
                                  {"/NamePlate", 3, passes}};
        for (const LayerCase& r : rows) {
            // The joined path needs a name of its own: the row on the next line keeps only its
            // c_str(), which would dangle if the string were a temporary of that line.
            const std::string path = base + r.path;
            const LayerCase one[] = {{path.c_str(), r.layer, r.input}};
            // The result is dropped on purpose, because a building need not have each of these
            // parts; those it has must still be on the right layer.
            expect_layers(*screen, one);
        }
    }
}

TEST_F(MainScreenTest, LockedSectTabShowsTheGateAndParksNothing) {
    screen->show_main_screen();
    // Set after the main screen is built, so the gate has to be asked at the moment of the tap and
    // not only when the tabs were made.
    host->locked_feature = true;
    host->locked = "sect";
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("BottomTabs/SectButton"))).ok);
    EXPECT_EQ(host->view(), MainView::MAIN);
    // The refusal has to come before the view is set aside; parking first and asking afterwards
    // would leave a parked screen behind although the view never changed.
    EXPECT_FALSE(screen->has_parked_screen());
}

// A build whose sect home layout is gone (a damaged install) stays on the main screen: the
// parked one comes back whole, and its notices go on refreshing.
TEST_F(MainScreenTest, AMissingSectHomeLayoutBringsTheParkedMainScreenBack) {
    namespace fs = std::filesystem;
    // Read before anything is redirected, because the guard below needs the real folder to put
    // things back for the tests that follow in this process.
    const std::string packaged = platform::packaged_dir();
    const std::vector<std::string> overlays = platform::packaged_overlay_dirs();
    // The process number in the name gives test processes running side by side a folder each, so
    // that one does not delete the layout from under another.
    const fs::path copy =
        fs::temp_directory_path() / ("veltmar-no-sect-home-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(packaged, copy, fs::copy_options::recursive);
    // One file is taken out of a full copy, so the main screen still finds its own layouts and
    // pictures and only the sect home fails to load.
    fs::remove(copy / "scenes" / "sect_home_screen.json");
    platform::set_packaged_overlay_dirs(overlays);
    platform::set_packaged_dir(copy.string());
    set_asset_root(copy.string());
    // Layouts already read are kept in memory. Without clearing them, a sect home layout loaded by
    // an earlier test would be used and the missing file would go unnoticed.
    clear_layout_cache();
    // A guard object, because a failed ASSERT returns from the test in the middle; its destructor
    // still runs then and points the process back at the packaged folder.
    struct Restore {
        std::string packaged;
        fs::path copy;
        ~Restore() {
            platform::set_packaged_dir(packaged);
            set_asset_root(packaged);
            platform::set_packaged_overlay_dirs({});
            // The cache now holds layouts read from the copy, so it is emptied again after the
            // paths are put back.
            clear_layout_cache();
            // The form of remove_all that takes an error code does not throw on a file error,
            // which matters in a destructor: an exception leaving it would end the process.
            std::error_code ec;
            fs::remove_all(copy, ec);
        }
    } restore{packaged, copy};

    add_members(3);
    host->time_paused = true;
    screen->show_main_screen();
    driver.frame();
    // The card's address is remembered to tell a view that was brought back from one that was
    // built anew.
    Control* card = screen->role_card(10);
    ASSERT_NE(card, nullptr);
    host->notices_on = true;
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("BottomTabs/SectButton"))).ok);
    EXPECT_EQ(host->view(), MainView::MAIN);
    EXPECT_FALSE(screen->has_parked_screen());
    EXPECT_EQ(screen->role_card(10), card) << "the parked cards come back";
    // Looked for to make sure that no half-built sect home was left in place of the main view.
    EXPECT_EQ(screen->main_screen_node("ReturnButton"), nullptr);
    ASSERT_NE(screen->root_layer(), nullptr);
    EXPECT_TRUE(screen->root_layer()->is_visible_in_tree());
    // The notices are not refreshed by hand here. The badge has to turn up through the screen's
    // own frames, which shows that its regular upkeep started again after the failed switch.
    for (int i = 0; i < 10; ++i) driver.frame();
    Control* welfare = screen->main_screen_control("WelfareButton");
    ASSERT_NE(welfare, nullptr);
    EXPECT_NE(welfare->get_node("UpgradeNotice"), nullptr) << "the notices refresh again";
    // Without a parked screen (a dialog was open) the way back builds the main screen anew.
    host->dialog_stack()->begin_dialog_pause();
    // The pause keeps the current view from being parked, so when the layout fails to load there
    // is nothing to bring back and the main view has to be built from the state.
    screen->show_sect_home_screen();
    EXPECT_EQ(host->view(), MainView::MAIN);
    EXPECT_NE(screen->main_screen_node("BottomTabs/SectButton"), nullptr);
    EXPECT_NE(screen->role_card(10), nullptr);
}

TEST_F(MainScreenTest, RebuildingTwiceFiresEachButtonOnce) {
    screen->show_main_screen();
    // The second call replaces a view that is already up. If handlers of the first build stayed
    // connected, the single tap below would record welfare twice.
    screen->show_main_screen();
    driver.frame();
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("WelfareButton"))).ok);
    EXPECT_EQ(host->opened, (std::vector<std::string>{"welfare"}));
}

TEST_F(MainScreenTest, TheViewsPartsTravelWithTheParkedRootAndPressesOutliveNoScreen) {
    add_members(2);
    screen->show_main_screen();
    // The parts that serve the view are children of this root, so parking the root takes them
    // along; the pointers kept here show after the return that nothing was made again.
    Control* root = screen->root_layer();
    ASSERT_NE(root, nullptr);
    Node* hud = root->get_node("MainHudPart");
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(root->get_node("MainMapPart"), nullptr);
    EXPECT_NE(root->get_node("TimePanelPart"), nullptr);
    // Parked for the sect home and back: the same parts, still answering.
    screen->show_sect_home_screen();
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("ReturnButton"))).ok);
    ASSERT_EQ(screen->root_layer(), root);
    EXPECT_EQ(root->get_node("MainHudPart"), hud);
    // A button press after the return proves that the parts are still connected to the screen, not
    // merely present in the tree.
    ASSERT_TRUE(driver.tap(path_of(screen->main_screen_node("ZoomPlusButton"))).ok);
    EXPECT_NEAR(screen->map_zoom(), MAIN_DEFAULT_MAP_ZOOM + ZOOM_STEP, 1e-9);
    EXPECT_EQ(screen->time_date_label()->get_text(), "修仙历1年1月1日");

    // The view outlives its screen: its presses then do nothing.
    std::vector<BaseButton*> buttons;
    for (const char* path : {"WelfareButton", "ZoomPlusButton", "BottomTabs/SectButton",
                             "BottomTabs/FightButton", "RankButton"})
        buttons.push_back(dynamic_cast<BaseButton*>(screen->main_screen_node(path)));
    BaseButton* play = screen->time_play_pause_button();
    // Cleared before the reset so that the host does not keep a pointer to a destroyed screen.
    host->screen = nullptr;
    screen.reset();
    for (BaseButton* b : buttons) {
        ASSERT_NE(b, nullptr);
        // The signal is sent directly instead of tapping: a tap through the driver would run
        // frames, and the fixture's frame hook needs a screen that does not exist at this point.
        b->pressed.emit();
    }
    play->pressed.emit();
    // Opened panels, the pause flag and the view are the things these presses would change if a
    // handler still acted.
    EXPECT_TRUE(host->opened.empty());
    EXPECT_FALSE(host->time_paused);
    EXPECT_EQ(host->view(), MainView::MAIN);
    screen = std::make_unique<MainScreen>(*host);  // the fixture's frame hook needs one
    host->screen = screen.get();
}

TEST_F(MainScreenTest, ARebuildKeepsTheCardsThatStillFitAndMakesTheChangedOnesAgain) {
    add_members(3);
    screen->show_main_screen();
    driver.frame();
    // Ids are compared and not addresses, because a new card may be allocated where a freed one
    // stood and would then look like the old one. A missing card gives the empty id.
    auto id_of = [&](int64_t no) {
        Control* card = screen->role_card(no);
        return card ? card->get_instance_id() : ObjectId{};
    };
    // The three members stand for three cases: 10 is untouched, 11 gets another name, and 12 keeps
    // its content but is replaced by another record.
    const ObjectId kept = id_of(10), renamed = id_of(11), replaced = id_of(12);
    const ObjectId connectors = screen->connector_layer()->get_instance_id();
    Array& members = host->sect.sect.members;
    // Index 1 of the roster is registry number 11, as add_members numbers from 10 upwards.
    members.get_dict(1).set("name", "风无痕");
    // Equal content, another record: the card's tap must reach the record the roster holds.
    members.set(2, Value(members.get_dict(2).duplicate(true)));
    // Set before the rebuild, so the kept card 10 has to pick up its new readiness without being
    // made again.
    host->ready = {10};
    screen->show_main_screen();
    driver.frame();
    EXPECT_EQ(id_of(10), kept);
    EXPECT_NE(id_of(11), renamed);
    EXPECT_NE(id_of(12), replaced);
    EXPECT_EQ(screen->role_card_count(), 4u);
    EXPECT_EQ(screen->connector_layer()->get_instance_id(), connectors) << "the same chart";
    EXPECT_NE(screen->role_card(11)
                  ->get_node_as<Label>("CharacterPreview/RoleLabel")
                  ->get_text()
                  .find("风无痕"),
              std::string::npos);
    // The kept card takes its light along with the new readiness, and still opens its person.
    auto* badge = screen->role_card(10)->get_node_as<Control>("MainBreakthroughReadyBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->is_visible());
    host->ready.clear();
    screen->set_map_zoom(MAIN_DEFAULT_MAP_ZOOM);
    // Brings the card's visible middle into view, because a tap goes to a place on the screen and
    // would miss a card outside it.
    screen->focus_map_point(ui::role_card_visible_center_position(screen->role_card(10)));
    driver.frame();
    ASSERT_TRUE(driver.tap(path_of(screen->role_card(10)->get_node("FullCardHit"))).ok);
    EXPECT_EQ(host->character_opened, (std::vector<int64_t>{10}));
    // Counts the nodes on the map itself, where the registry's own count could not show a card
    // that was dropped from it but left in the tree.
    int cards = 0;
    for (const auto& child : screen->map_layer()->children())
        cards += child->get_name().starts_with("RoleCard") ? 1 : 0;
    EXPECT_EQ(cards, 4) << "no card of the last build is left on the map";
}

TEST_F(MainScreenTest, CardsMadeAheadInSmallStepsAreTheOnesTheFirstBuildShows) {
    add_members(4);
    // Starts at 1 because the call that finally returns true does not enter the loop body; steps
    // is therefore the number of calls made.
    int steps = 1;
    ObjectId made;
    // With a budget of 0 each call does one piece of work and returns, and true means that the
    // view is ready. The leader and four members make five cards, hence at least five calls.
    while (!screen->prepare_main_view(0)) {
        ++steps;
        // Finished cards wait in the stock under their registry number. Card 12 is missing there
        // until its turn comes, so its id is noted on a later pass.
        auto it = screen->card_stock().cards.find(12);
        if (it != screen->card_stock().cards.end()) made = it->second.card->get_instance_id();
    }
    EXPECT_GE(steps, 5) << "a card a step with no time to spare";
    ASSERT_NE(made, ObjectId{});
    screen->show_main_screen();
    driver.frame();
    ASSERT_NE(screen->role_card(12), nullptr);
    // The same id shows that the card made ahead was used and not a second one made for the view.
    EXPECT_EQ(screen->role_card(12)->get_instance_id(), made);
    EXPECT_EQ(screen->role_card_count(), 5u);
    // The view takes the cards out of the stock, so one left here would have been made for
    // nothing.
    EXPECT_TRUE(screen->card_stock().cards.empty());
}

// What a view shows, node by node: names, kinds, order, visibility, places, texts, pictures.
std::string view_outline(const Node* node, int depth = 0) {
    // Two spaces for each level of depth make parent and child visible in the text, so a node
    // moved to another parent changes the outline even if its own values stay the same.
    std::string out(static_cast<size_t>(depth) * 2, ' ');
    out += node->get_name() + " " + node->class_name();
    if (const Control* c = node->as_control()) {
        // The rectangle is relative to the parent, so a container that is off by some pixels shows
        // as one differing line and not as one for each node inside it.
        const Rect2 r = c->get_rect();
        // To a tenth, with -0 as 0: a place worked out another way may land on either.
        auto tenth = [](float v) { return std::round(v * 10.0) / 10.0 + 0.0; };
        // One control's line has the form: name, class, v or h for its own visibility, position,
        // size and layer, such as v 10.0,20.0 100.0x50.0 z10. For -0.04 the helper rounds to -0.0,
        // and adding 0.0 makes it print as 0.0.
        char place[96];
        std::snprintf(place, sizeof place, " %s %.1f,%.1f %.1fx%.1f z%d",
                      c->is_visible() ? "v" : "h", tenth(r.position.x), tenth(r.position.y),
                      tenth(r.size.x), tenth(r.size.y), c->get_z_index());
        out += place;
    }
    if (auto* l = dynamic_cast<const Label*>(node)) out += " \"" + l->get_text() + "\"";
    if (auto* t = dynamic_cast<const TextureRect*>(node)) out += " " + t->texture_path;
    out += "\n";
    // Children are written in tree order, so two views with the same nodes in another drawing
    // order give different outlines.
    for (const auto& child : node->children()) out += view_outline(child.get(), depth + 1);
    return out;
}

// Built ahead a card a step, with frames between, under the screen that shows meanwhile, the
// view is the one a build at once makes; it shows only once asked to.
TEST_F(MainScreenTest, AViewBuiltAheadIsTheOneABuildAtOnceMakes) {
    add_members(5);
    host->ready = {11};
    std::vector<std::string> outlines;
    // The first round builds in one go and gives the reference, the second builds ahead; both
    // outlines are compared after the loop.
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead);
        // A new screen for each round, so that no stock, view or parked root of the first can
        // serve the second.
        screen = std::make_unique<MainScreen>(*host);
        host->screen = screen.get();
        Control* shown = host->clear_root();  // another screen, as the loading one
        host->set_view(MainView::OTHER);
        driver.frame();
        int steps = 0;
        // In the first round the condition fails at once and prepare_main_view is not called at
        // all. In the second, a frame runs after each piece, so layouts and tweens get the chance
        // to interfere.
        while (ahead && !screen->prepare_main_view(0)) {
            driver.frame();
            ++steps;
            EXPECT_EQ(host->view(), MainView::OTHER);
            // The cards exist in the stock or the hidden view by now, but the registry a caller
            // asks must not give them out before the view is shown.
            EXPECT_EQ(screen->role_card(10), nullptr) << "nothing of it shows yet";
            EXPECT_TRUE(shown->is_visible_in_tree());
        }
        if (ahead) {
            // Six of these steps are the cards of the leader and five members; the others are the
            // remaining parts of the view.
            EXPECT_GE(steps, 18) << "the cards, the power and the view, a piece a step";
        }
        screen->show_main_screen();
        driver.frame();
        ASSERT_NE(screen->root_layer(), nullptr);
        EXPECT_TRUE(screen->root_layer()->is_visible_in_tree());
        EXPECT_EQ(screen->role_card_count(), 6u);
        outlines.push_back(view_outline(screen->root_layer()));
    }
    // The first line that differs, with the lines before it.
    std::istringstream made(outlines[0]), ahead(outlines[1]);
    std::string a, b, before;
    // The outlines are compared line by line, so the failure names the first node that differs
    // instead of printing two whole trees.
    while (std::getline(made, a)) {
        std::getline(ahead, b);
        ASSERT_EQ(b, a) << "after:\n" << before;
        // Keeps about the last 600 characters, enough to find the place in the tree without
        // flooding the message.
        before = (before.size() > 600 ? before.substr(before.size() - 600) : before) + a + "\n";
    }
    // The loop runs to the end of the reference only, so this last read catches nodes that exist
    // just in the view built ahead.
    EXPECT_FALSE(std::getline(ahead, b)) << b;
}

// A sect that changed while its view was built ahead (a read through a writable handle
// counts, as does a name written) still gets that view at the hand-over, its cards mended in
// place over the next frames: the hand-over's frame makes no card again.
TEST_F(MainScreenTest, AViewBuiltAheadShowsForASectThatChangedMeanwhileAndMendsItsCards) {
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed);
        // The roster is emptied because the second round adds five people again and the same host
        // is used; otherwise there would be ten.
        host->sect.sect.members.clear();
        add_members(5);
        screen = std::make_unique<MainScreen>(*host);
        host->screen = screen.get();
        host->clear_root();  // another screen, as the loading one
        host->set_view(MainView::OTHER);
        driver.frame();
        while (!screen->prepare_main_view(0)) driver.frame();
        // The view being prepared has no accessor while it is hidden, so it is found by its shape:
        // a canvas layer under the tree's root that is not visible and has a child. That child is
        // the view's root.
        ObjectId staged = 0;  // the view's root, on its hidden canvas
        for (const auto& child : driver.tree().root()->children())
            if (auto* canvas = child->as_canvas_layer();
                canvas && !canvas->visible && child->get_child_count() > 0)
                staged = child->get_child(0)->get_instance_id();
        ASSERT_NE(staged, 0u);
        // Member 1 carries registry number 11, whose card is read at the end. In the other round
        // nothing changes in content; a lookup through the writable state is enough to count as a
        // change.
        if (renamed)
            host->sect.sect.members.get_dict(1).set("name", "新来客");
        else
            host->sect.sect.state.find("sect_name");
        screen->show_main_screen();
        ASSERT_NE(screen->root_layer(), nullptr);
        EXPECT_EQ(screen->root_layer()->get_instance_id(), staged) << "built again at once";
        // Time for the cards to be mended in the frames after the hand-over; the root must still
        // be the same one after that.
        for (int i = 0; i < 10; ++i) driver.frame();
        EXPECT_EQ(screen->root_layer()->get_instance_id(), staged) << "built again a frame on";
        EXPECT_EQ(screen->role_card_count(), 6u);
        Control* card = screen->role_card(11);
        ASSERT_NE(card, nullptr);
        auto* words = card->get_node_as<Label>("CharacterPreview/RoleLabel");
        ASSERT_NE(words, nullptr);
        // One check for both rounds: the new name has to be on the card if it was written, and
        // must not be there if it was not.
        EXPECT_EQ(words->get_text().find("新来客") != std::string::npos, renamed)
            << words->get_text();
    }
}

// With the portraits decoded on workers, the cards made ahead show the same pictures as
// cards that read their own.
TEST_F(MainScreenTest, PortraitsDecodedAheadAreThePicturesTheCardsShow) {
    add_members(4);
    // One list of path and size for each round, filled in the same order of people, so that the
    // two can be compared as a whole.
    std::vector<std::vector<std::pair<std::string, Vector2>>> shown;
    for (bool decode : {false, true}) {
        SCOPED_TRACE(decode);
        // Pictures loaded in the first round would otherwise be taken from the cache in the
        // second, and the decoding ahead would never be put to use.
        texture_cache().clear();
        // The workers need real time, so each pass sleeps 200 microseconds. The limit of 5000
        // passes, at least one second of sleep, keeps the test from hanging if a picture never
        // arrives.
        for (int step = 0; step < 5000 && !screen->prepare_main_view(0, decode); ++step)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        screen->show_main_screen();
        driver.frame();
        auto& pictures = shown.emplace_back();
        // The leader's number is read from the record, unlike the members' 10 to 13, which
        // add_members fixes.
        const int64_t leader = host->sect.sect.leader.get_int("registry_no", -1);
        for (int64_t no : {leader, int64_t{10}, int64_t{11}, int64_t{12}, int64_t{13}}) {
            Control* card = screen->role_card(no);
            ASSERT_NE(card, nullptr);
            auto* mask = card->get_node_as<TextureRect>("CharacterPreview/AvatarMask");
            ASSERT_NE(mask, nullptr);
            ASSERT_NE(mask->texture, nullptr) << no;
            // The path alone would also match if a wrong or cut picture had been stored under it,
            // so the decoded size is recorded too.
            pictures.emplace_back(mask->texture_path, mask->texture->size());
        }
    }
    EXPECT_EQ(shown[1], shown[0]);
}

TEST_F(MainScreenTest, RankAndDetailDialogsOpenAndClose) {
    screen->show_main_screen();
    TapResult tap = driver.tap(path_of(screen->main_screen_node("RankButton")));
    ASSERT_TRUE(tap.ok);
    EXPECT_EQ(tap.reached, screen->main_screen_node("RankButton"))
        << (tap.reached ? tap.reached->get_path() : "none");
    Node* rank = host->dialog_stack()->dialog("sect_upgrade_dialog");
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->get_node_as<Label>("Panel/TitleLabel")->get_text(), "宗门品阶");
    EXPECT_EQ(host->dialog_stack()->depth(), 1);
    // It wears the scroll frame: the title on the frame's plate, every row on the paper
    // between the rolls, the close button under the bottom roll.
    driver.advance(0.6);
    auto* frame = rank->get_node_as<Control>(std::string("Panel/") + ui::TEMPLATE_NODE_NAME);
    ASSERT_NE(frame, nullptr);
    // Turns a control's own rectangle into canvas coordinates, with the scale and offset of its
    // parents included, so that parts under different parents can be compared. The node must exist
    // and be a control, as the cast is not checked.
    auto canvas = [](const Node* n) {
        auto* c = static_cast<const Control*>(n);
        return c->get_global_transform().xform_rect(Rect2({}, c->get_size()));
    };
    const Rect2 plate = canvas(frame->get_node("TitlePiece"));
    const Rect2 title = canvas(rank->get_node("Panel/TitleLabel"));
    EXPECT_TRUE(plate.has_point(title.center())) << "title at " << title.center().y << ", plate "
                                                 << plate.position.y << ".." << plate.end().y;
    const Rect2 roll = canvas(frame->get_node("BottomPiece"));
    // The roll picture has an empty strip above the drawn roll. Its height is given for the
    // picture at base size, so it is scaled by the drawn height: a roll drawn at half its base
    // height has its visible top at half that offset.
    const float paper_bottom =
        roll.position.y + ui::DEFAULT_BOTTOM_ROLL_VISUAL_TOP * roll.size.y / ui::BASE_BOTTOM_SIZE.y;
    for (const char* part :
         {"RankComparison/CurrentRank/RankName", "ConditionRows/RealmCondition/Text",
          "RewardsTitle", "RewardCards", "UpgradeButton"}) {
        const Rect2 r = canvas(rank->get_node(std::string("Panel/") + part));
        // A row has to begin below the plate's end and finish above the visible roll, so both ends
        // of the paper are tested for each part.
        EXPECT_GE(r.position.y, plate.end().y) << part;
        EXPECT_LE(r.end().y, paper_bottom) << part;
    }
    EXPECT_GE(canvas(rank->get_node("Panel/CloseButton")).position.y, paper_bottom) << "close";
    ASSERT_TRUE(driver.tap(path_of(rank->get_node("Panel/CloseButton"))).ok);
    // Closing is animated, so the dialog leaves the stack only after some time and not in the
    // frame of the tap.
    driver.advance(0.5);
    EXPECT_EQ(host->dialog_stack()->dialog("sect_upgrade_dialog"), nullptr);
    EXPECT_EQ(host->dialog_stack()->depth(), 0);

    main_screen::open_sect_detail_dialog(*host);
    Node* detail = host->dialog_stack()->dialog("sect_detail_dialog");
    ASSERT_NE(detail, nullptr);
    auto* first = detail->get_node_as<Label>("Panel/BasicInfoRows/InfoRow01/Label");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_text(), "门人总数");
    // The layout version names the stipend row "年奉".
    EXPECT_EQ(detail->get_node_as<Label>("Panel/BasicInfoRows/InfoRow05/Label")->get_text(),
              "年奉");
    EXPECT_FALSE(
        detail->get_node_as<Control>("Panel/BasicInfoRows/InfoRow06")->get_node("Missing"));
    main_screen::open_sect_detail_dialog(*host);  // opening again replaces it
    driver.frame();
    // A depth of 1 and not 2 shows that the second opening took the place of the first instead of
    // lying on top of it.
    EXPECT_EQ(host->dialog_stack()->depth(), 1);
}

TEST_F(MainScreenTest, DeathNoticeLeavesTheListOnlyOnceShown) {
    add_members(2);
    screen->show_main_screen();
    Dict dead = host->sect.sect.members.get_dict(0);
    dead.set("deceased", true);
    dead.set("deceased_year", 1);
    dead.set("deceased_month", 1);
    // Two entries wait in the list, so a notice taken away too early or twice shows in its size: 2
    // while the map moves, 1 once the first is up.
    host->state().set("pending_lifespan_notices", Array{dead, host->sect.sect.members.get_dict(1)});
    driver.frame(2);
    EXPECT_EQ(host->state().get_array("pending_lifespan_notices").size(), 2u) << "still panning";
    // The map first moves to the dead person's card and the dialog follows; the entry stays in the
    // saved list until then, so it is not lost if the game ends during the movement.
    driver.advance(0.5);
    Node* notice = host->dialog_stack()->dialog("notice_dialog");
    ASSERT_NE(notice, nullptr);
    // The notice carries the registry number of the first entry, so the list is worked off from
    // the front.
    EXPECT_EQ(notice->get_meta("deceased_registry_no").as_int(), 10);
    EXPECT_EQ(host->state().get_array("pending_lifespan_notices").size(), 1u);
    driver.frame(3);  // the dialog stops the upkeep: no second notice yet
    EXPECT_EQ(host->state().get_array("pending_lifespan_notices").size(), 1u);

    // Without a root layer the popup cannot be built and the notice stays saved.
    MainScreenHost& h = *host;
    // Clears the open notice first, so that the failure below comes from the absent root and not
    // from a dialog still on the stack.
    host->dialog_stack()->reset_dialog_runtime_state();
    host->dialog_stack()->set_root_layer(nullptr);
    // The function reports failure and leaves the entry alone, which lets a later call show it.
    EXPECT_FALSE(main_screen::open_next_lifespan_death_notice(h, *screen));
    EXPECT_EQ(host->state().get_array("pending_lifespan_notices").size(), 1u);
}

// The split notice wears the game's short frame, centred, with its art and its styled words:
// built from its layout it had no frame, no reputation icon and a bare button.
TEST_F(MainScreenTest, SplitNoticeWearsTheShortFrameWithItsArt) {
    screen->show_main_screen();
    main_screen::open_department_unlock_dialog(*host, {"山门院", "游历堂", "会盟阁"}, "外务堂",
                                               [] {});
    Node* dialog = host->dialog_stack()->dialog("notice_dialog");
    ASSERT_NE(dialog, nullptr);
    // The panel is reached through the parent of its tag row, so the test does not rely on the
    // panel's own name.
    auto* tags = to_control(dialog->find_child("DepartmentTags"));
    ASSERT_NE(tags, nullptr);
    Control* panel = to_control(tags->get_parent());
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->get_size().x, 668);
    EXPECT_GE(panel->get_size().y, 500);
    // Half of what is left over on the 750 x 1334 canvas: with a width of 668 the left edge lies
    // at (750 - 668) / 2 = 41.
    EXPECT_EQ(panel->get_position(), (Vector2(750, 1334) - panel->get_size()) * 0.5f)
        << "centred on the design canvas";
    EXPECT_NE(panel->get_node(ui::TEMPLATE_NODE_NAME), nullptr) << "the popup frame";
    auto* icon = dynamic_cast<TextureRect*>(dialog->find_child("ReputationIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->texture, nullptr);
    EXPECT_EQ(icon->get_rect(), Rect2(166, 12, 36, 36));
    for (const char* name : {"PowerLabel", "PowerValue"}) {
        auto* l = dynamic_cast<Label*>(dialog->find_child(name));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->get_theme_font_size("font_size"), 25) << name;
        EXPECT_EQ(l->get_theme_color("font_color"), Color::from_html("#21160d")) << name;
        EXPECT_EQ(l->get_theme_color("font_outline_color"), Color::from_html("#fff4be")) << name;
        EXPECT_EQ(l->get_theme_constant("outline_size"), 1) << name;
    }
    EXPECT_EQ(dynamic_cast<Label*>(dialog->find_child("PowerValue"))->get_text(), "+30");
    auto* confirm = dynamic_cast<TextureButton*>(dialog->find_child("ConfirmButton"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_NE(confirm->texture_normal, nullptr);
    auto* caption = confirm->get_node_as<Label>("Label");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->get_theme_font_size("font_size"), 30);
    EXPECT_EQ(caption->get_text(), "确定");
    auto* tag = dynamic_cast<Control*>(dialog->find_child("Tag03"));
    ASSERT_NE(tag, nullptr);
    // Tags are 150 wide and 166 apart, so three take 2 x 166 + 150 = 482. Centred in 550 that
    // leaves 34 on the left, and the third tag starts at 34 + 332 = 366.
    EXPECT_EQ(tag->get_rect(), Rect2(34 + 2 * 166, 0, 150, 74)) << "the row centred in 550";
}

TEST_F(MainScreenTest, UnlockNoticeForOpenedHallsShowsNoReputation) {
    screen->show_main_screen();
    // Set by the callback given to the dialog; it may turn true only after the confirm button was
    // pressed and the closing has run its time.
    bool closed = false;
    main_screen::open_department_unlock_dialog(*host, {"执法堂", "传法堂"}, "",
                                               [&] { closed = true; });
    Node* dialog = host->dialog_stack()->dialog("notice_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* power = to_control(dialog->find_child("PowerContent"));
    ASSERT_NE(power, nullptr);
    EXPECT_FALSE(power->is_visible());
    // The second of the two halls has a tag of its own, so the list is shown in full although the
    // reputation part is hidden.
    EXPECT_NE(dialog->find_child("Tag02"), nullptr);
    ASSERT_TRUE(driver.tap(path_of(dialog->find_child("ConfirmButton"))).ok);
    driver.advance(0.5);
    EXPECT_TRUE(closed);
}

// Every connector line is the one grain picture tinted with the line colour over its dark
// outline; the lines were flat colour.
TEST_F(MainScreenTest, ConnectorLinesShareTheGrainTintedWithTheLineColour) {
    add_members(4);
    screen->show_main_screen();
    driver.frame();
    int lines = 0, outlines = 0;
    const Texture* grain = nullptr;
    for (const auto& child : screen->connector_layer()->children()) {
        // The bow is a picture of its own kind in the same layer and would fail the checks made
        // for lines.
        if (child->get_name() == "ConnectorBow") continue;
        if (auto* line = dynamic_cast<TextureRect*>(child.get())) {
            ++lines;
            EXPECT_EQ(line->texture_path, sect::CONNECTOR_GRAIN_PATH);
            ASSERT_NE(line->texture, nullptr);
            // The first line found sets the reference, and the others must point to the very same
            // texture object, not to equal copies of it.
            if (!grain) grain = line->texture.get();
            EXPECT_EQ(line->texture.get(), grain) << "one shared picture";
            EXPECT_EQ(line->stretch_mode, StretchMode::Tile);
            EXPECT_EQ(line->self_modulate, Color::from_html(sect::CONNECTOR_LINE_COLOR));
            EXPECT_EQ(line->get_z_index(), 1);
        } else if (auto* outline = dynamic_cast<ColorRect*>(child.get())) {
            ++outlines;
            EXPECT_EQ(outline->color, Color::from_html(sect::CONNECTOR_OUTLINE_COLOR));
        }
    }
    EXPECT_GT(lines, 0);
    // Lines and outlines are made in pairs, so equal totals show that no line lost its dark border
    // and no border was left without its line.
    EXPECT_EQ(lines, outlines) << "a line on every outline";
}

TEST_F(MainScreenTest, ChatterSpeaksOverVisibleCardsAndClearsBehindDialogs) {
    add_members(3);
    screen->show_main_screen();
    screen->center_on_leader();
    double waited = 0;
    while (screen->bubble_count() == 0 && waited < 31.0) {  // the first line comes within 10..30 s
        driver.frame();
        waited += driver.frame_step();
    }
    // The first line is not due before 10 seconds; the 0.1 allows for the rounding of time added
    // up frame by frame.
    EXPECT_GE(waited, 10.0 - 0.1);
    EXPECT_EQ(screen->bubble_count(), 1u);
    host->dialog_stack()->begin_dialog_pause();
    driver.frame();
    EXPECT_EQ(screen->bubble_count(), 0u);
    // Ends the pause begun above, so that begin and end stay in pairs on the stack.
    host->dialog_stack()->end_dialog_pause();
}

// Every bubble holds its words inside its board, and the words read in the default window at
// the default zoom and zoomed out as far as the map goes.
TEST_F(MainScreenTest, ChatterBubblesHoldTheirLinesAndReadAtTheDefaultWindow) {
    add_members(3);
    screen->show_main_screen();
    for (double zoom : {MAIN_DEFAULT_MAP_ZOOM, ZOOM_MIN}) {
        screen->set_map_zoom(zoom);
        screen->center_on_leader();
        int seen = 0;
        // Waits in simulated time, up to 200 seconds or four bubbles for each zoom, since the
        // moment a member speaks is not fixed.
        for (double waited = 0; waited < 200.0 && seen < 4; waited += driver.frame_step()) {
            driver.frame();
            // The star matches whatever follows the prefix, so the bubbles of different speakers
            // are found with one search.
            for (Node* n : screen->root_layer()->find_children("Speech_*")) {
                auto* bubble = dynamic_cast<Control*>(n);
                auto* text = bubble ? bubble->get_node_as<Label>("Text") : nullptr;
                ASSERT_NE(text, nullptr);
                // A bubble that is still growing or shrinking has another scale and would be
                // measured wrongly. It also stays up for many frames, so the mark set below makes
                // it count once.
                if (bubble->get_scale().x != 1.0f || bubble->has_meta("looked_at")) continue;
                bubble->set_meta("looked_at", true);
                ++seen;
                const std::string& line = text->get_text();
                const Rect2 words = text->get_rect();
                EXPECT_GE(words.position.x, 0.0f) << line;
                EXPECT_GE(words.position.y, 0.0f) << line;
                EXPECT_LE(words.end().x, bubble->get_size().x) << line;
                EXPECT_LE(words.end().y, bubble->get_size().y) << line;
                const TextStyle style = text->text_style();
                EXPECT_LE(text_width(line, style), text->get_size().x + 0.5f) << line;
                // The wrapping width of 100000 is wider than a line can get, so the height comes
                // only from breaks written in the text itself.
                EXPECT_LE(text_height(line, style, 100000.0f), text->get_size().y + 0.5f) << line;
                // The words found too small are gathered into one message, which then names the
                // line and the zoom together.
                std::string small;
                for (const ui::SmallText& t : ui::find_small_text(bubble)) small += " " + t.text;
                EXPECT_TRUE(small.empty()) << line << small << " at zoom " << zoom;
            }
        }
        // At least two bubbles must have been measured; otherwise a zoom at which nobody spoke
        // would pass without a single check.
        EXPECT_GE(seen, 2) << "zoom " << zoom;
        screen->clear_bubbles();
    }
}

// With the chart panned so cards stand under the name plate, the power figure and the task
// strip, members still chatter, but never where the HUD would cut their words.
TEST_F(MainScreenTest, ChatterBubblesNeverLieUnderTheHud) {
    add_members(6);
    screen->show_main_screen();
    // Each pan starts from this offset and not from the last one, so the three positions do not
    // add up.
    const Vector2 home = screen->map_offset();
    int seen = 0;
    for (float pan : {-250.0f, -380.0f, 350.0f}) {
        screen->set_map_offset(home + Vector2(0, pan));
        // The target is two more bubbles at each pan, so a talkative first position cannot use up
        // the checks meant for the others.
        const int before = seen;
        for (double waited = 0; waited < 90.0 && seen < before + 2; waited += driver.frame_step()) {
            driver.frame();
            for (Node* n : screen->root_layer()->find_children("Speech_*")) {
                auto* bubble = dynamic_cast<Control*>(n);
                if (!bubble || bubble->get_scale().x != 1.0f || bubble->has_meta("looked_at"))
                    continue;
                bubble->set_meta("looked_at", true);
                ++seen;
                // The search covers the whole view, but only pairs with a bubble on either side
                // matter here: its words under something, or the bubble over other words. Text
                // covered by something else is not this test's concern.
                for (const ui::CoveredText& t :
                     ui::find_covered_text(&driver.tree(), screen->main_screen()))
                    if (t.path.find("Speech_") != std::string::npos ||
                        t.cover.find("Speech_") != std::string::npos)
                        ADD_FAILURE() << "pan " << pan << ": " << ui::describe(t);
            }
        }
        screen->clear_bubbles();
    }
    // Only the total is checked, since a pan may leave no free place for a bubble, and then
    // staying silent is right.
    EXPECT_GT(seen, 0);
}

TEST_F(MainScreenTest, NoticeBadgesFollowTheirConditionsAndKeepTheirWobble) {
    screen->show_main_screen();
    Control* welfare = screen->main_screen_control("WelfareButton");
    ASSERT_NE(welfare, nullptr);
    EXPECT_EQ(welfare->get_node("UpgradeNotice"), nullptr);
    host->notices_on = true;
    screen->refresh_main_upgrade_notices();
    Node* badge = welfare->get_node("UpgradeNotice");
    ASSERT_NE(badge, nullptr);
    screen->refresh_main_upgrade_notices();
    // Making the badge again on each refresh would start its wobble from the beginning each time,
    // so the node has to be the same one.
    EXPECT_EQ(welfare->get_node("UpgradeNotice"), badge) << "a shown badge is not recreated";
    // The notice condition is still true at this point: the lock alone has to take the badge away,
    // and within the call, as no frame runs before the check.
    welfare->set_meta("feature_locked", true);
    screen->refresh_main_upgrade_notices();
    EXPECT_EQ(welfare->get_node("UpgradeNotice"), nullptr);
}

TEST_F(MainScreenTest, SectHomeCloudsCrossByThemselves) {
    screen->show_main_screen();
    screen->show_sect_home_screen();
    auto* cloud = dynamic_cast<SectHomeCloudFlow*>(screen->main_screen_node("CloudLayer/Cloud01"));
    ASSERT_NE(cloud, nullptr);
    // Late enough for the first cloud to have faded in and to be in the middle of its crossing,
    // where it is fully opaque.
    driver.advance(19.0);
    EXPECT_TRUE(cloud->is_visible());
    EXPECT_NEAR(cloud->self_modulate.a, 1.0f, 0.02f);
    float x = cloud->get_position().x;
    // One more second without a call to the cloud: it has to move on through its own frame work.
    driver.advance(1.0);
    EXPECT_GT(cloud->get_position().x, x);
    auto* late = dynamic_cast<SectHomeCloudFlow*>(screen->main_screen_node("CloudLayer/Cloud02"));
    ASSERT_NE(late, nullptr);
}

TEST_F(MainScreenTest, UnlockNoticesDrainOneAtATimeThenRebuild) {
    screen->show_main_screen();
    // The queue has to outlive the dialogs, because each confirmation takes the next notice from
    // it.
    std::deque<sect::DepartmentUnlockNotice> queue = {{{"山门院", "游历堂"}, "外务堂"},
                                                      {{"执法堂"}, ""}};
    int rebuilds = 0;
    main_screen::open_next_department_unlock_dialog(*host, queue, [&] { ++rebuilds; });
    for (int shown = 0; shown < 2; ++shown) {
        Node* dialog = host->dialog_stack()->dialog("notice_dialog");
        ASSERT_NE(dialog, nullptr) << shown;
        // Only the first notice, the split of a hall, shows the reputation part, which also proves
        // that the two come in the order of the queue.
        EXPECT_EQ(to_control(dialog->find_child("PowerContent"))->is_visible(), shown == 0);
        ASSERT_TRUE(driver.tap(path_of(dialog->find_child("ConfirmButton"))).ok);
        driver.advance(0.5);
    }
    EXPECT_TRUE(queue.empty());
    // One rebuild after the last notice and not one for each, so the chart is not built anew under
    // a dialog that is still to come.
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(MainScreenTest, ReadyCardsCarryOneBadgeAndOneLight) {
    add_members(2);
    screen->show_main_screen();
    Control* card = screen->role_card(10);
    ASSERT_NE(card, nullptr);
    // The card's own light, from the role card widget.
    ASSERT_NE(card->get_node("CharacterPreview/BreakthroughReadyEffect"), nullptr);
    EXPECT_EQ(count_named(card, "BreakthroughReadyEffect"), 1);
    Dict person = host->sect.sect.members.get_dict(0);
    host->ready = {10};
    screen->refresh_role_card(person);
    screen->refresh_role_card(person);  // still a single rotation and pulse
    auto* badge = card->get_node_as<Control>("MainBreakthroughReadyBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->is_visible());
    EXPECT_EQ(count_named(card, "MainBreakthroughReadyBadge"), 1);
    // The light and the badge are both animated but share a single watcher that tells whether the
    // card is on screen.
    EXPECT_EQ(count_named(card, "AnimationVisibility"), 1);
    EXPECT_TRUE(
        card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect")->is_visible());
    // The dead read "已圆寂" and show neither.
    person.set("deceased", true);
    // The host still lists 10 as ready, so being dead has to win over being ready.
    screen->refresh_role_card(person);
    EXPECT_FALSE(badge->is_visible());
    EXPECT_EQ(card->get_node_as<Label>("CharacterPreview/IncomeLabel")->get_text(), "已圆寂");
}

// A refresh redraws every part of the card from the record: the background and the dharma
// badge by dharma, the realm tag and words by realm, the title "post name", no name line,
// the income or "已圆寂", and the greyed art of the dead.
TEST_F(MainScreenTest, ARefreshRedrawsEveryPartTheCardShows) {
    // Pairs a name for the failure message with a change to the record. std::function gives the
    // lambdas, each of a type of its own, one common type for the array.
    struct Case {
        const char* what;
        std::function<void(Dict&)> change;
    };
    const Case cases[] = {
        {"condensed once", [](Dict& p) { p.set("dharma_level", 1); }},
        {"condensed thrice", [](Dict& p) { p.set("dharma_level", 3); }},
        {"broke through", [](Dict& p) { p.set("jianghu_level_index", 1); }},
        {"risen and renamed",
         [](Dict& p) {
             p.set("member_post", "内门弟子");
             p.set("name", "新名");
             p.set("income", 1234567);
         }},
        {"died", [](Dict& p) { p.set("deceased", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new roster, so the changes do not pile up; the new member gets
        // registry number 10 again.
        host->sect.sect.members = Array();
        add_members(1);
        screen->show_main_screen();
        Dict person = host->sect.sect.members.get_dict(0);
        Control* card = screen->role_card(10);
        ASSERT_NE(card, nullptr);
        // The record is changed only after the card was built, so whatever the card shows of the
        // change must come from the refresh.
        c.change(person);
        screen->refresh_role_card(person);
        // The card is redrawn in place. The pointers to its parts are taken after this, so they
        // belong to the card now on the map.
        ASSERT_EQ(screen->role_card(10), card);
        auto* bg = card->get_node_as<TextureRect>("CharacterPreview/RoleBg");
        auto* badge = card->get_node_as<TextureRect>("CharacterPreview/DharmaTitleBadge");
        auto* tag = card->get_node_as<TextureRect>("CharacterPreview/RealmTag");
        auto* realm = card->get_node_as<Label>("CharacterPreview/LevelBadge");
        auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
        auto* income = card->get_node_as<Label>("CharacterPreview/IncomeLabel");
        ASSERT_TRUE(bg && badge && tag && realm && title && income);
        EXPECT_EQ(bg->texture_path, people::role_template_background_path(person));
        // An empty path means that there is no badge at this level, and then the node must be
        // hidden and its old picture does not matter.
        const std::string dharma = people::role_template_dharma_badge_path(person);
        EXPECT_EQ(badge->is_visible(), !dharma.empty());
        if (!dharma.empty()) {
            EXPECT_EQ(badge->texture_path, dharma);
        }
        // Compares the texture objects themselves, because a picture asked for by its key is
        // shared through the store.
        EXPECT_EQ(tag->texture.get(), ui::ui_texture(ui::realm_badge_texture_key(person)).get());
        EXPECT_EQ(realm->get_text(), ui::role_card_realm_text(person));
        std::string post;
        for (const sect::ChartCard& chart_card : screen->chart().cards)
            if (chart_card.person.get_int("registry_no") == 10) post = chart_card.post;
        EXPECT_EQ(title->get_text(), post + " " + person.get_string("name"));
        if (auto* name = card->get_node_as<Label>("CharacterPreview/NameLabel")) {
            EXPECT_FALSE(name->is_visible());
        }
        EXPECT_EQ(income->get_text(),
                  person.get_bool("deceased")
                      ? std::string("已圆寂")
                      : "+" + NumberFormatter::compact(host->monthly_income(person)) + "灵石/月");
        EXPECT_EQ(card->get_meta("deceased_visual").as_bool(), person.get_bool("deceased"));
    }
}

TEST_F(MainScreenTest, AResizedCardTakesItsLightBadgeAndWatcherAlong) {
    add_members(2);
    screen->show_main_screen();
    Control* card = screen->role_card(10);
    ASSERT_NE(card, nullptr);
    host->ready = {10};
    screen->refresh_role_card(host->sect.sect.members.get_dict(0));
    auto* badge = card->get_node_as<Control>("MainBreakthroughReadyBadge");
    auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect");
    auto* bg = card->get_node_as<Control>("CharacterPreview/RoleBg");
    auto* watcher = card->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility");
    ASSERT_TRUE(badge && light && bg && watcher);
    // Measured before the art shrinks, so that the check below can ask for exactly half of it.
    float badge_width = badge->get_size().x;
    // The card is resized as a closer zoom would: the art halves, the bounds move.
    bg->set_size(bg->get_size() * 0.5f);
    light->set_size({100, 100});
    card->set_meta("visible_bounds", Rect2(10, 20, 100, 60));
    // A freed card on the registry is skipped and forgotten.
    Control* other = screen->role_card(11);
    ASSERT_NE(other, nullptr);
    // remove_child hands back the ownership, and reset frees the card on the spot. The screen is
    // not told, so its registry still lists number 11 when the refresh runs.
    other->get_parent()->remove_child(other).reset();
    screen->refresh_main_map_role_card_text_antialiasing();
    EXPECT_NEAR(badge->get_size().x, badge_width * 0.5f, 0.01f);
    EXPECT_TRUE(badge->is_visible());
    EXPECT_EQ(light->pivot_offset, (Vector2{50, 50}));
    // The margin is half the larger side: max(100, 60) / 2 = 50, which turns (10, 20, 100, 60)
    // into (-40, -30, 200, 160).
    EXPECT_EQ(watcher->rect, Rect2(10, 20, 100, 60).grow(50));
    EXPECT_EQ(screen->role_card(11), nullptr);
    EXPECT_EQ(count_named(card, "MainBreakthroughReadyBadge"), 1);
}

// The screen's own card hooks: the ready badge 114 x 84 per 320 of the art's width, raised
// by 0.3 of its height over the art's corner, pulsing only while shown; the light turning
// only while ready; one watcher over the bounds grown by half their larger side; the light
// turning about its centre after a resize.
TEST_F(MainScreenTest, TheCardHooksOfTheScreenKeepTheirMeasures) {
    add_members(2);
    screen->show_main_screen();
    Control* card = screen->role_card(10);
    ASSERT_NE(card, nullptr);
    Dict person = host->sect.sect.members.get_dict(0);
    screen->sync_main_role_ready_badge(card, false);
    // The badge is made the first time it is needed, so cards that are never ready do not carry a
    // hidden node.
    EXPECT_EQ(card->get_node("MainBreakthroughReadyBadge"), nullptr) << "none made to hide";
    screen->sync_main_role_ready_badge(card, true);
    auto* badge = card->get_node_as<Control>("MainBreakthroughReadyBadge");
    auto* bg = card->get_node_as<TextureRect>("CharacterPreview/RoleBg");
    ASSERT_TRUE(badge && bg);
    // The picture may have empty edges, so the badge is measured against the part that is really
    // drawn, carried over into the card's coordinates.
    const Rect2 local = ui::texture_rect_visible_bounds(bg);
    const Transform2D to_card = bg->get_transform_to(card);
    const Vector2 a = to_card.xform(local.position), b = to_card.xform(local.end());
    const float w = b.x - a.x;
    // With art drawn 160 wide, for example, the badge is 57 x 42 and its top lies 0.3 x 42 = 12.6
    // above the art's corner.
    EXPECT_NEAR(badge->get_size().x, 114 * w / 320, 0.01f);
    EXPECT_NEAR(badge->get_size().y, 84 * w / 320, 0.01f);
    EXPECT_NEAR(badge->get_position().x, a.x, 0.01f);
    EXPECT_NEAR(badge->get_position().y, a.y - 0.3f * badge->get_size().y, 0.01f);
    EXPECT_EQ(badge->pivot_offset, badge->get_size() * 0.5f);
    EXPECT_TRUE(badge->is_visible());
    EXPECT_TRUE(badge->get_meta("pulse_running").as_bool());
    screen->sync_main_role_ready_badge(card, false);
    EXPECT_FALSE(badge->is_visible());
    EXPECT_FALSE(badge->get_meta("pulse_running").as_bool());
    // The pulse may stop at any size, so the scale has to be set back, or the badge would start
    // off-size the next time it is shown.
    EXPECT_EQ(badge->get_scale(), Vector2(1, 1));

    auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect");
    ASSERT_NE(light, nullptr);
    host->ready = {10};
    screen->refresh_role_card_breakthrough_button(card, person);
    EXPECT_TRUE(light->is_visible());
    EXPECT_TRUE(badge->is_visible());
    EXPECT_TRUE(light->get_meta("breakthrough_ready_running").as_bool());
    EXPECT_DOUBLE_EQ(light->get_meta("breakthrough_rotation_seconds").as_float(), 7.0);
    host->ready = {};
    screen->refresh_role_card_breakthrough_button(card, person);
    EXPECT_FALSE(light->is_visible());
    EXPECT_FALSE(badge->is_visible());
    // The turn is set back to zero together with the hiding, for the same reason as the badge's
    // scale.
    EXPECT_EQ(light->get_rotation(), 0.0f);

    Control* other = screen->role_card(11);
    ASSERT_NE(other, nullptr);
    other->set_meta("visible_bounds", Rect2(10, 20, 100, 60));
    // Two tweens are handed over for the same card, and the second has to join the watcher made
    // for the first.
    for (int i = 0; i < 2; ++i) screen->track_visible_card_animation(other, create_tween(other));
    EXPECT_EQ(count_named(other, "AnimationVisibility"), 1);
    auto* watcher = other->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility");
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->rect, Rect2(10, 20, 100, 60).grow(50));

    light->set_size({100, 80});
    screen->sync_role_card_breakthrough_particles_layout(card);
    EXPECT_EQ(light->pivot_offset, Vector2(50, 40));
}

TEST_F(MainScreenTest, MonthlyGainsRiseOverTheCardsAndTheFundsSixAFrame) {
    ui::FloatingGains gains(*host);
    screen->set_floating_gains(&gains);
    add_members(2);
    screen->show_main_screen();
    driver.frame();
    ASSERT_NE(screen->role_card(1), nullptr);
    // The HUD tells the gains where the funds figure stands; a resource without a place here would
    // have nowhere to float from.
    EXPECT_EQ(gains.resource_float_positions.count("funds"), 1u);
    // A reference to the host's own list, so its size shows directly how much the screen has taken
    // from it.
    Array& pending = host->sect.pending_monthly_point_gains();
    pending.push_back(Dict{{"registry_no", 1}, {"amount", 31}});
    pending.push_back(Dict{{"resource", "funds"}, {"source", "yearly_stipend"}, {"amount", -40}});
    pending.push_back(Dict{{"resource", "funds"}, {"source", "character_total"}, {"amount", 99}});
    // Eight entries in all, and nobody has number 999: an entry without a card still uses up one
    // of the six places in a frame, so 8 - 6 = 2 are left.
    for (int i = 0; i < 5; ++i) pending.push_back(Dict{{"registry_no", 999}, {"amount", 5}});
    driver.frame();
    // Six entries started this frame; two wait for the next.
    EXPECT_EQ(pending.size(), 2u);
    Control* floater = screen->role_card(1)->find_child_as<Control>("MonthlySpiritGain");
    ASSERT_NE(floater, nullptr);
    std::vector<std::string> texts;
    // Collects the texts of the running labels. The stipend of -40 is there, while the entry with
    // source character_total is taken from the list without showing its 99.
    for (Control* c : gains.active())
        if (auto* l = dynamic_cast<Label*>(c)) texts.push_back(l->get_text());
    EXPECT_EQ(texts, std::vector<std::string>{"-40"});
    driver.frame();
    EXPECT_TRUE(pending.empty());
    // Opening a dialog drops what is pending and frees the running floaters.
    pending.push_back(Dict{{"registry_no", 1}, {"amount", 7}});
    // Opens a plain dialog, which is enough for the stack to count as busy; both the waiting entry
    // and the floaters already in flight have to go within one frame.
    host->dialog_stack()->open_dialog("notice_dialog", std::make_unique<Control>("Notice"));
    driver.frame();
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(gains.active().empty());
}

TEST_F(MainScreenTest, ThePowerPillNeverReadsAsOneWithTheFigureItLandsOn) {
    screen->show_main_screen();
    // The map where a loaded game puts it: the leader's card in view, not under the plate.
    screen->center_on_leader();
    driver.frame(2);
    // New members raise the total: the next full refresh rolls the figure, and the pill
    // flies onto it, lands and fades.
    add_members(3);
    screen->refresh_resource_hud(true);
    int pill_frames = 0, hidden_frames = 0;
    // Four seconds at 60 frames each, watched frame by frame, because words may be covered for a
    // moment only.
    for (int frame = 0; frame < 60 * 4; ++frame) {
        driver.frame();
        Node* pill = screen->main_screen()->find_child("BattlePowerChangeBadge");
        if (!pill) continue;
        ++pill_frames;
        // The amount with the rise's arrow beside it, the two centred in the pill.
        auto* amount = pill->get_node_as<Label>("Amount");
        auto* arrow = pill->get_node_as<TextureRect>("Arrow");
        ASSERT_TRUE(amount && arrow);
        EXPECT_EQ(arrow->texture_path, POWER_RISE_ARROW_TEXTURE);
        // The arrow's place depends on the amount's width, so the two are tied to each other and
        // their common middle is then compared with the middle of the pill.
        EXPECT_NEAR(arrow->get_position().x, amount->get_rect().end().x + POWER_ARROW_SPACING,
                    0.01f);
        EXPECT_NEAR((amount->get_position().x + arrow->get_rect().end().x) * 0.5f,
                    POWER_BADGE_SIZE.x * 0.5f, 0.5f);
        auto* figure = screen->main_screen()->find_child_as<Label>("BattlePowerValue");
        ASSERT_NE(figure, nullptr);
        // The figure is made fully transparent while the pill lies on it, so that two numbers are
        // not read as one.
        if (figure->modulate.a == 0) ++hidden_frames;
        for (const ui::CoveredText& t :
             ui::find_covered_text(&driver.tree(), screen->main_screen()))
            ADD_FAILURE() << "frame " << frame << ": " << ui::describe(t);
    }
    // Guards against a run in which the pill did not appear and the checks in the loop were never
    // made.
    EXPECT_GT(pill_frames, 30);
    EXPECT_GT(hidden_frames, 0);  // it lay on the figure, which hid under it
    auto* figure = screen->main_screen()->find_child_as<Label>("BattlePowerValue");
    ASSERT_NE(figure, nullptr);
    // After the pill is gone the figure has to be fully visible again.
    EXPECT_EQ(figure->modulate.a, 1.0f);
}

// How much of a text's ink is solid at the default window (450 x 800, 0.6 of the design):
// thin brush strokes at 12 to 14 px are mostly antialiased edge.
double solid_ink_share(const Label* label) {
    // Without a face or a drawn line the result is 0, which fails the caller's minimum instead of
    // passing by mistake.
    TextStyle style = label->text_style();
    FontRef font = style_font(style);
    if (!font) return 0;
    // Draws the words at the scale they have in the window, so a size of 20 in the design is
    // measured as 12 pixels.
    Font::LineImage line = font->line_image(label->get_text(), style.size, 0, 0.6f);
    if (!line.texture) return 0;
    const Image& image = line.texture->image();
    int inked = 0, solid = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The fourth byte of a pixel is its alpha. From 32 on it counts as ink and from 192 on
            // as solid, so faint edges lower the share: 60 solid pixels among 100 inked ones give
            // 0.6.
            const uint8_t a = image.pixel(x, y)[3];
            inked += a >= 32;
            solid += a >= 192;
        }
    // The cast comes before the division, which would otherwise cut each share below 1 down to 0.
    return inked ? static_cast<double>(solid) / inked : 0;
}

TEST_F(MainScreenTest, TheHudFiguresReadAtAGlanceInTheDefaultWindow) {
    add_members(3);
    screen->show_main_screen();
    driver.frame(2);
    std::vector<Label*> figures;
    for (const char* key : {"funds", "recruit_jade", "sect_power", "aptitude_jade"})
        figures.push_back(screen->resource_label(key));
    figures.push_back(screen->main_screen()->find_child_as<Label>("BattlePowerValue"));
    // Taken from the first figure; the others must use the same font object.
    FontRef face;
    for (Label* figure : figures) {
        ASSERT_NE(figure, nullptr);
        SCOPED_TRACE(figure->get_path());
        ASSERT_FALSE(figure->get_text().empty());
        // One face and one outline for all of them.
        TextStyle style = figure->text_style();
        if (!face) face = style_font(style);
        EXPECT_EQ(style_font(style), face);
        EXPECT_GE(style.outline_size, 3);
        EXPECT_GE(solid_ink_share(figure), 0.5) << figure->get_text();
    }
}

TEST_F(MainScreenTest, AStepRiseShowsOneLevelUpOnceTheMapIsVisible) {
    add_members(1);
    screen->show_main_screen();
    Dict person = host->sect.sect.members.get_dict(0);
    screen->refresh_role_card(person);  // the first refresh records the step only
    person.set("step", 3);
    // Two rises, to 3 and to 5, are reported before a frame runs, and together they may start only
    // one effect.
    screen->refresh_role_card(person);
    person.set("step", 5);
    screen->refresh_role_card(person);
    driver.frame();
    Control* card = screen->role_card(10);
    EXPECT_EQ(count_named(card, "MainRoleUpgrade"), 1);
    // The effect has to remove itself when it is over, without another refresh of the card.
    driver.advance(2.0);
    EXPECT_EQ(count_named(card, "MainRoleUpgrade"), 0);
}

TEST_F(MainScreenTest, RidersFlyWithTrailsAndStopWhileParked) {
    screen->show_main_screen();
    auto* riders = dynamic_cast<FlyingRolesEffect*>(screen->flying_roles());
    ASSERT_NE(riders, nullptr);
    // Starts a flight by hand, so the test does not have to wait for one to begin at random.
    riders->sim().start_random_flight(0, true, 600, 0);
    driver.frame();
    EXPECT_NE(riders->find_child("FlyingRole_01"), nullptr);
    EXPECT_NE(riders->find_child("FlyingSwordTrailCore"), nullptr);
    // The flight's own clock is compared, since it moves whenever the effect is being run,
    // whatever the riders look like.
    double before = riders->sim().elapsed_time();
    screen->show_sect_home_screen();  // parked: nothing moves
    driver.advance(1.0);
    EXPECT_DOUBLE_EQ(riders->sim().elapsed_time(), before);
    // Nothing in the state changed in between, so the same parked view returns and the pointer to
    // its riders is still valid.
    screen->show_main_screen();
    driver.advance(0.5);
    EXPECT_GT(riders->sim().elapsed_time(), before);
}

class MainScreenPicture : public MainScreenFixture {
  protected:
    // The offscreen renderer draws real pixels without a window, which capture_png needs.
    MainScreenPicture() : MainScreenFixture(RendererKind::Offscreen) {}
};

TEST_F(MainScreenPicture, ThePowerPillPassesOverTheSettingsGearAndThePlate) {
    screen->show_main_screen();
    screen->center_on_leader();
    driver.frame(2);
    // Counting up beside the sect's plate and flying onto the figure, the pill passes the
    // settings gear and the plate's end: it stays whole in front of them, its figure read.
    add_members(3);
    screen->refresh_resource_hud(true);
    Control* gear = screen->main_screen_control("SettingsButton");
    Control* plate = screen->main_screen_control("SectNameFrame");
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(plate, nullptr);
    // The gear and the plate are pictures a player must see whole, not only the pill's words.
    ui::mark_figure(gear);
    ui::mark_figure(plate, plate->get_parent());  // its own label and pencil lie on it
    int pill_frames = 0, beside = 0;
    for (int frame = 0; frame < 60 * 4; ++frame) {
        driver.frame();
        auto* pill = screen->main_screen()->find_child_as<Control>("BattlePowerChangeBadge");
        if (!pill) continue;
        ++pill_frames;
        // Frames in which the pill touches neither the gear nor the plate say nothing about their
        // order and are left out of the count.
        if (!pill->get_global_rect().intersects(gear->get_global_rect()) &&
            !pill->get_global_rect().intersects(plate->get_global_rect()))
            continue;
        ++beside;
        // In flight the pill passes behind the gear (an effect in flight may hide its own
        // words a moment) and over the plate's end on its way up to the figure; the gear is
        // never drawn over, and at rest neither is the plate.
        const bool flying = ui::lies_over_page(pill);
        // The mark exempts the pill from the search, so it is taken off for the check and put back
        // below; the value read before decides which findings count.
        ui::mark_over_page(pill, false);
        for (const ui::CoveredText& t :
             ui::find_covered_text(&driver.tree(), screen->main_screen()))
            if ((!flying && t.path.find("BattlePowerChangeBadge") != std::string::npos) ||
                t.path.find("SettingsButton") != std::string::npos ||
                (!flying && t.path.find("SectNameFrame") != std::string::npos))
                ADD_FAILURE() << "frame " << frame << ": " << ui::describe(t);
        ui::mark_over_page(pill, flying);
    }
    // As with the figure's test, enough frames with a pill must have been seen for the loop to
    // have tested anything.
    EXPECT_GT(pill_frames, 30);
    EXPECT_GT(beside, 0);  // the roll did pass them
}

TEST_F(MainScreenPicture, CapturesTheMainScreenAndTheSectHome) {
    add_members(5);
    host->sect.sect.external_hall_member = person(2, "外务堂执事", "外务长老");
    // Three empty places for guards; the first is filled further down, so the picture shows taken
    // and free seats side by side.
    for (int i = 0; i < 3; ++i) host->sect.sect.leader_guards.push_back(Dict());
    host->state().set("sect_star", 3);
    // Fourteen expelled slots of the kind chain, to have them in the picture as well.
    host->state().set(
        "expelled_slots",
        Array{Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}},
              Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}},
              Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}},
              Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}},
              Dict{{"kind", "chain"}}, Dict{{"kind", "chain"}}});
    host->sect.sect.leader_guards.set(0, person(3, "宗门亲传", "亲传弟子"));
    screen->show_main_screen();
    screen->set_map_zoom(ZOOM_MIN);
    const sect::ChartLayout& chart = screen->chart();
    // At the smallest zoom the view is aimed at 42% of the chart's height beside the leader's
    // column, so that much of the chart fits into one picture.
    screen->focus_map_point({chart.leader_slot.x + 60, chart.content_height * 0.42f});
    driver.advance(0.5);
    auto dir = std::filesystem::temp_directory_path() /
               ("veltmar_main_screen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string main_png = (dir / "main_screen.png").string();
    ASSERT_TRUE(driver.capture_png(main_png));
    // A size check only: it tells a real picture from an empty file, while the contents are left
    // to a person to look at.
    EXPECT_GT(std::filesystem::file_size(main_png), 1000u);
    main_screen::open_sect_upgrade_dialog(*host);
    driver.advance(0.3);
    std::string rank_png = (dir / "rank.png").string();
    ASSERT_TRUE(driver.capture_png(rank_png));
    // With this variable set, the pictures are copied to the folder it names. The folder has to
    // exist, since copy_file does not make it, and pictures of an earlier run are replaced.
    if (const char* keep = std::getenv("VELTMAR_KEEP_CAPTURES"))
        std::filesystem::copy_file(rank_png, std::string(keep) + "/rank.png",
                                   std::filesystem::copy_options::overwrite_existing);
    screen->show_sect_home_screen();
    driver.advance(0.2);
    std::string home_png = (dir / "sect_home.png").string();
    ASSERT_TRUE(driver.capture_png(home_png));
    if (const char* keep = std::getenv("VELTMAR_KEEP_CAPTURES")) {
        std::filesystem::copy_file(main_png, std::string(keep) + "/main_screen.png",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(home_png, std::string(keep) + "/sect_home.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Removed only after the copies were made, as they are read from this folder.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veltmar::main_screen::testing
