#pragma once

// The sect's heartbeat: once every game month pay and cultivate everyone, age the sect,
// take deaths and, at the turn of the year, settle the stipends.

#include "core/value.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

inline constexpr double GAME_SECONDS_PER_YEAR = 120.0;
inline constexpr int GAME_MONTHS_PER_YEAR = 12;
inline constexpr int GAME_DAYS_PER_MONTH = 30;
inline constexpr double GAME_SECONDS_PER_MONTH = GAME_SECONDS_PER_YEAR / GAME_MONTHS_PER_YEAR;
inline constexpr double GAME_SECONDS_PER_DAY = GAME_SECONDS_PER_MONTH / GAME_DAYS_PER_MONTH;

struct MonthlyAdvanceResult {
    bool advanced = false;  // false when the feature-unlock flow held time
    bool someone_died = false;
};

MonthlyAdvanceResult advance_month(SectHost& host);

// The month clock of the frame loop: adds `delta` to `month_timer`, sets the day, and runs
// at most one advance per call. The 10 s are taken off only when the advance ran, so a
// refused advance keeps its month for the first frame that time is free again.
// Returns whether an advance ran.
bool tick_month_clock(SectHost& host, double& month_timer, double delta);

int day_from_month_timer(double month_timer);

}  // namespace veltmar::sect
