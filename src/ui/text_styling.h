#pragma once

// Quality colours on labels, the one label style code-built screens use, and the fixed
// light-on-green text of the bright button art.

#include <string>
#include <string_view>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::ui {

// The rainbow step as a vertical gradient; false when it cannot be drawn.
bool apply_level_gradient_label(Label* label, float fallback_height = 32.0f);
void apply_level_text_color(Label* label, int64_t index, float fallback_height = 32.0f);
void apply_level_text_color_on_fill(Label* label, int64_t level_index, Color fill);
// `display_tier` is the item's tier as shown (1..8).
void apply_item_tier_text_color(Label* label, int64_t display_tier, float fallback_height = 32.0f);
void apply_item_name_text_color(Label* label, int64_t display_tier, float fallback_height = 32.0f);

void style_scene_label(Label* label, int font_size, Color font_color, Color outline_color,
                       int outline_size);
// The same in the plain face of `figure_font`, for counts read at a glance in small print.
void style_figure_label(Label* label, int font_size, Color font_color, Color outline_color,
                        int outline_size);
float text_width_for_font(std::string_view text, int font_size);
Control* set_inline_level_text(Control* parent, const Control* source,
                               const std::string& container_name, const std::string& prefix_text,
                               const std::string& value_text, int font_size, int64_t level_index,
                               Color prefix_color = Color::from_rgba8(0x3b, 0x2a, 0x14));

std::string button_texture_key(const Node* button);
bool is_bright_texture_button(const Node* button);
BaseButton* bright_button_ancestor(const Node* node);
void style_bright_button_label(Label* label, int font_size);
void style_bright_button_labels_recursive(Node* node);
void remove_button_font_outline(BaseButton* button);
void remove_label_font_outline_recursive(Node* node);
void style_common_dark_label(Label* label, int font_size);

}  // namespace veltmar::ui
