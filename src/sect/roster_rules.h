#pragma once

// The one enumeration of the sect (`get_roster`), member counts, person lookups and the
// department of a person, with the caches the monthly advance and the loops lean on.

#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

class SectHost;

// Leader, filled guard seats, unlocked hall leaders, department leaders, then the chains;
// the dead included, vacant seats not.
Array get_roster(const SectRoster& roster);
int recruited_member_count(const SectRoster& roster);
int regular_member_count(const SectRoster& roster);
Dict find_person_by_registry(const SectRoster& roster, int64_t registry_no);

std::string assigned_department_for_person(const SectRoster& roster, const Dict& person);
std::string department_from_post(SectRoster& roster, std::string_view post);
std::string person_department(SectRoster& roster, const Dict& person);
void prepare_monthly_person_department_cache(SectRoster& roster);
void clear_monthly_person_department_cache(SectRoster& roster);

// The roster calculation scope: while one is open the roster's records are indexed by
// registry number, so membership tests are quick; scopes nest and the outermost one builds
// and drops the index. With `monthly`, the monthly caches (the people's department per
// record and the host's per-advance people caches) are on for the scope's length.
class RosterCalculationScope {
  public:
    explicit RosterCalculationScope(SectRoster& roster);
    explicit RosterCalculationScope(SectHost& host, bool monthly = false);
    ~RosterCalculationScope();
    RosterCalculationScope(const RosterCalculationScope&) = delete;
    RosterCalculationScope& operator=(const RosterCalculationScope&) = delete;

  private:
    SectRoster& roster_;
    SectHost* monthly_host_ = nullptr;
};
// The two halves of the scope, for code that cannot hold a guard; prefer the guard.
void begin_roster_calculation(SectRoster& roster);
void end_roster_calculation(SectRoster& roster);
// While a scope is open: whether this very record is in the roster.
bool roster_contains_in_scope(const SectRoster& roster, const Dict& person);
// While a scope is open: whether a walk of the roster now would find the scope's seats
// (`roster.roster_calculation.seats`), the same records in the same order: the seat
// containers are the ones walked, unchanged, and every seat record is unchanged since its
// seat was last checked, as are the vacant and empty records passed over.
bool calculation_seats_current(const SectRoster& roster);
// Checks a seat again after its record was written: whether it still counts (filled, not
// vacant) and the record's change count from now on.
void recheck_calculation_seat(RosterSeat& seat);

// Realm index (0..7) to the number of living roster people at it.
Dict jianghu_level_counts(const SectRoster& roster);

// The chronicle rows of the sect detail dialog; `metric` reads a task metric by name.
Array sect_chronicle_entries(const std::function<int64_t(std::string_view)>& metric);

// A facility's description: its name, its hall's phrase for the facility's position (the
// first phrase for a name not in the hall's list), and "。".
std::string facility_desc(std::string_view department, std::string_view facility_name);

// Applies the saved-payload defaults of the seat containers to `roster` (deep copies).
void load_roster_containers(SectRoster& roster, const Dict& payload);

}  // namespace veltmar::sect
