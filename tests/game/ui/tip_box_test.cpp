/*
 * Covers the short floating messages and the gain numbers shown over the main screen. Tips are
 * made through the settlement host, which leads them to the dialog stack, and the tests then
 * follow their place, width, layer and lifetime as frames pass. A tip frees itself when its motion
 * ends, so tests that outlive one hold a weak reference. Text fitting and the fallback for absent
 * layout files are checked on the built nodes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "settlement_fixture.h"
#include "ui/floating_gain.h"
#include "ui/notice_dialog.h"
#include "ui/tip_box.h"

namespace veltmar::ui::testing {
namespace {

class TipBoxTest : public SettlementFixture {};

TEST_F(TipBoxTest, RowsStopEightyEightApartAndADelayPostponesTheMotion) {
    Control* a = show_small_tip_box(settlement_host, "存档失败");
    Control* b = show_small_tip_box(settlement_host, "灵石不足", TIP_DEFAULT_TEXT_COLOR, 1);
    // The last argument holds this tip back for one second; the argument before it is the row.
    Control* late = show_small_tip_box(settlement_host, "稍后", TIP_DEFAULT_TEXT_COLOR, 0, 1.0);
    ASSERT_TRUE(a && b && late);
    EXPECT_EQ(a->get_name(), "SmallTipBox");
    EXPECT_TRUE(a->get_meta("small_tip_box").as_bool());
    EXPECT_EQ(a->get_z_index(), FLOATING_UI_LAYER);
    float start_y = late->get_position().y;
    // The plain pointers dangle once a tip is freed, so the later checks go through weak
    // references.
    WeakRef<Control> first = a->weak_ref<Control>(), later = late->weak_ref<Control>();
    run(0.5);
    EXPECT_NEAR(a->get_position().y, tip_target_y(0), 0.5);
    EXPECT_NEAR(b->get_position().y - a->get_position().y, 88.0f, 0.5);
    // Half a second in, the delayed tip has neither moved nor begun to show, while the other two
    // have reached their rows.
    EXPECT_FLOAT_EQ(late->get_position().y, start_y);
    EXPECT_FLOAT_EQ(late->modulate.a, 0.0f);
    // At 2.5 s the first tip has ended; the delayed one is only 1.5 s into its own motion and must
    // still be there.
    run(2.0);
    driver.frame();
    EXPECT_FALSE(first.valid());  // freed once its motion ends
    EXPECT_TRUE(later.valid());
}

// Tips float above every dialog: one left from before a notice or a dialog opens would lie
// over its words, so the opening ends it; a tip shown after the opening stays.
TEST_F(TipBoxTest, ANoticeOrDialogOpeningOverATipEndsIt) {
    struct Case {
        const char* what;
        std::function<void()> open_it;
    };
    for (const Case& c : {Case{"a notice", [&] { open_notice_dialog(stack, "尚未解锁阵法。"); }},
                          Case{"a dialog", [&] { open("sect_detail_dialog"); }}}) {
        SCOPED_TRACE(c.what);
        Control* before = show_small_tip_box(settlement_host, "灵石不足");
        ASSERT_TRUE(before);
        run(0.3);
        WeakRef<Control> left = before->weak_ref<Control>();
        c.open_it();
        Control* after = show_small_tip_box(settlement_host, "已保存");
        driver.frame();
        // The old tip may be freed or just hidden. Testing validity first keeps a freed one from
        // being dereferenced.
        EXPECT_FALSE(left.valid() && left.get()->is_visible_in_tree()) << "the tip over it";
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->is_visible_in_tree());
        // Clears the dialog and lets the later tip run out, so the second case starts with neither
        // on screen.
        stack.close_top_dialog();
        run(2.5);
    }
}

TEST_F(TipBoxTest, LongMessagesShrinkToTheReadableFloorAndTrim) {
    auto* label = root->add_child(std::make_unique<Label>());
    std::string message(60 * 3, '\0');
    message.clear();
    for (int i = 0; i < 60; ++i) message += "长";
    // Sixty wide characters cannot fit, so the size stops at the floor of 21 and the text is
    // trimmed; one character keeps the full 28. A null label gives the floor.
    EXPECT_EQ(fit_small_tip_label(label, message), 21);
    EXPECT_EQ(fit_small_tip_label(label, "好"), 28);
    EXPECT_EQ(fit_small_tip_label(nullptr, "好"), 21);
    EXPECT_FLOAT_EQ(label->custom_minimum_size().y, 44.0f);
}

// A line too long for the tip at the smallest readable size widens the tip (frame and row),
// which stays centred on the canvas; a short line keeps the laid-out width.
TEST_F(TipBoxTest, ALongLineWidensTheTipInsteadOfShrinkingItsWords) {
    struct Case {
        const char* message;
        bool wider;
    };
    for (const Case& c :
         {Case{"存档失败", false}, Case{"当前环境不支持复制，请使用安装版游戏重试", true}}) {
        Control* tip = show_small_tip_box(settlement_host, c.message);
        ASSERT_NE(tip, nullptr);
        auto* frame = tip->get_node_as<Control>("Frame");
        auto* row = tip->get_node_as<Control>("Frame/Content");
        auto* prefix = tip->get_node_as<Label>("Frame/Content/Prefix");
        ASSERT_TRUE(frame && row && prefix);
        EXPECT_GE(prefix->text_style().size, TIP_MIN_FONT_SIZE) << c.message;
        // The laid-out width is 420; only the long message may go beyond it.
        EXPECT_EQ(tip->get_size().x > 420.0f, c.wider) << c.message;
        EXPECT_FLOAT_EQ(frame->get_size().x, tip->get_size().x) << c.message;
        // The row keeps 64 less than the tip, so widening the tip must widen the frame and the row
        // in step.
        EXPECT_FLOAT_EQ(row->get_size().x, tip->get_size().x - 64.0f) << c.message;
        // Twice the left edge plus the width equals the canvas width of 750 when centred: a tip
        // 420 wide sits at x 165, and 330 + 420 = 750.
        EXPECT_NEAR(tip->get_position().x * 2 + tip->get_size().x, 750.0f, 0.5f) << c.message;
        EXPECT_GE(tip->get_position().x, 0.0f) << c.message;
    }
}

TEST_F(TipBoxTest, ATipDuringASettlementDrawsAboveIt) {
    SettlementDialog* d = launcher.open_reward_settlement(Dict{{"funds", 10}});
    ASSERT_NE(d, nullptr);
    Control* tip = show_small_tip_box(settlement_host, "背包已满");
    // Sharing the settlement's canvas layer is not enough: within one parent the later child draws
    // on top, hence the check on the index as well.
    EXPECT_EQ(tip->canvas_layer_index(), RESULT_CANVAS_LAYER);
    EXPECT_EQ(tip->get_parent(), d->get_parent());
    EXPECT_GT(tip->get_index(), d->get_index());
}

TEST_F(TipBoxTest, AMissingLayoutStillShowsTheTip) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes running side by side from using the
    // same folder.
    fs::path empty =
        fs::temp_directory_path() / ("veltmar_tip_assets_" + std::to_string(::getpid()));
    fs::create_directories(empty);
    set_asset_root(empty.string());
    Control* tip = show_small_tip_box(settlement_host, "存档失败，请检查存储空间");
    // The asset root is shared by the whole process, so it is put back before the first ASSERT,
    // which would leave the test early.
    set_asset_root(platform::packaged_dir());
    ASSERT_NE(tip, nullptr);
    auto* prefix = tip->get_node_as<Label>("Frame/Content/Prefix");
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(prefix->get_text(), "存档失败，请检查存储空间");
    fs::remove_all(empty);
}

TEST_F(TipBoxTest, MonthlyFloatersGoToTheFundsCounterAndLeaveWithTheMainUi) {
    FloatingGains gains(settlement_host);
    gains.resource_float_positions["funds"] = {300, 60};
    // Two entries go in and one floater comes out: the character_total entry is not shown, and the
    // stipend gives the text -30.
    Array pending{Dict{{"resource", "funds"}, {"amount", -30}, {"source", "yearly_stipend"}},
                  Dict{{"resource", "funds"}, {"amount", 900}, {"source", "character_total"}}};
    gains.show_pending_monthly_gain_floaters(pending);
    auto live = gains.active();
    ASSERT_EQ(live.size(), 1u);
    auto* label = dynamic_cast<Label*>(live[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "-30");
    // The label starts 70 to the left of the counter's given position: 300 - 70 = 230, with y
    // unchanged.
    EXPECT_EQ(label->get_position(), (Vector2{230, 60}));
    EXPECT_EQ(label->get_z_index(), FLOATING_GAIN_Z);
    gains.clear_active();
    EXPECT_TRUE(gains.active().empty());
}

}  // namespace
}  // namespace veltmar::ui::testing
