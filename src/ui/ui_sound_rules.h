#pragma once

// The interface's sound table, its volume rule and the lead a result title waits for so
// that the sound's accent lands with it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltmar::ui {

inline constexpr std::string_view BUTTON_SOUND_PATH = "音频/按钮点击音.mp3";
inline constexpr std::string_view AUDIO_FOLDER = "音频/";
inline constexpr int PLAYER_POOL_SIZE = 6;
inline constexpr std::string_view WATCHED_BUTTON_META = "_ui_sound_manager_watched_button";

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 13> EVENT_SOUNDS = {{
    {"xunyuan_mid", "中级寻缘音效"},
    {"xunyuan_high", "高级寻缘音效"},
    {"failure", "失败"},
    {"reward", "获得音效"},
    {"victory", "成功音效"},
    {"battle_start", "开战音效"},
    {"level_up", "升级音效"},
    {"breakthrough_charge", "突破音效"},
    {"breakthrough_success", "成功音效"},
    {"breakthrough_failure", "叮叮咚"},
    {"recruit_evaluation_mid", "常规1"},
    {"recruit_evaluation_high", "常规2"},
    {"reward_flight", "灵石获得音效"},
}};

// The packaged path of an event's sound, or nothing for an unknown event.
std::optional<std::string> event_sound_path(std::string_view event);
// Seconds into the sound at which its accent falls; 0 for kinds without one.
double result_impact_time(std::string_view kind);
double result_title_lead(std::string_view kind, int title_index, double step, double squash,
                         double duration_scale = 1.0);
// 0..100 percent to decibels; 0 gives -80.
double volume_percent_to_db(double percent);
double clamp_volume_percent(double percent);

}  // namespace veltmar::ui
