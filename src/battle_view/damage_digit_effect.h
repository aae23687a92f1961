#pragma once

// The strike feedback drawn over the field: rising numbers and the dodge badge, the formation
// art's tremble and the field's shake when one of the player's fighters falls.

#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::battle_view {

// One rising number (or the dodge badge) over the fighter; null without a parent.
Control* show_formation_damage_float(Control* parent, const Dict& fighter, const std::string& text,
                                     bool crit);
// Adds one picture per glyph; nothing when the sheet is missing.
void add_battle_float_digits(Control* parent, const std::string& sheet_key,
                             const std::vector<std::string>& glyphs, Vector2 position,
                             double scale);
void animate_battle_formation_hit(Control* formation_art, double battle_speed);
// Shakes the field unless a shake ran within 4 s (by the monotonic clock `now_ms`).
bool trigger_battle_player_fall_shake(Dict run, Control* field, int64_t now_ms);

}  // namespace veltmar::battle_view
