/*
 * Opens settlement dialogs through the launcher and follows them from the reveal to the way they
 * close. The launcher holds one dialog at a time and gives null once it is dismissed, while the
 * host records sounds and whether a reward flight is running. The tests move time on with
 * driver.frame and run, then send taps or emit the dialog's signals and count the callbacks. The
 * last test draws offscreen and looks at real pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/texture.h"
#include "settlement_fixture.h"
#include "ui/settlement_reward_rules.h"

namespace veltmar::ui::testing {
namespace {

class SettlementDialogTest : public SettlementFixture {};

Dict three_rewards() {
    return Dict{{"funds", 1200}, {"aptitude_jade", 3}, {"martial_exp", 40}};
}

// Reads the names from the entry stored on each cell, in cell order, so the sorting can be checked
// without depending on how a label words it.
std::vector<std::string> cell_names(SettlementDialog* d) {
    std::vector<std::string> out;
    for (Control* c : d->reward_cells())
        out.push_back(c->get_meta("reward_entry").as_dict().get_string("name"));
    return out;
}

TEST_F(SettlementDialogTest, RewardPageShowsSortedCellsInOneRowAboveADialogLevel) {
    // The depth is compared with its value before opening, so the test does not rely on how many
    // levels the fixture starts with.
    int depth = stack.depth();
    SettlementDialog* d = launcher.open_reward_settlement(three_rewards());
    ASSERT_NE(d, nullptr);
    driver.frame();
    EXPECT_EQ(stack.depth(), depth + 1);
    EXPECT_EQ(cell_names(d), (std::vector<std::string>{"宗门令", "灵石", "修行经验"}));
    auto cells = d->reward_cells();
    EXPECT_FLOAT_EQ(cells[0]->get_position().y, cells[2]->get_position().y);
    EXPECT_LT(cells[0]->get_position().x, cells[1]->get_position().x);
    EXPECT_EQ(d->canvas_layer_index(), RESULT_CANVAS_LAYER);
    EXPECT_TRUE(d->dismiss_enabled());
    run(1.0);  // the reveal has shown everything
    EXPECT_TRUE(d->get_node_as<Control>("DismissHint")->is_visible());
    EXPECT_FALSE(d->get_node_as<Control>("ActionRow")->is_visible());
    // A second open replaces the first; the depth stays one above where it was.
    SettlementDialog* again = launcher.open_reward_settlement(three_rewards());
    driver.frame();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(stack.depth(), depth + 1);
    EXPECT_EQ(launcher.settlement_dialog(), again);
}

TEST_F(SettlementDialogTest, KindsShapeButtonsAndSections) {
    SettlementDialog* ext = launcher.open_settlement_dialog(Dict{
        {"kind", "extraction_success"}, {"rewards", settlement_reward_entries(three_rewards())}});
    driver.frame();
    // Rewards were passed in, but this kind shows no cells for them.
    EXPECT_TRUE(ext->reward_cells().empty());
    EXPECT_FLOAT_EQ(ext->get_node_as<Control>("ExtractionLayer/ReturnButton")->get_position().y,
                    850);
    EXPECT_FALSE(ext->get_node_as<Control>("TitleLayer")->is_visible());

    SettlementDialog* feature = launcher.open_settlement_dialog(
        Dict{{"kind", "feature"}, {"left_text", "去看看"}, {"description", "新功能"}});
    driver.frame();
    // The caller's left text is overridden for a feature. With the right button hidden and
    // dismissal off, this button is the way out of the dialog.
    EXPECT_EQ(feature->get_node_as<Label>("ActionRow/LeftActionButton/Label")->get_text(),
              "知道了");
    EXPECT_FALSE(feature->get_node_as<Control>("ActionRow/RightActionButton")->is_visible());
    EXPECT_FALSE(feature->dismiss_enabled());
    EXPECT_NE(feature->get_node("FeatureIcon"), nullptr);

    SettlementDialog* single =
        launcher.open_settlement_dialog(Dict{{"requires_action", true}, {"single_confirm", true}});
    driver.frame();
    auto* row = single->get_node_as<Control>("ActionRow");
    auto* left = single->get_node_as<Control>("ActionRow/LeftActionButton");
    EXPECT_TRUE(row->is_visible());
    // With the right button gone, the left one is centred in the row: half of what the row's width
    // leaves over goes on each side.
    EXPECT_FLOAT_EQ(left->get_position().x, (row->get_size().x - left->get_size().x) / 2);
    EXPECT_FALSE(single->get_node_as<Control>("ActionRow/RightActionButton")->is_visible());
    EXPECT_FALSE(
        single->get_node_as<Control>("ActionRow/RightActionButton/VideoIcon")->is_visible());
    EXPECT_FALSE(single->get_node_as<Control>("DismissHint")->is_visible());
    EXPECT_GE(row->get_position().y, 1040);
}

TEST_F(SettlementDialogTest, SevenMultiRowRewardsScrollInTwoRows) {
    Array items;
    for (int i = 0; i < 7; ++i)
        items.push_back(Dict{{"icon", "a.png"}, {"name", "物" + std::to_string(i)}, {"tier", 3}});
    SettlementDialog* d = launcher.open_reward_settlement(Dict{{"items", items}}, {}, true);
    driver.frame();
    auto cells = d->reward_cells();
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_NE(d->get_node("RewardSection/RewardScroll"), nullptr);
    // A row holds five cells: index 4 is the last of the first row, at y = 0, and index 5 starts
    // the second, one pitch lower.
    EXPECT_FLOAT_EQ(cells[5]->get_position().y, REWARD_ROW_PITCH);
    EXPECT_FLOAT_EQ(cells[4]->get_position().y, 0);
}

TEST_F(SettlementDialogTest, VictoryWaitsForTheSoundLeadAndSwallowsTaps) {
    int dismissed = 0;
    SettlementDialog* d = launcher.open_battle_settlement(true, "甲", "乙", "", three_rewards(),
                                                          [&] { ++dismissed; });
    ASSERT_NE(d, nullptr);
    int reveals = 0;
    // Connecting after the dialog is open is early enough, because a victory holds its reveal back
    // until the sound lead has run out.
    d->reveal_started.connect([&] { ++reveals; });
    driver.frame(2);
    EXPECT_TRUE(d->sound_pending());
    EXPECT_NEAR(d->reveal_lead(), 0.95, 0.02);
    EXPECT_FLOAT_EQ(d->modulate.a, 0.0f);
    // The dialog is already open but still fully transparent. A tap now must neither close it nor
    // start the flight, or the rewards would be gone before the player saw them.
    driver.tap_at({375, 300});
    driver.frame();
    EXPECT_EQ(dismissed, 0);
    EXPECT_FALSE(settlement_host.reward_flight_active());
    // One second is longer than the 0.95 lead, so the reveal has started by now, and it must have
    // started just once.
    run(1.0);
    EXPECT_EQ(reveals, 1);
    EXPECT_FALSE(d->sound_pending());
    EXPECT_FLOAT_EQ(d->modulate.a, 1.0f);
}

TEST_F(SettlementDialogTest, RewardFlightStopsTimeThenResumesAndTapsTwiceFlyOnce) {
    int dismissed = 0;
    SettlementDialog* d = launcher.open_reward_settlement(three_rewards(), [&] { ++dismissed; });
    run(0.2);
    for (Control* cell : d->reward_cells()) {  // art we lack: give the icons pixels
        auto* icon = cell->get_node_as<TextureRect>("Icon");
        icon->set_texture(Texture::create(Image::create(8, 8, Color(1, 1, 1, 1)), "icon"));
    }
    d->dismiss_requested.emit();
    // The second emit stands for a double tap. The launcher has let go of the dialog by the time
    // both are handled, but the dialog object has to outlive the first emit for this one to reach
    // it.
    d->dismiss_requested.emit();
    EXPECT_TRUE(settlement_host.reward_flight_active());
    EXPECT_EQ(dismissed, 1);  // a reward page calls back before the flight
    EXPECT_EQ(launcher.settlement_dialog(), nullptr);
    ASSERT_NE(launcher.flight().layer(), nullptr);
    EXPECT_EQ(launcher.flight().layer()->layer, RESULT_CANVAS_LAYER);
    EXPECT_NE(launcher.flight().layer()->get_node("RewardFlight_funds"), nullptr);
    EXPECT_EQ(settlement_host.sounds.back(), "reward_flight");
    run(0.5);
    EXPECT_TRUE(settlement_host.reward_flight_active());
    // Now 1.2 seconds in: the flight was still running at 0.5 and must have ended by here.
    run(0.7);
    EXPECT_FALSE(settlement_host.reward_flight_active());
    // On this path the host is told twice that the flight is active, and once that it is over. The
    // single false is what lets time resume.
    EXPECT_EQ(settlement_host.flight_history, (std::vector<bool>{true, true, false}));
    driver.frame();
    EXPECT_EQ(launcher.flight().layer(), nullptr);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(SettlementDialogTest, FailureClosesWithoutFlightAndCallsBackAtOnce) {
    int dismissed = 0;
    SettlementDialog* d = launcher.open_battle_settlement(false, "甲", "乙", "", three_rewards(),
                                                          [&] { ++dismissed; });
    driver.frame();
    // The rewards handed to a lost battle are not shown, so there is nothing to fly and the host
    // never hears of a flight.
    EXPECT_TRUE(d->reward_cells().empty());
    d->dismiss_requested.emit();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(settlement_host.flight_history.empty());
    EXPECT_EQ(launcher.settlement_dialog(), nullptr);
}

TEST_F(SettlementDialogTest, RightActionCanKeepTheScreenOpen) {
    int rights = 0;
    SettlementDialog* d = launcher.open_settlement_dialog(
        Dict{{"requires_action", true}, {"keep_right_action_open", true}}, {}, {},
        [&] { ++rights; });
    driver.frame();
    // Both emits count, unlike a repeated dismissal: a screen kept open may have its right action
    // used again.
    d->right_action_requested.emit();
    d->right_action_requested.emit();
    EXPECT_EQ(rights, 2);
    EXPECT_EQ(launcher.settlement_dialog(), d);
}

TEST_F(SettlementDialogTest, TheBackRequestDismissesUnlessAnActionIsRequired) {
    int left = 0, dismissed = 0;
    SettlementDialog* held =
        launcher.open_settlement_dialog(Dict{{"requires_action", true}}, {}, [&] { ++left; });
    driver.frame();
    // Where an action is required the back request does nothing at all: the dialog stays, and the
    // left action is not run in its place.
    request_settlement_dismiss(held);
    EXPECT_EQ(launcher.settlement_dialog(), held);
    SettlementDialog* open = launcher.open_reward_settlement(Dict(), [&] { ++dismissed; });
    driver.frame();
    request_settlement_dismiss(open);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(launcher.settlement_dialog(), nullptr);
    // Checked last, so it also covers the held dialog being replaced by the second one: that must
    // not count as choosing its left action.
    EXPECT_EQ(left, 0);
}

TEST_F(SettlementDialogTest, RolledAmountsCountUpAfterTheReveal) {
    Array rewards{Dict{{"name", "灵石"},
                       {"icon", "x.png"},
                       {"amount", 1000},
                       {"amount_text", "1000"},
                       {"roll_amount", true},
                       {"reveal_name_after_roll", true}}};
    SettlementDialog* d = launcher.open_settlement_dialog(Dict{{"rewards", rewards}});
    driver.frame();
    Control* cell = d->reward_cells().at(0);
    auto* amount = cell->get_node_as<Label>("Amount");
    auto* name = cell->get_node_as<Label>("ItemName");
    EXPECT_EQ(amount->get_text(), "0");
    EXPECT_FALSE(name->is_visible());
    // The name already carries the final amount, so it stays hidden until the count is over;
    // showing it earlier would give the result away.
    EXPECT_EQ(name->get_text(), "灵石 x 1000");
    run(0.8);
    // At 0.8 seconds the roll is under way, and at 1.8 it has ended on the amount given.
    EXPECT_NE(cell->get_node("AmountRoll"), nullptr);
    run(1.0);
    EXPECT_EQ(amount->get_text(), "1000");
    EXPECT_TRUE(amount->is_visible());
    EXPECT_TRUE(name->is_visible());
}

TEST_F(SettlementDialogTest, AMissingLayoutStillShowsTheRewards) {
    namespace fs = std::filesystem;
    fs::path empty =
        fs::temp_directory_path() / ("veltmar_no_assets_" + std::to_string(::getpid()));
    fs::create_directories(empty);
    // Points the assets at an empty folder so that no layout can be found. The root is
    // process-wide, so it is put back straight after opening, before an assertion could leave the
    // test early.
    set_asset_root(empty.string());
    SettlementDialog* d = launcher.open_reward_settlement(three_rewards());
    set_asset_root(platform::packaged_dir());
    ASSERT_NE(d, nullptr);
    driver.frame();
    EXPECT_EQ(d->reward_cells().size(), 3u);
    fs::remove_all(empty);
}

class SettlementCaptureTest : public SettlementFixture {
  protected:
    // Asks for the offscreen renderer, since this test needs an image it can read back.
    SettlementCaptureTest() : SettlementFixture(RendererKind::Offscreen) {}
};

TEST_F(SettlementCaptureTest, HeadlessCaptureOfThreeRewards) {
    SettlementDialog* d = launcher.open_reward_settlement(three_rewards());
    ASSERT_NE(d, nullptr);
    run(1.5);
    Image shot = driver.capture();
    ASSERT_FALSE(shot.empty());
    // The dim backdrop covers the screen; the cells' row draws something brighter.
    Control* cell = d->reward_cells().at(1);
    Rect2 r = cell->get_global_rect();
    // The cell's position on the screen is used directly as a pixel position in the capture.
    Color inside = shot.get_pixel(static_cast<int>(r.center().x), static_cast<int>(r.center().y));
    Color corner = shot.get_pixel(5, 5);
    EXPECT_GT(inside.r + inside.g + inside.b, corner.r + corner.g + corner.b);
    auto path = std::filesystem::temp_directory_path() / "veltmar_settlement_capture.png";
    // Setting this variable names where the capture goes and keeps it for a look by eye; otherwise
    // the file is removed again.
    if (const char* keep = std::getenv("VELTMAR_KEEP_CAPTURE")) path = keep;
    EXPECT_TRUE(driver.capture_png(path.string()));
    if (!std::getenv("VELTMAR_KEEP_CAPTURE")) std::filesystem::remove(path);
}

}  // namespace
}  // namespace veltmar::ui::testing
