#pragma once

// Short display texts for numbers.

#include <concepts>
#include <cstdint>
#include <string>

#include "core/spirit_stone.h"  // the amounts shown through it are cut by this rule
#include "core/value.h"

namespace veltmar {

class NumberFormatter {
  public:
    // At most four significant digits with the units 万 (10^4) and 亿 (10^8), cut toward
    // zero, never rounded: 12345 -> "1.23万", 99999999 -> "9999万", 150000000 -> "1.5亿".
    static std::string compact(double value);
    static std::string compact(int64_t value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) static std::string compact(T value) {
        return compact(static_cast<int64_t>(value));
    }
    static std::string compact(const Value& value);  // a number; anything else reads as 0

    // Steps of `compact`, exposed for the screens that want the digits without a unit.
    static std::string four_character_decimal(double value);
    static std::string trim_decimal(std::string text);
};

}  // namespace veltmar
