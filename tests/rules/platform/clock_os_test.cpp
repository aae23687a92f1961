#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/os_info.h"

using namespace veltmar::platform;

TEST(Clock, MonotonicTicksAndIsoDates) {
    int64_t a = ticks_usec();
    int64_t b = ticks_usec();
    EXPECT_GE(b, a);
    EXPECT_GT(unix_time(), 1700000000);

    LocalDateTime d;
    d.year = 2026;
    d.month = 3;
    d.day = 7;
    EXPECT_EQ(iso_date(d), "2026-03-07");
    EXPECT_LT(iso_date(d), "2026-03-10");  // text order is date order

    LocalDateTime now = local_date_time();
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.weekday, 0);
    EXPECT_LE(now.weekday, 6);
}

TEST(OsInfo, NameAndHeadlessSetting) {
    EXPECT_EQ(os_name(), "Linux");
    EXPECT_FALSE(is_android());
    set_headless(true);
    EXPECT_TRUE(is_headless());
    set_headless(false);
    EXPECT_FALSE(is_headless());
}
