#pragma once

// The tasks on screen: the main screen's task shortcut (the active task, its progress and
// its main reward; a tap claims a finished task or starts the finger guide), the task list
// button beside it, the task dialog with its cards, and the claims' screens (the dialog's
// and the shortcut's redraw, the reward settlement).

#include <utility>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"

namespace veltmar {
class Control;
class Label;
}  // namespace veltmar

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tasks {

struct HostTasks;

inline constexpr const char* TASK_SHORTCUT_NODE = "TaskShortcutButton";
inline constexpr Rect2 TASK_SHORTCUT_RECT{24, 1094, 276, 73};
inline constexpr const char* TASK_LIST_BUTTON_NODE = "TaskListButton";
inline constexpr const char* TASK_LIST_ICON = "美术素材/UI控件/主界面/任务.png";
inline constexpr const char* TASK_DIALOG_FIELD = "task_dialog";
inline constexpr const char* TASK_DIALOG_BACKGROUND = "美术素材/UI控件/bg/bg2.jpg";
inline constexpr int TASK_CHAIN_LENGTH = 25;

HostTasks& host_tasks(shell::GameHost& game);

// ---- the shortcut
// Makes the container on the main view being built (`hud` is its root) and fills it once
// the main screen shows.
void build_task_shortcut(shell::GameHost& game, Control& hud);
void refresh_main_task_shortcut(shell::GameHost& game);
// {texture, frame, amount, item, quality, tier}; empty when the task pays nothing shown.
struct PrimaryReward {
    TextureRef texture;
    TextureRef frame;
    int64_t amount = 0;
    bool item = false;
    std::string quality;
    int64_t tier = 1;
    // The item's definition, for an item reward.
    Dict definition;
    bool empty() const { return !texture && !frame && amount == 0 && !item; }
};
PrimaryReward task_primary_reward(shell::GameHost& game, const Dict& task);
// The shortcut's press: the claim of a finished task, else the guide.
void claim_active_main_task(shell::GameHost& game);
// Starts the finger guide for an unfinished task whose entry is open.
void refresh_main_task_guide(shell::GameHost& game, const Dict& task,
                             std::pair<int64_t, int64_t> progress);
// Shrinks a label's text to its width, from `preferred` down to `minimum`, with an
// ellipsis and the whole text as its tooltip.
void fit_task_title(Label* label, int preferred, int minimum);

// ---- the claims with their screens
void claim_current_tutorial_task(shell::GameHost& game);
void claim_cycle_task(shell::GameHost& game);
// The normalised rewards with each item's icon, frame and amount, as the settlement shows.
Dict task_settlement_rewards(shell::GameHost& game, const Dict& task);

// ---- the task dialog
void open_task_dialog(shell::GameHost& game);
void populate_task_dialog(shell::GameHost& game);
Control* task_dialog(shell::GameHost& game);

}  // namespace veltmar::tasks
