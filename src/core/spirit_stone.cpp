#include "core/spirit_stone.h"

#include <cmath>
#include <limits>

namespace veltmar {

int64_t spirit_stone_value(int64_t value) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so the most negative int64 has one too.
    const uint64_t amount =
        negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (amount < 100) return value;
    // The place below the two leading digits: the largest power of ten with amount / place
    // >= 100, that is amount >= 100 * place, found by comparisons instead of divisions.
    static constexpr uint64_t HUNDRED_PLACES[] = {
        1000ull,
        10000ull,
        100000ull,
        1000000ull,
        10000000ull,
        100000000ull,
        1000000000ull,
        10000000000ull,
        100000000000ull,
        1000000000000ull,
        10000000000000ull,
        100000000000000ull,
        1000000000000000ull,
        10000000000000000ull,
        100000000000000000ull,
        1000000000000000000ull,
        10000000000000000000ull,
    };
    uint64_t place = 10;
    for (uint64_t hundred_places : HUNDRED_PLACES) {
        if (amount < hundred_places) break;
        place *= 10;
    }
    const uint64_t kept = amount / place * place;
    return negative ? static_cast<int64_t>(0 - kept) : static_cast<int64_t>(kept);
}

int64_t spirit_stone_value(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 and its negative are whole, so the truncated value reaches them exactly when the
    // value does; inside them the conversion truncates (the floor of the magnitude, sign kept).
    if (value >= 9.2233720368547758e18)
        return spirit_stone_value(std::numeric_limits<int64_t>::max());
    if (value <= -9.2233720368547758e18)
        return spirit_stone_value(std::numeric_limits<int64_t>::min());
    return spirit_stone_value(static_cast<int64_t>(value));
}

}  // namespace veltmar
