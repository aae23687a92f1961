#pragma once

// Measures of role cards: the box of their visible art (from the textures' opaque pixels,
// cached), the map's shrinking of a card by resizing its children, placing a card so that
// its art is centred in a slot, and fitting cards into holders of other screens.

#include <string>

#include "engine/widgets.h"
#include "ui/role_card_rules.h"

namespace veltmar::ui {

// The box of a texture's non-transparent pixels, cached by its path (or id); the whole
// texture when it has none; empty for no texture.
Rect2 texture_used_rect(const TextureRef& texture);
// Where a texture rectangle draws a texture of `texture_size`, in its own coordinates.
Rect2 texture_rect_draw_rect(const TextureRect* rect, Vector2 texture_size);
Rect2 texture_rect_visible_bounds(const TextureRect* rect);
Rect2 control_visible_bounds(const Control* control);
// The union of the visible textures' bounds under `CharacterPreview`, in card coordinates.
Rect2 role_template_visible_bounds(const Control* card);
Vector2 role_template_base_size(const Control* card);
Vector2 role_card_visible_center_position(const Control* card);
void clear_role_template_texture_cache();

// Scales a card into a holder so that its visible art is centred there.
void place_scaled_role_card_in_holder(Control* card, Vector2 holder_size,
                                      float scale_multiplier = 1.0f);
void pin_character_template_preview_frame(Control* holder);
void set_top_left_control_rect(Control* control, Vector2 position, Vector2 size);
void apply_role_template_visibility_options(Control* card, bool show_background = true,
                                            bool show_realm = true, bool show_realm_text = true,
                                            bool show_name_frame = true,
                                            bool show_name_text = true);

// The map: 0.65 of the authored sizes by resizing children (never compounding), measures
// stored on the card.
void apply_main_map_role_card_scale(Control* card);
// Scales the card and centres its visible art in the slot box; returns the vertical inset.
float place_main_map_role_card(Control* card, Vector2 slot_position);

}  // namespace veltmar::ui
