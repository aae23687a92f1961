/*
 * Pins spirit_stone_value, which keeps the two leading decimal digits of a number and zeroes the
 * rest. The first test covers integers; the second covers reals, where NaN, infinities and values
 * beyond int64_t must still give a defined result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/spirit_stone.h"

using namespace veltmar;

TEST(SpiritStone, SpiritStonesKeepTwoLeadingDigitsAtEveryLength) {
    struct Case {
        int64_t in;
        int64_t out;
    };
    for (Case c : {Case{0, 0}, Case{99, 99}, Case{-99, -99}, Case{100, 100}, Case{999, 990},
                   Case{1000, 1000}, Case{9999, 9900}, Case{10000, 10000}, Case{-1999, -1900},
                   Case{999999999999999999, 990000000000000000},
                   Case{1000000000000000000, 1000000000000000000},
                   Case{INT64_MAX, 9200000000000000000}, Case{INT64_MIN, -9200000000000000000}})
        EXPECT_EQ(spirit_stone_value(c.in), c.out) << c.in;
    // Every length, against the place found by division.
    for (int64_t v = 100; v < INT64_MAX / 10; v = v * 10 + 7) {
        // place ends as the power of ten that leaves two digits: for 1007 it is 100, as 1007 / 100
        // = 10, giving 1000.
        int64_t place = 1;
        while (v / place >= 100) place *= 10;
        EXPECT_EQ(spirit_stone_value(v), v / place * place) << v;
    }
}

TEST(SpiritStone, RealsAreTruncatedThenRoundedDownAtTheEdgesOfTheWholeRange) {
    struct Case {
        double in;
        int64_t out;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 2^63 is one past INT64_MAX, so it must clamp, as a plain cast would be undefined. 12399.999
    // is first cut to 12399, then to 12000.
    for (Case c :
         {Case{std::nan(""), 0}, Case{inf, 9200000000000000000}, Case{-inf, -9200000000000000000},
          Case{9.2233720368547758e18, 9200000000000000000},
          Case{9223372036854774784.0, 9200000000000000000},
          Case{-9.2233720368547758e18, -9200000000000000000},
          Case{-9223372036854774784.0, -9200000000000000000}, Case{-0.99, 0}, Case{-100.99, -100},
          Case{12399.999, 12000}, Case{4503599627370497.0, 4500000000000000}})
        EXPECT_EQ(spirit_stone_value(c.in), c.out) << c.in;
}
