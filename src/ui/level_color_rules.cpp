/*
 * Maps tiers and tier names to level indexes, and picks text and outline colours from the
 * brightness of a fill. The contrast functions all go through color_brightness and differ only in
 * their thresholds. Button textures take another route: a key found in the bright list gets fixed
 * colours, and other keys keep the caller's fallback.
 */
#include "ui/level_color_rules.h"

#include <algorithm>
#include <string>

namespace veltmar::ui {

namespace {

constexpr Color GREY_FALLBACK = Color::from_rgba8(0x8B, 0x90, 0x98);

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // Full-width blanks (U+3000) are common around pasted names.
    constexpr std::string_view ideographic = "\xE3\x80\x80";
    while (text.starts_with(ideographic)) text.remove_prefix(ideographic.size());
    while (text.ends_with(ideographic)) text.remove_suffix(ideographic.size());
    return text;
}

}  // namespace

Color hex_color(std::string_view hex) {
    std::string text(hex);
    return Color::from_html(text.c_str(), GREY_FALLBACK);
}

// The index is clamped first, so anything from 7 upward counts as rainbow.
bool is_level_rainbow_index(int64_t index) {
    return std::clamp<int64_t>(index, 0, 7) == LEVEL_RAINBOW_INDEX;
}

int level_index_for_tier(int64_t tier) {
    return static_cast<int>(std::clamp<int64_t>(tier, 1, 8) - 1);
}

// A name containing 彩 anywhere is rainbow, and this is tested before the exact names. "良品" gives
// 2, its place in TIER_NAMES; an unknown name gives the clamped fallback.
int level_index_for_tier_name(std::string_view tier_name, int64_t fallback_index) {
    std::string_view name = trim(tier_name);
    if (name.find("彩") != std::string_view::npos) return LEVEL_RAINBOW_INDEX;
    for (size_t i = 0; i < TIER_NAMES.size(); ++i)
        if (name == TIER_NAMES[i]) return static_cast<int>(i);
    return static_cast<int>(std::clamp<int64_t>(fallback_index, 0, 7));
}

double color_brightness(Color c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Shares the 0.52 threshold with the two outline functions below, so text, outline and outline
// size switch together. Pure green (0.587) gets dark text without an outline width, pure red
// (0.299) light text with a width of 2. Changing one threshold alone would mismatch them.
Color contrast_text_color_on_fill(Color fill) {
    return color_brightness(fill) > 0.52 ? hex_color("#1f140d") : hex_color("#fff8df");
}

Color contrast_outline_color_on_fill(Color fill) {
    return color_brightness(fill) > 0.52 ? hex_color("#fff8df") : hex_color("#2b170f");
}

int contrast_outline_size_on_fill(Color fill) {
    return color_brightness(fill) > 0.52 ? 0 : 2;
}

// Only a very bright colour is replaced, since it would fade into a light fill; others are
// returned unchanged.
Color readable_text_color_on_light_fill(Color preferred) {
    return color_brightness(preferred) > 0.72 ? hex_color("#1f140d") : preferred;
}

Color level_text_outline_color(int64_t index) {
    return color_brightness(level_color(index)) > 0.62 ? hex_color("#111827")
                                                       : hex_color("#fff8df");
}

// Tiers count from 1 and level indexes from 0: tier 3 takes the colour at index 2, and tiers above
// 8 take the one at 7.
Color item_name_display_color(int64_t display_tier) {
    if (display_tier <= 2) return hex_color(COMMON_DARK_TEXT_COLOR);
    return level_color(level_index_for_tier(display_tier));
}

bool is_bright_button_texture(std::string_view key) {
    return std::find(BRIGHT_BUTTON_TEXTURE_KEYS.begin(), BRIGHT_BUTTON_TEXTURE_KEYS.end(), key) !=
           BRIGHT_BUTTON_TEXTURE_KEYS.end();
}

Color button_text_color_for_texture(std::string_view key, Color fallback) {
    return is_bright_button_texture(key) ? hex_color(BRIGHT_BUTTON_TEXT_COLOR) : fallback;
}

Color button_outline_color_for_texture(std::string_view key, Color fallback) {
    return is_bright_button_texture(key) ? hex_color(BRIGHT_BUTTON_OUTLINE_COLOR) : fallback;
}

// A bright texture only supplies a missing outline: a fallback of 0 becomes 3, while a fallback of
// 5 stays 5.
int button_outline_size_for_texture(std::string_view key, int fallback) {
    return is_bright_button_texture(key) && fallback <= 0 ? 3 : fallback;
}

}  // namespace veltmar::ui
