#pragma once

#include <concepts>
#include <cstdint>

namespace veltmar {

// Spirit-stone amounts keep their two leading digits, cut toward zero, sign kept; amounts
// below 100 stay whole: 123.7 -> 120, 98765 -> 98000, -12345.6 -> -12000, 0.7 -> 0.
int64_t spirit_stone_value(int64_t value);
int64_t spirit_stone_value(double value);
template <std::integral T>
requires(!std::same_as<T, bool>) int64_t spirit_stone_value(T value) {
    return spirit_stone_value(static_cast<int64_t>(value));
}

}  // namespace veltmar
