// The task shortcut, the task list button and the task dialog of a running game: what they
// show, and a claim from them that pays, saves and survives a reload.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/headless_driver.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tasks/task_catalog.h"
#include "tasks/task_reward_rules.h"
#include "tasks/task_screens.h"
#include "tasks/tasks_module.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/settlement_dialog.h"

namespace veltmar::tasks {
namespace {

class TaskScreensTest : public game_test::GameHostFixture {
  protected:
    TaskScreensTest() : GameHostFixture("task-screens") { found_sect(); }
    Dict& state() { return host().roster.state; }
    Control* shortcut(const std::string& child = "") {
        Control* c = game().main_screen_control(TASK_SHORTCUT_NODE);
        return c && !child.empty() ? c->get_node_as<Control>(child) : c;
    }
    // As a player reads it, across a name's line break.
    std::string text(const std::string& child) {
        std::string t = drawn(child);
        std::erase(t, '\n');
        return t;
    }
    std::string drawn(const std::string& child) {
        auto* l = dynamic_cast<Label*>(shortcut(child));
        return l ? l->get_text() : "<none>";
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    void set_metric(const char* metric, int64_t value) {
        state().get_dict("task_metrics").set(metric, value);
    }
    void at_row(int64_t index) {
        state().set("tutorial_task_index", index);
        state().set("tutorial_task", Dict());
        refresh_main_task_shortcut(game());
    }
};

TEST_F(TaskScreensTest, TheShortcutShowsTheFirstTaskAndItsItem) {
    session->frames(3);
    ASSERT_NE(shortcut(), nullptr);
    EXPECT_EQ(shortcut()->get_rect(), TASK_SHORTCUT_RECT);
    EXPECT_EQ(text("TaskFrameButton/TaskTitle"), "进行3次寻缘");
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "0/3");
    EXPECT_NE(shortcut("RewardFrame"), nullptr);
    EXPECT_NE(shortcut("RewardIcon"), nullptr);
    EXPECT_EQ(shortcut("RewardAmount"), nullptr) << "an item shows no amount";
    EXPECT_NE(shortcut(TASK_LIST_BUTTON_NODE), nullptr);
    // A resource reward shows its icon and amount.
    open_all_features();
    at_row(17);
    EXPECT_EQ(text("TaskFrameButton/TaskTitle"), "查看洞天世界");
    EXPECT_EQ(text("RewardAmount"), "x2万");
}

// The strip shows a task's whole name: a long one goes on two lines at the least size that
// reads at the default window (21), never cut with "…", and stays inside its rect. The lines
// break where a reader parts the name: as evenly as can be, never between a figure and what
// it counts, nor inside a word the break could pass.
TEST_F(TaskScreensTest, ALongTaskNameShowsWholeOnTheStrip) {
    open_all_features();
    const struct {
        int64_t row;
        const char* title;
        const char* lines;
    } cases[] = {{3, "配置1名出战门人", "配置1名\n出战门人"},
                 {4, "完成1次宗门挑战", "完成1次\n宗门挑战"},
                 {5, "装配2件器装并携带补阵符", "装配2件器装\n并携带补阵符"},
                 {9, "升级1次宗门品阶", "升级1次\n宗门品阶"},
                 {10, "领取1次每日福利", "领取1次\n每日福利"},
                 {11, "领取首日签到奖励", "领取首日\n签到奖励"},
                 {12, "坊市购买1件物品", "坊市购买\n1件物品"},
                 {0, "进行3次寻缘", "进行3次寻缘"}};
    for (const auto& c : cases) {
        at_row(c.row);
        session->frames(2);
        auto* title = dynamic_cast<Label*>(shortcut("TaskFrameButton/TaskTitle"));
        ASSERT_NE(title, nullptr) << c.title;
        EXPECT_EQ(text("TaskFrameButton/TaskTitle"), c.title);
        EXPECT_EQ(title->tooltip_text, c.title);
        const TextStyle style = title->text_style();
        EXPECT_GE(style.size, 21) << c.title;
        const float width = title->get_size().x;
        std::vector<std::string> lines = break_text_lines(title->get_text(), style, width);
        if (title->get_wrap() == WrapMode::None)
            lines = break_text_lines(title->get_text(), style, 0);
        std::string shown;
        for (const std::string& line : lines) {
            EXPECT_LE(text_width(line, style), width) << c.title << " is cut";
            shown += (shown.empty() ? "" : "\n") + line;
        }
        EXPECT_EQ(shown, c.lines);
        EXPECT_LE(text_height(title->get_text(), style, width), title->get_size().y + 1)
            << c.title << " runs out of its two lines";
    }
}

// A formation unlocked from the treasury counts no metric of its own: closing the dialog
// shows the task done without waiting for the next month.
TEST_F(TaskScreensTest, ProgressReadFromTheStateShowsOnceTheDialogCloses) {
    open_all_features();
    at_row(1);
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "0/1");
    ui::open_notice_dialog(game().dialogs(), "阵图已收好。");
    session->frames(3);
    items::unlock_formation(state(), "formation_01");
    session->back();
    session->frames(3);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "1/1");
}

TEST_F(TaskScreensTest, ATaskWhoseFeatureIsLockedWaitsAndATapDoesNothing) {
    at_row(2);  // the formation upgrade, at month count 0
    EXPECT_EQ(text("TaskFrameButton/TaskTitle"), "再修行3个月开放");
    // The even place would part the figure from what it counts (再修行3个 / 月开放).
    EXPECT_EQ(drawn("TaskFrameButton/TaskTitle"), "再修行\n3个月开放");
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "0/1");
    set_metric("formation_upgrades", 4);
    refresh_main_task_shortcut(game());
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "0/1");
    const Dict before = state().duplicate(true);
    tap("TaskShortcutButton/TaskFrameButton");
    session->frames(3);
    EXPECT_EQ(state().get_int("tutorial_task_index"), 2);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

TEST_F(TaskScreensTest, AFinishedTaskIsClaimedByTheDiamondInOneSaveThatSurvivesAReload) {
    set_metric("xunyuan_choices", 3);
    refresh_main_task_shortcut(game());
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "3/3");
    const int64_t stones = state().get_int("formation_stone");
    tap("TaskShortcutButton/RewardButton");
    frames_until_saved();
    auto* page = dynamic_cast<ui::SettlementDialog*>(game().dialogs().dialog("settlement_dialog"));
    ASSERT_NE(page, nullptr) << "the reward settlement";
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1);
    EXPECT_EQ(state().get_int("formation_stone"), stones + 20);
    EXPECT_EQ(items::inventory_quantity(state(), "formation_01_complete"), 1);
    EXPECT_EQ(text("TaskFrameButton/TaskTitle"), "再修行6个月开放") << "the next task waits";

    session->start();
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    EXPECT_EQ(host().roster.state.get_int("tutorial_task_index"), 1);
    EXPECT_EQ(host().roster.state.get_int("formation_stone"), stones + 20);
    EXPECT_EQ(items::inventory_quantity(host().roster.state, "formation_01_complete"), 1);
    EXPECT_TRUE(host()
                    .roster.state.get_array("inventory_items")
                    .get_dict(0)
                    .get_bool("tutorial_protected"));
}

// A finger on the diamond while the month turns and a feature's page arrives: the tap was
// meant for the diamond the window showed, so the release claims the task.
TEST_F(TaskScreensTest, AClaimPressedBeforeAFeaturePageArrivesIsStillClaimed) {
    ui::set_ui_effects_override(true);  // as a player has them
    set_metric("xunyuan_choices", 3);
    refresh_main_task_shortcut(game());
    session->frames(3);
    Control* diamond = shortcut("RewardButton");
    ASSERT_NE(diamond, nullptr);
    const Vector2 at = diamond->get_global_transform().xform(diamond->get_size() * 0.5f);
    session->driver().press_at(at);
    state().set("month", 4);  // the formation's page is due
    for (int i = 0; i < 60 && !game().dialogs().dialog("settlement_dialog"); ++i)
        session->frames(1);
    ASSERT_NE(game().dialogs().dialog("settlement_dialog"), nullptr) << "the feature's page";
    session->driver().release_at(at);
    frames_until_saved();
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1) << "the claim was swallowed";
}

// A claim tapped in the month a feature's page falls due: the claim's save and its reward
// come first, the page after them; neither swallows the other.
TEST_F(TaskScreensTest, AClaimTappedAsAFeaturePageFallsDueIsClaimedAndThePageFollows) {
    ui::set_ui_effects_override(true);  // as a player has them
    set_metric("xunyuan_choices", 3);
    refresh_main_task_shortcut(game());
    session->frames(3);
    state().set("month", 4);  // the formation's page is due
    tap("TaskShortcutButton/RewardButton");
    frames_until_saved();
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1) << "the claim was swallowed";
    session->wait(3);
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1);
}

// The claim is saved off the tap's frame: until the worker answers, the world waits; a
// failed save puts the rewards and the chain back, says so, and opens no settlement.
TEST_F(TaskScreensTest, AClaimWhoseSaveFailsPutsTheRewardsBack) {
    set_metric("xunyuan_choices", 3);
    refresh_main_task_shortcut(game());
    Dict before = state().duplicate(true);
    fail_saves();
    tap("TaskShortcutButton/RewardButton");
    EXPECT_TRUE(shell::world_time_stopped(host())) << "the claim waits for its save";
    frames_until_saved();
    EXPECT_EQ(game().dialogs().dialog("settlement_dialog"), nullptr);
    EXPECT_EQ(state().get_int("tutorial_task_index"), 0);
    EXPECT_EQ(state().get_int("formation_stone"), before.get_int("formation_stone"));
    EXPECT_EQ(items::inventory_quantity(state(), "formation_01_complete"),
              items::inventory_quantity(before, "formation_01_complete"));
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), TUTORIAL_SAVE_FAILED_TIP), tips.end());
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "3/3") << "still to claim";

    mend_saves();
    tap("TaskShortcutButton/RewardButton");
    frames_until_saved();
    EXPECT_NE(game().dialogs().dialog("settlement_dialog"), nullptr);
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1);
}

TEST_F(TaskScreensTest, AFullTreasuryKeepsTheFirstTaskToClaimAndPaysNothing) {
    set_metric("xunyuan_choices", 3);
    while (items::add_item(state(), "inventory_material_02_01", 1, &host().rng)) {
    }
    refresh_main_task_shortcut(game());
    const int64_t stones = state().get_int("formation_stone");
    tap("TaskShortcutButton/RewardButton");
    session->frames(5);
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), INVENTORY_FULL_TIP), tips.end());
    EXPECT_EQ(game().dialogs().dialog("settlement_dialog"), nullptr);
    EXPECT_EQ(state().get_int("formation_stone"), stones) << "neither the stones";
    EXPECT_EQ(items::inventory_quantity(state(), "formation_01_complete"), 0) << "nor the item";
    EXPECT_EQ(state().get_int("tutorial_task_index"), 0);
    EXPECT_EQ(text("TaskFrameButton/TaskProgress"), "3/3") << "still to claim";
}

TEST_F(TaskScreensTest, ACycleClaimWhoseSaveFailsKeepsItsTaskItsSerialAndTheDraw) {
    open_all_features();
    state().set("tutorial_task_index", TUTORIAL_TASK_COUNT);
    state().set("tutorial_task", Dict());
    state().set("cycle_task_serial", 12);
    state().set("cycle_task", Dict());
    refresh_main_task_shortcut(game());
    const Dict task = state().get_dict("cycle_task").duplicate(true);
    ASSERT_EQ(task.get_string("id"), "cycle_refine");
    set_metric("refinement_attempts", task.get_int("baseline") + task.get_int("target"));
    refresh_main_task_shortcut(game());
    const int64_t jade = state().get_int("recruit_jade");
    // The next row draws its target: a failed save puts the generator back too.
    const uint64_t drawn = host().rng.state();
    fail_saves();
    tap("TaskShortcutButton/RewardButton");
    frames_until_saved();
    EXPECT_EQ(game().dialogs().dialog("settlement_dialog"), nullptr);
    EXPECT_EQ(state().get_int("cycle_task_serial"), 12);
    EXPECT_EQ(state().get_dict("cycle_task"), task);
    EXPECT_EQ(state().get_int("recruit_jade"), jade);
    EXPECT_EQ(host().rng.state(), drawn);
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), CYCLE_SAVE_FAILED_TIP), tips.end());

    mend_saves();
    tap("TaskShortcutButton/RewardButton");
    frames_until_saved();
    EXPECT_NE(game().dialogs().dialog("settlement_dialog"), nullptr);
    EXPECT_EQ(state().get_int("cycle_task_serial"), 13);
    EXPECT_EQ(state().get_dict("cycle_task").get_string("id"), "cycle_alchemy");
    EXPECT_EQ(state().get_int("recruit_jade"), jade + 5);
}

TEST_F(TaskScreensTest, TheTaskListButtonOpensTheDialogWithTheChainsCard) {
    tap("TaskShortcutButton/TaskListButton");
    session->frames(5);
    Control* dialog = task_dialog(game());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_TRUE(session->visible_text_contains("宗门任务"));
    EXPECT_TRUE(session->visible_text_contains("新手引导 1/25"));
    EXPECT_TRUE(session->visible_text_contains("进度  0/3"));
    EXPECT_TRUE(session->visible_text_contains("奖励：阵法石 × 20、聚气阵 × 1"));
    EXPECT_TRUE(session->visible_text_contains("完成全部新手任务后解锁循环任务"));
    auto* claim = dialog->get_node_as<BaseButton>("Content/TutorialTaskCard/ClaimButton");
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(claim->is_disabled());
    EXPECT_TRUE(session->visible_text_contains("进行中"));
    // Opening it again replaces it, with one pause.
    open_task_dialog(game());
    session->frames(2);
    EXPECT_EQ(game().dialogs().depth(), 1);
    tap("TaskDialog/CloseButton");
    session->frames(5);
    EXPECT_EQ(task_dialog(game()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

TEST_F(TaskScreensTest, TheChainCounterSkipsTheRetiredRow) {
    open_all_features();
    at_row(15);
    open_task_dialog(game());
    session->frames(3);
    EXPECT_TRUE(session->visible_text_contains("新手引导 16/25"));
    set_metric("xunyuan_settings_saved", 1);
    populate_task_dialog(game());
    EXPECT_TRUE(session->visible_text_contains("领取"));
    claim_current_tutorial_task(game());
    frames_until_saved();
    populate_task_dialog(game());
    EXPECT_TRUE(session->visible_text_contains("新手引导 18/25"));
}

TEST_F(TaskScreensTest, AfterTheChainTheDialogShowsTheCycleCard) {
    open_all_features();
    state().set("tutorial_task_index", TUTORIAL_TASK_COUNT);
    state().set("tutorial_task", Dict());
    open_task_dialog(game());
    session->frames(3);
    EXPECT_TRUE(session->visible_text_contains("新手引导已完成"));
    EXPECT_TRUE(session->visible_text_contains("循环任务"));
    EXPECT_TRUE(session->visible_text_contains("进行2次寻缘"));
    EXPECT_NE(task_dialog(game())->get_node("Content/CycleTaskCard"), nullptr);
}

}  // namespace
}  // namespace veltmar::tasks
