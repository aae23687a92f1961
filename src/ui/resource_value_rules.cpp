/*
 * Resource keys and amounts become display text here through small helpers that build on one
 * another: the button text is the action, a line break and the cost text, which joins the glyph to
 * the compact amount.
 */
#include "ui/resource_value_rules.h"

#include <cmath>

#include "core/number_formatter.h"
#include "core/spirit_stone.h"

namespace veltmar::ui {

int64_t spirit_stone_value(double amount) {
    return veltmar::spirit_stone_value(amount);
}

std::string formatted_resource_value(int64_t amount) {
    return NumberFormatter::compact(amount);
}

std::string resource_icon(std::string_view key) {
    if (key == "funds") return "◆";
    if (key == "recruit_jade") return "◇";
    if (key == "aptitude_jade") return "▰";
    if (key == "sect_power") return "★";
    return "•";
}

std::string resource_cost_text(std::string_view key, int64_t amount) {
    return resource_icon(key) + " " + formatted_resource_value(amount);
}

std::string cost_button_text(std::string_view action_text, std::string_view key, int64_t amount) {
    return std::string(action_text) + "\n" + resource_cost_text(key, amount);
}

std::string resource_display_value(const Value& value) {
    if (value.is_int()) return formatted_resource_value(value.as_int());
    if (value.is_float()) {
        double d = std::trunc(value.as_float());
        // NaN and the infinities read as zero, because casting them to an integer has no defined
        // result. An ordinary real is already cut by now: 2.7 gives 2 and -2.7 gives -2.
        if (!std::isfinite(d)) return formatted_resource_value(0);
        return formatted_resource_value(static_cast<int64_t>(d));
    }
    if (value.is_string()) return value.str();
    if (value.is_null()) return "";
    if (value.is_bool()) return value.as_bool() ? "true" : "false";
    return value.debug_string();
}

std::string resource_pill_icon_key(std::string_view key) {
    if (key == "recruit_jade") return "main_crystal";
    if (key == "aptitude_jade") return "main_token";
    if (key == "sect_power") return "main_reputation";
    // Funds share this icon with every key not named above, so an unknown resource still gets a
    // pill icon.
    return "main_spirit_stone";
}

}  // namespace veltmar::ui
