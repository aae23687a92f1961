#pragma once

// The few control makers the daily rewards' code-built dialogs share: labels in the dialog
// ink, pictures, picture buttons with a caption, and the dialog opening every one of them
// follows (a pause level on the stack, fitted to the screen at most 1:1, revealed).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::daily::widgets {

inline constexpr const char* INK = "#2a2016";
inline constexpr const char* INK_SOFT = "#3e3122";
inline constexpr const char* VALUE_GREEN = "#0f4a3c";
inline constexpr const char* LIGHT = "#fff5d5";
inline constexpr const char* PAPER_HALO = "#fbf4e2";
inline constexpr const char* CONTROL_ART = "美术素材/UI控件/";

std::string control_art(const std::string& file);
// A label centred in `rect` (vertically always), shrunk to fit its width.
Label* label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
             int size, const char* colour = INK, HAlign align = HAlign::Center);
TextureRect* picture(Control* parent, const std::string& name, const std::string& path, Rect2 rect,
                     bool keep_aspect = false);
// A picture button with a child label `Label` (light caption with a dark outline).
TextureButton* picture_button(Control* parent, const std::string& name, const std::string& path,
                              const std::string& caption, Rect2 rect, int size = 28);
void set_button_picture(TextureButton* button, const std::string& path);
// The round close button (关闭按钮.png) at `rect`, pressing runs `on_press`.
TextureButton* close_button(Control* parent, Rect2 rect, std::function<void()> on_press);
void ignore_pointer(Node* node);

// Opens `dialog` in the stack's `field` with a dimmed pause level, fits it to the screen
// (never enlarged) and plays the reveal. Null when nothing opened. With `top` the dialog
// stands centred across the design canvas that far from its top (shrunk about the canvas's
// middle on a short screen); without, the dialog itself is centred.
Control* open_fitted_dialog(shell::GameHost& game, const char* field,
                            std::unique_ptr<Control> dialog, std::optional<float> top = {});

}  // namespace veltmar::daily::widgets
