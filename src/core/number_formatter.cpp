/*
 * Shortens a number by picking a unit from its magnitude, dividing by it and keeping fewer
 * decimals the larger the quotient is. Every compact overload ends in the double one, which hands
 * the digits to four_character_decimal and, through it, to trim_decimal.
 */
#include "core/number_formatter.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace veltmar {

std::string NumberFormatter::trim_decimal(std::string text) {
    // Without a point the trailing zeros are part of the number: "100" must not become "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string NumberFormatter::four_character_decimal(double value) {
    if (!std::isfinite(value)) return "0";
    const double magnitude = std::fabs(value);
    // 12.345 keeps one decimal and becomes 12.3, while 1.5 keeps two and is later trimmed from
    // "1.50".
    const int decimals = magnitude < 10.0 ? 2 : (magnitude < 100.0 ? 1 : 0);
    const double factor = decimals == 2 ? 100.0 : (decimals == 1 ? 10.0 : 1.0);
    // Truncate; the tiny addend keeps 1.15 from losing its last digit to binary storage.
    const double kept = std::floor(magnitude * factor + 0.000001) / factor;
    // A value cut to nothing shows as "0", never "-0".
    const double signed_kept = (value < 0.0 && kept > 0.0) ? -kept : kept;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, signed_kept,
                                std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";
    return trim_decimal(std::string(buffer, result.ptr));
}

std::string NumberFormatter::compact(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 10000.0)) return four_character_decimal(value);  // NaN included
    if (magnitude < 100000000.0) return four_character_decimal(value / 10000.0) + "万";
    return four_character_decimal(value / 100000000.0) + "亿";
}

std::string NumberFormatter::compact(int64_t value) {
    // Above 2^53 the conversion may round, which can show only when the value lies right at a cut.
    return compact(static_cast<double>(value));
}

std::string NumberFormatter::compact(const Value& value) {
    return compact(value.as_float(0.0));
}

}  // namespace veltmar
