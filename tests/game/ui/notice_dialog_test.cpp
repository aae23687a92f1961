#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

using NoticeDialogTest = UiFixture;

TEST_F(NoticeDialogTest, NoticeRunsItsCallbackOnlyFromItsButton) {
    int closed = 0;
    NoticeOptions options;
    options.on_close = [&] { ++closed; };
    SecondaryPopup* popup = open_notice_dialog(stack, "尚未解锁阵法。", options);
    ASSERT_TRUE(popup);
    driver.frame();
    EXPECT_EQ(popup->get_size(), Vector2(552, 333));
    EXPECT_EQ(popup->get_position(), Vector2((750 - 552) / 2.0f, (1334 - 333) / 2.0f));
    EXPECT_EQ(popup->title_label()->get_text(), "提示");
    EXPECT_FALSE(popup->dismiss_hint()->is_visible());
    EXPECT_EQ(stack.dialog("notice_dialog"), popup);
    ASSERT_TRUE(driver.tap(path_of(popup) + "/ContentRoot/CloseButton").ok);
    driver.frame();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(stack.depth(), 0);

    // Dismissed by the back request: the chain driven by on_close stops.
    open_notice_dialog(stack, "第二条", options);
    driver.frame();
    EXPECT_TRUE(stack.close_top_dialog());
    driver.frame();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(stack.depth(), 0);
}

// Fitting reads the lowest visible child of the content: a hidden one does not stretch it, and
// a larger minimum wins.
TEST_F(NoticeDialogTest, FitToContentTakesTheLowestVisibleChild) {
    SecondaryPopup* popup = open_notice_dialog(stack, "尚未解锁阵法。", {});
    ASSERT_TRUE(popup);
    driver.frame();
    const std::string title = popup->title();
    auto sized = [&](float content_height) {
        popup->configure(title, content_height);
        return popup->get_size();
    };
    const Vector2 at_520 = sized(520);
    const Vector2 at_640 = sized(640);
    ASSERT_NE(at_520, at_640) << "the heights must give the popup different sizes";

    Control* content = popup->content_root();
    ASSERT_TRUE(content);
    auto tall = std::make_unique<Control>("Tall");
    tall->set_position({0, 400});
    tall->set_size({10, 120});
    content->add_child(std::move(tall));
    auto hidden = std::make_unique<Control>("Hidden");
    hidden->set_position({0, 900});
    hidden->set_size({10, 100});
    hidden->hide();
    content->add_child(std::move(hidden));

    popup->fit_to_content();
    EXPECT_EQ(popup->get_size(), at_520);
    EXPECT_EQ(popup->title(), title);
    popup->fit_to_content(640);
    EXPECT_EQ(popup->get_size(), at_640);
}

// A notice longer than two lines (a guardian beast's long name) grows to hold all of it: every
// line inside the body, the button below.
TEST_F(NoticeDialogTest, ALongNoticeHoldsEveryLineAboveItsButton) {
    const std::string message =
        "发现镇守旧庙地宫、盘踞三百年不去的千年玄甲赤鳞蛟王与它的两头幼蛟，洞口另有一具坐化修士的"
        "遗骨守着残碑！获胜奖励翻倍，战败保留基础奖励。";
    SecondaryPopup* popup = open_notice_dialog(stack, message, {});
    ASSERT_TRUE(popup);
    driver.frame();
    auto* body = dynamic_cast<Label*>(popup->get_node("ContentRoot/BodyLabel"));
    auto* button = dynamic_cast<Control*>(popup->get_node("ContentRoot/CloseButton"));
    ASSERT_TRUE(body && button);
    std::string shown = body->get_text();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, message);
    EXPECT_GT(body->get_size().y, 98) << "taller than the two lines a notice had";
    EXPECT_LE(body->content_height(), body->get_size().y + 0.5f);
    EXPECT_GE(button->get_position().y, body->get_position().y + body->get_size().y);
    EXPECT_LE(button->get_position().y + button->get_size().y,
              popup->content_root()->get_size().y + 1);
}

// However a notice's words fall, no drawn line starts with a closing mark: a message one
// mark too long for its line takes its last character down with the mark.
TEST_F(NoticeDialogTest, NoNoticeLineStartsWithAClosingMark) {
    for (const std::string message :
         {"宗门大殿年久失修，弟子们正在清扫落叶。", "宗门大殿年久失修，弟子们正在清扫落叶叶。",
          "山门外来了一位云游散修，自称识得古阵，愿以三枚灵石换一碗茶，掌门意下如何？"}) {
        SecondaryPopup* popup = open_notice_dialog(stack, message, {});
        ASSERT_TRUE(popup);
        driver.frame();
        auto* body = dynamic_cast<Label*>(popup->get_node("ContentRoot/BodyLabel"));
        ASSERT_TRUE(body);
        std::vector<std::string> lines =
            break_text_lines(body->get_text(), body->text_style(), body->get_size().x);
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            for (const char* mark : {"。", "，", "？"})
                EXPECT_NE(line.rfind(mark, 0), 0u) << message << " has a line: " << line;
        }
        EXPECT_EQ(joined, message);
        EXPECT_TRUE(stack.close_top_dialog());
        driver.frame();
    }
}

TEST_F(NoticeDialogTest, ConfirmTakesOneChoiceAndANoticeReplacesIt) {
    int confirmed = 0, cancelled = 0;
    open("character_dialog");
    SecondaryPopup* confirm = open_confirm_dialog(
        stack, "确定要逐出门下吗？", [&] { ++confirmed; }, [&] { ++cancelled; });
    ASSERT_TRUE(confirm);
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(confirm->get_z_index(), 1156);
    driver.frame();
    // A short message keeps the 108-high body: buttons at y 130, frame 108 + 245 high.
    auto* ok = confirm->get_node_as<Control>("ContentRoot/ConfirmButton");
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(ok->get_position().y, 130);
    EXPECT_FLOAT_EQ(confirm->get_size().y, 353);
    std::string ok_path = path_of(ok);
    std::string cancel_path = path_of(confirm) + "/ContentRoot/CancelButton";
    ASSERT_TRUE(driver.tap(ok_path).ok);
    driver.advance(0.3);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(stack.depth(), 1);

    SecondaryPopup* second = open_confirm_dialog(
        stack, "再问一次", [&] { ++confirmed; }, [&] { ++cancelled; });
    WeakRef<SecondaryPopup> weak = second->weak_ref<SecondaryPopup>();
    open_notice_dialog(stack, "替换", {});
    driver.frame();
    EXPECT_FALSE(weak.valid());
    EXPECT_EQ(confirmed + cancelled, 1);
    EXPECT_EQ(stack.depth(), 2);
}

TEST_F(NoticeDialogTest, AQuickSecondTapOnAConfirmDoesNothing) {
    set_ui_effects_override(true);  // the close effect keeps the popup on screen a moment
    int confirmed = 0, cancelled = 0;
    SecondaryPopup* confirm = open_confirm_dialog(
        stack, "确定要退出吗？", [&] { ++confirmed; }, [&] { ++cancelled; });
    driver.advance(0.5);  // past the reveal
    std::string base = path_of(confirm) + "/ContentRoot/";
    ASSERT_TRUE(driver.tap(base + "ConfirmButton").ok);
    driver.advance(0.25);
    driver.tap(base + "CancelButton");
    driver.advance(1.0);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(stack.depth(), 0);
}

TEST_F(NoticeDialogTest, AMissingLayoutStillShowsTheQuestion) {
    std::filesystem::path empty = std::filesystem::temp_directory_path() / "veltmar_ui_no_layouts";
    std::filesystem::create_directories(empty);
    set_asset_root(empty.string());
    clear_layout_cache();
    bool confirmed = false;
    SecondaryPopup* popup =
        open_confirm_dialog(stack, "确定要退出《Veltmar》吗？", [&] { confirmed = true; });
    ASSERT_TRUE(popup);
    driver.frame();
    ASSERT_TRUE(driver.tap(path_of(popup) + "/ContentRoot/ConfirmButton").ok);
    driver.frame();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(stack.depth(), 0);
    set_asset_root(platform::packaged_dir());
    clear_layout_cache();
    std::filesystem::remove_all(empty);
}

class NoticeCaptureTest : public UiFixture {
  protected:
    NoticeCaptureTest() : UiFixture(RendererKind::Offscreen) {}
};

TEST_F(NoticeCaptureTest, NoticeOverADimmedBackdrop) {
    auto page = std::make_unique<ColorRect>(Color(1, 1, 1, 1));
    page->set_size({750, 1334});
    root->add_child(std::move(page));
    open_notice_dialog(stack, "山门告示：今日无事。", {});
    // The frames keep the last one until the popup is drawn ahead, then show it. While a
    // picture decodes (an earlier test's, still queued for a busy machine's workers) that
    // is a quarter second at most, however many frames that is.
    // The bound only ends a hung worker's test; no load comes near it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (driver.tree().holds_frames() && std::chrono::steady_clock::now() < until) {
        driver.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(driver.tree().holds_frames());
    driver.frame(2);
    Image shot = driver.capture();
    ASSERT_FALSE(shot.empty());
    // Outside the popup the white page is dimmed to a tenth.
    Color corner = shot.get_pixel(20, 20);
    EXPECT_LT(corner.r, 0.15f);
    EXPECT_GT(corner.r, 0.05f);
    // The popup itself (placeholder art where art is missing) is not dimmed.
    Color inside = shot.get_pixel(375, (1334 - 333) / 2 + 150);
    EXPECT_GT(inside.r + inside.g + inside.b, 3 * 0.2f);
    std::filesystem::path out = std::filesystem::temp_directory_path() / "veltmar_notice_capture";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(driver.capture_png((out / "notice.png").string()));
    std::filesystem::remove_all(out);
}

TEST(SecondaryPopupTest, BackdropsAreReplacedAndEmptyCallbacksSwallowTaps) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    auto holder = std::make_unique<Control>("Holder");
    holder->set_size({750, 1334});
    holder->mouse_filter = MouseFilter::Ignore;
    Control* parent = driver.tree().root()->add_child(std::move(holder));
    auto* popup = parent->add_child(std::make_unique<SecondaryPopup>());
    popup->configure("标题", 100);
    popup->center_on();
    popup->install_backdrop({750, 1334}, {});
    popup->install_backdrop({750, 1334}, {});
    driver.frame();
    int live = 0;
    for (Node* n : parent->find_children("SecondaryPopupBackdrop*", false))
        if (!n->is_queued_for_deletion()) ++live;
    EXPECT_EQ(live, 1);
    Control* backdrop = popup->backdrop_control();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->get_index(), popup->get_index() - 1);
    driver.tap_at({5, 5});  // swallowed, closes nothing
    EXPECT_EQ(backdrop->mouse_filter, MouseFilter::Stop);
    int closes = 0;
    popup->install_backdrop({750, 1334}, [&] { ++closes; });
    driver.frame();
    driver.tap_at({5, 5});
    driver.tap_at({5, 5});
    EXPECT_EQ(closes, 1) << "later taps fall through the retired backdrop";
    // Leaving the tree takes the backdrop along.
    WeakRef<Control> weak = popup->backdrop_control()->weak_ref<Control>();
    (void)parent->remove_child(popup);
    driver.frame();
    EXPECT_FALSE(weak.valid());
}

}  // namespace
}  // namespace veltmar::ui::testing
