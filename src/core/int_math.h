#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace veltmar {

// Integer division rounded toward negative infinity (C++ division truncates toward zero).
constexpr int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Nearest integer, halves away from zero: the rounding of the game's rules.
inline int64_t round_to_int(double v) {
    return static_cast<int64_t>(std::round(v));
}

// Counter arithmetic that stops at the ends of int64 instead of wrapping: a counter near
// the limit (long play, or an edited save) must not turn negative, which the save check
// would then refuse for good.
inline int64_t saturating_add(int64_t a, int64_t b) {
    int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace veltmar
