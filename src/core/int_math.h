#pragma once

#include <cmath>
#include <cstdint>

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

}  // namespace veltmar
