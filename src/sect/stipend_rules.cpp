/*
 * Charges the roster's yearly stipends to funds and carries what they cannot cover as a debt
 * record held by the host. settle_yearly_stipends creates or enlarges that debt; the dialog
 * function then either pays it at once or opens an offer whose callback pays it. Each payment is
 * also queued as a negative funds gain.
 */
#include "sect/stipend_rules.h"

#include <algorithm>

#include "sect/lifespan_death_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

namespace {

void append_stipend_gain(SectHost& host, int64_t amount) {
    host.pending_monthly_point_gains().push_back(
        Dict{{"resource", "funds"}, {"amount", amount}, {"source", "yearly_stipend"}});
}

Dict debt_record(int64_t total) {
    return Dict{{"total", total}, {"available", 0}, {"shortfall", total}};
}

}  // namespace

// Has a side effect: each living person's record gets the amount just computed, so this is more
// than a query.
int64_t total_monthly_martial_cost(SectHost& host) {
    int64_t total = 0;
    for (const Value& entry : get_roster(host.roster())) {
        Dict person = entry.as_dict();
        if (person.empty() || is_person_deceased(person)) continue;
        int64_t stipend = host.yearly_stipend_for_person(person);
        person.set("monthly_stipend", stipend);
        total += stipend;
    }
    return total;
}

int64_t total_monthly_martial_points(SectHost& host, bool include_blessing) {
    int64_t total = 0;
    for (const Value& entry : get_roster(host.roster())) {
        Dict person = entry.as_dict();
        if (person.empty() || is_person_deceased(person)) continue;
        total += host.effective_martial_points(person, include_blessing);
    }
    return total;
}

void settle_yearly_stipends(SectHost& host) {
    Dict& record = host.pending_yearly_stipend_shortfall();
    // Cleared before the early returns, so a debt left from earlier loses its mark even in a year
    // that adds nothing to it.
    record.erase("prompted");
    int64_t cost = total_monthly_martial_cost(host);
    if (cost <= 0) return;
    Dict& state = host.state();
    int64_t available = std::max<int64_t>(0, state.get_int("funds"));
    if (available >= cost) {
        state.set("funds", available - cost);
        append_stipend_gain(host, -cost);
        return;
    }
    state.set("funds", 0);
    if (available > 0) append_stipend_gain(host, -available);
    // Older debt is added on: funds 300, cost 500 and an earlier total of 100 leave funds 0 and a
    // debt of 300.
    int64_t debt = cost - available + record.get_int("total", 0);
    Dict fresh = debt_record(debt);
    fresh.set("reward", debt);
    record = fresh;
}

void open_yearly_stipend_shortfall_dialog(SectHost& host) {
    Dict& record = host.pending_yearly_stipend_shortfall();
    if (record.empty()) return;
    if (host.state().get_int("funds") >= record.get_int("total")) {
        settle_pending_yearly_stipend(host);
        return;
    }
    record.set("prompted", true);
    // The callback keeps a reference to the host, which must outlive the offer.
    host.open_funds_supply_offer([&host] { settle_pending_yearly_stipend(host); });
}

void settle_pending_yearly_stipend(SectHost& host) {
    Dict& record = host.pending_yearly_stipend_shortfall();
    // Makes a late or repeated callback harmless once the debt is gone.
    if (record.empty()) return;
    Dict& state = host.state();
    int64_t total = std::max<int64_t>(0, record.get_int("total"));
    int64_t available = std::max<int64_t>(0, state.get_int("funds"));
    // Pays as much as funds allow: a debt of 300 against 120 pays 120 and leaves 180 owed.
    int64_t paid = std::min(total, available);
    state.set("funds", available - paid);
    state.set("annual_stipend_adjustments", state.get_int("annual_stipend_adjustments") + paid);
    if (paid > 0) append_stipend_gain(host, -paid);
    int64_t remaining = total - paid;
    if (remaining > 0) {
        Dict owed = debt_record(remaining);
        // The rest keeps its mark until settle_yearly_stipends clears it.
        owed.set("prompted", true);
        record = owed;
    } else {
        record = Dict();
    }
    host.refresh_resource_hud();
    host.save_game();  // a failure is told by the host's save tip
}

}  // namespace veltmar::sect
