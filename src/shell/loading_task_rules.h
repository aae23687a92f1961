#pragma once

// The task list of the loading screen: data tasks of the built features, the screen-layout
// and texture preloads, and the render warm-up, with their progress arithmetic and status
// text. The screen runs at most one task step per frame.

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "registry/loading_task.h"

namespace veltmar::shell {

inline constexpr int LOADING_FRAME_BUDGET_USEC = 6000;
// The screens' copies drawn ahead are let go as soon as drawn, this much a frame.
inline constexpr int SCENES_RELEASED_PER_FRAME_USEC = 2000;
// At most this many copies wait to be drawn ahead at once: each holds its pictures, so with
// every screen's at once the loading's peak stood some 40 MB above the loaded game.
inline constexpr int SCENES_AHEAD_AT_ONCE = 2;
inline constexpr double LOADING_COMPLETE_DELAY = 0.12;
inline constexpr float LOADING_STATUS_MIN_WIDTH = 196;
inline constexpr float LOADING_STATUS_PADDING_X = 14;
// 21 reads at the default window.
inline constexpr int LOADING_STATUS_FONT_SIZE = 21;
inline constexpr float LOADING_STATUS_HEIGHT = 34;
inline constexpr float LOADING_STATUS_Y = 1064;
inline constexpr float LOADING_STATUS_MAX_WIDTH = 750 - 64;
inline constexpr const char* LOADING_STATUS_FORMAT = "正在准备%s %d/%d";
inline constexpr const char* LOADING_DEFAULT_TASK_NAME = "宗门数据";

struct LoadingLayoutPreload {
    const char* name;
    const char* layout;
};

inline constexpr std::array<LoadingLayoutPreload, 14> LOADING_LAYOUT_PRELOADS = {{
    {"宗门场景", "scenes/sect_home_screen"},
    {"主界面", "scenes/main_screen"},
    {"主界面角色", "scenes/main_role_card"},
    {"角色卡片", "scenes/role_card"},
    {"设置页面", "scenes/settings_dialog"},
    {"签到页面", "scenes/seven_day_sign_in_dialog"},
    {"宗门大殿", "scenes/sect_detail_dialog"},
    {"宗门升级", "scenes/sect_upgrade_dialog"},
    {"灵产页面", "scenes/spirit_product_dialog"},
    {"传功页面", "scenes/transmission_dialog"},
    {"通用弹窗", "scenes/secondary_popup"},
    {"寻缘设置", "scenes/xunyuan_settings_dialog"},
    {"角色选择", "scenes/xunyuan_character_select_dialog"},
    {"离线奖励", "scenes/offline_reward_dialog"},
}};

// "美术素材/UI控件/GROUP/FILE.png".
std::string loading_texture_path(const char* group, const char* file);

struct LoadingTaskActions {
    std::function<void()> prepare_leader;  // "掌门"
    // When set, the leader's task goes on (a frame at a time) until it says the leader's
    // pictures, decoding on workers, are in.
    std::function<bool()> leader_pictures_ready;
    std::function<void(const std::string&)> preload_layout;
    // When set, each layout's task waits (a frame at a time) until it says there is room for
    // another copy drawn ahead, then preloads.
    std::function<bool()> layouts_ready;
    std::function<void(const std::string&)> preload_texture;
    std::function<bool(double& progress)> visuals_step;  // the render warm-up
    // When set, each feature texture waits (a frame at a time) until it says the pictures
    // decoded ahead are in, then preloads.
    std::function<bool()> textures_ready;
    int equipment_name_count = 1;
    int equipment_affix_count = 1;
    // The feature modules' data tasks (after the leader) and their preloads (status name,
    // path; after the shell's own layouts and textures).
    std::vector<registry::LoadingTask> feature_tasks;
    std::vector<std::pair<std::string, std::string>> feature_layouts;
    std::vector<std::pair<std::string, std::string>> feature_textures;
};

// Data tasks of the features that exist (the encounter walk first, then equipment names,
// affixes, the leader and the other features' tasks), then the
// shell's layouts, the modules' layouts and textures, and the warm-up. A task of a feature not
// built yet is left out until it is.
std::vector<registry::LoadingTask> build_loading_tasks(const LoadingTaskActions& actions);

// Units of the two equipment tasks: base names over all kinds and tiers, and substat keys
// times substat tiers (each at least 1).
int loading_equipment_definition_count();
int loading_equipment_affix_count();

double loading_total_from_tasks(const std::vector<registry::LoadingTask>& tasks);

// "正在准备%s %d/%d".
std::string loading_status_text(const std::string& name, int current, int total);

// The status-line state of one frame.
struct LoadingStatus {
    std::string name;
    int current = 0;
    int total = 1;
};

// The run of the task list, frame by frame.
struct LoadingProgress {
    std::vector<registry::LoadingTask> tasks;
    size_t index = 0;
    double task_progress = 0.0;
    double completed_units = 0.0;
    double total_units = 1.0;
    double progress = 0.0;
    double complete_timer = 0.0;
    bool finished = false;  // the hand-over is due

    void reset(std::vector<registry::LoadingTask> list);
    // One frame: one step of the current task, or the completion delay after the last.
    void update(double delta);
    LoadingStatus status() const;
};

}  // namespace veltmar::shell
