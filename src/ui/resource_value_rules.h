#pragma once

// How amounts of resources read on screen: the spirit-stone rounding, compact amounts, the
// glyph before a cost and the texts of cost buttons.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::ui {

int64_t spirit_stone_value(double amount);
std::string formatted_resource_value(int64_t amount);
// "◆" funds, "◇" recruit jade, "▰" aptitude jade, "★" sect power, "•" anything else.
std::string resource_icon(std::string_view resource_key);
std::string resource_cost_text(std::string_view resource_key, int64_t amount);
std::string cost_button_text(std::string_view action_text, std::string_view resource_key,
                             int64_t amount);
// Numbers formatted (reals cut toward zero first); anything else as its plain text.
std::string resource_display_value(const Value& value);
// The HUD icon key of a resource pill.
std::string resource_pill_icon_key(std::string_view resource_key);

}  // namespace veltmar::ui
