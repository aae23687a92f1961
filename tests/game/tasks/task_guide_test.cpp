// The task guide in a running game: the opening lesson with its spotlight (time stopped,
// only the ringed button and the skip buttons take presses), its skip and the skip-all
// confirmation, the finger guide the task shortcut starts, and the idle finger.

#include <gtest/gtest.h>

#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_screens.h"
#include "tasks/tutorial_spotlight.h"
#include "tasks/xunyuan_idle_guide.h"
#include "ui/secondary_popup.h"

namespace veltmar::tasks {
namespace {

class TaskGuideTest : public game_test::GameHostFixture {
  protected:
    TaskGuideTest() : GameHostFixture("task-guide") {
        found_sect();
        enable_tutorials();
    }
    Dict& state() { return host().roster.state; }
    TaskGuideFlow* flow() { return task_guide_flow(game(), false); }
    bool spotlight_shown() {
        TaskGuideFlow* f = flow();
        return f && f->spotlight() && f->spotlight()->is_visible();
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    void tap_at(Vector2 point) { session->drag(point, point, 1); }
    Node* main_view_node(const char* name) {
        main_screen::MainScreen& screen = game().main_screen();
        Control* view = screen.main_screen() ? screen.main_screen() : screen.root_layer();
        Node* n = view ? view->get_node(name) : nullptr;
        return n && !n->is_queued_for_deletion() ? n : nullptr;
    }
    Vector2 centre_of(const std::string& path) {
        return TaskGuideFlow::screen_rect(game().main_screen_control(path)).center();
    }
};

TEST_F(TaskGuideTest, ANewSectsOpeningLessonRingsTheEncounterButtonAndStopsTime) {
    session->wait(0.5);
    ASSERT_NE(flow(), nullptr);
    EXPECT_TRUE(flow()->immersive());
    EXPECT_TRUE(is_startup_lesson(flow()->task()));
    ASSERT_TRUE(spotlight_shown());
    EXPECT_EQ(flow()->target(), game().main_screen_control("BottomTabs/XunyuanButton"));
    EXPECT_TRUE(flow()->finger()->is_visible());
    EXPECT_TRUE(flow()->blocks_time());
    EXPECT_TRUE(host().is_time_paused);
    EXPECT_TRUE(session->visible_text_contains("掌门，先结一段仙缘"));
    // A minute of frames passes no month.
    const int64_t month = state().get_int("month");
    session->wait(12);
    EXPECT_EQ(state().get_int("month"), month);
    // A press beside the ring reaches nothing: the settings stay shut.
    tap_at(centre_of("SettingsButton"));
    session->frames(3);
    EXPECT_EQ(game().settings_dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// The dim reaches every edge of the screen outside the ring, at the design size and in the
// default window: a bright seam along the last column or row is the screen showing through.
TEST_F(TaskGuideTest, TheLessonsDimReachesTheScreensLastColumnAndRow) {
    session->wait(0.5);
    ASSERT_TRUE(spotlight_shown());
    auto brightness = [](const Image& shot, int x, int y) {
        const uint8_t* p = shot.pixel(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    };
    for (const auto& [sw, sh] : {std::pair{750, 1334}, std::pair{450, 800}}) {
        const Image shot = session->capture_image(sw, sh);
        ASSERT_EQ(shot.width, sw);
        const int w = shot.width, h = shot.height;
        // Edge pixels brighter than their neighbours five pixels in, down the right edge
        // beside the ring and along the bottom edge beside it.
        int seam = 0;
        for (int y = h * 3 / 4; y < h; ++y)
            if (brightness(shot, w - 1, y) > brightness(shot, w - 6, y) + 40) ++seam;
        for (int x = 0; x < w / 8; ++x)
            if (brightness(shot, x, h - 1) > brightness(shot, x, h - 6) + 40) ++seam;
        EXPECT_EQ(seam, 0) << sw << " x " << sh;
    }
}

// Before its ring shows, the lesson lets taps through; a dialog opened then makes it wait, and
// once the dialog is gone the ring settles its 0.22 s afresh, not at once on the old count.
TEST_F(TaskGuideTest, ALessonWaitingBehindADialogSettlesAnewWhenItCloses) {
    for (int i = 0; i < 30 && (!flow() || flow()->idle()); ++i) session->frames(1);
    ASSERT_NE(flow(), nullptr);
    ASSERT_FALSE(flow()->idle());
    ASSERT_FALSE(spotlight_shown());
    tap_at(centre_of("SettingsButton"));
    session->frames(3);
    ASSERT_NE(game().settings_dialog(), nullptr) << "a tap before the ring reaches the screen";
    session->wait(1);
    EXPECT_FALSE(spotlight_shown()) << "the lesson waits behind the dialog";
    session->back();
    for (int i = 0; i < 120 && game().dialogs().depth() > 0; ++i) session->frames(1);
    ASSERT_EQ(game().dialogs().depth(), 0);
    session->frames(2);
    EXPECT_FALSE(spotlight_shown()) << "the focus settles again before it shows";
    session->wait(0.3);
    EXPECT_TRUE(spotlight_shown());
}

TEST_F(TaskGuideTest, SkippingTheOpeningLessonEndsItForGood) {
    session->wait(0.5);
    ASSERT_TRUE(spotlight_shown());
    tap("TaskGuideFlow/TutorialSpotlight/SkipTutorialButton");
    session->frames(3);
    EXPECT_TRUE(flow()->idle());
    EXPECT_FALSE(spotlight_shown());
    EXPECT_TRUE(state().get_bool("startup_guide_skipped"));
    EXPECT_TRUE(state().get_dict("tutorial_guide_seen").get_bool(STARTUP_STEP));
    EXPECT_FALSE(host().is_time_paused) << "time runs again";
    session->wait(2);
    EXPECT_TRUE(flow()->idle()) << "it does not come back by itself";
}

TEST_F(TaskGuideTest, PressingTheRingedButtonTurnsTheLessonIntoAFingerGuide) {
    session->wait(0.5);
    ASSERT_TRUE(spotlight_shown());
    tap_at(centre_of("BottomTabs/XunyuanButton"));
    session->frames(2);
    EXPECT_FALSE(flow()->immersive());
    EXPECT_FALSE(spotlight_shown());
    EXPECT_FALSE(host().is_time_paused);
    EXPECT_TRUE(state().get_bool("startup_guide_skipped"));
}

TEST_F(TaskGuideTest, SkipAllAsksFirstAndCancelShowsTheFocusAgainAtOnce) {
    session->wait(0.5);
    ASSERT_TRUE(spotlight_shown());
    tap("TaskGuideFlow/TutorialSpotlight/SkipAllTutorialButton");
    session->frames(2);
    ui::SecondaryPopup* confirm = flow()->confirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->get_name(), SKIP_ALL_DIALOG_NODE);
    EXPECT_TRUE(session->visible_text_contains("确定要跳过所有教程吗？"));
    EXPECT_FALSE(spotlight_shown());
    EXPECT_TRUE(flow()->blocks_time());
    EXPECT_EQ(game().dialogs().depth(), 1);
    // A tap outside it is swallowed.
    tap_at({40, 1300});
    session->frames(2);
    ASSERT_NE(flow()->confirmation(), nullptr);
    tap("TaskGuideFlow/SkipAllTutorialsDialog/ContentRoot/CancelButton");
    session->frames(2);
    EXPECT_EQ(flow()->confirmation(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_TRUE(spotlight_shown()) << "the focus without a new settle";

    tap("TaskGuideFlow/TutorialSpotlight/SkipAllTutorialButton");
    session->frames(2);
    tap("TaskGuideFlow/SkipAllTutorialsDialog/ContentRoot/ConfirmButton");
    session->frames(2);
    EXPECT_TRUE(state().get_bool("tutorials_skipped_all"));
    EXPECT_TRUE(state().get_bool("startup_guide_skipped"));
    EXPECT_TRUE(flow()->idle());
    EXPECT_FALSE(host().is_time_paused);
    session->wait(31);
    EXPECT_EQ(main_view_node(XUNYUAN_IDLE_FINGER_NODE), nullptr) << "no idle finger either";
}

TEST_F(TaskGuideTest, TheShortcutOfAnUnfinishedTaskStartsAFingerGuideThatLetsTimeRun) {
    state().set("startup_guide_skipped", true);
    open_all_features();
    state().set("tutorial_task_index", 8);  // the market upgrade
    state().set("tutorial_task", Dict());
    state().set("funds", 100000000);
    refresh_main_task_shortcut(game());
    session->frames(2);
    tap("TaskShortcutButton/TaskFrameButton");
    session->frames(3);
    ASSERT_NE(flow(), nullptr);
    EXPECT_FALSE(flow()->idle());
    EXPECT_FALSE(flow()->immersive());
    EXPECT_EQ(flow()->target(), game().main_screen_control("BottomTabs/TrainButton"));
    EXPECT_TRUE(flow()->finger()->is_visible());
    EXPECT_FALSE(spotlight_shown());
    EXPECT_FALSE(host().is_time_paused);
    // Into the market: the finger moves on to the upgrade button.
    tap("BottomTabs/TrainButton");
    session->frames(20);
    Control* target = flow()->target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_name(), "UpgradeButton");
}

TEST_F(TaskGuideTest, TheIdleFingerShowsAfterThirtyQuietSecondsAndGoesOnAPress) {
    state().set("startup_guide_skipped", true);
    session->wait(29);
    EXPECT_EQ(main_view_node(XUNYUAN_IDLE_FINGER_NODE), nullptr);
    session->wait(1.5);
    ASSERT_NE(main_view_node(XUNYUAN_IDLE_FINGER_NODE), nullptr);
    tap_at({375, 700});
    session->frames(2);
    EXPECT_EQ(main_view_node(XUNYUAN_IDLE_FINGER_NODE), nullptr);
    EXPECT_LT(xunyuan_idle_elapsed(game()), 0.5);
}

}  // namespace
}  // namespace veltmar::tasks
