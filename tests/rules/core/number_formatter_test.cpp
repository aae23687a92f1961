/*
 * Checks two ways of cutting numbers down: compact turns them into short text with the units 万 and
 * 亿, and spirit_stone_value keeps a number but sets all after its first two digits to zero. Both
 * treat NaN as zero, and each table covers signs, fractions and the edges of the integer range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/number_formatter.h"

using namespace veltmar;

TEST(NumberFormatter, CompactTable) {
    struct Case {
        Value input;
        const char* text;
    };
    // The decimals depend on the size left after the unit: two below ten, one below a hundred,
    // then none. So 12345 is 1.2345万 and prints 1.23万, while 123456 prints 12.3万.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {3.14159, "3.14"},
        {2.5, "2.5"},
        {99.99, "99.9"},
        {123.9, "123"},
        {9999.7, "9999"},
        {10000, "1万"},
        {12345, "1.23万"},
        {99999, "9.99万"},
        {100000, "10万"},
        {123456, "12.3万"},
        {1234567, "123万"},
        {12345678, "1234万"},
        {99999999, "9999万"},
        {100000000, "1亿"},
        {150000000, "1.5亿"},
        {1234567890, "12.3亿"},
        {int64_t{999999999999}, "10000亿"},
        {-7, "-7"},
        {-12345, "-1.23万"},
        {0.004, "0"},
        // Beyond the table: the addend keeps 1.15, nothing prints as "-0".
        {1.15, "1.15"},
        {-0.004, "0"},
        {-99999999.0, "-9999万"},
        {std::numeric_limits<int64_t>::max(), "92233720368亿"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.debug_string());
        EXPECT_EQ(NumberFormatter::compact(c.input), c.text);
        // Each row also runs through the plain integer or float call, which must give the same
        // text as the Value.
        if (c.input.is_int()) {
            EXPECT_EQ(NumberFormatter::compact(c.input.as_int()), c.text);
        } else {
            EXPECT_EQ(NumberFormatter::compact(c.input.as_float()), c.text);
        }
    }
    EXPECT_EQ(NumberFormatter::compact(12345), "1.23万");     // int
    EXPECT_EQ(NumberFormatter::compact(12345u), "1.23万");    // unsigned
    EXPECT_EQ(NumberFormatter::compact(12345.0f), "1.23万");  // float
    EXPECT_EQ(NumberFormatter::compact(Value("text")), "0");
    EXPECT_EQ(NumberFormatter::compact(std::numeric_limits<double>::quiet_NaN()), "0");
}

TEST(SpiritStoneValue, KeepsTwoLeadingDigits) {
    struct Case {
        double input;
        int64_t expected;
    };
    // Digits are cut toward zero and never rounded up, so 1999 gives 1900. 1e30 does not fit an
    // int64_t and ends at the largest one, cut the same way.
    const Case cases[] = {
        {99.9, 99},
        {123.7, 120},
        {1999, 1900},
        {98765, 98000},
        {1234567, 1200000},
        {-12345.6, -12000},
        {0.7, 0},
        {100, 100},
        {101.9, 100},
        {-0.5, 0},
        {-99, -99},
        {0, 0},
        {1e30, 9200000000000000000},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(spirit_stone_value(c.input), c.expected) << c.input;

    EXPECT_EQ(spirit_stone_value(int64_t{98765}), 98000);
    EXPECT_EQ(spirit_stone_value(-150), -150);
    EXPECT_EQ(spirit_stone_value(-151), -150);
    EXPECT_EQ(spirit_stone_value(int64_t{9007199254740993}), 9000000000000000);
    // The smallest int64_t has no positive counterpart, so taking its absolute value in that type
    // would overflow.
    EXPECT_EQ(spirit_stone_value(std::numeric_limits<int64_t>::min()), -9200000000000000000);
    EXPECT_EQ(spirit_stone_value(std::numeric_limits<int64_t>::max()), 9200000000000000000);
}
