#pragma once

// Where a person's monthly income or experience comes from: the formulas of the income
// rules replayed as a running total, one row per step, grouped by source for the detail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

// Appends {label, amount = total - data.total} to `rows` and sets `total`.
void add_total(Dict data, std::string_view label, int64_t total);
// The income rounding and clamp of the income rules.
int64_t income_amount(double value);
// {label, value} stages building up "comprehension" or "initiative".
Array mental_stages(PeopleHost* host, const Dict& person, std::string_view key);
// {rows, total}; `exp` false means the monthly income.
Dict economy_breakdown(PeopleHost* host, const Dict& person, bool exp);
std::string source_category(std::string_view label);
// {label: category, amount}, categories in first-seen order, zero sums dropped.
Array grouped_rows(const Dict& data);
// Header, one line per category, total. `kind` "exp" or anything else for income.
std::vector<std::string> economy_breakdown_lines(PeopleHost* host, const Dict& person,
                                                 std::string_view kind);

}  // namespace veltmar::people
