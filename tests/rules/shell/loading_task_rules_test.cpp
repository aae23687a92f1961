/*
 * Exercises the builder of the loading list and the runner that works through it frame by frame.
 * Tests fill LoadingTaskActions or write tasks by hand, pass the list to LoadingProgress::reset,
 * then call update with a frame time and read index, progress and status between frames. The
 * callbacks capture the test's locals by reference, so those locals record what ran and can also
 * change a task's answer midway.
 */
#include <gtest/gtest.h>

#include "shell/loading_task_rules.h"

namespace veltmar::shell {
namespace {

TEST(LoadingTasks, ListInOrderWithTheirActions) {
    std::vector<std::string> layouts, textures;
    int leaders = 0;
    LoadingTaskActions a;
    a.prepare_leader = [&] { ++leaders; };
    a.preload_layout = [&](const std::string& p) { layouts.push_back(p); };
    a.preload_texture = [&](const std::string& p) { textures.push_back(p); };
    a.equipment_name_count = 128;
    a.equipment_affix_count = 60;
    // A module's layout and texture come after the shell's layouts, before the warm-up.
    a.feature_layouts = {{"宗门建设页面", "scenes/facility_dialog"}};
    a.feature_textures = {{"丹鼎阁图像", "美术素材/UI控件/丹鼎阁/标题栏.png"}};
    auto tasks = build_loading_tasks(a);
    // Two equipment catalogues and the leader make 3, then come 14 shell layouts, one feature
    // layout, one feature texture and the warm-up: 20 tasks, so the last index is 19.
    ASSERT_EQ(tasks.size(), 3u + 14u + 1u + 1u + 1u);
    EXPECT_EQ(tasks[0].name, "装备目录");
    EXPECT_EQ(tasks[0].total, 128);
    EXPECT_EQ(tasks[1].total, 60);
    EXPECT_EQ(tasks[2].name, "掌门");
    EXPECT_EQ(tasks[3].name, "宗门场景");
    EXPECT_EQ(tasks[17].name, "宗门建设页面");
    EXPECT_EQ(tasks[18].name, "丹鼎阁图像");
    EXPECT_EQ(tasks[19].name, "页面绘制");
    EXPECT_EQ(tasks[19].kind, registry::LoadingStep::VISUALS);
    // The total counts units, not tasks: the catalogues bring 128 and 60, the other 18 tasks one
    // each, which gives 206.
    EXPECT_EQ(loading_total_from_tasks(tasks), 128 + 60 + 1 + 14 + 1 + 1 + 1);

    LoadingProgress run;
    run.reset(tasks);
    run.update(1.0 / 60);
    EXPECT_EQ(run.index, 1u);  // one task per frame
    auto s = run.status();
    EXPECT_EQ(s.name, "装备词条");
    // The cap turns a runner that gets stuck into a failed check instead of a hang; 19 tasks and
    // the short completion delay fit well within 60 frames.
    for (int i = 0; i < 60 && !run.finished; ++i) run.update(1.0 / 60);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(leaders, 1);
    ASSERT_EQ(layouts.size(), 15u);
    EXPECT_EQ(layouts[13], "scenes/offline_reward_dialog");
    EXPECT_EQ(layouts[14], "scenes/facility_dialog");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0], "美术素材/UI控件/丹鼎阁/标题栏.png");
    EXPECT_EQ(run.progress, 1.0);
}

// The encounter catalogue's walk leads the list; other feature tasks follow the leader.
TEST(LoadingTasks, TheEncounterWalkComesFirst) {
    LoadingTaskActions a;
    // The walk is handed in second, so finding it at index 0 proves a reordering. The equipment
    // counts keep their defaults, yet both catalogue tasks are still listed, which puts the leader
    // at 3.
    a.feature_tasks = {{"阵法", 8, registry::LoadingStep::ONE_STEP, {}, {}},
                       {"事件及选项", 40, registry::LoadingStep::EVENTS, {}, {}}};
    auto tasks = build_loading_tasks(a);
    ASSERT_GE(tasks.size(), 5u);
    EXPECT_EQ(tasks[0].name, "事件及选项");
    EXPECT_EQ(tasks[0].kind, registry::LoadingStep::EVENTS);
    EXPECT_EQ(tasks[1].name, "装备目录");
    EXPECT_EQ(tasks[3].name, "掌门");
    EXPECT_EQ(tasks[4].name, "阵法");
}

// With pictures decoding ahead, a texture task holds its place (caption and bar) until they
// are in, then preloads once and moves on.
TEST(LoadingTasks, TextureTasksWaitForThePicturesDecodedAhead) {
    std::vector<std::string> textures;
    bool ready = false;
    LoadingTaskActions a;
    a.preload_texture = [&](const std::string& p) { textures.push_back(p); };
    a.textures_ready = [&] { return ready; };
    a.feature_textures = {{"丹鼎阁图像", "美术素材/UI控件/丹鼎阁/标题栏.png"},
                          {"丹鼎阁图像", "美术素材/UI控件/丹鼎阁/锁.png"}};
    LoadingProgress run;
    run.reset(build_loading_tasks(a));
    while (run.status().name != "丹鼎阁图像") run.update(1.0 / 60);
    // The loop above stops when the first texture task is current but has not run, so these are
    // the values that must hold while it waits.
    const size_t first = run.index;
    const double progress = run.progress;
    for (int i = 0; i < 5; ++i) run.update(1.0 / 60);
    EXPECT_EQ(run.index, first);
    EXPECT_EQ(run.progress, progress);
    EXPECT_TRUE(textures.empty());
    EXPECT_EQ(loading_status_text(run.status().name, run.status().current, run.status().total),
              "正在准备丹鼎阁图像 0/1");
    ready = true;
    // One frame for each texture. Both tasks share a caption, so only the index shows that the
    // runner has moved on.
    run.update(1.0 / 60);
    run.update(1.0 / 60);
    EXPECT_EQ(run.index, first + 2);
    EXPECT_EQ(textures, (std::vector<std::string>{"美术素材/UI控件/丹鼎阁/标题栏.png",
                                                  "美术素材/UI控件/丹鼎阁/锁.png"}));
}

// An empty list fills the bar at once, but finished lags behind: 0.1 s is too short and 0.13 s is
// enough.
TEST(LoadingTasks, HandOverWaitsForTheCompletionDelay) {
    LoadingProgress run;
    run.reset({});
    EXPECT_EQ(loading_status_text(run.status().name, run.status().current, run.status().total),
              "正在准备宗门数据 1/1");
    run.update(0.1);
    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.progress, 1.0);
    run.update(0.03);
    EXPECT_TRUE(run.finished);
}

TEST(LoadingTasks, SteppedTasksAndTheStatusLine) {
    int steps = 0;
    // A stepped action writes the units done so far into p and returns true when the task is
    // complete, here on its fourth call.
    registry::LoadingTask world{"修仙世界", 4, registry::LoadingStep::WORLD, {}, [&](double& p) {
                                    p = ++steps;
                                    return steps == 4;
                                }};
    // Shares the counter with the world task, which leaves it at 4; the first call tests 4 >= 6,
    // so this task stays current with p at 0.7.
    registry::LoadingTask warm{"页面绘制", 1, registry::LoadingStep::VISUALS, {}, [&](double& p) {
                                   p = 0.7;
                                   return steps++ >= 6;
                               }};
    registry::LoadingTask empty{"阵法", 0, registry::LoadingStep::ONE_STEP, {}, {}};
    LoadingProgress run;
    run.reset({world, empty, warm});
    run.update(0.016);
    EXPECT_EQ(run.status().current, 1);
    // One unit done out of 4 + 0 + 1.
    EXPECT_NEAR(run.progress, 1.0 / 5, 1e-9);
    for (int i = 0; i < 3; ++i) run.update(0.016);
    EXPECT_EQ(run.index, 1u);
    run.update(0.016);  // a task of 0 units still takes its frame
    EXPECT_EQ(run.index, 2u);
    run.update(0.016);
    auto s = run.status();
    // The status line shows whole finished units, so 0.7 of 1 reads as 0.
    EXPECT_EQ(loading_status_text(s.name, s.current, s.total), "正在准备页面绘制 0/1");
}

}  // namespace
}  // namespace veltmar::shell
