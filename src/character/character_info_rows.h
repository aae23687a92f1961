#pragma once

// The label-and-value strips of 285 x 48 that the leader, recruit, sect and transmission
// screens share: a `Frame` picture, a `Label` caption and a `Value`, found by name.

#include <memory>
#include <string>

#include "core/math_types.h"
#include "engine/control.h"

namespace veltmar::character {

inline constexpr Vector2 INFO_ROW_SIZE{285, 48};
inline constexpr int INFO_ROW_COUNT = 24;  // InfoRow01 .. InfoRow24

// Shows `row` with a caption and a value. First rule that applies: a level index of 2 or
// more takes that level's colour (the top one a gradient), 0 or 1 plain ink, both without
// outline; else a colour that is not fully transparent, without outline; else ink with the
// light outline. A missing row does nothing.
void set_info_row_text(Control* row, const std::string& label_text, const std::string& value_text,
                       Color value_color = Color(0, 0, 0, 0), int value_level_index = -1);

// The row's fixed geometry and default styles; a colour the value already has stays.
void configure_character_info_row(Control* row);

// Places an `InfoRows` container's InfoRow01.. in two columns, stopping at the first gap.
void configure_character_info_rows_layout(Control* rows, bool keep_y = false);

// A row built in code, for a screen whose layout lacks one; the caller names it.
std::unique_ptr<Control> make_character_long_info_row(const std::string& label_text,
                                                      const std::string& value_text);

}  // namespace veltmar::character
