#pragma once

// The factories code-built screens make their controls with, so font, sizes, colours and
// frames are fixed in one place. Every button they make gets the press feedback.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/value.h"
#include "engine/containers.h"
#include "engine/widgets.h"

namespace veltmar::ui {

std::unique_ptr<Label> make_label(const std::string& text, int font_size,
                                  HAlign align = HAlign::Left);
StyleBoxRef make_style(Color fill, Color border, int border_width, int radius);
// A flat panel (named "ArtFallback", first child, ignoring the mouse) drawn behind a control
// whose art did not load, so it never goes blank; removed again once `has_art`.
void ensure_art_fallback(Control* owner, bool has_art, Color fill, Color border, int border_width,
                         int radius);

std::unique_ptr<Button> make_button(const std::string& text, Vector2 size);
std::unique_ptr<Button> make_primary_button(const std::string& text, Vector2 size);
std::unique_ptr<Button> make_secondary_button(const std::string& text, Vector2 size);
// The grey look of an action that cannot be taken now (white text, #777777 frames).
void style_locked_button(Button* button);
std::unique_ptr<Button> make_disabled_action_button(const std::string& text, Vector2 size);
std::unique_ptr<Button> make_time_button(const std::string& text, Vector2 size, bool paused);
void apply_time_button_style(Button* button, bool paused);
std::unique_ptr<Button> make_close_button(Vector2 size = {66, 66});

std::unique_ptr<PanelContainer> make_name_cell(const std::string& prefix, const std::string& value,
                                               Vector2 position, Vector2 size);
std::unique_ptr<PanelContainer> make_stat_cell(const std::string& label, const std::string& value,
                                               std::optional<Color> value_color = std::nullopt);
std::unique_ptr<PanelContainer> make_recruit_stat_cell(
    const std::string& label, const std::string& value,
    std::optional<Color> value_color = std::nullopt, int level_index = -1);
std::unique_ptr<PanelContainer> make_wide_stat_cell(const std::string& label,
                                                    const std::string& value);
std::unique_ptr<PanelContainer> make_transmission_stat_cell(const std::string& label,
                                                            const std::string& value,
                                                            const std::string& gain_name);
std::unique_ptr<PanelContainer> make_badge(const std::string& text, Color color);
std::unique_ptr<PanelContainer> make_center_panel(Vector2 size, const std::string& key = "panel");
void set_control_tree_mouse_filter(Node* node, MouseFilter filter);

// One entry of the HUD's resource bar. With a resource key its value label is remembered in
// `value_labels` for the HUD refresh.
std::unique_ptr<PanelContainer> make_resource_pill(
    const std::string& label_text, const Value& value, bool show_plus = true,
    const std::string& resource_key = {},
    std::map<std::string, WeakRef<Label>>* value_labels = nullptr);

// The code-built person card (500 x 460): the layered nodes a role card fills.
std::unique_ptr<Control> make_node_card_shell();

class SettlementHost;
inline constexpr const char* ROLE_CARD_SCENE_PATH = "scenes/role_card";

// A person card filled for `person` (the sect leader when empty): the main or the plain
// role card layout, or the code-built card when the layout is missing. With
// `connect_dialog` and a person it carries the full-card tap area.
std::unique_ptr<Control> make_node_card(SettlementHost& host, const std::string& name_text,
                                        const std::string& role_text,
                                        const std::string& income_text, bool with_portrait,
                                        const Dict& person = Dict(), bool main_avatar_style = true,
                                        bool connect_dialog = true);

}  // namespace veltmar::ui
