/*
 * Declares the layout constants and free functions that give dialogs their long or short frame.
 * Long constants are written for a dialog 668 wide and multiplied by long_dialog_template_scale,
 * except the close button values, which are passed on unscaled. Short constants are used as they
 * stand. The functions change the nodes they are given and take ownership of none.
 */
#pragma once

// The two standard frames feature dialogs are given: the long scroll dialog (668 wide) and
// the short dialog (668 x 500), built from a layout's placeholder nodes, and full-screen
// page backgrounds.

#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::ui {

class WindowLayoutService;

// Divisor of the long scale, so the long positions and sizes below are exact at this width.
inline constexpr float LONG_DIALOG_BASE_WIDTH = 668.0f;
// Popup and title frame are both centred on x = 334, half the base width: 1.336 + 665.328 / 2, and
// 84.80666 + 498.3867 / 2. Change a width and its x together.
inline constexpr Vector2 LONG_DIALOG_POPUP_POSITION{1.336f, 87.31385f};
inline constexpr Vector2 LONG_DIALOG_POPUP_SIZE{665.328f, 901.29766f};
inline constexpr Vector2 LONG_DIALOG_TITLE_FRAME_POSITION{84.80666f, 35.626667f};
inline constexpr Vector2 LONG_DIALOG_TITLE_FRAME_SIZE{498.3867f, 166.36798f};
inline constexpr int LONG_DIALOG_TITLE_FONT_SIZE = 42;
inline constexpr int LONG_DIALOG_TITLE_OUTLINE_SIZE = 5;
inline constexpr Vector2 LONG_DIALOG_CLOSE_SIZE{86.0f, 86.0f};
inline constexpr float LONG_DIALOG_CLOSE_BOTTOM_GAP = 0.0f;
inline constexpr float LONG_DIALOG_CLOSE_EXTRA_Y = 50.0f;
inline constexpr Vector2 SHORT_DIALOG_BASE_SIZE{668.0f, 500.0f};
// Negative offsets let the artwork overhang the 668 x 500 dialog: x runs from -38 to about 708 and
// y from -10 to 507.
inline constexpr Vector2 SHORT_DIALOG_POPUP_POSITION{-38.0f, -10.0f};
inline constexpr Vector2 SHORT_DIALOG_POPUP_SIZE{745.94525f, 517.0f};
inline constexpr Vector2 SHORT_DIALOG_TITLE_FRAME_POSITION{83.0f, -66.000015f};
inline constexpr Vector2 SHORT_DIALOG_TITLE_FRAME_SIZE = LONG_DIALOG_TITLE_FRAME_SIZE;
// Shares its horizontal centre, about 332.19, with the short title frame: 168.19 + 328 / 2 and 83
// + 498.39 / 2.
inline constexpr Vector2 SHORT_DIALOG_TITLE_LABEL_POSITION{168.19333f, -21.685349f};
inline constexpr Vector2 SHORT_DIALOG_TITLE_LABEL_SIZE{328.0f, 64.00002f};
inline constexpr int SHORT_DIALOG_TITLE_FONT_SIZE = 42;

float scene_control_bottom(const Control* dialog, std::string_view path);
void fit_dialog_control_to_screen(WindowLayoutService* service, Control* dialog, float max_scale);
float long_dialog_template_scale(const Control* dialog);
void apply_long_dialog_template(Control* dialog, const Dict& configuration = {});
void fit_long_dialog_to_screen(WindowLayoutService* service, Control* dialog,
                               const Dict& configuration = {});
void layout_long_dialog_close_button(Control* dialog);
void apply_long_dialog_title_scale(Control* dialog);
void apply_short_dialog_template(Control* dialog, const std::string& title = {});
// `layer` is the dialog's open layer (the stack's current dialog layer when unmarked).
void layout_dialog_screen_background(WindowLayoutService* service, Control* dialog,
                                     TextureRect* background, const std::string& texture_path,
                                     int layer);

}  // namespace veltmar::ui
