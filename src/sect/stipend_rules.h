#pragma once

// Yearly stipends (年奉): paid from funds at the turn of the year; what funds cannot cover
// becomes a debt that is offered once a year to be paid off.

#include "core/value.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

// The sect's yearly stipend bill; writes each living person's `monthly_stipend`.
int64_t total_monthly_martial_cost(SectHost& host);
// Sum of the monthly income over the roster; the dead contribute nothing.
int64_t total_monthly_martial_points(SectHost& host, bool include_blessing = true);

void settle_yearly_stipends(SectHost& host);
// Offers the funds supply for a pending debt (paying at once when funds already cover it).
void open_yearly_stipend_shortfall_dialog(SectHost& host);
void settle_pending_yearly_stipend(SectHost& host);

}  // namespace veltmar::sect
