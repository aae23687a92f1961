#include <gtest/gtest.h>

#include "ui/node_util.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

using DialogStackTest = UiFixture;

TEST_F(DialogStackTest, NestedLevelsLayerAndDimAndUnwind) {
    Control* detail = open("sect_detail_dialog");
    ASSERT_TRUE(detail);
    EXPECT_EQ(stack.depth(), 1);
    ASSERT_TRUE(stack.dialog_overlay());
    EXPECT_EQ(stack.dialog_overlay()->get_z_index(), 800);
    EXPECT_EQ(detail->get_z_index(), 900);

    Control* character = open("character_dialog");
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(character->get_z_index(), 1156);
    ASSERT_TRUE(stack.notice_blocker());
    EXPECT_EQ(stack.notice_blocker()->get_z_index(), 1140);

    Control* edit = open("edit_name_dialog");
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(edit->get_z_index(), 1412);
    EXPECT_EQ(stack.notice_blocker()->get_z_index(), 1396);
    EXPECT_EQ(stack.notice_blockers().size(), 2u);
    driver.frame();
    EXPECT_EQ(edit->get_meta("dialog_input_depth").as_int(), 3);
    EXPECT_TRUE(stack.dialog_accepts_global_input(edit));
    EXPECT_FALSE(stack.dialog_accepts_global_input(character));

    stack.close_dialog_node(edit);
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(stack.notice_blockers().size(), 1u);
    EXPECT_EQ(stack.dialog("edit_name_dialog"), nullptr);
    stack.close_dialog_node(character);
    stack.close_dialog_node(detail);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.dialog_overlay(), nullptr);
    EXPECT_EQ(host.second_refreshes, 1);
    driver.frame();
    EXPECT_EQ(root->get_child_count(), 0);
}

TEST_F(DialogStackTest, ClosingTheSameDialogTwiceReleasesItsLevelOnce) {
    Control* detail = open("sect_detail_dialog");
    Control* character = open("character_dialog");
    stack.close_dialog_node(character);
    stack.close_dialog_node(character);  // still allocated until the frame ends
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_TRUE(stack.dialog_overlay()) << "the open dialog keeps its backdrop";
    EXPECT_EQ(stack.dialog("sect_detail_dialog"), detail);
    stack.close_dialog_node(nullptr);
    EXPECT_EQ(stack.depth(), 1);

    // A dialog that freed itself without closing still gives its level back once.
    Control* other = open("tianji_dialog");
    EXPECT_EQ(stack.depth(), 2);
    other->queue_free();
    stack.close_dialog_node(other);
    stack.close_dialog_node(other);
    EXPECT_EQ(stack.depth(), 1);
    // A dialog that ends its own pause is not ended again by a close.
    Control* facility = open("facility_dialog");
    EXPECT_TRUE(stack.release_own_pause(facility));
    EXPECT_FALSE(stack.release_own_pause(facility));
    stack.close_dialog_node(facility);
    EXPECT_EQ(stack.depth(), 1);
    driver.frame();
}

// A long session opens and closes dialogs without end: what the stack remembers of the
// closed ones stays bounded.
TEST_F(DialogStackTest, ClosedDialogsAreForgottenOnceFreed) {
    for (int i = 0; i < 500; ++i) {
        Control* d = open("sect_detail_dialog");
        ASSERT_TRUE(d);
        stack.close_dialog_node(d);
        driver.frame();
    }
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_LE(stack.released_record_size(), 64u);
}

TEST_F(DialogStackTest, BackRequestsCloseInTheGivenOrder) {
    Control* detail = open("sect_detail_dialog");
    Control* character = open("character_dialog");
    Control* notice = open("notice_dialog", {552, 333});
    driver.frame();
    WeakRef<Node> d = detail->weak_ref(), c = character->weak_ref(), n = notice->weak_ref();
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_FALSE(n.valid());
    EXPECT_TRUE(c.valid());
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(d.valid());
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_FALSE(d.valid());
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_FALSE(stack.close_top_dialog());
}

TEST_F(DialogStackTest, BackRequestSpecialCases) {
    Control* recruit = open("recruit_dialog");
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_TRUE(is_live(recruit));
    stack.close_dialog_node(recruit);

    // The market is not in the back order, yet it is on top: it closes all the same.
    WeakRef<Node> market = open("fangshi_dialog")->weak_ref();
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame(40);
    EXPECT_FALSE(market.valid());
    EXPECT_EQ(stack.depth(), 0);

    Control* settlement = open("settlement_dialog");
    settlement->set_meta("requires_action", Value(true));
    driver.frame();
    // A tap on the backdrop goes through the back order too.
    driver.tap_at({10, 10});
    driver.frame();
    EXPECT_TRUE(is_live(settlement));
    EXPECT_EQ(host.settlement_dismissals, 0);
    settlement->remove_meta("requires_action");
    driver.tap_at({10, 10});
    EXPECT_EQ(host.settlement_dismissals, 1);
}

TEST_F(DialogStackTest, BackClosesWhatIsDrawnOnTop) {
    // The treasury under a character dialog, an item detail over that: the fixed order
    // would take the character dialog first and leave the treasury to the quit prompt.
    Control* treasury = open("inventory_dialog", {750, 1334});
    int closes = 0;
    auto close_button = std::make_unique<Button>("点击关闭");
    close_button->set_name("CloseButton");
    close_button->pressed.connect([&] {
        ++closes;
        stack.close_dialog_node(treasury);
    });
    treasury->add_child(std::move(close_button));
    WeakRef<Node> character = open("character_dialog")->weak_ref();
    WeakRef<Node> detail = open("item_detail_dialog", {552, 400})->weak_ref();
    driver.frame();
    std::string field;
    EXPECT_EQ(stack.top_most_dialog(&field), detail.get());
    EXPECT_EQ(field, "item_detail_dialog");
    // A tap beside a dialog the order passes by closes nothing, not even what lies below.
    EXPECT_TRUE(stack.close_top_dialog(true));
    driver.frame();
    EXPECT_TRUE(detail.valid());
    EXPECT_TRUE(character.valid());

    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame(40);
    EXPECT_FALSE(detail.valid());
    EXPECT_TRUE(character.valid());
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame(40);
    EXPECT_FALSE(character.valid());
    // The treasury leaves by its own close button.
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_FALSE(stack.close_top_dialog());

    // A dialog's own back action replaces the close, for as long as the dialog lives.
    Control* formation = open("formation_dialog");
    int backs = 0;
    stack.set_back_action(formation, [&] { ++backs; });
    EXPECT_TRUE(stack.close_top_dialog());
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(is_live(formation));
    stack.set_back_action(formation, {});
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame(40);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(stack.depth(), 0);
}

TEST_F(DialogStackTest, BackdropTakesOnlyLeftPressesAndTouches) {
    // Held weakly: the closing tap frees the dialog at the end of its frame.
    WeakRef<Control> detail = open("sect_detail_dialog")->weak_ref<Control>();
    driver.frame();
    Vector2 corner{5, 5};
    driver.send(InputEvent::mouse_button(corner, true, MOUSE_BUTTON_RIGHT));
    driver.send(InputEvent::mouse_button(corner, false, MOUSE_BUTTON_RIGHT));
    driver.send(InputEvent::touch(corner, false));
    driver.frame();
    EXPECT_TRUE(is_live(detail.get()));
    stack.dialog_overlay()->set_meta("block_without_dismiss", Value(true));
    driver.tap_at(corner);
    EXPECT_TRUE(is_live(detail.get()));
    stack.dialog_overlay()->remove_meta("block_without_dismiss");
    driver.tap_at(corner);
    driver.frame();
    EXPECT_FALSE(is_live(detail.get()) && detail->get_parent());
}

TEST_F(DialogStackTest, OpenDialogsNeverStopTime) {
    open("sect_detail_dialog");
    open("character_dialog");
    EXPECT_FALSE(host.time_paused);
    host.user_paused = true;
    stack.sync_time_pause_state();
    EXPECT_TRUE(host.time_paused);
    stack.resume_world_time_for_activity();
    EXPECT_FALSE(host.user_paused);
    EXPECT_FALSE(host.time_paused);
    host.reward_flight = true;
    stack.sync_time_pause_state();
    EXPECT_TRUE(host.time_paused);
}

TEST_F(DialogStackTest, ResetForgetsEverythingAndFreesNothing) {
    Control* detail = open("sect_detail_dialog");
    open("character_dialog");
    stack.reset_dialog_runtime_state();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.dialog("sect_detail_dialog"), nullptr);
    EXPECT_EQ(stack.dialog_overlay(), nullptr);
    EXPECT_TRUE(stack.notice_blockers().empty());
    EXPECT_EQ(host.feature_resets, 1);
    EXPECT_TRUE(is_live(detail));
}

TEST_F(DialogStackTest, OnlyTheTopBackdropDraws) {
    open("sect_detail_dialog");
    open("character_dialog");
    open("edit_name_dialog");
    driver.frame();
    std::vector<ColorRect*> shown;
    for (Node* n : driver.tree().get_nodes_in_group("modal_backdrops")) {
        auto* b = static_cast<ColorRect*>(n);
        if (b->self_modulate.a > 0) shown.push_back(b);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], stack.notice_blocker());
    // An undimmed level is skipped, so the level below stays dim.
    stack.begin_dialog_pause(false);
    driver.frame();
    EXPECT_FLOAT_EQ(stack.notice_blocker()->self_modulate.a, 1.0f);
    EXPECT_FLOAT_EQ(stack.notice_blockers()[1]->self_modulate.a, 1.0f);
    EXPECT_FLOAT_EQ(stack.notice_blockers()[0]->self_modulate.a, 0.0f);
}

TEST_F(DialogStackTest, RegisteredDialogsAreFittedToTheSafeArea) {
    Control* detail = open("sect_detail_dialog", {750, 1334});
    driver.frame();
    EXPECT_TRUE(meta_flag(detail, "window_popup"));
    EXPECT_NEAR(detail->get_scale().x, 718.0f / 750.0f, 1e-4);
    // A cut-out and bars take the top: the popup shrinks to the new content height.
    Dict snapshot{{"window", Array{750, 1334}}, {"bars", Array{0, 100, 0, 34}}};
    layout->set_test_snapshot(Value(snapshot));
    EXPECT_EQ(layout->content_rect(), Rect2(16, 116, 718, 1334 - 134 - 32));
    EXPECT_NEAR(detail->get_scale().y, (1334 - 134 - 32) / 1334.0f, 1e-4);
    CanvasLayer* canvas = driver.tree().root()->get_node_as<CanvasLayer>("SafeGameCanvas");
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->transform.origin, Vector2(0, 33));
    // Backdrops still cover the whole window, in the root layer's own coordinates.
    ColorRect* overlay = stack.dialog_overlay();
    EXPECT_EQ(overlay->get_position(), Vector2(0, -33));
    EXPECT_EQ(overlay->get_size(), Vector2(750, 1334));
}

}  // namespace
}  // namespace veltmar::ui::testing
