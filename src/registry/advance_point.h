#pragma once

// The named points of the monthly advance, in the fixed order `advance_month` reaches them.
// Feature modules attach their monthly and yearly steps to these points; steps at one point
// run in registry order.

#include <cstdint>
#include <string>
#include <vector>

namespace veltmar::registry {

enum class AdvancePoint {
    // Time may pass and nothing of the month has changed yet.
    BEFORE_MONTH,
    // The roster scope is open and the monthly caches are on; the month counter has not
    // moved. Income added here is credited after the people's pay.
    BEFORE_PAY,
    // The month counter moved and the day is 1.
    MONTH_START,
    // Everyone was paid and cultivated, and everyone but the leader is a month older;
    // income added here is credited right after. The deaths come after: a record a step
    // writes here is checked again, a person it unseats is a month younger again, and one
    // it seats ages then. Steps here do not change what a lifespan counts besides the
    // record (the person's lists, the relic collection).
    AFTER_PAY,
    // The year turned (month 1, year + 1), before the stipends are settled.
    YEAR_TURN,
    // The stipends of the year are settled; `stipend_paid` holds what they cost.
    AFTER_YEAR,
    // Deaths are recorded and the monthly caches are off; the month is not yet counted or
    // saved.
    AFTER_MONTH,
};

inline constexpr AdvancePoint ADVANCE_POINTS[] = {
    AdvancePoint::BEFORE_MONTH, AdvancePoint::BEFORE_PAY, AdvancePoint::MONTH_START,
    AdvancePoint::AFTER_PAY,    AdvancePoint::YEAR_TURN,  AdvancePoint::AFTER_YEAR,
    AdvancePoint::AFTER_MONTH,
};

// Funds a feature adds to the month, shown as a floating gain with its source.
struct MonthlyIncome {
    std::string source;
    int64_t amount = 0;
};

// What one advance carries between its points.
struct MonthlyAdvance {
    std::vector<MonthlyIncome> incomes;
    bool year_turned = false;
    int64_t stipend_paid = 0;
};

}  // namespace veltmar::registry
