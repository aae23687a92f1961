#pragma once

// The eight-step quality colour scale, the brightness rules that pick readable text over a
// coloured fill, and the texture keys whose button art is bright.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "people/stat_row_rules.h"

namespace veltmar::ui {

// grey, white, green, blue, purple, orange, red, rainbow (drawn as a gradient).
// The eight level colours are the people rules' (realms, evaluations, roots, talents).
using people::LEVEL_COLOR_HEX;
inline constexpr int LEVEL_RAINBOW_INDEX = 7;
inline constexpr std::string_view LEVEL_GRADIENT_TOP = "#e16211";
inline constexpr std::string_view LEVEL_GRADIENT_BOTTOM = "#49158c";

// Market tier names in level order.
inline constexpr std::array<std::string_view, 8> TIER_NAMES = {"残品", "凡品", "良品", "上品",
                                                               "珍品", "灵品", "仙品", "道品"};

inline constexpr std::string_view COMMON_DARK_TEXT_COLOR = "#1c1a19";
inline constexpr std::string_view BRIGHT_BUTTON_TEXT_COLOR = "#fff4bd";
inline constexpr std::string_view BRIGHT_BUTTON_OUTLINE_COLOR = "#173324";
inline constexpr std::string_view PRIMARY_BUTTON_TEXT_COLOR = BRIGHT_BUTTON_TEXT_COLOR;
inline constexpr std::string_view SECONDARY_BUTTON_TEXT_COLOR = BRIGHT_BUTTON_TEXT_COLOR;

inline constexpr std::array<std::string_view, 8> BRIGHT_BUTTON_TEXTURE_KEYS = {
    "button",
    "button_primary",
    "button_short_primary",
    "button_secondary",
    "button_short_secondary",
    "button_danger",
    "scripture_green_button",
    "scripture_red_button"};

Color hex_color(std::string_view hex);

// Index clamped to 0..7.
using people::level_color;
using people::level_color_hex;
bool is_level_rainbow_index(int64_t index);
int level_index_for_tier(int64_t tier);
int level_index_for_tier_name(std::string_view tier_name, int64_t fallback_index = 1);

// 0.299 r + 0.587 g + 0.114 b.
double color_brightness(Color color);
Color contrast_text_color_on_fill(Color fill);
Color contrast_outline_color_on_fill(Color fill);
int contrast_outline_size_on_fill(Color fill);
Color readable_text_color_on_light_fill(Color preferred);
Color level_text_outline_color(int64_t index);

// Item names: tiers 1 and 2 read as dark text, higher tiers take their level colour.
Color item_name_display_color(int64_t display_tier);

bool is_bright_button_texture(std::string_view key);
Color button_text_color_for_texture(std::string_view key, Color fallback);
Color button_outline_color_for_texture(std::string_view key, Color fallback);
int button_outline_size_for_texture(std::string_view key, int fallback);

}  // namespace veltmar::ui
