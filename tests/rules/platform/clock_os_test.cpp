#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/frame_budget.h"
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

namespace {

int64_t read_clock(void* at) {
    return *static_cast<int64_t*>(at);
}

// A budget that says no leaves work for a later frame and says so itself: an automated run
// gives that work frames of its own. One that lets the work go on, or never runs out, notes
// nothing, so no run spends frames on work that is not there.
TEST(FrameBudget, ANoNotesTheWorkLeftAndAYesNothing) {
    int64_t now = 0;
    (void)take_work_left();
    FrameBudget budget(100, read_clock, &now);
    now = 99;
    EXPECT_TRUE(budget.may_go_on());
    EXPECT_FALSE(take_work_left());
    EXPECT_EQ(budget.left_usec(), 1);
    now = 100;
    EXPECT_TRUE(budget.spent());
    EXPECT_FALSE(take_work_left()) << "asked without work to do";
    EXPECT_FALSE(budget.may_go_on());
    EXPECT_TRUE(take_work_left());
    EXPECT_EQ(budget.left_usec(), 0);

    FrameBudget none(0, read_clock, &now);
    EXPECT_FALSE(none.may_go_on()) << "a share of nothing";
    EXPECT_TRUE(take_work_left());

    FrameBudget endless = FrameBudget::unbounded();
    EXPECT_TRUE(endless.may_go_on());
    EXPECT_TRUE(endless.may_go_on_for_another());
    EXPECT_FALSE(endless.spent());
    EXPECT_FALSE(take_work_left());
}

// Asked after each piece, a budget stops before a piece as long as the last would end past
// it, and notes the work left.
TEST(FrameBudget, AnotherPieceMustFitWhatIsLeft) {
    int64_t now = 0;
    (void)take_work_left();
    FrameBudget budget(1000, read_clock, &now);
    now = 400;
    EXPECT_TRUE(budget.may_go_on_for_another());  // 400 used, 400 more end at 800
    EXPECT_FALSE(take_work_left());
    now = 800;
    EXPECT_FALSE(budget.may_go_on_for_another());  // another 400 would end at 1200
    EXPECT_TRUE(take_work_left());
}

}  // namespace
