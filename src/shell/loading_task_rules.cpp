/*
 * Builds the loading screen's ordered task list and runs it a step at a time. The list goes into
 * LoadingProgress::reset, then update is called once a frame and status gives the line to show.
 * Tasks are either done in one step or polled through a step function until it returns true, which
 * is how waiting for workers is spread over frames. Progress is counted in units, each task
 * weighing its total.
 */
#include "shell/loading_task_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"

namespace veltmar::shell {

std::string loading_texture_path(const char* group, const char* file) {
    return std::string("美术素材/UI控件/") + group + "/" + file + ".png";
}

std::vector<registry::LoadingTask> build_loading_tasks(const LoadingTaskActions& a) {
    std::vector<registry::LoadingTask> tasks;
    // The encounter catalogue's walk leads: the catalogue itself was built with this list.
    for (const registry::LoadingTask& t : a.feature_tasks)
        if (t.kind == registry::LoadingStep::EVENTS) tasks.push_back(t);
    // The two equipment tasks have no action: they only add their units to the bar and pass in one
    // frame each. A count of 0 still weighs 1.
    tasks.push_back(
        {"装备目录", std::max(1, a.equipment_name_count), registry::LoadingStep::ONE_STEP, {}, {}});
    tasks.push_back({"装备词条",
                     std::max(1, a.equipment_affix_count),
                     registry::LoadingStep::ONE_STEP,
                     {},
                     {}});
    tasks.push_back({"掌门", 1, registry::LoadingStep::ONE_STEP, a.prepare_leader, {}});
    if (a.leader_pictures_ready) {
        // This reference lasts only until the next push_back, which may move the vector's storage.
        registry::LoadingTask& t = tasks.back();
        t.kind = registry::LoadingStep::TEXTURE;
        t.step = [ready = a.leader_pictures_ready, act = std::move(t.action),
                  started = false](double& progress) mutable {
            // The exchange returns the old flag, so the action runs on the first step only and
            // later frames just poll. If the pictures are already in, the task ends on that first
            // step.
            if (!std::exchange(started, true) && act) act();
            if (!ready()) return false;
            progress = 1;
            return true;
        };
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
        t.action = {};
    }
    // The complement of the first pass: between them each feature task is added once, in its given
    // order.
    for (const registry::LoadingTask& t : a.feature_tasks)
        if (t.kind != registry::LoadingStep::EVENTS) tasks.push_back(t);
    auto preload = [&tasks](const std::function<void(const std::string&)>& f,
                            const std::string& name, const std::string& path) {
        std::function<void()> act;
        // Callback and path are captured by value because the tasks outlive this call. Without a
        // callback the entry still counts one unit and does nothing.
        if (f) act = [f, path] { f(path); };
        tasks.push_back({name, 1, registry::LoadingStep::ONE_STEP, act, {}});
    };
    auto preload_layout = [&](const std::string& name, const std::string& path) {
        preload(a.preload_layout, name, path);
        if (!a.layouts_ready) return;
        registry::LoadingTask& t = tasks.back();
        t.kind = registry::LoadingStep::TEXTURE;
        // The reverse of the leader's task: here the wait comes first and the preload after.
        // Returning true ends the task, so the preload runs once.
        t.step = [ready = a.layouts_ready, act = std::move(t.action)](double& progress) {
            if (!ready()) return false;
            if (act) act();
            progress = 1;
            return true;
        };
        t.action = {};
    };
    for (const auto& p : LOADING_LAYOUT_PRELOADS) preload_layout(p.name, p.layout);
    for (const auto& [name, path] : a.feature_layouts) preload_layout(name, path);
    for (const auto& [name, path] : a.feature_textures) {
        preload(a.preload_texture, name, path);
        // With no gate the texture stays a one-step task and loads on its turn.
        if (!a.textures_ready) continue;
        registry::LoadingTask& t = tasks.back();
        t.kind = registry::LoadingStep::TEXTURE;
        t.step = [ready = a.textures_ready, act = std::move(t.action)](double& progress) {
            if (!ready()) return false;
            if (act) act();
            progress = 1;
            return true;
        };
        t.action = {};
    }
    tasks.push_back({"页面绘制", 1, registry::LoadingStep::VISUALS, {}, a.visuals_step});
    return tasks;
}

int loading_equipment_definition_count() {
    return std::max(1, people::equipment_base_name_count());
}

int loading_equipment_affix_count() {
    return std::max(1, static_cast<int>(people::equipment_substat_keys().size()) *
                           people::EQUIPMENT_SUBSTAT_TIERS);
}

double loading_total_from_tasks(const std::vector<registry::LoadingTask>& tasks) {
    double total = 0;
    for (const auto& t : tasks) total += t.total;
    // At least 1, so an empty list can't lead to a division by zero.
    return std::max(1.0, total);
}

std::string loading_status_text(const std::string& name, int current, int total) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %d/%d", current, total);
    return "正在准备" + name + numbers;
}

void LoadingProgress::reset(std::vector<registry::LoadingTask> list) {
    tasks = std::move(list);
    index = 0;
    task_progress = 0;
    completed_units = 0;
    progress = 0;
    complete_timer = 0;
    finished = false;
    // Counted from the member, since the parameter has been moved from by now.
    total_units = loading_total_from_tasks(tasks);
}

void LoadingProgress::update(double delta) {
    if (index >= tasks.size()) {
        progress = 1.0;
        // Starts on the frame after the last task. With frames of 0.05 s the timer reads 0.05,
        // 0.10, 0.15, so the third such frame passes 0.12 and finishes.
        complete_timer += delta;
        if (complete_timer >= LOADING_COMPLETE_DELAY) finished = true;
        return;
    }
    registry::LoadingTask& task = tasks[index];
    bool done = false;
    if (task.kind == registry::LoadingStep::ONE_STEP) {
        if (task.action) task.action();
        task_progress = task.total;
        done = true;
    } else if (task.step) {
        // The step gets its earlier progress back and may add to it.
        double p = task_progress;
        done = task.step(p);
        // The warm-up shows 0 until it is through.
        task_progress = task.kind == registry::LoadingStep::VISUALS ? 0.0 : p;
    } else {
        done = true;  // nothing to step: the task counts as done
    }
    // Runs before the finished task's units are banked. With 1 of 10 units done, a one-step task
    // of 4 shows (1 + 4) / 10 = 0.5, and next frame 5 banked units give the same 0.5.
    progress = std::clamp((completed_units + task_progress) / std::max(1.0, total_units), 0.0, 1.0);
    if (done) {
        completed_units += task.total;
        ++index;
        task_progress = 0;
        if (index >= tasks.size()) progress = 1.0;
    }
}

LoadingStatus LoadingProgress::status() const {
    LoadingStatus s;
    if (tasks.empty()) {
        s.name = LOADING_DEFAULT_TASK_NAME;
        s.total = 1;
        s.current = 1;
        return s;
    }
    // Past the end the last task stays on show at its full count. The empty list was handled
    // above, so size() - 1 can't wrap around.
    const registry::LoadingTask& t = tasks[std::min(index, tasks.size() - 1)];
    s.name = t.name;
    s.total = t.total;
    if (index >= tasks.size())
        s.current = t.total;
    else
        s.current = std::clamp(static_cast<int>(std::lround(task_progress)), 0, t.total);
    return s;
}

}  // namespace veltmar::shell
