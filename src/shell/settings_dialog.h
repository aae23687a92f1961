#pragma once

// The settings dialog: music and effect volumes, the default battle speed, and the
// redeem-code, diagnostics and save-deletion buttons. It only sends signals; the host
// applies them.

#include <string>

#include "engine/control.h"
#include "engine/signal.h"

namespace veltmar {
class HSlider;
class ProgressBar;
class Label;
class TextureButton;
}  // namespace veltmar

namespace veltmar::shell {

inline constexpr const char* SETTINGS_DIALOG_SCENE_PATH = "scenes/settings_dialog";
inline constexpr const char* SPEED_SELECTED_TEXTURE = "美术素材/UI控件/短通用按钮2.png";
inline constexpr const char* SPEED_UNSELECTED_TEXTURE = "美术素材/UI控件/短通用按钮灰.png";
inline constexpr const char* DELETE_SAVE_TITLE = "删档重玩";
inline constexpr float DELETE_SAVE_CONTENT_HEIGHT = 205;
inline constexpr const char* DELETE_SAVE_WARNING =
    "将清除当前宗门的本地进度与备份，重新开始。\n此操作无法撤销，是否确定？";

// "%d%%" of the rounded percentage (halves away from zero), clamped to 0..100.
std::string volume_percent_text(double value);

class SettingsDialog : public Control {
    VELTMAR_NODE_CLASS(SettingsDialog)
    SettingsDialog();

    void set_audio_values(double music_percent, double sound_effect_percent);
    void set_battle_default_speed(int value);
    int battle_default_speed() const { return battle_default_speed_; }

    Signal<double> music_volume_changed;
    Signal<double> sound_effect_volume_changed;
    Signal<int> battle_default_speed_changed;
    Signal<> redeem_code_requested;
    Signal<> copy_ad_diagnostics_requested;
    Signal<> delete_save_requested;
    Signal<> confirm_requested;

    HSlider* music_slider() const;
    HSlider* sound_effect_slider() const;

    // Lets layouts name the dialog by type.
    static void register_layout_type();

  protected:
    SettingsDialog(const SettingsDialog& other);
    void on_ready() override;

  private:
    void build();
    void select_speed(int value, bool from_press);
    void update_row(const std::string& row, double value);

    bool built_ = false;
    bool synchronizing_ = false;
    int battle_default_speed_ = 1;
};

}  // namespace veltmar::shell
